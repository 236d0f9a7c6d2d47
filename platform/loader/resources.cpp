// FindResource, LoadString and the resource enumerations over the resource
// section each module file carries.
#include <algorithm>
#include <cstring>
#include <map>

#include "host_text.h"
#include "module_table.h"
#include "platform/errors.h"
#include "platform/resource.h"
#include "resource_section.h"

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif
#ifndef ERROR_RESOURCE_ENUM_USER_STOP
#define ERROR_RESOURCE_ENUM_USER_STOP 15106L
#endif

namespace plat_loader {

namespace {

// Folds only ASCII a to z; every other character keeps its case. TypeIs and NameIs then compare
// exactly, so a stored name holding lower-case ASCII letters could not match a key from MakeKey.
std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return out;
}

// A type or name argument: an id, or a name ("#123" is id 123).
struct Key {
  // Selects which of the two fields below counts: id when true, name when false.
  bool isId = true;
  WORD id = 0;
  std::u16string name;
};

// A pointer in the integer range is the id itself; anything else is read as a string. "#12"
// becomes id 12, while "#", "#12a" and "#70000" fail the checks and stay names.
Key MakeKey(const WCHAR* p) {
  Key k;
  if (IS_INTRESOURCE(p)) {
    k.id = WORD(reinterpret_cast<ULONG_PTR>(p));
    return k;
  }
  std::u16string s = plat_host::Str(p);
  if (s.size() > 1 && s[0] == u'#') {
    unsigned v = 0;
    bool digits = true;
    for (size_t i = 1; i < s.size(); ++i) {
      if (s[i] < u'0' || s[i] > u'9') {
        digits = false;
        break;
      }
      v = v * 10 + unsigned(s[i] - u'0');
      // Stopping at the first value above 0xFFFF keeps v from overflowing on long digit strings.
      // "#70000" stops here with digits still true, which is why the test below checks the range
      // again.
      if (v > 0xFFFF) break;
    }
    if (digits && v <= 0xFFFF) {
      k.id = WORD(v);
      return k;
    }
  }
  k.isId = false;
  k.name = Upper(s);
  return k;
}

// Ids must be passed on before the conversion, since they are not readable addresses. The key owns
// its name, so the temporary wide string may go away on return.
Key MakeKeyA(const char* p) {
  if (IS_INTRESOURCE(p)) return MakeKey(reinterpret_cast<const WCHAR*>(p));
  std::u16string w = plat_host::FromAnsi(p);
  return MakeKey(w.c_str());
}

// The kinds must agree first: an id never equals a name, and the unused field of either side is
// never compared.
bool TypeIs(const ResourceItem& r, const Key& k) {
  return r.typeIsId == k.isId && (k.isId ? r.typeId == k.id : r.typeName == k.name);
}
bool NameIs(const ResourceItem& r, const Key& k) {
  return r.nameIsId == k.isId && (k.isId ? r.nameId == k.id : r.name == k.name);
}

// The result points into m.resources, so it holds only while that vector is unchanged. With
// duplicates the first in stored order wins.
const ResourceItem* FindExact(const Module& m, const Key& type, const Key& name, LANGID lang) {
  for (const ResourceItem& r : m.resources)
    if (r.language == lang && TypeIs(r, type) && NameIs(r, name)) return &r;
  return nullptr;
}

// The language order described in resource.h.
const ResourceItem* FindPreferred(const Module& m, const Key& type, const Key& name) {
  // A thread language of 0x0C07 tries 0x0C07, 0x0007, 0 and 0x0409 in turn. After that the first
  // item of any language is taken, so this returns null only when the type and name pair does not
  // exist.
  LANGID thread = plat_host::ThreadLanguage();
  const LANGID order[] = {thread, LANGID(MAKELANGID(PRIMARYLANGID(thread), SUBLANG_NEUTRAL)), 0, 0x0409};
  for (LANGID lang : order)
    if (const ResourceItem* r = FindExact(m, type, name, lang)) return r;
  for (const ResourceItem& r : m.resources)
    if (TypeIs(r, type) && NameIs(r, name)) return &r;
  return nullptr;
}

// A null lang asks for the preferred order, a set one for that language alone. The lock is held
// from the handle check until the item is chosen.
HRSRC Find(HMODULE hModule, const Key& type, const Key& name, const LANGID* lang) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  Module* m = FindLive(hModule);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // These flags exist to pick the right error. A name counts only under the requested type, so the
  // same name under another type still gives ERROR_RESOURCE_NAME_NOT_FOUND.
  bool anyType = false, anyName = false;
  for (const ResourceItem& r : m->resources)
    if (TypeIs(r, type)) {
      anyType = true;
      if (NameIs(r, name)) anyName = true;
    }
  if (!anyType || !anyName) {
    SetLastError(m->resources.empty() ? ERROR_RESOURCE_DATA_NOT_FOUND
                 : !anyType           ? ERROR_RESOURCE_TYPE_NOT_FOUND
                                      : ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const ResourceItem* r = lang ? FindExact(*m, type, name, *lang) : FindPreferred(*m, type, name);
  if (!r) {
    // Reached only for an explicit language: the pair is known to exist by now, and FindPreferred
    // accepts any language in the end.
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
  }
  // The handle is the address of the item inside the module's vector. Item and FindString cast it
  // back.
  return reinterpret_cast<HRSRC>(const_cast<ResourceItem*>(r));
}

// Whether a resource handle belongs to a live module.
const ResourceItem* Item(HRSRC h) {
  if (!h) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  auto* item = reinterpret_cast<const ResourceItem*>(h);
  // The pointer is not read here before KnownResource has accepted it, so callers get either a
  // recognised item or null.
  return KnownResource(item) ? item : nullptr;
}

}  // namespace

// Returns the error code instead of setting the last error. A file without a resource section is a
// success with an empty list, which Find later reports as ERROR_RESOURCE_DATA_NOT_FOUND.
DWORD ReadResources(Module& m, const std::string& hostPath) {
  m.resources.clear();
  switch (ReadResourceSection(hostPath, m.resourceSection)) {
    case SectionRead::kAbsent:
      return 0;
    case SectionRead::kNotModule:
      return ERROR_BAD_EXE_FORMAT;
    case SectionRead::kFound:
      break;
  }
  if (ParseResourceSection(m.resourceSection, m.resources)) return 0;
  m.resourceSection.clear();
  return ERROR_BAD_EXE_FORMAT;
}

}  // namespace plat_loader

