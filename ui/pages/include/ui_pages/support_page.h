// The support page (template 800 of the support module): the module's two
// pictures and a button that opens the model's support address.
#pragma once

#include "platform/windows.h"

#define IDC_SUPPORT_PICTURE 1001
#define IDC_SUPPORT_LINK 1002
#define IDC_SUPPORT_PICTURE2 1101
#define SUPPORT_BITMAP_PICTURE 1100
#define SUPPORT_BITMAP_TRANSPARENT 1003
#define SUPPORT_HELP_TOPIC 1000

// Draws bitmap bitmapId of the module framed at the control's place: into
// hdc with the control's top left at origin when given, else into the
// page's own DC. FALSE when the bitmap is missing or unreadable.
BOOL DrawSupportPicture(HWND hPage, HMODULE hModule, UINT bitmapId, int controlId, HDC hdc = nullptr,
                        POINT origin = {0, 0});
// Draws bitmap bitmapId at the control's place with magenta transparent.
BOOL DrawTransparentBitmap(HWND hPage, HMODULE hModule, int controlId, UINT bitmapId, HDC hdc = nullptr,
                           POINT origin = {0, 0});
// TRUE for an address of the web (http:// or https://, any case).
BOOL IsWebAddress(LPCWSTR address);
// Hands a web address to the shell; anything else is not opened.
BOOL OpenWebAddress(HWND owner, LPCWSTR address);
