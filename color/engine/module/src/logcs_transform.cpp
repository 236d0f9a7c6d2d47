// Transforms from a logical colour space: the source profile, an optional
// target and the destination, each loaded within the bytes it really has.
#include "color_module/logcs_transform.h"

#include <cmath>
#include <cstring>
#include <new>

#include "color_module/color_module.h"

namespace {

// The last index, 1023, stands for an input of exactly 1.0, so both ends of a curve are hit.
constexpr int kCurveLength = 1024;
// Size of the lcsFilename field in LOGCOLORSPACEA, terminator included.
constexpr size_t kMaxName = 260;
constexpr float kMonitorWhite[3] = {0.95045f, 1.0f, 1.08905f};
constexpr char kMonitorDescription[] = "MonitorProfile Created By CORVANE CMM";

// Profile headers store numbers high byte first. Each byte is widened before its shift, so a top
// byte of 0x80 or more cannot overflow a signed int.
uint32_t ReadBigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// A profile file read into memory, so that it is loaded like any other
// block: within its real length. Only the bytes its header declares are
// read; a header that declares more than the file holds is refused.
class FileBytes {
 public:
  ~FileBytes() { delete[] data_; }
  bool read(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    const DWORD length = GetFileSize(file, &high);
    uint8_t header[128];
    DWORD got = 0;
    bool ok = length != INVALID_FILE_SIZE && ReadFile(file, header, sizeof header, &got, nullptr) &&
              got == sizeof header;
    const uint32_t declared = ok ? ReadBigEndian32(header) : 0;
    // A nonzero high word means a file of 4 GB or more, which holds any length the 32-bit field
    // can declare. Bytes after the declared length are ignored.
    ok = ok && declared >= sizeof header && (high != 0 || declared <= length);
    if (ok) {
      data_ = new (std::nothrow) uint8_t[declared];
      // Cannot wrap, since declared is at least 128 here. The first read left the file position at
      // byte 128, so this one continues there and the header is copied in from the stack.
      const DWORD rest = declared - DWORD(sizeof header);
      ok = data_ != nullptr && ReadFile(file, data_ + sizeof header, rest, &got, nullptr) && got == rest;
      if (ok) {
        std::memcpy(data_, header, sizeof header);
        size_ = declared;
      }
    }
    CloseHandle(file);
    return ok;
  }
  // A borrowed view: it must not be used once this object is gone.
  ProfileBytes bytes() const { return ProfileBytes{data_, size_}; }

 private:
  // Owned. After a short read the buffer stays until the destructor, while size_ remains 0.
  uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
};

// The profile file named by the colour space: the name must end within its
// field.
int LoadNamedProfile(ICC_Profile* profile, const char* field) {
  size_t length = 0;
  while (length < kMaxName && field[length] != '\0') ++length;
  // An unterminated field is refused before CreateFileA could read past its end.
  if (length == 0 || length == kMaxName) return 1;
  FileBytes file;
  if (!file.read(field)) return 1;
  return LoadProfileBytes(profile, file.bytes());
}

int LoadSrgbProfile(ICC_Profile* profile, HMODULE resources) {
  // Type 10 is RT_RCDATA, raw bytes. Resource memory belongs to the module and is not freed here.
  HRSRC info = FindResourceA(resources, MAKEINTRESOURCEA(kSrgbProfileResource), MAKEINTRESOURCEA(10));
  if (info == nullptr) return 1;
  HGLOBAL loaded = LoadResource(resources, info);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return 1;
  return LoadProfileBytes(profile, ProfileBytes{bytes, SizeofResource(resources, info)});
}

// A gamma of 0 would map every level to one value: no tone curve.
int MakeCurve(ICC_supCurve& curve, DWORD gammaField) {
  if (gammaField == 0) return 1;
  // 16.16 fixed point: 0x00023333 is 144179, and 144179 / 65536 gives about 2.2.
  const double gamma = double(gammaField) / 65536.0;
  ICC_UINT16Vector table;
  if (table.resize(kCurveLength)) return 1;
  for (int i = 0; i < kCurveLength; ++i) {
    const double x = double(i) / double(kCurveLength - 1);
    // Adding 0.5 rounds to nearest. With gamma 2.0, entry 512 is (512 / 1023)^2 * 65535 = 16415.8,
    // stored as 16416; entry 1023 is 65535.
    table.setValue(i, int(std::pow(x, gamma) * 65535.0 + 0.5));
  }
  return curve.setFromTable(table);
}

// The source slot for the colour space's type.
int MakeSourceProfile(ICC_Profile* profile, const LOGCOLORSPACEA* source, HMODULE resources) {
  switch (source->lcsCSType) {
    case LCS_CALIBRATED_RGB:
      // A file name takes precedence: the endpoints and gammas are then not read.
      if (source->lcsFilename[0] != '\0') return LoadNamedProfile(profile, source->lcsFilename);
      return BuildMonitorProfile(profile, source);
    case LCS_sRGB:
    case LCS_WINDOWS_COLOR_SPACE:
      return LoadSrgbProfile(profile, resources);
    default:
      return 1;
  }
}

}  // namespace