using namespace plat_loader;

// Null is refused because MakeKey would take it for id 0. Name comes before type in this
// signature, but Find wants the type first.
PLATAPI HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  if (!lpName || !lpType) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Find(hModule, MakeKey(lpType), MakeKey(lpName), nullptr);
}

PLATAPI HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  if (!lpName || !lpType) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Find(hModule, MakeKeyA(lpType), MakeKeyA(lpName), nullptr);
}

PLATAPI HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  if (!lpName || !lpType) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Language 0 selects the preferred order, not an exact match on 0, so it behaves like
  // FindResourceW.
  return Find(hModule, MakeKey(lpType), MakeKey(lpName), wLanguage == 0 ? nullptr : &wLanguage);
}

// The module argument is ignored, as the handle alone identifies the item. Nothing is copied: the
// result is the address of the item's own bytes.
PLATAPI HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
  const ResourceItem* r = Item(hResInfo);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<BYTE*>(r->data);
}

// LoadResource already returned the data address, so locking passes it through, null included.
PLATAPI LPVOID WINAPI LockResource(HGLOBAL hResData) {
  return hResData;
}

PLATAPI DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
  const ResourceItem* r = Item(hResInfo);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return r->size;
}

// LoadResource allocates nothing, so there is nothing to release. FALSE is the success value of
// this call on Windows.
PLATAPI BOOL WINAPI FreeResource(HGLOBAL) {
  return FALSE;
}

namespace {

// The string's characters inside its block, or false.
bool FindString(HINSTANCE hInstance, UINT uID, const WCHAR*& text, size_t& len) {
  // Strings are stored in blocks of 16, numbered from 1. For uID 100 the block is (100 >> 4) + 1 =
  // 7 and the index inside it is 100 & 15 = 4.
  HRSRC res = FindResourceW(hInstance, MAKEINTRESOURCEW((uID >> 4) + 1), RT_STRING);
  if (!res) return false;
  const ResourceItem* r = reinterpret_cast<const ResourceItem*>(res);
  size_t pos = 0;
  // Each entry is a 16-bit character count followed by its characters, so earlier entries must be
  // walked to find a later one. With counts 3, 0 and 5, entry 2 has its count at offset 10 and its
  // text at 12.
  for (UINT i = 0; i <= (uID & 15); ++i) {
    if (pos + 2 > r->size) return false;
    WORD n = WORD(r->data[pos] | (r->data[pos + 1] << 8));
    if (i == (uID & 15)) {
      // An empty entry counts as a missing string, as does one whose text would run past the
      // resource.
      if (n == 0 || pos + 2 + size_t(n) * 2 > r->size) break;
      // The text is borrowed from the resource and has no terminator, so len must travel with it.
      text = reinterpret_cast<const WCHAR*>(r->data + pos + 2);
      len = n;
      return true;
    }
    pos += 2 + size_t(n) * 2;
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return false;
}

}  // namespace

PLATAPI int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WCHAR* text = nullptr;
  size_t len = 0;
  bool found = FindString(hInstance, uID, text, len);
  // Size 0 is a separate mode: lpBuffer is then the address of a pointer, which receives the text
  // inside the resource, unterminated and not copied.
  if (cchBufferMax == 0) {
    *reinterpret_cast<const WCHAR**>(lpBuffer) = found ? text : nullptr;
    return found ? int(len) : 0;
  }
  if (!found) {
    lpBuffer[0] = 0;
    return 0;
  }
  // One place is kept for the terminator: 10 characters into a buffer of 8 copies 7 and returns 7.
  size_t n = std::min(len, size_t(cchBufferMax - 1));
  std::memcpy(lpBuffer, text, n * sizeof(WCHAR));
  lpBuffer[n] = 0;
  return int(n);
}

