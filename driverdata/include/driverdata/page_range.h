// Page-range lists ("1,3-5,8-") of the print range settings.
#pragma once

#include "platform/windows.h"

#define PAGE_RANGE_LAST_PAGE 999
#define PAGE_SET_WORDS 64
#define PAGE_RANGE_OK 0
#define PAGE_RANGE_BAD_TEXT 0xFFFF    // a character or '-' out of place, or no room
#define PAGE_RANGE_BAD_NUMBER 0xFFFE  // a page of 1000 or more

// Bit p of word p / 16 marks page p.
typedef WORD PAGE_SET[PAGE_SET_WORDS];

// Reads the list into the set. Returns PAGE_RANGE_OK or an error above.
DWORD ParsePageRange(LPCWSTR text, PAGE_SET pages);
// Rewrites the list in place as ascending pages and runs ("3-5,8-10",
// "7-999"). cchText is the buffer's size; a list that does not fit fails
// with PAGE_RANGE_BAD_TEXT and leaves the text unchanged.
DWORD NormalizePageRange(LPWSTR text, DWORD cchText);
