// Host side of the platform: the platform root and the mapping of Windows
// paths onto it. Used only inside libplatform and the test support.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat {

// The simulated machine's root folder (PLATFORM_ROOT); empty when unset.
PLATAPI_CPP std::string RootDir();

// Maps a Windows path ("C:\\Windows\\x.ini", "c:/WINDOWS/X.INI", a bare or
// relative name against the current folder) onto the host. Every existing
// component is matched without regard to case; missing ones keep the given
// spelling. False for paths outside any drive of the root (UNC, devices)
// and for paths through a symbolic link that resolves outside the root (or
// nowhere); error then says which: ERROR_PATH_NOT_FOUND or
// ERROR_ACCESS_DENIED.
PLATAPI_CPP bool MapPath(std::u16string_view winPath, std::string& hostPath);
PLATAPI_CPP bool MapPath(std::u16string_view winPath, std::string& hostPath, DWORD& error);

// The Windows form of a host path under the root ("<root>/C/a/b" -> "C:\\a\\b").
PLATAPI_CPP std::u16string WindowsPathOf(const std::string& hostPath);

PLATAPI_CPP std::string ToUtf8(std::u16string_view text);
PLATAPI_CPP std::u16string FromUtf8(std::string_view text);

// Invariant upper case of a UTF-16 code unit, as the system folds file,
// registry and profile names for case-insensitive compares (table-driven:
// Latin-1, Latin Extended-A/B/Additional, Greek, Cyrillic, Armenian,
// fullwidth Latin). Surrogates and caseless units map to themselves.
PLATAPI_CPP char16_t FoldCase(char16_t c);
PLATAPI_CPP std::u16string FoldCase(std::u16string_view text);
// Ordinal compare of the folded texts: <0, 0, >0.
PLATAPI_CPP int CompareNoCase(std::u16string_view a, std::u16string_view b);
// Equal after FoldCase; the 8-bit form takes UTF-8 host names.
PLATAPI_CPP bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
PLATAPI_CPP bool EqualsNoCase8(std::string_view a, std::string_view b);

}  // namespace plat
