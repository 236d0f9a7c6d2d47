/*
 * Reads per-model settings from an INI file ending in .cap that the spooler lists among the
 * printer driver's dependent files. A lookup takes two steps: [Capability] maps the model name to
 * a section name, and the wanted key is then read from that section. Nothing is cached, so a
 * lookup by printer handle finds the file again. The CCM settings go on to a second INI file named
 * by the first, while the monitor reader needs no handle and searches a folder with the ANSI
 * calls.
 */
#include "driverdata/capability_file.h"

#include <cstring>
#include <string>

#include "driverdata/driver_data_file.h"
#include "driverdata/host.h"
#include "driverdata/spooler_info.h"
#include "wstr.h"

// Holds the id last found for a colour setting index; the gamma array works alike. A slot stays 0
// until its SettingID key has been read.
SHORT g_CcmColorSettingIds[CCM_SETTING_IDS];
SHORT g_CcmGammaSettingIds[CCM_SETTING_IDS];

namespace {

// Cuts the folder part first and wants at least one character before the extension, so "C:\x\.cap"
// does not count.
bool IsCapName(std::u16string_view path) {
  size_t slash = path.find_last_of(u"\\/");
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  if (name.size() <= 4) return false;
  return dd::EqualNoCase(name.substr(name.size() - 4), u".cap");
}

std::u16string CapabilityPath(HANDLE hPrinter) {
  WCHAR path[MAX_PATH * 2];
  if (!FindCapabilityFile(hPrinter, path, MAX_PATH * 2)) return std::u16string();
  return std::u16string(dd::View(path));
}

// The model's section of the capability file, empty when unknown.
std::u16string ModelSection(const std::u16string& capPath, LPCWSTR modelName, DWORD cch) {
  // The name check matters because GetPrivateProfileStringW lists a section's key names when it is
  // given a NULL key.
  if (capPath.empty() || !modelName || !modelName[0]) return std::u16string();
  std::u16string section(cch, 0);
  DWORD n = GetPrivateProfileStringW(u"Capability", modelName, u"", section.data(), cch, capPath.c_str());
  section.resize(n);
  return section;
}

// An empty result can mean no file, an unknown model or a missing key; callers cannot tell these
// apart.
std::u16string ReadKey(HANDLE hPrinter, LPCWSTR modelName, LPCWSTR key, DWORD sectionCch) {
  std::u16string cap = CapabilityPath(hPrinter);
  std::u16string section = ModelSection(cap, modelName, sectionCch);
  if (section.empty()) return std::u16string();
  return dd::ProfileString(section.c_str(), key, u"", cap.c_str());
}

std::u16string DriverFolder() {
  WCHAR folder[MAX_PATH * 2];
  if (!GetDriverFolderOf(GetDriverDataHost().hModule, folder, MAX_PATH * 2)) return std::u16string();
  return std::u16string(dd::View(folder));
}

// The value is tested before the folder is put in front of it; otherwise a missing key would yield
// the bare folder as a path.
BOOL AddOnPath(HANDLE hPrinter, LPCWSTR modelName, LPCWSTR key, LPWSTR out, DWORD cchOut) {
  if (out && cchOut) out[0] = 0;
  std::u16string value = ReadKey(hPrinter, modelName, key, CAPABILITY_ADDON_SECTION_CCH);
  if (value.empty()) return FALSE;
  return dd::CopyOut(out, cchOut, DriverFolder() + value) ? TRUE : FALSE;
}

// Goes from index to id to name: with SettingID2=7, index 2 stores 7 in ids[2] and reads
// SettingName7. The id is recorded before the name is looked up, and a missing name still returns
// TRUE.
BOOL ReadSetting(HANDLE hPrinter, LPCWSTR modelName, LPCWSTR section, SHORT* ids, int index, LPWSTR out,
                 DWORD cchOut) {
  if (out && cchOut) out[0] = 0;
  if (index < 0 || index >= CCM_SETTING_IDS) return FALSE;
  WCHAR path[MAX_PATH * 2];
  if (!GetCcmInfoFilePath(hPrinter, modelName, path, MAX_PATH * 2)) return FALSE;
  std::u16string key = u"SettingID";
  for (char c : std::to_string(index)) key += char16_t(c);
  // -1 is the default for a missing key, so a stored -1 counts as missing too.
  int id = int(GetPrivateProfileIntW(section, key.c_str(), -1, path));
  if (id == -1) return FALSE;
  ids[index] = SHORT(id);
  std::u16string nameKey = u"SettingName";
  for (char c : std::to_string(id)) nameKey += char16_t(c);
  std::u16string name = dd::ProfileString(section, nameKey.c_str(), u"", path);
  if (name.size() > 1024) name.resize(1024);
  dd::CopyCut(out, cchOut, name);
  return TRUE;
}

// "NONE" is the default passed to the profile calls and becomes an empty text here. out must hold
// MONITOR_CAP_TEXT_CB bytes; longer texts are cut to leave room for the NUL.
void CopyText(char* out, const char* text) {
  if (strcmp(text, "NONE") == 0) text = "";
  size_t n = strlen(text);
  if (n >= MONITOR_CAP_TEXT_CB) n = MONITOR_CAP_TEXT_CB - 1;
  memcpy(out, text, n);
  out[n] = 0;
}

}  // namespace

