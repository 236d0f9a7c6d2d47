// Printer data: values under the printer's keys, "PrinterDriverData" for
// GetPrinterData/SetPrinterData.
#include <cstring>

#include "../loader/host_text.h"
#include "platform/errors.h"
#include "platform/spooler.h"
#include "platform/internal/printer_change.h"
#include "port_jobs.h"
#include "spooler_internal.h"
#include "spooler_store.h"

using namespace plat_spool;

namespace {

// Reads, writes, deletes and enumerates registry values kept under a printer's key. The exported
// functions convert names and text, then share GetData, SetData and DeleteData, which return error
// codes instead of setting the last error. GetPrinterDataW and GetPrinterDataA first ask the port
// through AskPort and use the stored value only when it has no answer; the Ex form goes straight
// to the registry. Changes need administer access on the handle and notify listeners once they
// succeed.
constexpr const char16_t* kDataKey = u"PrinterDriverData";

bool IsText(DWORD type) {
  // For these types the stored bytes are UTF-16 and the A functions convert them; other types pass
  // through byte for byte.
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Reads one value; ERROR_MORE_DATA with *pcbNeeded when the buffer is short.
DWORD GetData(HANDLE hPrinter, const std::u16string& keyName, const std::u16string& valueName, LPDWORD pType,
              LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded, bool ansi, const char* api) {
  PrinterHandle* h = FindHandle(hPrinter);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!pcbNeeded) return ERROR_INVALID_PARAMETER;
  if (keyName.empty()) return ERROR_INVALID_PARAMETER;
  // Injected failures come after the argument checks, so a bad handle or argument keeps its own
  // error. A failure set for the call wins over one set for the value.
  if (DWORD e = InjectedCallFailure(api)) return e;
  if (DWORD e = InjectedValueFailure(valueName)) return e;
  HKEY key;
  if (!OpenPrinterKey(h->name, KEY_READ, key, keyName.c_str())) return ERROR_FILE_NOT_FOUND;
  DWORD type = 0, size = 0;
  // The first query only learns the size, the second fetches the bytes. size is both input and
  // output, so the vector is cut afterwards to what was really delivered.
  LONG r = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
  std::vector<BYTE> data(size);
  if (!r) r = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, data.data(), &size);
  RegCloseKey(key);
  if (r) return DWORD(r);
  data.resize(size);
  // Conversion comes before the size check because the caller's buffer must hold the narrow form:
  // "RAW" with its terminator is 8 bytes stored but 4 bytes returned.
  if (ansi && IsText(type)) {
    // An odd last byte is dropped, so 5 stored bytes give 2 characters. The whole length is taken,
    // which keeps the inner terminators of a REG_MULTI_SZ.
    std::u16string w(data.size() / 2, u'\0');
    if (!w.empty()) std::memcpy(w.data(), data.data(), w.size() * 2);
    std::string a = plat_host::ToAnsi(w);
    data.assign(a.begin(), a.end());
  }
  if (pType) *pType = type;
  *pcbNeeded = DWORD(data.size());
  // Type and size are already set here, so a caller can probe with no buffer and retry. An empty
  // value succeeds with a null pData.
  if (nSize < data.size() || (!pData && !data.empty())) return ERROR_MORE_DATA;
  if (!data.empty()) std::memcpy(pData, data.data(), data.size());
  return ERROR_SUCCESS;
}

