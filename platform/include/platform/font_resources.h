// Fonts added for the session; the names are recorded, not loaded.
#pragma once

#include "platform/types.h"

// The number of fonts added (1), 0 for an empty name.
PLATAPI int WINAPI AddFontResourceW(LPCWSTR lpszFilename);

// ---- test hooks ----
// The index-th name added; returns how many were added.
PLATAPI DWORD PlatFontResourceAdded(DWORD index, LPWSTR pName, DWORD cchName);
PLATAPI void PlatFontResourcesReset(void);
