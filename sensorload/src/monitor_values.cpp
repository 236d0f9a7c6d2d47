// The language monitor's answer: "ZebXferAdjustDCS" and its "Date" under
// the monitor's key and the port name.
#include <cstring>

#include "sensorload_internal.h"

namespace sensorload {

namespace {

constexpr char kDateValue[] = "Date";
constexpr char kDefaultUser[] = ".DEFAULT\\";

// Key of the answer: before 6 under HKLM, from 6 on the spooler account's
// hive, seen here as HKEY_USERS\.DEFAULT.
bool OpenAnswerKey(const PRINTER_INFO_2A* info, HKEY* key) {
  char prefix[DCS_TEXT_BYTES], path[2 * DCS_TEXT_BYTES];
  if (!info->pPortName || !LoadLoaderString(kIdsMonitorKey, prefix, sizeof prefix)) return false;
  const char* user = IsVistaOrLater() ? kDefaultUser : "";
  if (std::strlen(user) + std::strlen(prefix) + std::strlen(info->pPortName) + 1 > sizeof path) return false;
  std::strcpy(path, user);
  std::strcat(path, prefix);
  std::strcat(path, info->pPortName);
  HKEY root = IsVistaOrLater() ? HKEY_USERS : HKEY_LOCAL_MACHINE;
  return RegOpenKeyExA(root, path, 0, KEY_READ, key) == ERROR_SUCCESS;
}

BOOL ReadText(HKEY key, char* text) {
  DWORD type = 0, size = DCS_TEXT_BYTES - 1;
  if (RegQueryValueExA(key, kRequestText, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) !=
      ERROR_SUCCESS) {
    text[0] = '\0';
    return FALSE;
  }
  text[size] = '\0';
  return TRUE;
}

BOOL ReadDate(HKEY key, DWORD* date) {
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueExA(key, kDateValue, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) !=
      ERROR_SUCCESS)
    return FALSE;
  *date = value;
  return TRUE;
}

}  // namespace

BOOL ReadMonitorDensityValue(const PRINTER_INFO_2A* info, char* text, DWORD* date) {
  HKEY key;
  if (!OpenAnswerKey(info, &key)) return FALSE;
  BOOL any = FALSE;
  if (text && ReadText(key, text)) any = TRUE;
  if (date && ReadDate(key, date)) any = TRUE;
  RegCloseKey(key);
  return any;
}

BOOL ResetMonitorDensityKey(const PRINTER_INFO_2A* info, char* text) {
  // From 6 on the time stamp tells a new answer apart.
  if (IsVistaOrLater()) return TRUE;
  text[0] = '\0';
  char prefix[DCS_TEXT_BYTES];
  if (!info->pPortName || !LoadLoaderString(kIdsMonitorKey, prefix, sizeof prefix)) return FALSE;
  size_t n = std::strlen(prefix);
  if (n && prefix[n - 1] == '\\') prefix[n - 1] = '\0';
  HKEY key;
  LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, prefix, 0, KEY_WRITE, &key);
  // No key yet: no old answer either.
  if (r == ERROR_FILE_NOT_FOUND) return TRUE;
  if (r == ERROR_SUCCESS) {
    r = RegDeleteKeyA(key, info->pPortName);
    RegCloseKey(key);
    if (r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND) return TRUE;
  }
  // A key this user may not clear: the answer it holds stands.
  ReadMonitorDensityValue(info, text, nullptr);
  return FALSE;
}

}  // namespace sensorload
