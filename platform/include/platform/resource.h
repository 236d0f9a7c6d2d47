// Resources of a module. Every module declares them in one table of our own
// format (see PLAT_RESOURCES below). After the link, a build step writes the
// table into the module file's ".plat_res" section, string tables and
// version info already in their Windows binary forms (16-string blocks,
// VS_VERSIONINFO), so FindResource/LoadResource see the usual bytes. The
// loader reads resources only from that section, with or without
// LOAD_LIBRARY_AS_DATAFILE: a data-file load runs none of the module's code.
// A file that is no module, or whose resources are damaged, fails to load
// with ERROR_BAD_EXE_FORMAT.
//
// Language choice (LoadStringW, FindResourceW, FindResourceExW with
// LANG_NEUTRAL): the thread locale's LANGID, then its primary language with
// SUBLANG_NEUTRAL, then LANG_NEUTRAL (0), then English (United States,
// 0x0409), then the first language the module has. FindResourceExW with any
// other language takes that language only. Strings are chosen by block of
// 16 ids, as on Windows: when the chosen language has the block but not the
// string, LoadString finds nothing.
#pragma once

#include <array>

#include "platform/module.h"
#include "platform/types.h"

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_GERMAN 0x07
#define LANG_FRENCH 0x0c
#define LANG_JAPANESE 0x11
#define LANG_CHINESE 0x04
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02

// ---- version info ----
typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
#define VS_FFI_FILEFLAGSMASK 0x0000003FL
#define VOS_NT_WINDOWS32 0x00040004L
#define VFT_UNKNOWN 0x00000000L
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L
#define VFT_DRV 0x00000003L
#define VFT2_UNKNOWN 0x00000000L
#define VFT2_DRV_PRINTER 0x00000001L

// ---- the module's resource table ----
enum {
  PLAT_RES_BYTES = 1,    // data/size: the resource bytes
  PLAT_RES_STRINGS = 2,  // data: PLAT_STRING_ENTRY[size]; becomes RT_STRING blocks
  PLAT_RES_VERSION = 3,  // data: one PLAT_VERSION_INFO; becomes RT_VERSION 1
};

typedef struct _PLAT_STRING_ENTRY {
  UINT id;
  const WCHAR* text;
} PLAT_STRING_ENTRY;

typedef struct _PLAT_VERSION_STRING {
  const WCHAR* key;  // "FileVersion", "ProductName", ...
  const WCHAR* value;
} PLAT_VERSION_STRING;

typedef struct _PLAT_VERSION_INFO {
  DWORD fileVersionMS, fileVersionLS;
  DWORD productVersionMS, productVersionLS;
  DWORD fileFlags, fileOS, fileType, fileSubtype;
  LANGID language;  // the StringFileInfo block "llllcccc" and the Translation entry
  WORD codePage;    // 1200 (0x04B0) for Unicode
  const PLAT_VERSION_STRING* strings;
  DWORD stringCount;
} PLAT_VERSION_INFO;

typedef struct _PLAT_RESOURCE_ENTRY {
  WORD kind;              // PLAT_RES_*
  WORD typeId;            // used when typeName is NULL
  const WCHAR* typeName;  // a named type ("MYTYPE"), or NULL
  WORD nameId;            // used when nameStr is NULL
  const WCHAR* nameStr;   // a named resource, or NULL
  LANGID language;
  const void* data;
  DWORD size;  // bytes, or the number of string entries
} PLAT_RESOURCE_ENTRY;

#define PLAT_RESOURCE_MAGIC 0x53455250u  // "PRES"

typedef struct _PLAT_RESOURCE_TABLE {
  DWORD magic;  // PLAT_RESOURCE_MAGIC
  DWORD count;
  const PLAT_RESOURCE_ENTRY* entries;
} PLAT_RESOURCE_TABLE;

#define PLAT_RESOURCE_SYMBOL "PlatResourceTable"

