// Where the spooler keeps printers and drivers: HKLM keys, as the Windows
// spooler does, so every process sees the same state.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

namespace plat_spool {

inline constexpr const char16_t* kPrintersKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
inline constexpr const char16_t* kDriversKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3";
inline constexpr const char16_t* kDriverFolder3 = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// Small helpers over an open key; false when absent or of another type.
bool ReadString(HKEY key, const char16_t* name, std::u16string& out);
bool ReadMultiString(HKEY key, const char16_t* name, std::vector<std::u16string>& out);
bool ReadDword(HKEY key, const char16_t* name, DWORD& out);
bool ReadBinary(HKEY key, const char16_t* name, std::vector<BYTE>& out);
LONG WriteString(HKEY key, const char16_t* name, const std::u16string& value);
LONG WriteMultiString(HKEY key, const char16_t* name, const std::vector<std::u16string>& values);
LONG WriteDword(HKEY key, const char16_t* name, DWORD value);
LONG WriteBinary(HKEY key, const char16_t* name, const void* data, DWORD size);

}  // namespace plat_spool