DWORD SetData(HANDLE hPrinter, const std::u16string& keyName, const std::u16string& valueName, DWORD type,
              const BYTE* pData, DWORD cbData, const char* api) {
  PrinterHandle* h = FindHandle(hPrinter);
  if (!h) return ERROR_INVALID_HANDLE;
  // Null data is accepted only with a length of 0, which stores an empty value.
  if (keyName.empty() || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
  if (DWORD e = InjectedCallFailure(api)) return e;
  if (DWORD e = InjectedValueFailure(valueName)) return e;
  if (!(h->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  HKEY printer, key;
  // The printer's key is opened, not created: creating the full path in one step would bring a
  // deleted printer's key back.
  if (!OpenPrinterKey(h->name, KEY_ALL_ACCESS, printer, nullptr)) return ERROR_INVALID_HANDLE;
  // A key name not used before is created here, including each level of a nested name.
  LONG r = RegCreateKeyExW(printer, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // Closed before the result is looked at, so that both outcomes release it.
  RegCloseKey(printer);
  if (r) return DWORD(r);
  r = RegSetValueExW(key, valueName.c_str(), 0, type, pData, cbData);
  RegCloseKey(key);
  if (!r) PlatNotifyPrinterChange(h->name.c_str(), PRINTER_CHANGE_SET_PRINTER);
  return DWORD(r);
}

DWORD DeleteData(HANDLE hPrinter, const std::u16string& keyName, const std::u16string& valueName,
                 const char* api) {
  PrinterHandle* h = FindHandle(hPrinter);
  if (!h) return ERROR_INVALID_HANDLE;
  if (keyName.empty()) return ERROR_INVALID_PARAMETER;
  if (DWORD e = InjectedCallFailure(api)) return e;
  if (DWORD e = InjectedValueFailure(valueName)) return e;
  if (!(h->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  HKEY key;
  // Unlike SetData this never creates the key; a missing key gives the same error as a missing
  // value.
  if (!OpenPrinterKey(h->name, KEY_ALL_ACCESS, key, keyName.c_str())) return ERROR_FILE_NOT_FOUND;
  LONG r = RegDeleteValueW(key, valueName.c_str());
  RegCloseKey(key);
  if (!r) PlatNotifyPrinterChange(h->name.c_str(), PRINTER_CHANGE_SET_PRINTER);
  return DWORD(r);
}

// Zero cannot serve as the mark, since ERROR_SUCCESS is itself an answer.
constexpr DWORD kNoAnswer = ~0u;

// The port's monitor first; kNoAnswer sends the caller to the stored data.
DWORD AskPort(HANDLE hPrinter, const std::u16string& valueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
              LPDWORD pcbNeeded) {
  PrinterHandle* h = FindHandle(hPrinter);
  // Bad arguments are not judged here: they fall through to GetData, which reports the proper
  // error. An empty value name also skips the port.
  if (!h || !pcbNeeded || valueName.empty()) return kNoAnswer;
  return PortPrinterData(h->name, valueName, pType, pData, nSize, pcbNeeded) ? DWORD(ERROR_SUCCESS)
                                                                             : kNoAnswer;
}

}  // namespace

PLATAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                     DWORD nSize, LPDWORD pcbNeeded) {
  // GetData's checks for injected failures run only when the port gave no answer.
  if (DWORD e = AskPort(hPrinter, plat_host::Str(pValueName), pType, pData, nSize, pcbNeeded); e != kNoAnswer)
    return e;
  return GetData(hPrinter, kDataKey, plat_host::Str(pValueName), pType, pData, nSize, pcbNeeded, false,
                 "GetPrinterDataW");
}

PLATAPI DWORD WINAPI GetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, LPDWORD pType, LPBYTE pData,
                                     DWORD nSize, LPDWORD pcbNeeded) {
  if (DWORD e = AskPort(hPrinter, plat_host::FromAnsi(pValueName ? pValueName : ""), pType, pData, nSize,
                        pcbNeeded);
      e != kNoAnswer)
    return e;
  return GetData(hPrinter, kDataKey, plat_host::FromAnsi(pValueName ? pValueName : ""), pType, pData, nSize,
                 pcbNeeded, true, "GetPrinterDataA");
}

PLATAPI DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                       LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  // The caller names the key here, and GetData refuses an empty one.
  return GetData(hPrinter, plat_host::Str(pKeyName), plat_host::Str(pValueName), pType, pData, nSize,
                 pcbNeeded, false, "GetPrinterDataExW");
}

PLATAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData,
                                     DWORD cbData) {
  return SetData(hPrinter, kDataKey, plat_host::Str(pValueName), Type, pData, cbData, "SetPrinterDataW");
}

PLATAPI DWORD WINAPI SetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, DWORD Type, LPBYTE pData,
                                     DWORD cbData) {
  std::u16string name = plat_host::FromAnsi(pValueName ? pValueName : "");
  // Text without data also goes this way, leaving SetData to accept a zero length and refuse any
  // other.
  if (!IsText(Type) || !pData)
    return SetData(hPrinter, kDataKey, name, Type, pData, cbData, "SetPrinterDataA");
  // The explicit length keeps the inner terminators of a REG_MULTI_SZ and adds none. "RAW" with
  // its terminator, 4 bytes, is stored as 8.
  std::u16string w = plat_host::FromAnsi(std::string_view(reinterpret_cast<const char*>(pData), cbData));
  return SetData(hPrinter, kDataKey, name, Type, reinterpret_cast<const BYTE*>(w.data()), DWORD(w.size() * 2),
                 "SetPrinterDataA");
}