BOOL FindCapabilityFile(HANDLE hPrinter, LPWSTR out, DWORD cchOut) {
  if (out && cchOut) out[0] = 0;
  auto* info = static_cast<DRIVER_INFO_3W*>(AllocPrinterDriverInfo(hPrinter, 3));
  if (!info) return FALSE;
  BOOL found = FALSE;
  // The list is a run of NUL-terminated strings closed by an empty one. The first .cap name
  // decides, even when it does not fit in out.
  for (LPCWSTR p = info->pDependentFiles; p && *p; p += dd::Len(p) + 1) {
    if (IsCapName(dd::View(p))) {
      found = dd::CopyOut(out, cchOut, dd::View(p)) ? TRUE : FALSE;
      break;
    }
  }
  GlobalFree(info);
  return found;
}

int ReadCapabilityText(HANDLE hPrinter, LPCWSTR modelName, LPCWSTR key, LPWSTR out, DWORD cchOut) {
  if (out && cchOut) out[0] = 0;
  std::u16string value = ReadKey(hPrinter, modelName, key, CAPABILITY_SECTION_CCH);
  dd::CopyCut(out, cchOut, value);
  return out && cchOut ? int(dd::Len(out)) : 0;
}

// Does not use ReadKey, so that the profile call parses the number itself. dflt covers an unknown
// model as well as a missing key.
int ReadCapabilityInt(HANDLE hPrinter, LPCWSTR modelName, LPCWSTR key, int dflt) {
  std::u16string cap = CapabilityPath(hPrinter);
  std::u16string section = ModelSection(cap, modelName, CAPABILITY_SECTION_CCH);
  if (section.empty()) return dflt;
  return int(GetPrivateProfileIntW(section.c_str(), key, dflt, cap.c_str()));
}

BOOL GetCcmInfoFilePath(HANDLE hPrinter, LPCWSTR modelName, LPWSTR out, DWORD cchOut) {
  std::u16string value = ReadKey(hPrinter, modelName, u"CCMInfoFile", CAPABILITY_SECTION_CCH);
  return dd::CopyOut(out, cchOut, DriverFolder() + value) ? TRUE : FALSE;
}

BOOL GetJobInfoDllPath(HANDLE hPrinter, LPCWSTR modelName, LPWSTR out, DWORD cchOut) {
  return AddOnPath(hPrinter, modelName, u"JobInfoDll", out, cchOut);
}

BOOL GetJobInfoWmkPath(HANDLE hPrinter, LPCWSTR modelName, LPWSTR out, DWORD cchOut) {
  return AddOnPath(hPrinter, modelName, u"JobInfoWMK", out, cchOut);
}

BOOL ReadCcmColorSetting(HANDLE hPrinter, LPCWSTR modelName, int index, LPWSTR out, DWORD cchOut) {
  return ReadSetting(hPrinter, modelName, u"Color", g_CcmColorSettingIds, index, out, cchOut);
}

BOOL ReadCcmGammaSetting(HANDLE hPrinter, LPCWSTR modelName, int index, LPWSTR out, DWORD cchOut) {
  return ReadSetting(hPrinter, modelName, u"Gamma", g_CcmGammaSettingIds, index, out, cchOut);
}

// Opens the path for reading, so a folder or a file this process may not read counts as absent.
BOOL FileExists(LPCWSTR path) {
  if (!path || !path[0]) return FALSE;
  // Shared, so a file another process holds open still counts.
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(h);
  return TRUE;
}

// Clears the result before checking the names, so a FALSE return with a non-null out leaves it
// zeroed. The first matching file that names the driver supplies the values; later files are not
// merged in.
BOOL ReadMonitorCapabilities(LPCSTR driverFolder, LPCSTR driverName, MonitorCapabilities* out) {
  if (!out) return FALSE;
  memset(out, 0, sizeof(*out));
  if (!driverFolder || !driverName || !driverName[0]) return FALSE;
  std::string folder = driverFolder;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  WIN32_FIND_DATAA found;
  HANDLE hFind = FindFirstFileA((folder + "zb*.cap").c_str(), &found);
  if (hFind == INVALID_HANDLE_VALUE) return FALSE;
  BOOL result = FALSE;
  do {
    // continue jumps to the loop condition, so FindNextFileA still moves the search on.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string path = folder + found.cFileName;
    char section[MONITOR_CAP_TEXT_CB];
    GetPrivateProfileStringA("Capability", driverName, "NONE", section, sizeof(section), path.c_str());
    if (strcmp(section, "NONE") == 0 || section[0] == 0) continue;
    char text[MONITOR_CAP_TEXT_CB];
    struct TextKey {
      const char* key;
      char* field;
    } texts[] = {{"StatusMonitorPath", out->szStatusMonitorPath},
                 {"PrinterCode", out->szPrinterCode},
                 {"StatusMonitorSupportCode", out->szStatusMonitorSupportCode},
                 {"GetIPDll", out->szGetIPDll}};
    for (const TextKey& k : texts) {
      GetPrivateProfileStringA(section, k.key, "NONE", text, sizeof(text), path.c_str());
      CopyText(k.field, text);
    }
    out->ManualDuplex = int(GetPrivateProfileIntA(section, "ManualDuplex", 0, path.c_str()));
    out->AdjustDCS = int(GetPrivateProfileIntA(section, "AdjustDCS", 0, path.c_str()));
    out->USBBufferClear = int(GetPrivateProfileIntA(section, "USBBufferClear", 0, path.c_str()));
    out->StatusRequest = int(GetPrivateProfileIntA(section, "StatusRequest", 0, path.c_str()));
    result = TRUE;
    break;
  } while (FindNextFileA(hFind, &found));
  FindClose(hFind);
  return result;
}
