/*
 * Locates the driver data file that lies beside a module, reads its keys, and names the folders
 * for driver and user data. Paths are worked out again from the module handle on each call, and
 * where no handle is given the one registered with the host is used. Values come back bare or with
 * the driver folder in front. The colour matching lookup uses the second form to open two further
 * files, finds a word for the requested mode there, and turns that word into a record number.
 */
#include "driverdata/driver_data_file.h"

#include <string>

#include "driverdata/host.h"
#include "driverdata/spooler_info.h"
#include "wstr.h"

namespace {

struct ModuleKey {
  int id;
  LPCWSTR key;
};

// Ids have gaps, so ModuleFileKey searches this table instead of indexing it, and the first entry
// with the id wins.
constexpr ModuleKey kModuleKeys[] = {
    {1, u"VersionINFFile"},
    {2, u"CommonVerInfDLL"},
    {11, u"StringResDLL"},
    {12, u"DialogResDLL"},
    {21, u"TolbrixFile"},
    {23, u"DCSLoadFile"},
    {24, u"DCSExeFile"},
    {25, u"DCSService"},
    {26, u"DCSDisplay"},
    {27, u"RegKey_DCS"},
    {31, u"ColorModuleCommonFile"},
    {32, u"ColorModuleUserModeFile"},
    {33, u"ColorModuleKernelModeFile"},
    {34, u"DCSModuleFile"},
    {35, u"DCSDataTableFile"},
    {36, u"JBIG_W9x"},
    {37, u"JBIG_NT4"},
    {38, u"JBIG_W2k"},
    {39, u"ColorModuleCacheFile"},
    {40, u"PrintProcessor_V0"},
    {41, u"PrintProcessor_V2"},
    {42, u"PrintProcessor_V3"},
    {47, u"SuperColorUserModeFile"},
    {48, u"SuperColorKernelModeFile"},
    {49, u"CCMFile"},
    {50, u"DataFolder"},
    {51, u"Help File"},
    {52, u"ARSPOOL.DLL"},
    {70, u"UserDefineInfo"},
    {71, u"UserDefPaperInfo"},
    {72, u"WatermarkInfo"},
    {73, u"WatermarkDir"},
    {74, u"MediatypeInfo"},
    {90, u"UsermodeDriverName"},
    {101, u"OptionInf_Tray"},
    {110, u"OptionInf_Duplex"},
    {111, u"OptionInf_HD"},
    {112, u"OptionInf_Finisher"},
    {121, u"OptionInf_Flash"},
    {130, u"RegKey_Quibel"},
    {131, u"QuibelFile"},
    // The second colour management module shares the key of id 31.
    {140, u"ColorModuleCommonFile"},
};

constexpr WCHAR kDataSubFolder[] = u"\\Corvane\\Drv\\VRDX";

// Empty for a null handle, which Windows would otherwise take as the program's own executable. A
// cut-off path makes the call return the buffer size, so that case is given up as well.
std::u16string ModulePath(HMODULE hModule) {
  WCHAR path[MAX_PATH * 2];
  DWORD n = hModule ? GetModuleFileNameW(hModule, path, MAX_PATH * 2) : 0;
  if (n == 0 || n >= MAX_PATH * 2) return std::u16string();
  return std::u16string(path, n);
}

// A buffer that is too small makes the call return the size it needs, so a result of MAX_PATH or
// more means dir holds no usable path.
std::u16string SystemFolder() {
  WCHAR dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::u16string();
  return std::u16string(dir, n);
}

// Keeps the trailing separator, so callers can append a file name directly. A path without a
// separator gives an empty folder.
std::u16string FolderOf(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// The data file is named after the first four characters of the module's file name:
// C:\drv\ABCDEF.DLL leads to C:\drv\ABCD.DAT. Without a module path both this function and
// DriverFolderOf fall back to the system folder, so file and folder still belong together.
std::u16string DataFilePathOf(HMODULE hModule) {
  std::u16string path = ModulePath(hModule);
  if (path.empty()) return SystemFolder() + u"\\VRDX.DAT";
  std::u16string folder = FolderOf(path);
  std::u16string name = path.substr(folder.size());
  return folder + name.substr(0, 4) + u".DAT";
}

std::u16string DriverFolderOf(HMODULE hModule) {
  std::u16string path = ModulePath(hModule);
  if (path.empty()) return SystemFolder() + u"\\";
  return FolderOf(path);
}

// One key of a driver data file, empty when absent.
std::u16string ReadKey(const std::u16string& datFile, LPCWSTR section, LPCWSTR key) {
  if (!section || !key) return std::u16string();
  // Callers compare the length with DRIVER_DATA_VALUE_CCH and refuse a longer value, so the size
  // passed here has to leave room for more than a value that just fits.
  return dd::ProfileString(section, key, u"", datFile.c_str(), DRIVER_DATA_VALUE_CCH + 1);
}

// Word of a [COLORMATCHING] value and its default record number.
struct MatchingWord {
  LPCWSTR word;
  int record;
};
constexpr MatchingWord kMatchingWords[] = {
    {u"Natural", 0}, {u"Vivid", 1}, {u"Light", 2}, {u"DigitalCamera", 3}, {u"sRGB", 4},
};
// The position is the mode number given to GetColorMatchingIndexes, so entries must keep their
// order.
constexpr LPCWSTR kMatchingModes[] = {u"StdMonitor", u"Vivid", u"HighBrightness", u"DigitalCamera", u"sRGB", u"Auto"};

// A file that is not named answers the default.
int ProfileInt(LPCWSTR section, LPCWSTR key, int def, LPCWSTR file) {
  if (!file || !file[0]) return def;
  // The cast makes the unsigned result signed again, so a -1 in the file can be recognised by
  // ParseColorMatchingWord.
  return int(GetPrivateProfileIntW(section, key, def, file));
}

bool IsWordChar(WCHAR c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

}  // namespace

LPCWSTR ModuleFileKey(int id) {
  for (const ModuleKey& k : kModuleKeys)
    if (k.id == id) return k.key;
  return nullptr;
}

BOOL GetDriverDataFilePathOf(HMODULE hModule, LPWSTR out, DWORD cchOut) {
  return dd::CopyOut(out, cchOut, DataFilePathOf(hModule));
}

BOOL GetDriverFolderOf(HMODULE hModule, LPWSTR out, DWORD cchOut) {
  return dd::CopyOut(out, cchOut, DriverFolderOf(hModule));
}

// Returns the length of the bare value even when fPrefix puts the folder in front: for the value
// AB.DAT it returns 6, though out holds more. On failure it returns 0 and leaves out empty.
int ReadDriverDataFileKey(LPCWSTR section, LPCWSTR key, LPWSTR out, DWORD cchOut, BOOL fPrefix) {
  if (out && cchOut) out[0] = 0;
  HMODULE hModule = GetDriverDataHost().hModule;
  std::u16string value = ReadKey(DataFilePathOf(hModule), section, key);
  if (value.empty() || value.size() > DRIVER_DATA_VALUE_CCH) return 0;
  std::u16string result = fPrefix ? DriverFolderOf(hModule) + value : value;
  if (!dd::CopyOut(out, cchOut, result)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return int(value.size());
}

int LookupModuleFile(int id, HMODULE hModule, LPCWSTR section, LPWSTR out, DWORD cchOut) {
  if (out && cchOut) out[0] = 0;
  LPCWSTR key = ModuleFileKey(id);
  if (!key) return 0;
  std::u16string dat = DataFilePathOf(hModule ? hModule : GetDriverDataHost().hModule);
  std::u16string value;
  if (section) value = ReadKey(dat, section, key);
  // A model section may leave a key out and inherit it from General. The second read is skipped
  // when General was the section already asked.
  if (value.empty() && (!section || !dd::EqualNoCase(dd::View(section), u"General")))
    value = ReadKey(dat, u"General", key);
  if (value.empty() || value.size() > DRIVER_DATA_VALUE_CCH) return 0;
  if (!dd::CopyOut(out, cchOut, value)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return int(value.size());
}

BOOL GetDriverDataFolder(LPWSTR out, DWORD cchOut) {
  if (out && cchOut) out[0] = 0;
  std::u16string folder;
  if (IsWindows6OrLater()) {
    WCHAR base[MAX_PATH];
    // S_FALSE reports a folder that does not exist, so it is refused like an error.
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, base) != S_OK) return FALSE;
    folder = std::u16string(dd::View(base)) + kDataSubFolder;
  } else {
    folder = SystemFolder();
    if (folder.empty()) return FALSE;
  }
  return dd::CopyOut(out, cchOut, folder);
}

BOOL GetUserDataFolder(LPWSTR out, DWORD cchOut) {
  if (out && cchOut) out[0] = 0;
  WCHAR base[MAX_PATH];
  std::u16string folder;
  if (IsWindows6OrLater()) {
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, base) != S_OK) return FALSE;
    folder = std::u16string(dd::View(base)) + kDataSubFolder;
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
      SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  } else {
    if (SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, base) != S_OK) return FALSE;
    folder = dd::View(base);
  }
  return dd::CopyOut(out, cchOut, folder);
}

