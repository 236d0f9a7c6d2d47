// Builders of the fixture modules' binary resources.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fixture {

constexpr size_t kGrayBytes = 1284;
constexpr int kGrayTables = 18;

// Gray table t (1..18): byte 0 is t, byte 1 is 0xA5, byte i is (i + t) & 0xFF.
struct GrayTables {
  unsigned char t[kGrayTables][kGrayBytes];
};
constexpr GrayTables MakeGrayTables() {
  GrayTables g{};
  for (int t = 0; t < kGrayTables; ++t) {
    for (size_t i = 0; i < kGrayBytes; ++i) g.t[t][i] = static_cast<unsigned char>((i + size_t(t + 1)) & 0xFF);
    g.t[t][0] = static_cast<unsigned char>(t + 1);
    g.t[t][1] = 0xA5;
  }
  return g;
}

// A device font resource (type 272): u32 count, u32 byte size of the
// records and names, 72-byte records (name offset at 0, type at 10, code
// page at 14, flags at 20), then the UTF-16 names.
struct FontSpec {
  const char16_t* name;
  int16_t type;
  uint16_t codePage;
  uint32_t flags;
};

template <size_t N>
struct Bytes {
  unsigned char b[N];
};

constexpr size_t NameUnits(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n + 1;
}

template <size_t Count>
constexpr size_t FontResourceSize(const FontSpec (&fonts)[Count]) {
  size_t names = 0;
  for (const FontSpec& f : fonts) names += NameUnits(f.name) * 2;
  return 8 + Count * 72 + names;
}

template <size_t N>
constexpr void Put32(Bytes<N>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.b[at + size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}
template <size_t N>
constexpr void Put16(Bytes<N>& out, size_t at, uint16_t v) {
  out.b[at] = static_cast<unsigned char>(v);
  out.b[at + 1] = static_cast<unsigned char>(v >> 8);
}

// declaredCount lets a fixture claim more records than it holds;
// nameShift moves every name offset (out of range when large).
template <size_t N, size_t Count>
constexpr Bytes<N> MakeFontResource(const FontSpec (&fonts)[Count], uint32_t declaredCount, uint32_t nameShift) {
  Bytes<N> out{};
  Put32(out, 0, declaredCount);
  Put32(out, 4, static_cast<uint32_t>(N - 8));
  size_t nameAt = Count * 72;
  for (size_t i = 0; i < Count; ++i) {
    size_t rec = 8 + i * 72;
    Put32(out, rec, static_cast<uint32_t>(nameAt) + nameShift);
    Put16(out, rec + 10, static_cast<uint16_t>(fonts[i].type));
    Put16(out, rec + 14, fonts[i].codePage);
    Put32(out, rec + 20, fonts[i].flags);
    for (size_t k = 0; k < NameUnits(fonts[i].name); ++k) Put16(out, 8 + nameAt + k * 2, fonts[i].name[k]);
    nameAt += NameUnits(fonts[i].name) * 2;
  }
  return out;
}

constexpr FontSpec kFonts[] = {
    {u"Courier", 0, 1252, 0x800},
    {u"Mincho", 12, 932, 0x900},
    {u"Helvetica", 0, 1252, 0x100},
};
constexpr size_t kFontBytes = FontResourceSize(kFonts);

}  // namespace fixture
