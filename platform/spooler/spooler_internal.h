// Shared between the spooler's source files.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

namespace plat_spool {

struct PrinterHandle {
  std::u16string name;  // as stored
  DWORD access = 0;
};

PrinterHandle* FindHandle(HANDLE h);
// The printer's key, or a subkey of it ("PrinterDriverData").
bool OpenPrinterKey(const std::u16string& printer, REGSAM access, HKEY& key, const char16_t* sub);
// Test hooks: 0, or the error to fail with.
DWORD InjectedCallFailure(const char* api);
DWORD InjectedValueFailure(const std::u16string& valueName);

// Lays structures and their strings into the caller's buffer.
class Packer {
 public:
  Packer(BYTE* buffer, size_t fixed);
  static size_t Bytes(const std::u16string* s);
  WCHAR* String(const std::u16string* s);
  WCHAR* MultiString(const std::vector<std::u16string>& list);
  BYTE* Blob(const std::vector<BYTE>& data);  // 8-byte aligned

 private:
  BYTE* base_;
  size_t pos_;
};
size_t MultiBytes(const std::vector<std::u16string>& list);

}  // namespace plat_spool
