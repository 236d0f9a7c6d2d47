/*
 * Loads resource modules and finds strings, dialogs and files in them by language priority.
 * LoadResourceModule enters a module in a shared slot table with its language list; the lookups
 * find the slot by handle and walk that list, switching the thread locale for a module with
 * several languages and otherwise adding an offset to the resource id. A module without a slot is
 * searched with the plain id. Slots are filled and cleared under DriverLock, and a module loaded
 * here must go back through FreeResourceModule, or its slot stays taken.
 */
#include <string>
#include <vector>

#include "ui_core/process_state.h"
#include "ui_core/resource_modules.h"

ResourceModuleSlot ResourceModuleTable[RESOURCE_MODULE_SLOTS];

namespace {

constexpr DWORD kRedirectBytes = 1024;

// A string must not be built from a null pointer, so null becomes an empty text.
std::u16string View(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Puts text in place of the first "%s" of name; the name is never used as
// a format.
std::u16string FillPlaceholder(const std::u16string& name, const std::u16string& text) {
  size_t at = name.find(u"%s");
  if (at == std::u16string::npos) return name;
  // Skips the two characters of "%s": "VRDXS%s.DLL" with "LOC" becomes "VRDXSLOC.DLL".
  return name.substr(0, at) + text + name.substr(at + 2);
}

// A file name given for the module under HKLM's language key, or empty.
std::u16string Redirect(LPCWSTR path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, LANGUAGE_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::u16string();
  WCHAR value[kRedirectBytes / sizeof(WCHAR) + 1] = {};
  DWORD type = 0, cb = kRedirectBytes;
  LSTATUS rc = RegQueryValueExW(key, path, nullptr, &type, reinterpret_cast<LPBYTE>(value), &cb);
  RegCloseKey(key);
  // A value of more than 1024 bytes fails the query with a more-data error and so counts as no
  // redirect.
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::u16string();
  // Registry text need not end with a NUL. A size of 20 bytes puts it at index 10; the full 1024
  // bytes put it at index 512, the extra last element.
  value[cb / sizeof(WCHAR) < kRedirectBytes / sizeof(WCHAR) ? cb / sizeof(WCHAR) : kRedirectBytes / sizeof(WCHAR)] =
      0;
  return View(value);
}

HMODULE LoadModuleFile(const std::u16string& file) {
  HMODULE h = IsolationAwareLoadLibraryW(file.c_str());
  // Turns the error codes up to 31 into null, so that callers need only one test.
  if (reinterpret_cast<ULONG_PTR>(h) <= HINSTANCE_ERROR - 1) return nullptr;
  return h;
}

struct FirstResource {
  LPWSTR type = nullptr;
  std::u16string typeName;
  bool typeFound = false;
  LPWSTR name = nullptr;
  std::u16string nameText;
  bool nameFound = false;
  int languages = 0;
};

BOOL CALLBACK OnType(HMODULE, LPWSTR type, LONG_PTR param) {
  auto* first = reinterpret_cast<FirstResource*>(param);
  if (!IS_INTRESOURCE(type) || reinterpret_cast<ULONG_PTR>(type) == 16) return TRUE;
  first->type = type;
  first->typeFound = true;
  return FALSE;
}

BOOL CALLBACK OnName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  auto* first = reinterpret_cast<FirstResource*>(param);
  if (IS_INTRESOURCE(name)) {
    first->name = name;
  } else {
    // A text name is copied because its pointer is good only during the callback; a numbered name
    // is a plain value and can be kept as it is.
    first->nameText = name;
    first->name = nullptr;
  }
  first->nameFound = true;
  return FALSE;
}

BOOL CALLBACK OnLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD, LONG_PTR param) {
  auto* first = reinterpret_cast<FirstResource*>(param);
  // Ends the enumeration at the second language, since two already settle the question.
  return ++first->languages < 2;
}

// Several resource languages: the first resource of the first numbered type
// (version info aside) exists in two or more.
bool IsMultiLanguage(HMODULE hModule) {
  FirstResource first;
  // The enumeration also returns FALSE when the callback stops it early, so success is read from
  // the flags in the record.
  EnumResourceTypesW(hModule, OnType, reinterpret_cast<LONG_PTR>(&first));
  if (!first.typeFound) return false;
  EnumResourceNamesW(hModule, first.type, OnName, reinterpret_cast<LONG_PTR>(&first));
  if (!first.nameFound) return false;
  LPCWSTR name = first.name ? first.name : first.nameText.c_str();
  EnumResourceLanguagesW(hModule, first.type, name, OnLanguage, reinterpret_cast<LONG_PTR>(&first));
  return first.languages >= 2;
}

