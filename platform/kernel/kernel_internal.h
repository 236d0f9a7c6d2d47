// Shared inside the kernel sources only.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat {

// Active code pages of the simulated machine.
UINT ProcessCodePage();
UINT OemCodePage();

// 8-bit text in a code page <-> UTF-16 (CP_ACP / CP_OEMCP resolved).
std::u16string Decode8(UINT codePage, std::string_view text);
std::string Encode8(UINT codePage, std::u16string_view text);

// A configured folder as a Windows path, without a trailing backslash.
std::u16string WindowsDirectory();
std::u16string SystemDirectory();
std::u16string TempDirectory();

// The user a token names; false for a handle that is not a token.
bool TokenUserName(HANDLE token, std::u16string* user);

// Makes sure the standard folders of the configured machine exist under the
// current root.
void EnsureMachineFolders();

// Copies text into a WCHAR buffer with the size protocol of the folder
// functions: length without terminator, or the size needed with it.
UINT CopyOutPath(std::u16string_view text, LPWSTR buffer, UINT size);
UINT CopyOutPathA(std::u16string_view text, LPSTR buffer, UINT size);

// Assigns the id a new thread will report from GetCurrentThreadId.
DWORD NewThreadId();
void AdoptThreadId(DWORD id);

// Test faults (creation_faults.cpp): true when this creation is to fail.
bool TakeThreadCreationFault();
bool TakeEventCreationFault();

}  // namespace plat

namespace plat {
void ClearPendingRebootMoves();
}  // namespace plat
