// VS_VERSIONINFO built from a module's declared version info.
#include <string>
#include <vector>

#include "section_writer.h"

namespace plat_resgen {

namespace {

std::u16string Text(const WCHAR* s) {
  std::u16string out;
  for (; s && *s; ++s) out += *s;
  return out;
}

void Put16(std::vector<BYTE>& b, WORD v) {
  b.push_back(BYTE(v & 0xFF));
  b.push_back(BYTE(v >> 8));
}
void Set16(std::vector<BYTE>& b, size_t at, WORD v) {
  b[at] = BYTE(v & 0xFF);
  b[at + 1] = BYTE(v >> 8);
}
// Pads relative to the start of the blob, which is where the root block begins.
void Align4(std::vector<BYTE>& b) {
  while (b.size() % 4) b.push_back(0);
}
void PutText(std::vector<BYTE>& b, std::u16string_view s) {
  for (char16_t c : s) Put16(b, WORD(c));
  Put16(b, 0);
}

// Writes a block header (length patched by End) and its key; returns where
// the block starts.
size_t Begin(std::vector<BYTE>& b, std::u16string_view key, WORD valueLength, WORD type) {
  Align4(b);
  size_t start = b.size();
  Put16(b, 0);
  Put16(b, valueLength);
  Put16(b, type);
  PutText(b, key);
  Align4(b);
  return start;
}
// Call this once the block's value and children are all written. The length leaves out padding
// that the next Begin adds: the "Translation" block is 6 header bytes, 24 of key, 2 of padding and
// 4 of value, so 36.
void End(std::vector<BYTE>& b, size_t start) {
  Set16(b, start, WORD(b.size() - start));
}

std::u16string Hex8(DWORD v) {
  const char16_t* digits = u"0123456789ABCDEF";
  std::u16string s(8, u'0');
  for (int i = 7; i >= 0; --i, v >>= 4) s[size_t(i)] = digits[v & 15];
  return s;
}

}  // namespace

std::vector<BYTE> BuildVersionBlob(const PLAT_VERSION_INFO& info) {
  std::vector<BYTE> b;
  // The value length counts bytes here, since the value is binary (type 0).
  size_t root = Begin(b, u"VS_VERSION_INFO", WORD(sizeof(VS_FIXEDFILEINFO)), 0);
  // Zeroed first, so fields not assigned below, such as the file date, are written as 0.
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  fixed.dwFileVersionMS = info.fileVersionMS;
  fixed.dwFileVersionLS = info.fileVersionLS;
  fixed.dwProductVersionMS = info.productVersionMS;
  fixed.dwProductVersionLS = info.productVersionLS;
  fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
  fixed.dwFileFlags = info.fileFlags;
  fixed.dwFileOS = info.fileOS;
  fixed.dwFileType = info.fileType;
  fixed.dwFileSubtype = info.fileSubtype;
  const BYTE* f = reinterpret_cast<const BYTE*>(&fixed);
  b.insert(b.end(), f, f + sizeof(fixed));

  size_t sfi = Begin(b, u"StringFileInfo", 0, 1);
  // Language 0x0409 with code page 0x04B0 gives the key "040904B0"; the Translation value below
  // carries the same pair as two words.
  size_t table = Begin(b, Hex8((DWORD(info.language) << 16) | info.codePage), 0, 1);
  for (DWORD i = 0; i < info.stringCount; ++i) {
    std::u16string value = Text(info.strings[i].value);
    // For text the value length counts UTF-16 units with the terminator, so "1.0" gives 4.
    size_t s = Begin(b, Text(info.strings[i].key), WORD(value.size() + 1), 1);
    PutText(b, value);
    End(b, s);
  }
  End(b, table);
  End(b, sfi);

  size_t vfi = Begin(b, u"VarFileInfo", 0, 1);
  size_t var = Begin(b, u"Translation", 4, 0);
  Put16(b, info.language);
  Put16(b, info.codePage);
  // Inner blocks end before the ones around them, and the root last, so that its length spans the
  // whole blob.
  End(b, var);
  End(b, vfi);
  End(b, root);
  return b;
}

}  // namespace plat_resgen