// Declaring a module's resources, as an .rc file would:
//
//   namespace {
//   constexpr PLAT_STRING_ENTRY kStringsEn[] = {{100, u"Paper"}, {101, u"Tray"}};
//   constexpr unsigned char kLogo[] = {...};
//   constexpr PLAT_VERSION_STRING kVerStrings[] = {{u"FileVersion", u"1.0.0.1"}};
//   constexpr PLAT_VERSION_INFO kVersion = plat_res::Version(0x00010000, 0x00000001,
//                                                            0x0409, kVerStrings);
//   constexpr PLAT_RESOURCE_ENTRY kResources[] = {
//       plat_res::StringTable(0x0409, kStringsEn),
//       plat_res::Bitmap(200, kLogo),
//       plat_res::RcData(7, kBlob),
//       plat_res::Custom(263, 1, kGray),           // custom type by number
//       plat_res::Custom(u"CAPS", u"MAIN", kCaps), // by name
//       plat_res::Dialog(300, kTemplate, 0x0411),
//       plat_res::VersionInfo(kVersion),
//   };
//   }
//   PLAT_RESOURCES(kResources)
namespace plat_res {

template <size_t N>
constexpr PLAT_RESOURCE_ENTRY Bytes(WORD type, WORD id, const unsigned char (&bytes)[N], LANGID lang = 0) {
  return PLAT_RESOURCE_ENTRY{PLAT_RES_BYTES, type, nullptr, id, nullptr, lang, bytes, DWORD(N)};
}
template <size_t N>
constexpr PLAT_RESOURCE_ENTRY RcData(WORD id, const unsigned char (&bytes)[N], LANGID lang = 0) {
  return Bytes(10, id, bytes, lang);
}
template <size_t N>
constexpr PLAT_RESOURCE_ENTRY RcData(const WCHAR* name, const unsigned char (&bytes)[N], LANGID lang = 0) {
  return PLAT_RESOURCE_ENTRY{PLAT_RES_BYTES, 10, nullptr, 0, name, lang, bytes, DWORD(N)};
}
// A DIB as RT_BITMAP holds it: BITMAPINFOHEADER, colour table, bits.
template <size_t N>
constexpr PLAT_RESOURCE_ENTRY Bitmap(WORD id, const unsigned char (&bytes)[N], LANGID lang = 0) {
  return Bytes(2, id, bytes, lang);
}
// A DLGTEMPLATE or DLGTEMPLATEEX in its binary form.
template <size_t N>
constexpr PLAT_RESOURCE_ENTRY Dialog(WORD id, const unsigned char (&bytes)[N], LANGID lang = 0) {
  return Bytes(5, id, bytes, lang);
}
template <size_t N>
constexpr PLAT_RESOURCE_ENTRY Custom(WORD type, WORD id, const unsigned char (&bytes)[N], LANGID lang = 0) {
  return Bytes(type, id, bytes, lang);
}
template <size_t N>
constexpr PLAT_RESOURCE_ENTRY Custom(const WCHAR* type, const WCHAR* name, const unsigned char (&bytes)[N],
                                     LANGID lang = 0) {
  return PLAT_RESOURCE_ENTRY{PLAT_RES_BYTES, 0, type, 0, name, lang, bytes, DWORD(N)};
}
template <size_t N>
constexpr PLAT_RESOURCE_ENTRY Custom(const WCHAR* type, WORD id, const unsigned char (&bytes)[N],
                                     LANGID lang = 0) {
  return PLAT_RESOURCE_ENTRY{PLAT_RES_BYTES, 0, type, id, nullptr, lang, bytes, DWORD(N)};
}
// Raw bytes from a pointer and size (for data not held in an array).
constexpr PLAT_RESOURCE_ENTRY Raw(WORD type, WORD id, const void* bytes, DWORD size, LANGID lang = 0) {
  return PLAT_RESOURCE_ENTRY{PLAT_RES_BYTES, type, nullptr, id, nullptr, lang, bytes, size};
}
// A STRINGTABLE of one language.
template <size_t N>
constexpr PLAT_RESOURCE_ENTRY StringTable(LANGID lang, const PLAT_STRING_ENTRY (&entries)[N]) {
  return PLAT_RESOURCE_ENTRY{PLAT_RES_STRINGS, 6, nullptr, 0, nullptr, lang, entries, DWORD(N)};
}
template <size_t N>
constexpr PLAT_RESOURCE_ENTRY StringTable(LANGID lang, const std::array<PLAT_STRING_ENTRY, N>& entries) {
  return PLAT_RESOURCE_ENTRY{PLAT_RES_STRINGS, 6, nullptr, 0, nullptr, lang, entries.data(), DWORD(N)};
}
template <size_t N>
constexpr PLAT_VERSION_INFO Version(DWORD fileMS, DWORD fileLS, LANGID lang,
                                    const PLAT_VERSION_STRING (&strings)[N], DWORD fileType = 2 /* VFT_DLL */,
                                    DWORD fileSubtype = 0) {
  return PLAT_VERSION_INFO{fileMS,   fileLS,      fileMS, fileLS, 0,       0x00040004,
                           fileType, fileSubtype, lang,   1200,   strings, DWORD(N)};
}
constexpr PLAT_RESOURCE_ENTRY VersionInfo(const PLAT_VERSION_INFO& info) {
  return PLAT_RESOURCE_ENTRY{PLAT_RES_VERSION, 16, nullptr, 1, nullptr, info.language, &info, 1};
}

}  // namespace plat_res