// There is no pointer mode here, since the stored text is 16-bit and has to be converted, so a
// size of 0 is refused.
PLATAPI int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WCHAR* text = nullptr;
  size_t len = 0;
  if (!FindString(hInstance, uID, text, len)) {
    lpBuffer[0] = 0;
    return 0;
  }
  std::string a = plat_host::ToAnsi(std::u16string_view(text, len));
  size_t n = std::min(a.size(), size_t(cchBufferMax - 1));
  std::memcpy(lpBuffer, a.data(), n);
  lpBuffer[n] = 0;
  return int(n);
}

namespace {

// The reverse of MakeKey for callbacks. A name pointer borrows from the string passed in, which
// must outlive the callback.
LPWSTR AsParam(bool isId, WORD id, const std::u16string& name) {
  return isId ? MAKEINTRESOURCEW(id) : const_cast<LPWSTR>(name.c_str());
}

}  // namespace

PLATAPI BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam) {
  // Copies are collected under the lock and the callbacks run after this function has released it.
  // The copies also own the name strings the callbacks receive.
  std::vector<ResourceItem> types;
  {
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    Module* m = FindLive(hModule);
    if (!m || !lpEnumFunc) {
      SetLastError(m ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
      return FALSE;
    }
    for (const ResourceItem& r : m->resources) {
      Key k{r.typeIsId, r.typeId, r.typeName};
      // Keeps one item for each distinct type, in the order first seen.
      if (std::none_of(types.begin(), types.end(), [&](const ResourceItem& t) { return TypeIs(t, k); }))
        types.push_back(r);
    }
  }
  if (types.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
  }
  for (const ResourceItem& t : types)
    if (!lpEnumFunc(hModule, AsParam(t.typeIsId, t.typeId, t.typeName), lParam)) {
      // A callback that returns FALSE ends the enumeration, and the caller sees that as a failure
      // with this error.
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  return TRUE;
}

PLATAPI BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc,
                                       LONG_PTR lParam) {
  std::vector<ResourceItem> names;
  if (!lpType || !lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Key type = MakeKey(lpType);
  {
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    Module* m = FindLive(hModule);
    if (!m) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    for (const ResourceItem& r : m->resources) {
      if (!TypeIs(r, type)) continue;
      Key k{r.nameIsId, r.nameId, r.name};
      if (std::none_of(names.begin(), names.end(), [&](const ResourceItem& t) { return NameIs(t, k); }))
        names.push_back(r);
    }
  }
  if (names.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  // The callback gets lpType just as the caller passed it, so "#16" arrives as that string and not
  // as id 16.
  for (const ResourceItem& n : names)
    if (!lpEnumFunc(hModule, lpType, AsParam(n.nameIsId, n.nameId, n.name), lParam)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  return TRUE;
}

PLATAPI BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName,
                                           ENUMRESLANGPROCW lpEnumFunc, LONG_PTR lParam) {
  if (!lpType || !lpName || !lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Key type = MakeKey(lpType), name = MakeKey(lpName);
  std::vector<LANGID> langs;
  bool anyType = false;
  {
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    Module* m = FindLive(hModule);
    if (!m) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    for (const ResourceItem& r : m->resources) {
      if (!TypeIs(r, type)) continue;
      anyType = true;
      // Languages are not checked for duplicates: each matching item yields one callback.
      if (NameIs(r, name)) langs.push_back(r.language);
    }
  }
  if (langs.empty()) {
    SetLastError(anyType ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  for (LANGID l : langs)
    if (!lpEnumFunc(hModule, lpType, lpName, l, lParam)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  return TRUE;
}
