/*
 * Typed reads and writes of registry values over a key the caller has already opened. The readers
 * share one raw fetch, then check the stored type before decoding, so a wrong type fails just like
 * a missing value. The writers return the registry's own status.
 */
#include "spooler_store.h"

#include <cstring>

#include "platform/errors.h"

namespace plat_spool {

namespace {

// Asks for the size first, then fetches the data; a value that grows between the two calls makes
// the second fail.
bool ReadRaw(HKEY key, const char16_t* name, DWORD& type, std::vector<BYTE>& out) {
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  out.resize(size);
  if (RegQueryValueExW(key, name, nullptr, &type, out.data(), &size) != ERROR_SUCCESS) return false;
  // The second call may report fewer bytes than the first, so drop the leftover tail.
  out.resize(size);
  return true;
}

// An odd trailing byte is dropped: 5 bytes give 2 characters.
std::u16string TextOf(const std::vector<BYTE>& data) {
  std::u16string s(data.size() / 2, u'\0');
  if (!s.empty()) std::memcpy(s.data(), data.data(), s.size() * 2);
  return s;
}

}  // namespace

bool ReadString(HKEY key, const char16_t* name, std::u16string& out) {
  DWORD type;
  std::vector<BYTE> data;
  if (!ReadRaw(key, name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  out = TextOf(data);
  // Stored text may or may not carry its terminator; cut at the first one so callers never see it.
  size_t nul = out.find(u'\0');
  if (nul != std::u16string::npos) out.resize(nul);
  return true;
}

bool ReadMultiString(HKEY key, const char16_t* name, std::vector<std::u16string>& out) {
  DWORD type;
  std::vector<BYTE> data;
  out.clear();
  if (!ReadRaw(key, name, type, data) || type != REG_MULTI_SZ) return false;
  std::u16string all = TextOf(data);
  size_t pos = 0;
  while (pos < all.size()) {
    size_t nul = all.find(u'\0', pos);
    if (nul == std::u16string::npos) nul = all.size();
    // An empty string ends the list: "a\0b\0\0" yields a and b, then stops at index 4.
    if (nul == pos) break;
    out.push_back(all.substr(pos, nul - pos));
    pos = nul + 1;
  }
  return true;
}

bool ReadDword(HKEY key, const char16_t* name, DWORD& out) {
  DWORD type;
  std::vector<BYTE> data;
  if (!ReadRaw(key, name, type, data) || type != REG_DWORD || data.size() != 4) return false;
  std::memcpy(&out, data.data(), 4);
  return true;
}

// On a type mismatch this returns false with out already overwritten.
bool ReadBinary(HKEY key, const char16_t* name, std::vector<BYTE>& out) {
  DWORD type;
  return ReadRaw(key, name, type, out) && type == REG_BINARY;
}

LONG WriteString(HKEY key, const char16_t* name, const std::u16string& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        DWORD((value.size() + 1) * 2));
}

LONG WriteMultiString(HKEY key, const char16_t* name, const std::vector<std::u16string>& values) {
  std::u16string all;
  for (const std::u16string& v : values) {
    all += v;
    all += u'\0';
  }
  // The extra terminator closes the list; an empty list is stored as this one character.
  all += u'\0';
  return RegSetValueExW(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(all.data()),
                        DWORD(all.size() * 2));
}

LONG WriteDword(HKEY key, const char16_t* name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

LONG WriteBinary(HKEY key, const char16_t* name, const void* data, DWORD size) {
  return RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
}

}  // namespace plat_spool
