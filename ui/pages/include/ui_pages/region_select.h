// The region selection control: a printer picture divided into clickable
// polygon regions, one per paper source; and the region sets of the
// printer pictures.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

#define RSM_SETREGIONS (WM_USER + 1)
#define RSM_SETBITMAP (WM_USER + 2)
#define RSM_SETVALUE (WM_USER + 3)
#define RSM_SETSELECTION (WM_USER + 4)
#define RSM_SETSTYLE (WM_USER + 5)

// Style bits.
#define RSS_OWNSIZE 0x0002
#define RSS_NOFOCUSRECT 0x0010

// The control id of the printer picture on the setup page.
#define IDC_SOURCE_REGIONS 150

struct RegionControlState {
  INT regionCount;
  INT selection;  // 1-based, 0 none
  INT tracking;
  INT focused;
  INT hot;
  INT style;
  COLORREF backgroundColor;  // 0: the button face
  HANDLE hBitmap;
  LPARAM bitmapParam;
  HMODULE hModule;
  HPALETTE hPalette;
  void* hTheme;
  DWORD resourceSize;
  HRGN regions[1];  // regionCount handles; the block grows with them
};
#define REGION_STATE_SIZE(n) (offsetof(RegionControlState, regions) + size_t(n) * sizeof(HRGN))

DLLEXPORT LRESULT CALLBACK RgnSelectWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// One polygon of a region set.
struct SourcePolygon {
  int count;
  const POINT* points;
};
// A region set with the picture it belongs to.
struct SourceRegionSet {
  WORD bitmapId;
  int polygonCount;
  const SourcePolygon* polygons;
};
// The set of a printer picture kind, its capability flag word and an
// option code (optional trays 0..2, plus 8 for the second manual-feed
// outline); a code not in the kind's row is taken as 0.
SourceRegionSet FindSourceRegionSet(int modelId, DWORD capabilityFlags, int optionCode);
// Builds the regions of the sheet's model and hands them and their picture
// to control 150 of the dialog.
void BuildSourceRegions(HWND hDlg, int optionCode, PropertySheetContext* ctx);
