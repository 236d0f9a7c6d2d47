/*
 * Works out which languages to try for resources and how far a language's resource ids are
 * shifted. The priority list runs from the language set in the registry, over the user's own and
 * the registry default, to 1033. The offset comes from a module's registry key if that names the
 * language, otherwise from the fixed table. Both halves use the same fallback from a regional
 * variant to the first sublanguage of its primary language.
 */
#include <string>

#include "ui_core/resource_modules.h"

namespace {

struct LanguageOffset {
  LANGID lang;
  const char* code;  // carried for reference only
  int offset;
};

constexpr LanguageOffset kLanguageOffsets[] = {
    {1033, "ENU", 0},     {1041, "JPN", 1000},  {1030, "DAN", 2000},  {1043, "NLD", 3000},  {2057, "ENG", 4000},
    {1035, "FIN", 5000},  {1036, "FRA", 6000},  {1031, "DEU", 7000},  {1032, "ELL", 8000},  {1037, "HEB", 9000},
    {1040, "ITA", 10000}, {1044, "NOR", 11000}, {2070, "PTG", 12000}, {1034, "ESP", 13000}, {1053, "SVE", 14000},
    {1055, "TRK", 15000}, {1026, "BUL", 16000}, {1029, "CSY", 17000}, {1038, "HUN", 18000}, {1045, "PLK", 19000},
    {1049, "RUS", 20000}, {1058, "UKR", 21000}, {2052, "CHN", 22000}, {1028, "CHT", 23000}, {1042, "KOR", 24000},
};

// Keeps the ten bits of the primary language and sets sublanguage 1: 3082 (0x0C0A) becomes 0x040A,
// which is 1034.
LANGID PrimaryForm(LANGID lang) { return LANGID((lang & 0x3FF) | 0x400); }

bool ReadDword(HKEY key, LPCWSTR name, DWORD* value) {
  DWORD type = 0, v = 0, cb = sizeof(v);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&v), &cb) != ERROR_SUCCESS) return false;
  // A value of another type or size counts as missing, and the caller's variable stays untouched.
  if (type != REG_DWORD || cb != sizeof(v)) return false;
  *value = v;
  return true;
}

bool KnownLanguage(LANGID lang) {
  WCHAR abbrev[16];
  return GetLocaleInfoW(MAKELCID(lang, SORT_DEFAULT), LOCALE_SABBREVLANGNAME, abbrev, 16) > 0;
}

std::u16string DecimalName(unsigned v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

// The caller's array needs room for seven entries: up to five candidates, 1033 and the end mark.
// Duplicates are kept, and the returned count leaves out the end mark.
int BuildLanguagePriorityList(INT* list) {
  int n = 0;
  auto add = [&](DWORD lang) {
    if (lang <= 0xFFFF && KnownLanguage(LANGID(lang))) list[n++] = INT(lang);
  };
  HKEY key = nullptr;
  bool opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, LANGUAGE_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS;
  DWORD v = 0;
  if (opened && ReadDword(key, u"LanguageID", &v)) {
    add(v);
    add(PrimaryForm(LANGID(v)));
  }
  LANGID user = LANGIDFROMLCID(GetUserDefaultLCID());
  add(user);
  add(PrimaryForm(user));
  if (opened && ReadDword(key, u"DefaultLanguageID", &v)) add(v);
  if (opened) RegCloseKey(key);
  list[n++] = 1033;
  list[n] = LANGUAGE_LIST_END;
  return n;
}

int GetLanguageIdOffset(LANGID lang, LPCWSTR modulePath) {
  std::u16string keyPath = std::u16string(LANGUAGE_KEY) + u"\\" + (modulePath ? modulePath : u"");
  HKEY key = nullptr;
  if (modulePath && RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD v = 0;
    bool found = ReadDword(key, DecimalName(lang).c_str(), &v) || ReadDword(key, DecimalName(PrimaryForm(lang)).c_str(), &v);
    RegCloseKey(key);
    if (found) return int(v & 0xFFFF);
  }
  // Exact matches come first: 2057 gets 4000, although its primary form 1033 would give 0. Only
  // the second pass takes 3082 to 1034 and so to 13000.
  for (const LanguageOffset& row : kLanguageOffsets)
    if (row.lang == lang) return row.offset;
  for (const LanguageOffset& row : kLanguageOffsets)
    if (row.lang == PrimaryForm(lang)) return row.offset;
  return 0;
}
