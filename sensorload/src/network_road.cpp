// Network road: the network option library asks the printer and leaves its
// answer in the registry as "Value" under its key and the printer's address.
#include <cstring>

#include "sensorload_internal.h"

namespace sensorload {

namespace {

// The road has the library's ReadPrinterOptionItemFlag32 query the printer, then picks the answer
// out of the registry, where each address has its own subkey. The old subkey is deleted before the
// query, so that a value found later belongs to it. While another job prints, nothing is deleted
// or asked, and the registry is only polled. The system version decides both the flags and the
// hive.
constexpr DWORD kItemFlagsBeforeVista = 0x2A80208;
constexpr DWORD kItemFlagsVista = 0x12A81208;
constexpr char kItemList[] = "ItemList2";
constexpr char kDefaultUser[] = ".DEFAULT\\";

typedef int(WINAPI* PFN_ReadPrinterOptionItemFlag32)(LPCSTR pPrinterName, DWORD, DWORD, DWORD,
                                                     DWORD dwItemFlags, LPCSTR pItemList);

bool NetOptionKey(char* key, size_t size) {
  if (!LoadLoaderString(kIdsNetOptionKey, key, int(size))) return false;
  return true;
}

// key + address, or the default user's copy of it.
bool Compose(char* out, size_t size, const char* prefix, const char* key, const char* address) {
  size_t need = std::strlen(prefix) + std::strlen(key) + std::strlen(address) + 1;
  if (need > size) return false;
  std::strcpy(out, prefix);
  std::strcat(out, key);
  std::strcat(out, address);
  return true;
}

BOOL ReadValueText(HKEY key, char* text) {
  // One byte is held back for the NUL set below, because registry data need not end in one.
  DWORD type = 0, size = DCS_TEXT_BYTES - 1;
  if (RegQueryValueExA(key, "Value", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) !=
      ERROR_SUCCESS) {
    text[0] = '\0';
    return FALSE;
  }
  text[size] = '\0';
  return TRUE;
}

// Gives ReadNetOptionValue the signature PollForText expects; the context must be the address
// string.
BOOL ReadNetOptionPoll(const void* address, char* text) {
  return ReadNetOptionValue(static_cast<const char*>(address), text);
}

}  // namespace

bool IsUsableAddressKey(const char* ipAddress) {
  // A backslash would make the address a path through several subkeys, and the read or delete
  // would miss the direct child meant here.
  return ipAddress && *ipAddress && !std::strchr(ipAddress, '\\');
}

BOOL ReadNetOptionValue(const char* ipAddress, char* text) {
  char key[DCS_TEXT_BYTES], path[2 * DCS_TEXT_BYTES];
  if (!text || !IsUsableAddressKey(ipAddress) || !NetOptionKey(key, sizeof key)) return FALSE;
  // No separator is added, so the key resource itself has to end in a backslash.
  if (!Compose(path, sizeof path, "", key, ipAddress)) return FALSE;
  HKEY opened = nullptr;
  LONG r =
      RegOpenKeyExA(IsVistaOrLater() ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &opened);
  // From 6 on the current user's hive is tried first and the default user's second; before 6 a
  // failed open is final.
  if (r != ERROR_SUCCESS && IsVistaOrLater() && Compose(path, sizeof path, kDefaultUser, key, ipAddress))
    r = RegOpenKeyExA(HKEY_USERS, path, 0, KEY_READ, &opened);
  if (r != ERROR_SUCCESS) return FALSE;
  BOOL ok = ReadValueText(opened, text);
  RegCloseKey(opened);
  return ok;
}

BOOL DeleteNetOptionKey(const char* ipAddress) {
  char key[DCS_TEXT_BYTES], path[2 * DCS_TEXT_BYTES];
  if (!IsUsableAddressKey(ipAddress) || !NetOptionKey(key, sizeof key)) return FALSE;
  HKEY opened = nullptr;
  LONG r =
      RegOpenKeyExA(IsVistaOrLater() ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, key, 0, KEY_WRITE, &opened);
  // The empty address makes Compose yield the parent key, whose child is deleted below.
  if (r != ERROR_SUCCESS && IsVistaOrLater() && Compose(path, sizeof path, kDefaultUser, key, "")) {
    r = RegCreateKeyExA(HKEY_USERS, path, 0, nullptr, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                        nullptr, &opened, nullptr);
  }
  if (r != ERROR_SUCCESS) return FALSE;
  BOOL deleted = RegDeleteKeyA(opened, ipAddress) == ERROR_SUCCESS;
  RegCloseKey(opened);
  return deleted;
}

BOOL ReadDensityViaNetwork(const PRINTER_INFO_2A* info, char* text, HMODULE netOption, HANDLE printer,
                           DWORD jobId, const char* ipAddress) {
  auto readOptions = reinterpret_cast<PFN_ReadPrinterOptionItemFlag32>(
      GetProcAddress(netOption, "ReadPrinterOptionItemFlag32"));
  if (!readOptions || !IsUsableAddressKey(ipAddress)) return FALSE;
  // Another job holds the printer: take only an answer that turns up.
  if (IsOtherJobPrinting(printer, jobId)) return PollForText(ReadNetOptionPoll, ipAddress, text);
  // The result is ignored, since a missing subkey also gives FALSE and is no reason to stop.
  DeleteNetOptionKey(ipAddress);
  DWORD flags = IsVistaOrLater() ? kItemFlagsVista : kItemFlagsBeforeVista;
  if (readOptions(info->pPrinterName, 0, 0, 0, flags, kItemList) != 1) return FALSE;
  return ReadNetOptionValue(ipAddress, text);
}

}  // namespace sensorload