// Runs fn under the thread locale of a language, restoring the old one.
template <typename Fn>
auto WithThreadLocale(int lang, Fn fn) {
  LCID previous = GetThreadLocale();
  SetThreadLocale(MAKELCID(LANGID(lang), SORT_DEFAULT));
  auto result = fn();
  SetThreadLocale(previous);
  return result;
}

}  // namespace

int FindResourceModuleSlot(HMODULE hModule) {
  // Free slots hold a null module, so a search for null would otherwise return the first free one.
  if (!hModule) return -1;
  for (int i = 0; i < RESOURCE_MODULE_SLOTS; ++i)
    if (ResourceModuleTable[i].module == hModule) return i;
  return -1;
}

HMODULE LoadResourceModule(LPCWSTR path) {
  if (!path || !path[0]) return nullptr;
  std::u16string file = Redirect(path);
  if (file.empty()) file = path;
  // A name with a placeholder always loads its "LOC" file and gets no slot, so later lookups in
  // that module use the ids unchanged.
  if (file.find(u'%') != std::u16string::npos) return LoadModuleFile(FillPlaceholder(file, u"LOC"));

  EnterCriticalSection(&DriverLock);
  int slot = -1;
  for (int i = 0; i < RESOURCE_MODULE_SLOTS && slot < 0; ++i)
    if (!ResourceModuleTable[i].module) slot = i;
  // With all slots taken the load is refused before the file is touched.
  if (slot < 0) {
    LeaveCriticalSection(&DriverLock);
    return nullptr;
  }
  ResourceModuleSlot& s = ResourceModuleTable[slot];
  // Filled before the load. When the load fails, the module field is still null, so the slot
  // remains free and the next load overwrites the list.
  BuildLanguagePriorityList(s.entries);
  HMODULE hModule = LoadModuleFile(file);
  if (!hModule) {
    LeaveCriticalSection(&DriverLock);
    return nullptr;
  }
  s.multiLanguage = IsMultiLanguage(hModule) ? 1 : 0;
  // From here the list means two different things: language ids for a module with several
  // languages, id offsets for any other. Readers must test multiLanguage before using an entry.
  if (!s.multiLanguage)
    for (INT* e = s.entries; *e != LANGUAGE_LIST_END; ++e) *e = GetLanguageIdOffset(LANGID(*e), file.c_str());
  // A non-null module is what marks the slot as taken.
  s.module = hModule;
  LeaveCriticalSection(&DriverLock);
  return hModule;
}

BOOL FreeResourceModule(HMODULE hModule) {
  EnterCriticalSection(&DriverLock);
  int slot = FindResourceModuleSlot(hModule);
  // Cleared before the library goes, so that a module loaded later at the same address cannot
  // match an old slot. A module loaded twice has two slots, and each call gives back one.
  if (slot >= 0) ResourceModuleTable[slot] = ResourceModuleSlot{};
  LeaveCriticalSection(&DriverLock);
  return FreeLibrary(hModule);
}

int LoadLocalizedString(HMODULE hModule, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  int slot = FindResourceModuleSlot(hModule);
  if (slot < 0) return LoadStringW(hModule, uID, lpBuffer, cchBufferMax);
  const ResourceModuleSlot& s = ResourceModuleTable[slot];
  for (const INT* e = s.entries; e < s.entries + LANGUAGE_LIST_ENTRIES && *e != LANGUAGE_LIST_END; ++e) {
    // With an offset of 1000, say, string 3300 is looked for as 4300. A result of 0 means the
    // string is not there in this language, and the next entry is tried.
    int n = s.multiLanguage
                ? WithThreadLocale(*e, [&] { return LoadStringW(hModule, uID, lpBuffer, cchBufferMax); })
                : LoadStringW(hModule, uID + UINT(*e), lpBuffer, cchBufferMax);
    if (n != 0) return n;
  }
  return 0;
}