// Passes on the declared length, not the block's size: a 4096-byte block declaring 3000 loads 3000
// bytes, and one declaring 5000 is refused. Returns 0 on success, 1 on failure.
int LoadProfileBytes(ICC_Profile* profile, ProfileBytes bytes) {
  if (profile == nullptr || bytes.data == nullptr || bytes.size < 128) return 1;
  const uint32_t declared = ReadBigEndian32(static_cast<const uint8_t*>(bytes.data));
  if (declared > bytes.size) return 1;
  return profile->load(bytes.data, -1, declared) ? 1 : 0;
}

int BuildMonitorProfile(ICC_Profile* profile, const LOGCOLORSPACEA* space) {
  if (profile == nullptr || space == nullptr) return 1;
  DisplayProfileTags tags;
  if (tags.desc.setTexts(kMonitorDescription, kMonitorDescription, kMonitorDescription, 0, 0)) return 1;
  if (tags.cprt.setText("No copyright, use freely")) return 1;
  if (tags.wtpt.setValues(1, kMonitorWhite)) return 1;

  const CIEXYZ* endpoints[3] = {&space->lcsEndpoints.ciexyzRed, &space->lcsEndpoints.ciexyzGreen,
                                &space->lcsEndpoints.ciexyzBlue};
  // Same red, green, blue order as endpoints, because the loop pairs them by index.
  ICC_ttpXYZ* columns[3] = {&tags.rXYZ, &tags.gXYZ, &tags.bXYZ};
  for (int c = 0; c < 3; ++c) {
    // 2.30 fixed point.
    const float xyz[3] = {float(std::ldexp(double(endpoints[c]->ciexyzX), -30)),
                          float(std::ldexp(double(endpoints[c]->ciexyzY), -30)),
                          float(std::ldexp(double(endpoints[c]->ciexyzZ), -30))};
    if (columns[c]->setValues(1, xyz)) return 1;
  }
  if (MakeCurve(tags.rTRC, space->lcsGammaRed) || MakeCurve(tags.gTRC, space->lcsGammaGreen) ||
      MakeCurve(tags.bTRC, space->lcsGammaBlue))
    return 1;

  ICC_Header header;
  InitHeader(&header);
  header.deviceClass = icc::kClassMonitor;
  header.colorSpace = icc::kSigRGB;
  header.pcs = icc::kSigXYZ;
  std::memset(header.intent, 0, sizeof header.intent);
  // The header's intent is big-endian, so the low byte goes last: intent 2 becomes 0, 0, 0, 2.
  header.intent[3] = uint8_t(space->lcsIntent & 0xFF);
  return profile->buildDisplayProfile(tags, &header) ? 1 : 0;
}

// Returns a block the caller must free, or null when a profile fails to load or the block cannot
// be built.
HGLOBAL BuildProfileTransform(const LOGCOLORSPACEA* source, ProfileBytes destination, ProfileBytes target,
                              HMODULE resources) {
  if (source == nullptr || destination.data == nullptr) return nullptr;
  ICC_Profile first, middle, last;
  if (MakeSourceProfile(&first, source, resources)) return nullptr;
  ICC_Profile* chain[3] = {&first, nullptr, nullptr};
  int count = 1;
  // Without a target the chain has two profiles, and CreateTransformBlock may then sample it as
  // one device-to-device mapping.
  if (target.data != nullptr) {
    if (LoadProfileBytes(&middle, target)) return nullptr;
    chain[count++] = &middle;
  }
  if (LoadProfileBytes(&last, destination)) return nullptr;
  chain[count++] = &last;

  int intents[3] = {0, 0, 0};
  // Each profile is sampled with its own intent.
  for (int i = 0; i < count; ++i) intents[i] = chain[i]->getIntent();
  // White and black references, as the CCM blocks carry them.
  HGLOBAL handle = CreateTransformBlock(chain, count, intents, 1);
  if (TransformBlock* block = handle ? static_cast<TransformBlock*>(GlobalLock(handle)) : nullptr) {
    // Runs last because it works on the finished stages; the final argument of 1 above made
    // CreateTransformBlock reserve room for the references.
    EvaluateWhiteBlack(block->stages, block->stageCount);
    GlobalUnlock(handle);
  }
  return handle;
}