// Exports the module's table for the build step. Use once per module, at
// namespace scope.
#define PLAT_RESOURCES(entries)                                                                     \
  extern "C" __attribute__((visibility("default"))) const PLAT_RESOURCE_TABLE PlatResourceTable = { \
      PLAT_RESOURCE_MAGIC, DWORD(sizeof(entries) / sizeof((entries)[0])), (entries)}

typedef BOOL(CALLBACK* ENUMRESTYPEPROCW)(HMODULE hModule, LPWSTR lpType, LONG_PTR lParam);
typedef BOOL(CALLBACK* ENUMRESNAMEPROCW)(HMODULE hModule, LPCWSTR lpType, LPWSTR lpName, LONG_PTR lParam);
typedef BOOL(CALLBACK* ENUMRESLANGPROCW)(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage,
                                         LONG_PTR lParam);

// Types and names are MAKEINTRESOURCE ids or strings; a string "#123" means
// id 123. Named types and names compare without regard to case.
PLATAPI HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
PLATAPI HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
PLATAPI HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
// The resource's bytes (valid while the module is loaded; LockResource
// answers the same pointer).
PLATAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
PLATAPI LPVOID WINAPI LockResource(HGLOBAL hResData);
PLATAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Nothing to free; returns FALSE as Windows does.
PLATAPI BOOL WINAPI FreeResource(HGLOBAL hResData);
// Copies at most cchBufferMax-1 characters and a NUL, returns the characters
// copied (0: no such string). cchBufferMax 0: *lpBuffer receives a
// read-only pointer to the string inside the resource (not terminated) and
// the result is its length.
PLATAPI int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
PLATAPI int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
// Enumerations run in table order: types and names in order of first
// appearance, languages in declaration order.
PLATAPI BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam);
PLATAPI BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc,
                                       LONG_PTR lParam);
PLATAPI BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName,
                                           ENUMRESLANGPROCW lpEnumFunc, LONG_PTR lParam);

// Version info of a module file (loaded as a data file for the call). The
// copy must fit: a short buffer fails with ERROR_INSUFFICIENT_BUFFER.
PLATAPI DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
PLATAPI BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\\" (VS_FIXEDFILEINFO), "\\VarFileInfo\\Translation",
// "\\StringFileInfo\\040904B0\\FileVersion" (*puLen in characters with the
// NUL for strings, in bytes otherwise).
PLATAPI BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
