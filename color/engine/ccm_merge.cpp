// Merge of the library, caller and adjustment CCM parameter records.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "color_engine/ccm_param.h"

namespace {

// Builds one working parameter record in layers. MergeParams copies the library record whole,
// overlays the byte sections the caller's merge type selects, adds the adjustment record's deltas
// within limits, and last repairs floats that are not finite. The helpers address the records as
// raw bytes at fixed offsets, so the tables below must change together with the record layout.
constexpr float kGammaMin = 0.33333334f;
constexpr float kGammaMax = 3.0f;
constexpr double kMaxPull2 = 0.04;  // squared distance 0.2
constexpr double kMaxPull = 0.2;

// Each gamma is a 4-byte float followed directly by its scale: 8 and 12, 16 and 20, 24 and 28.
constexpr size_t kGammaOffsets[3] = {8, 16, 24};
constexpr size_t kScaleOffsets[3] = {12, 20, 28};

struct Chromaticity {
  size_t offset;  // x; y follows
  float refX;
  float refY;
};
constexpr Chromaticity kChromaticities[5] = {{32, 0.64f, 0.33f},
                                             {40, 0.30f, 0.60f},
                                             {48, 0.15f, 0.06f},
                                             {56, 0.3127f, 0.3290f},
                                             {192, 0.3457f, 0.3585f}};

enum class ByteRule { kSigned, kHueShift, kUpTo200, kUpTo255 };
struct ByteRange {
  size_t begin;
  size_t end;  // exclusive
  ByteRule rule;
};
// Bytes 178 and 179 take no delta.
constexpr ByteRange kByteRanges[] = {
    {68, 72, ByteRule::kSigned},    {72, 80, ByteRule::kHueShift},  {80, 124, ByteRule::kSigned},
    {124, 130, ByteRule::kUpTo200}, {130, 136, ByteRule::kUpTo255}, {136, 176, ByteRule::kUpTo200},
    {176, 178, ByteRule::kUpTo255}, {180, 184, ByteRule::kUpTo200}, {184, 192, ByteRule::kSigned},
};

uint8_t* Bytes(CMS_CCMParam* r) {
  return reinterpret_cast<uint8_t*>(r);
}
const uint8_t* Bytes(const CMS_CCMParam* r) {
  return reinterpret_cast<const uint8_t*>(r);
}

// memcpy reads the float without relying on alignment or aliasing rules at a byte offset.
float GetFloat(const CMS_CCMParam* r, size_t offset) {
  float v;
  std::memcpy(&v, Bytes(r) + offset, sizeof v);
  return v;
}

void SetFloat(CMS_CCMParam* r, size_t offset, float v) {
  std::memcpy(Bytes(r) + offset, &v, sizeof v);
}

// The caller's merge type; anything that is not a number in 1..7 selects the
// library record whole.
int MergeTypeOf(const CMS_CCMParam* caller) {
  if (caller == nullptr || caller->magic != kCCMParamMagic) return 0;
  const float t = caller->mergeType;
  // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
  // Fractions are cut off below: 4.9 selects type 4.
  if (!(t >= 1.0f && t < 8.0f)) return 0;
  return static_cast<int>(t);
}

void CopyPart(CMS_CCMParam* target, const CMS_CCMParam* from, size_t begin, size_t end) {
  std::memcpy(Bytes(target) + begin, Bytes(from) + begin, end - begin);
}

// Limits a colour point to a circle of radius 0.2 around its reference, keeping its direction. For
// red at (0.94, 0.33), dx is 0.3 and d2 0.09, so k is about 0.667 and x becomes 0.84. A NaN
// coordinate fails the comparison and stays for SanitiseFloats to replace.
void PullChromaticity(CMS_CCMParam* r, const Chromaticity& c) {
  const double dx = static_cast<double>(GetFloat(r, c.offset)) - c.refX;
  const double dy = static_cast<double>(GetFloat(r, c.offset + 4)) - c.refY;
  const double d2 = dx * dx + dy * dy;
  if (d2 > kMaxPull2) {
    const double k = kMaxPull / std::sqrt(d2);
    SetFloat(r, c.offset, static_cast<float>(c.refX + dx * k));
    SetFloat(r, c.offset + 4, static_cast<float>(c.refY + dy * k));
  }
}

// The delta byte is always read as signed, so 0xF6 means -10, while the rule decides whether the
// value itself is signed.
uint8_t AdjustByte(uint8_t value, uint8_t delta, ByteRule rule) {
  const int d = static_cast<int8_t>(delta);
  switch (rule) {
    case ByteRule::kHueShift:
      // 101 lies outside the -100..100 range and acts as a marker. Without this exit even a zero
      // delta would clamp it to 100.
      if (static_cast<int8_t>(value) == 101) return value;
      [[fallthrough]];
    case ByteRule::kSigned:
      // The sum is formed as int, so 90 + 50 is clamped from 140 to 100 instead of wrapping to a
      // negative byte.
      return static_cast<uint8_t>(static_cast<int8_t>(std::clamp(static_cast<int8_t>(value) + d, -100, 100)));
    case ByteRule::kUpTo200:
      return static_cast<uint8_t>(std::clamp(value + d, 0, 200));
    case ByteRule::kUpTo255:
      return static_cast<uint8_t>(std::clamp(value + d, 0, 255));
  }
  return value;
}

void AddDeltas(CMS_CCMParam* target, const CMS_CCMParam* adjust) {
  for (size_t off : kGammaOffsets) {
    const float sum = GetFloat(target, off) + GetFloat(adjust, off);
    SetFloat(target, off, std::clamp(sum, kGammaMin, kGammaMax));
  }
  // Scales take no delta: a valid adjustment record resets them to 1, whatever the library or
  // caller supplied.
  for (size_t off : kScaleOffsets) SetFloat(target, off, 1.0f);
  for (const Chromaticity& c : kChromaticities) {
    SetFloat(target, c.offset, GetFloat(target, c.offset) + GetFloat(adjust, c.offset));
    SetFloat(target, c.offset + 4, GetFloat(target, c.offset + 4) + GetFloat(adjust, c.offset + 4));
    // Pull only after both coordinates have moved, because the distance depends on the pair.
    PullChromaticity(target, c);
  }
  uint8_t* t = Bytes(target);
  const uint8_t* a = Bytes(adjust);
  for (const ByteRange& range : kByteRanges) {
    for (size_t i = range.begin; i < range.end; ++i) t[i] = AdjustByte(t[i], a[i], range.rule);
  }
}

// A float the engine uses that is not a number falls back to the library's
// value (or a neutral one); gammas stay within their clamps and scales
// positive, so nothing downstream divides by zero.
void SanitiseFloats(CMS_CCMParam* target, const CMS_CCMParam* library) {
  // Keeps a finite value, else takes the library's value at the same offset, else the fallback if
  // that is not finite either.
  auto repair = [&](size_t off, float fallback) {
    if (std::isfinite(GetFloat(target, off))) return;
    const float lib = GetFloat(library, off);
    SetFloat(target, off, std::isfinite(lib) ? lib : fallback);
  };
  for (size_t off : kGammaOffsets) {
    repair(off, 1.0f);
    // The clamp follows the repair, so an infinite gamma is replaced by the library's value rather
    // than by a bound, and a library gamma is held to the limits too.
    SetFloat(target, off, std::clamp(GetFloat(target, off), kGammaMin, kGammaMax));
  }
  for (size_t off : kScaleOffsets) {
    repair(off, 1.0f);
    if (!(GetFloat(target, off) > 0.0f)) SetFloat(target, off, 1.0f);
  }
  for (const Chromaticity& c : kChromaticities) {
    repair(c.offset, c.refX);
    repair(c.offset + 4, c.refY);
  }
  for (size_t off = 216; off <= 224; off += 4) repair(off, 0.0f);
}

}  // namespace

