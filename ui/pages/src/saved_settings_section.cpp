// The per-user section of saved driver settings in the settings file: its
// name, its entry list and the files its entries name.
#include <cstring>

#include "driverdata/capability_file.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/numbers.h"
#include "driverdata/spooler_info.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/saved_settings.h"

namespace {

// Keeps a user's named driver settings in one section of the settings file and works out where the
// file behind a name lies. SettingsSectionName builds the section name from user and model, and
// the other public functions that take a context go through it first. An entry is a number: it
// stands in the Entry list, has its name under "FILE" plus the number, and ends the stored file's
// name. The list is read again from the settings file on each call. The name to add or remove
// comes from the working DEVMODE, so it must be there before the call.
constexpr DWORD kProfileCch = 512;
constexpr DWORD kUserNameCch = 256;
constexpr DWORD kEntryCch = 128;  // 127 characters read
constexpr DWORD kNameReadCch = 128;
constexpr LPCWSTR kSectionTail = u", Driver Setting File";
constexpr DWORD kSectionCch = 1100;

size_t Length(LPCWSTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// out must already hold a terminated string. Text that does not fit with its terminator leaves out
// unchanged, so callers can chain calls with && and clear the buffer once at the end.
bool Append(LPWSTR out, DWORD cch, LPCWSTR text) {
  size_t n = Length(out), m = Length(text);
  if (n + m + 1 > cch) return false;
  std::memcpy(out + n, text, (m + 1) * sizeof(WCHAR));
  return true;
}

// An impersonating thread's token comes first, so the section belongs to the user being served and
// not to the account of the process. The caller closes the handle.
HANDLE OpenUserToken() {
  HANDLE token = nullptr;
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return token;
  return nullptr;
}

// The user's profile folder below the profiles folder ("alice" of
// "C:\Users\alice"); a profile elsewhere keeps its whole path, which stays
// the same for the user.
bool UserPartOfToken(HANDLE token, LPWSTR out, DWORD cch) {
  WCHAR profiles[kProfileCch] = {}, profile[kProfileCch] = {};
  DWORD n1 = kProfileCch, n2 = kProfileCch;
  if (!GetUserProfileDirectoryW(token, profile, &n2) || !profile[0]) return false;
  size_t skip = 0;
  if (GetProfilesDirectoryW(profiles, &n1) && profiles[0]) {
    size_t len = Length(profiles);
    WCHAR head[kProfileCch] = {};
    std::memcpy(head, profile, (len < kProfileCch - 1 ? len : kProfileCch - 1) * sizeof(WCHAR));
    // The backslash test keeps "C:\Users2\bob" from matching "C:\Users", and the length test
    // leaves at least one character behind it. For "C:\Users\alice" len is 8 and skip 9, which
    // gives "alice".
    if (Length(profile) > len + 1 && profile[len] == u'\\' && lstrcmpiW(head, profiles) == 0) skip = len + 1;
  }
  out[0] = 0;
  return Append(out, cch, profile + skip);
}

// "DefaultFile" of the model's section cut at its first '.'.
bool ModelFileOf(LPCWSTR modelName, LPWSTR out, DWORD cch) {
  WCHAR value[DRIVER_DATA_VALUE_CCH] = {};
  if (!ReadDriverDataFileKey(modelName, u"DefaultFile", value, DRIVER_DATA_VALUE_CCH, FALSE)) return false;
  for (WCHAR* p = value; *p; ++p)
    if (*p == u'.') *p = 0;
  out[0] = 0;
  return Append(out, cch, value);
}

bool SectionOf(const PropertySheetContext* ctx, LPWSTR section) {
  return SettingsSectionName(ctx, section, kSectionCch, nullptr, 0) != FALSE;
}

void FileKey(int number, LPWSTR key) {
  WCHAR digits[16];
  IntToDecimalText(number, digits, 16);
  key[0] = 0;
  Append(key, 24, u"FILE");
  Append(key, 24, digits);
}

// An entry without its FILE key reads as an empty name.
void ReadEntryName(LPCWSTR section, int number, LPWSTR name, DWORD cch) {
  WCHAR key[24];
  FileKey(number, key);
  name[0] = 0;
  GetPrivateProfileStringW(section, key, u"", name, cch, SettingsFilePath);
}

// A null text deletes the key, so the second call creates it anew instead of replacing a value.
void WriteNumber(LPCWSTR section, LPCWSTR key, int value) {
  WCHAR text[16];
  IntToDecimalText(value, text, 16);
  WritePrivateProfileStringW(section, key, nullptr, SettingsFilePath);
  WritePrivateProfileStringW(section, key, text, SettingsFilePath);
}

void WriteText(LPCWSTR section, LPCWSTR key, LPCWSTR text) {
  WritePrivateProfileStringW(section, key, nullptr, SettingsFilePath);
  WritePrivateProfileStringW(section, key, text, SettingsFilePath);
}

// The last number gets its comma too, because ReadSavedSettingEntries drops an item without one: 1
// and 3 become "1,3,". A count of 0 stores an empty list.
void WriteEntries(LPCWSTR section, const int* numbers, int count) {
  WCHAR list[kEntryCch * 2] = {};
  for (int i = 0; i < count; ++i) {
    WCHAR digits[16];
    IntToDecimalText(numbers[i], digits, 16);
    Append(list, kEntryCch * 2, digits);
    Append(list, kEntryCch * 2, u",");
  }
  WriteText(section, u"Entry", list);
}

// The name is a fixed-length field at a byte offset in the DEVMODE and may fill it completely,
// hence the forced terminator. name must hold SAVED_SETTING_NAME_CCH characters.
void DevmodeSavedName(const PropertySheetContext* ctx, LPWSTR name) {
  std::memcpy(name, reinterpret_cast<const BYTE*>(ctx->pdmWorking) + OFF_SAVED_SETTING_NAME,
              SAVED_SETTING_NAME_CCH * sizeof(WCHAR));
  name[SAVED_SETTING_NAME_CCH - 1] = 0;
}

// The entry number whose name equals name exactly; 0 when none.
int FindEntryByName(LPCWSTR section, LPCWSTR name) {
  // The comparison is case-sensitive, and with duplicate names the one listed first wins.
  int numbers[SAVED_SETTING_MAX];
  int count = ReadSavedSettingEntries(section, numbers);
  for (int i = 0; i < count; ++i) {
    WCHAR entry[kNameReadCch];
    ReadEntryName(section, numbers[i], entry, kNameReadCch);
    if (lstrcmpW(entry, name) == 0) return numbers[i];
  }
  return 0;
}

// Windows 6 on: the user data folder; before: the profile folder with the
// data folder of the driver data file; without a token the system folder.
bool StoredSettingFolder(const PropertySheetContext* ctx, LPWSTR folder, DWORD cch) {
  if (IsWindows6OrLater()) return GetUserDataFolder(folder, cch) != FALSE;
  HANDLE token = OpenUserToken();
  if (!token) return GetSystemDirectoryW(folder, cch) != 0;
  DWORD n = cch;
  bool ok = GetUserProfileDirectoryW(token, folder, &n) != FALSE;
  CloseHandle(token);
  if (!ok) return false;
  WCHAR dataFolder[MAX_PATH] = {};
  if (!LookupModuleFile(MODULE_DATA_FOLDER, nullptr, ctx->pdmWorking->szModelName, dataFolder, MAX_PATH))
    Append(dataFolder, MAX_PATH, u"Corvane");
  if (!Append(folder, cch, u"\\") || !Append(folder, cch, dataFolder)) return false;
  // The result is not checked, since the call also fails when the folder already exists.
  CreateDirectoryW(folder, nullptr);
  return true;
}

}  // namespace

// The result reads "alice, MODEL, Driver Setting File" for user alice and a model file MODEL. If
// no user can be found, the user part and its comma are left out. A name that does not fit gives
// FALSE and an empty section, not a shortened name that could select another section.
BOOL SettingsSectionName(const PropertySheetContext* ctx, LPWSTR section, DWORD cchSection, LPWSTR modelFile,
                         DWORD cchModelFile) {
  if (!ctx || !ctx->pdmWorking || !section || !cchSection) return FALSE;
  section[0] = 0;
  WCHAR file[DRIVER_DATA_VALUE_CCH] = {};
  // A failed lookup leaves file empty and the section name is still built; StoredSettingFilePathOf
  // tests for the empty name itself.
  ModelFileOf(ctx->pdmWorking->szModelName, file, DRIVER_DATA_VALUE_CCH);
  if (modelFile && cchModelFile) {
    modelFile[0] = 0;
    Append(modelFile, cchModelFile, file);
  }
  WCHAR user[kProfileCch] = {};
  HANDLE token = OpenUserToken();
  bool haveUser = false;
  if (token) {
    haveUser = UserPartOfToken(token, user, kProfileCch);
    CloseHandle(token);
  } else {
    DWORD n = kUserNameCch;
    haveUser = GetUserNameW(user, &n) && user[0];
  }
  bool ok = true;
  if (haveUser) ok = Append(section, cchSection, user) && Append(section, cchSection, u", ");
  ok = ok && Append(section, cchSection, file) && Append(section, cchSection, kSectionTail);
  if (!ok) section[0] = 0;
  return ok;
}

// A missing numDefine marks a section that has not been set up, so it is written last: a setup
// that stops halfway runs again next time. Later calls return early and keep the user's entries.
void EnsureSavedSettingSection(const PropertySheetContext* ctx) {
  WCHAR section[kSectionCch];
  if (!SectionOf(ctx, section)) return;
  if (GetPrivateProfileIntW(section, u"numDefine", -1, SettingsFilePath) != UINT(-1)) return;
  WCHAR name[SAVED_SETTING_NAME_CCH] = {};
  LoadLocalizedString(ctx->hStringModule, IDS_SAVED_SETTING_DEFAULTS, name, SAVED_SETTING_NAME_CCH);
  WriteText(section, u"FILE1", name);
  // Cleared so that a failed load cannot store the first name again under FILE2.
  name[0] = 0;
  LoadLocalizedString(ctx->hStringModule, IDS_SAVED_SETTING_USER, name, SAVED_SETTING_NAME_CCH);
  WriteText(section, u"FILE2", name);
  WriteText(section, u"Entry", u"1,2,");
  WriteText(section, u"numDefine", u"2");
  SHORT zero = 0;
  std::memcpy(reinterpret_cast<BYTE*>(ctx->pdmWorking) + OFF_SAVED_SETTING_INDEX, &zero, 2);
}

// "1,2," gives 1 and 2, while "1,2" gives only 1. At most SAVED_SETTING_MAX numbers are stored,
// which is the size callers must provide.
int ReadSavedSettingEntries(LPCWSTR section, int numbers[SAVED_SETTING_MAX]) {
  WCHAR list[kEntryCch] = {};
  GetPrivateProfileStringW(section, u"Entry", u"", list, kEntryCch, SettingsFilePath);
  int count = 0;
  LPCWSTR p = list;
  while (*p && count < SAVED_SETTING_MAX) {
    int value = 0;
    p += ParseDecimalPrefix(p, &value);
    if (*p != u',') break;  // an item without its comma ends the list
    numbers[count++] = value;
    ++p;
  }
  return count;
}

// Entry 3 of model file MODEL gives "MODEL.B3" in the settings folder. Only the path is built;
// whether the file exists is not tested. path must hold SAVED_SETTING_PATH_CCH characters and is
// empty on failure.
BOOL StoredSettingFilePathOf(const PropertySheetContext* ctx, int number, LPWSTR path) {
  path[0] = 0;
  WCHAR folder[SAVED_SETTING_PATH_CCH] = {};
  WCHAR file[DRIVER_DATA_VALUE_CCH] = {};
  WCHAR section[kSectionCch];
  if (!SettingsSectionName(ctx, section, kSectionCch, file, DRIVER_DATA_VALUE_CCH) || !file[0]) return FALSE;
  if (!StoredSettingFolder(ctx, folder, SAVED_SETTING_PATH_CCH)) return FALSE;
  WCHAR digits[16];
  IntToDecimalText(number, digits, 16);
  bool ok = Append(path, SAVED_SETTING_PATH_CCH, folder) && Append(path, SAVED_SETTING_PATH_CCH, u"\\") &&
            Append(path, SAVED_SETTING_PATH_CCH, file) && Append(path, SAVED_SETTING_PATH_CCH, u".B") &&
            Append(path, SAVED_SETTING_PATH_CCH, digits);
  if (!ok) path[0] = 0;
  return ok;
}

BOOL StoredSettingFilePath(const PropertySheetContext* ctx, LPWSTR path) {
  path[0] = 0;
  WCHAR section[kSectionCch];
  if (!ctx || !ctx->pdmWorking || !SectionOf(ctx, section)) return FALSE;
  WCHAR name[SAVED_SETTING_NAME_CCH];
  DevmodeSavedName(ctx, name);
  int number = FindEntryByName(section, name);
  return number > 0 && StoredSettingFilePathOf(ctx, number, path);
}

BOOL SavedSettingNameExists(const PropertySheetContext* ctx, LPCWSTR name) {
  WCHAR section[kSectionCch];
  return ctx && name && SectionOf(ctx, section) && FindEntryByName(section, name) != 0;
}

// Takes the lowest free number but appends it to the list, so entries 1 and 3 become "1,3,2,".
// Returns 0 when nothing was added. Duplicate names are not looked for here;
// SavedSettingNameExists answers that.
int AddSavedSettingEntry(const PropertySheetContext* ctx) {
  WCHAR section[kSectionCch];
  if (!ctx || !SectionOf(ctx, section)) return 0;
  int numbers[SAVED_SETTING_MAX + 1];
  int count = ReadSavedSettingEntries(section, numbers);
  int number = 0;
  for (int n = 1; n <= SAVED_SETTING_MAX && !number; ++n) {
    bool used = false;
    for (int i = 0; i < count; ++i) used = used || numbers[i] == n;
    if (!used) number = n;
  }
  // The count needs its own test: a list holding repeated or out-of-range numbers can be full
  // while a number from 1 to SAVED_SETTING_MAX is still free.
  if (!number || count >= SAVED_SETTING_MAX) return 0;
  WCHAR name[SAVED_SETTING_NAME_CCH];
  DevmodeSavedName(ctx, name);
  WCHAR key[24];
  FileKey(number, key);
  WriteText(section, key, name);
  numbers[count++] = number;
  WriteEntries(section, numbers, count);
  WriteNumber(section, u"numDefine",
              int(GetPrivateProfileIntW(section, u"numDefine", 0, SettingsFilePath)) + 1);
  return number;
}

// Takes the number out of the Entry list and lowers numDefine, but leaves the FILE key and the
// stored file alone. The freed number can be given out again by AddSavedSettingEntry, which then
// overwrites the old FILE key. The returned number still leads to the file through
// StoredSettingFilePathOf.
int RemoveSavedSettingEntry(const PropertySheetContext* ctx) {
  WCHAR section[kSectionCch];
  if (!ctx || !SectionOf(ctx, section)) return 0;
  WCHAR name[SAVED_SETTING_NAME_CCH];
  DevmodeSavedName(ctx, name);
  int number = FindEntryByName(section, name);
  if (!number) return 0;
  int numbers[SAVED_SETTING_MAX];
  int count = ReadSavedSettingEntries(section, numbers);
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (numbers[i] != number) numbers[kept++] = numbers[i];
  WriteEntries(section, numbers, kept);
  WriteNumber(section, u"numDefine",
              int(GetPrivateProfileIntW(section, u"numDefine", 0, SettingsFilePath)) - 1);
  return number;
}
