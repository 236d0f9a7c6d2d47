// The binding edge list (control 730) of the setup page and the layout
// dialog: which edges the page direction, duplex, layout and punching
// allow, and the names the page direction gives them.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

#define IDS_BINDING_FIRST 5100

// The text offset (string 5100 + t) of each item 0..5 for the working
// DEVMODE's page direction.
void BindingItemTexts(const PropertySheetContext* ctx, int texts[6]);
// Bit i set when item i (0 none, 1-4 the edges, 5 the booklet edge) is
// offered.
UINT BindingItemsOffered(const PropertySheetContext* ctx);
// Fills list 730 (item data 0..5) and returns the position to select.
int FillBindingList(HWND hDlg, const PropertySheetContext* ctx);