// Returns true on failure and false on success.
bool MergeParams(CMS_CCM_CCMParam* target, const CMS_CCMParam* libraryRecord,
                 const CMS_CCMParam* adjustRecord, const CMS_CCMParam* callerRecord) {
  if (target == nullptr || libraryRecord == nullptr || adjustRecord == nullptr) return true;
  // Assigning through the base type replaces only the record part of the target.
  CMS_CCMParam* record = target;
  *record = *libraryRecord;
  const int type = MergeTypeOf(callerRecord);
  record->mergeType = static_cast<float>(type);
  if (type != 0) {
    // Types 1 to 3 take a single section, 4 takes A and B, 5 A and C, 6 B and C, and 7 all three.
    // With type 5, section B stays the library's.
    const bool a = type == 1 || type == 4 || type == 5 || type == 7;
    const bool b = type == 2 || type == 4 || type == 6 || type == 7;
    const bool c = type == 3 || type == 5 || type == 6 || type == 7;
    if (a) CopyPart(record, callerRecord, kCCMParamPartA, kCCMParamPartB);
    if (b) CopyPart(record, callerRecord, kCCMParamPartB, kCCMParamPartC);
    if (c) CopyPart(record, callerRecord, kCCMParamPartC, sizeof(CMS_CCMParam));
  }
  // Checked after the overlay, as the marker must hold in the merged record. On this failure the
  // target has already been overwritten.
  if (record->magic != kCCMParamMagic) return true;
  // An adjustment record without the marker is skipped and is not an error.
  if (adjustRecord->magic == kCCMParamMagic) AddDeltas(record, adjustRecord);
  SanitiseFloats(record, libraryRecord);
  return false;
}