HGLOBAL FindLocalizedResource(HMODULE hModule, WORD templateId, LPCWSTR type, const void** ppTemplate, int slot) {
  if (ppTemplate) *ppTemplate = nullptr;
  HRSRC found = nullptr;
  // The -1 of a failed slot search also ends up here and gives a plain search.
  if (slot < 0 || slot >= RESOURCE_MODULE_SLOTS) {
    found = FindResourceW(hModule, MAKEINTRESOURCEW(templateId), type);
  } else {
    const ResourceModuleSlot& s = ResourceModuleTable[slot];
    for (const INT* e = s.entries; !found && e < s.entries + LANGUAGE_LIST_ENTRIES && *e != LANGUAGE_LIST_END; ++e) {
      if (s.multiLanguage)
        found = WithThreadLocale(*e, [&] { return FindResourceW(hModule, MAKEINTRESOURCEW(templateId), type); });
      else
        found = FindResourceW(hModule, MAKEINTRESOURCEW(WORD((templateId + *e) & 0xFFFF)), type);
    }
  }
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(hModule, found);
  // A resource that cannot be locked is treated as not found, and *ppTemplate keeps the null set
  // at the start.
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  // A dialog template from the module is handed on only when it fits.
  if (!bytes || (type == RT_DIALOG && !DialogTemplateFits(bytes, SizeofResource(hModule, found)))) {
    if (loaded) FreeResource(loaded);
    return nullptr;
  }
  if (ppTemplate) *ppTemplate = bytes;
  return loaded;
}

// Returns the id to put into a page record, or 0 when the dialog is absent or does not fit its
// resource. Only the first list entry is used, with no walk to further languages as in
// LoadLocalizedString.
WORD FindLocalizedDialogId(HMODULE hModule, WORD templateId) {
  int slot = FindResourceModuleSlot(hModule);
  WORD id = templateId;
  if (slot >= 0 && !ResourceModuleTable[slot].multiLanguage) {
    int first = ResourceModuleTable[slot].entries[0];
    // An offset of 2000 turns template 100 into 2100. An empty list counts as offset 0, and the
    // mask keeps the sum within a 16-bit resource id.
    id = WORD((templateId + (first == LANGUAGE_LIST_END ? 0 : first)) & 0xFFFF);
  }
  HRSRC found = FindResourceW(hModule, MAKEINTRESOURCEW(id), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(hModule, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const bool fits = bytes && DialogTemplateFits(bytes, SizeofResource(hModule, found));
  if (loaded) FreeResource(loaded);
  return fits ? id : 0;
}

namespace {

// Tests a file by opening it for reading, so one that exists but cannot be read counts as missing.
bool Opens(const std::u16string& file) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

}  // namespace

// Rewrites path in place and returns 1, or returns 0 and leaves path as it was.
int ResolveLocalizedFileName(LPWSTR path, DWORD cchPath) {
  if (!path || cchPath == 0) return 0;
  std::u16string name = View(path);
  std::u16string chosen;
  if (name.find(u'%') != std::u16string::npos) {
    INT list[LANGUAGE_LIST_ENTRIES];
    BuildLanguagePriorityList(list);
    for (const INT* e = list; *e != LANGUAGE_LIST_END && chosen.empty(); ++e) {
      WCHAR abbrev[16];
      // A language for which the system has no abbreviation is passed over, not treated as a
      // failure.
      if (GetLocaleInfoW(MAKELCID(LANGID(*e), SORT_DEFAULT), LOCALE_SABBREVLANGNAME, abbrev, 16) <= 0) continue;
      std::u16string candidate = FillPlaceholder(name, View(abbrev));
      if (Opens(candidate)) chosen = candidate;
    }
    if (chosen.empty()) {
      std::u16string fallback = FillPlaceholder(name, u"LOC");
      if (!Opens(fallback)) return 0;
      chosen = fallback;
    }
  } else {
    if (!Opens(name)) return 0;
    chosen = name;
  }
  // The NUL counts: with 260 places a name of 259 characters fits and one of 260 is refused before
  // anything is written.
  if (chosen.size() + 1 > cchPath) return 0;
  for (size_t i = 0; i < chosen.size(); ++i) path[i] = chosen[i];
  path[chosen.size()] = 0;
  return 1;
}