// Takes one word and leaves the cursor just behind it: from " Vivid,x" it takes Vivid and stops at
// the comma. An unknown word still moves the cursor but leaves *out as it was.
void ParseColorMatchingWord(LPCWSTR* cursor, int* out, LPCWSTR defaultFile, LPCWSTR customFile) {
  if (!cursor || !*cursor) return;
  LPCWSTR p = *cursor;
  while (*p && !IsWordChar(*p)) ++p;
  LPCWSTR start = p;
  while (IsWordChar(*p)) ++p;
  *cursor = p;
  std::u16string_view word(start, size_t(p - start));
  for (const MatchingWord& w : kMatchingWords) {
    if (!dd::EqualNoCase(word, dd::View(w.word))) continue;
    int record = ProfileInt(u"COLORMATCHING_FILE", w.word, w.record, customFile);
    // Only a -1 from the custom file passes the question to the default file, since a key missing
    // there already answers with w.record.
    if (record == -1) record = ProfileInt(u"COLORMATCHING_FILE", w.word, w.record, defaultFile);
    if (out) *out = record;
    return;
  }
}

// Mode 1, for example, looks up Vivid_NT for pNT and Vivid_NV for pNV. With a mode out of range
// both outputs keep the caller's values.
void GetColorMatchingIndexes(LPCWSTR modelName, int mode, int* pNT, int* pNV) {
  if (mode < 0 || mode >= int(sizeof(kMatchingModes) / sizeof(kMatchingModes[0]))) return;
  WCHAR defaultFile[DRIVER_DATA_VALUE_CCH + MAX_PATH];
  WCHAR customFile[DRIVER_DATA_VALUE_CCH + MAX_PATH];
  // The results need no test: a failed read empties its buffer, and an empty name marks a file
  // that is not there.
  ReadDriverDataFileKey(modelName, u"DefaultFile", defaultFile, DRIVER_DATA_VALUE_CCH + MAX_PATH, TRUE);
  ReadDriverDataFileKey(modelName, u"CustomFile", customFile, DRIVER_DATA_VALUE_CCH + MAX_PATH, TRUE);
  int* outs[2] = {pNT, pNV};
  LPCWSTR suffixes[2] = {u"_NT", u"_NV"};
  for (int i = 0; i < 2; ++i) {
    std::u16string key = std::u16string(dd::View(kMatchingModes[mode])) + suffixes[i];
    std::u16string value;
    if (customFile[0]) value = dd::ProfileString(u"COLORMATCHING", key.c_str(), u"", customFile);
    if (value.empty() && defaultFile[0])
      value = dd::ProfileString(u"COLORMATCHING", key.c_str(), u"", defaultFile);
    LPCWSTR cursor = value.c_str();
    ParseColorMatchingWord(&cursor, outs[i], defaultFile, customFile);
  }
}
