// Language resource modules: string and dialog modules of the user's
// language, looked up through a list of preferred languages.
#pragma once

#include "platform/windows.h"

#define RESOURCE_MODULE_SLOTS 8
#define LANGUAGE_LIST_ENTRIES 9
#define LANGUAGE_LIST_END (-1)
// Registry key of the language redirects and id offsets (HKLM).
#define LANGUAGE_KEY u"SOFTWARE\\Corvane\\QXMLLG\\0.0"

struct ResourceModuleSlot {
  HMODULE module;      // 0: free
  INT multiLanguage;   // several resource languages in the module
  INT entries[LANGUAGE_LIST_ENTRIES];  // LANGIDs, or id offsets, ended by -1
};

extern ResourceModuleSlot ResourceModuleTable[RESOURCE_MODULE_SLOTS];

HMODULE LoadResourceModule(LPCWSTR path);
BOOL FreeResourceModule(HMODULE hModule);
// The slot index of a module, -1 when it has none.
int FindResourceModuleSlot(HMODULE hModule);

int LoadLocalizedString(HMODULE hModule, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
// The first language's template (slot -1: a plain look-up); the locked
// template goes to *ppTemplate. Returns the loaded resource, or NULL (also
// for a dialog template that does not fit in its resource).
HGLOBAL FindLocalizedResource(HMODULE hModule, WORD templateId, LPCWSTR type, const void** ppTemplate, int slot);
// Whether a dialog template (DLGTEMPLATE or DLGTEMPLATEEX) lies wholly
// within the size bytes of its resource.
BOOL DialogTemplateFits(const void* tmpl, DWORD size);
// The template id to use for a page, 0 when the module lacks it or its
// template does not fit in its resource.
WORD FindLocalizedDialogId(HMODULE hModule, WORD templateId);
// A modal dialog from the module's template of the user's language; 0
// when the module has no such template.
INT_PTR ShowLocalizedDialog(HINSTANCE hDriver, HMODULE hResource, WORD templateId, HWND owner, DLGPROC proc,
                            LPARAM param);
// Resolves a "%s" in a file name with the first language whose file
// exists, else "LOC"; the path (cchPath characters of room) receives it.
// 1 when a file was found, 0 (path unchanged) otherwise.
int ResolveLocalizedFileName(LPWSTR path, DWORD cchPath);

// Fills at least 7 entries; returns the count before the end mark.
int BuildLanguagePriorityList(INT* list);
int GetLanguageIdOffset(LANGID lang, LPCWSTR modulePath);
