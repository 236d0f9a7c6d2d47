// Shared between the spooler's source files.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

namespace plat_spool {

struct OpenJob;

struct PrinterHandle {
  std::u16string name;  // as stored
  DWORD access = 0;
  OpenJob* job = nullptr;  // the document started on this handle
};

// Jobs (jobs.cpp): ends the document of a handle being closed; lifts the
// write faults.
void EndJobOfClosingHandle(PrinterHandle* h);
void ResetJobHooks();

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
// The two-call check: *pcbNeeded receives needed; FALSE with
// ERROR_INSUFFICIENT_BUFFER when the buffer is missing or short.
bool CheckSize(DWORD needed, DWORD cbBuf, LPBYTE buffer, LPDWORD pcbNeeded);
// DEVMODEW bytes in their DEVMODEA form (empty when they hold none).
std::vector<BYTE> DevmodeToAnsi(const BYTE* w, size_t size);

}  // namespace plat_spool