PLATAPI DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                       LPBYTE pData, DWORD cbData) {
  return SetData(hPrinter, plat_host::Str(pKeyName), plat_host::Str(pValueName), Type, pData, cbData,
                 "SetPrinterDataExW");
}

PLATAPI DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return DeleteData(hPrinter, kDataKey, plat_host::Str(pValueName), "DeletePrinterDataW");
}

PLATAPI DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  return DeleteData(hPrinter, plat_host::Str(pKeyName), plat_host::Str(pValueName), "DeletePrinterDataExW");
}

PLATAPI DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                      LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                      LPDWORD pcbData) {
  PrinterHandle* h = FindHandle(hPrinter);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!pcbValueName || !pcbData) return ERROR_INVALID_PARAMETER;
  if (DWORD e = InjectedCallFailure("EnumPrinterDataW")) return e;
  HKEY key;
  // A printer that has no such key simply has no values.
  if (!OpenPrinterKey(h->name, KEY_READ, key, kDataKey)) return ERROR_NO_MORE_ITEMS;
  DWORD count = 0, maxName = 0, maxData = 0;
  LONG r = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName,
                            &maxData, nullptr, nullptr);
  if (r) {
    RegCloseKey(key);
    return DWORD(r);
  }
  // Both sizes 0 is a question for the largest buffers needed, whatever dwIndex is. A longest name
  // of 8 characters gives (8 + 1) * 2 = 18 bytes.
  if (cbValueName == 0 && cbData == 0) {
    RegCloseKey(key);
    if (count == 0) return ERROR_NO_MORE_ITEMS;
    *pcbValueName = (maxName + 1) * sizeof(WCHAR);
    *pcbData = maxData;
    return ERROR_SUCCESS;
  }
  if (dwIndex >= count) {
    RegCloseKey(key);
    return ERROR_NO_MORE_ITEMS;
  }
  std::vector<WCHAR> name(maxName + 1);
  DWORD cch = maxName + 1, type = 0, size = 0;
  r = RegEnumValueW(key, dwIndex, name.data(), &cch, nullptr, &type, nullptr, &size);
  std::vector<BYTE> data(size);
  if (!r) {
    // The first call replaced cch with the name's length, so the capacity must be restored before
    // the second.
    cch = maxName + 1;
    r = RegEnumValueW(key, dwIndex, name.data(), &cch, nullptr, &type, data.data(), &size);
  }
  RegCloseKey(key);
  if (r) return DWORD(r);
  // The name is known only after the read, so a failure set for this value can be applied no
  // earlier.
  if (DWORD e = InjectedValueFailure(plat_host::Str(name.data()))) return e;
  // cch comes back without the terminator, while the caller is told bytes that include it.
  DWORD nameBytes = (cch + 1) * sizeof(WCHAR);
  *pcbValueName = nameBytes;
  *pcbData = size;
  if (pType) *pType = type;
  // Both buffers must fit or neither is filled; a value without data needs no data buffer.
  if (!pValueName || cbValueName < nameBytes || (size && (!pData || cbData < size))) return ERROR_MORE_DATA;
  std::memcpy(pValueName, name.data(), nameBytes);
  if (size) std::memcpy(pData, data.data(), size);
  return ERROR_SUCCESS;
}
