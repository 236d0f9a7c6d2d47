// Help, shell and icon calls of the pages; the headless manager records
// them.
#pragma once

#include "platform/winuser.h"

#define HH_DISPLAY_TOPIC 0x0000
#define HH_HELP_CONTEXT 0x000F
#define HH_TP_HELP_CONTEXTMENU 0x0010
#define HH_TP_HELP_WM_HELP 0x0011
#define HH_CLOSE_ALL 0x0012

// Commands for WinHelpW; the HH_ values above belong to HtmlHelpW, and the two sets are not
// interchangeable.
#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_CONTEXTPOPUP 0x0008L
#define HELP_FINDER 0x000BL
#define HELP_WM_HELP 0x000CL

// Ordinals cast to string pointers, never to be read as text. IDI_APPLICATION and IDC_ARROW share
// 32512 because icons and cursors are separate resource types.
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_WARNING MAKEINTRESOURCEW(32515)
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_HAND MAKEINTRESOURCEW(32649)

PLATAPI HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData);
PLATAPI BOOL WINAPI WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
// By Win32 convention the result is a status, not a module: above 32 means success.
PLATAPI HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                       LPCWSTR lpDirectory, INT nShowCmd);
PLATAPI HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
PLATAPI BOOL WINAPI DestroyIcon(HICON hIcon);
PLATAPI HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
// Returns the previous cursor, so a caller showing IDC_WAIT can put it back.
PLATAPI HCURSOR WINAPI SetCursor(HCURSOR hCursor);
