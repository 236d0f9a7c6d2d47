// Common controls the pages use as plain controls: trackbar and up-down,
// with the scroll bar messages they share.
#pragma once

#include "platform/winuser.h"

// The caller puts the structure's size in dwSize and an OR of ICC_ bits in dwICC before calling
// InitCommonControlsEx.
typedef struct tagINITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_BAR_CLASSES 0x00000004
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_STANDARD_CLASSES 0x00004000
// Covers the low eight bits, so it takes in the list view (0x01), bar (0x04) and up-down (0x10)
// bits but not ICC_STANDARD_CLASSES (0x4000).
#define ICC_WIN95_CLASSES 0x000000FF

PLATAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
PLATAPI void WINAPI InitCommonControls(void);

// Scroll codes of WM_HSCROLL and WM_VSCROLL.
#define SB_LINEUP 0
// The left/right names repeat the up/down values; only the message, WM_HSCROLL or WM_VSCROLL,
// tells the direction.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
// This code and SB_THUMBTRACK carry the thumb position in the high word of wParam. It is 16 bits
// wide there, so larger positions have to be asked from the control.
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

// SCROLLBAR.
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3

// Trackbar.
#define TRACKBAR_CLASSW u"msctls_trackbar32"
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
// Zero, so it cannot be tested with &; a trackbar is horizontal when TBS_VERT is absent.
#define TBS_HORZ 0x0000
// Numbers from WM_USER up belong to the window class that receives them, so these messages mean
// something only when sent to a trackbar.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
// Packs the minimum in the low word and the maximum in the high word of lParam. TBM_SETRANGEMIN
// and TBM_SETRANGEMAX take one full value each and suit limits beyond 16 bits.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
// The TB_ codes have the same values 0 to 8 as the SB_ codes, because a trackbar reports through
// WM_HSCROLL and WM_VSCROLL too. A handler shared with scroll bars tells them apart by the window
// handle in lParam.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// Up-down.
#define UPDOWN_CLASSW u"msctls_updown32"
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
// The order is the reverse of TBM_SETRANGE: the maximum is in the low word of lParam and the
// minimum in the high word. UDM_SETRANGE32 takes the minimum in wParam and the maximum in lParam.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
// Notification codes are negative numbers held as unsigned, matching the unsigned code field of
// NMHDR. 0U - 721U wraps to 0xFFFFFD2F, and UDN_DELTAPOS is one lower, 0xFFFFFD2E.
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)
// Sent with UDN_DELTAPOS before the position changes: iPos is the current position and iDelta the
// proposed step. hdr must stay first, since a WM_NOTIFY handler reads lParam as an NMHDR before it
// knows the full type.
typedef struct _NM_UPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
} NMUPDOWN, *LPNMUPDOWN;

// ---- List view --------------------------------------------------------------------

#define WC_LISTVIEWW u"SysListView32"
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The four view styles are a two-bit number, not flags: LVS_LIST (3) contains the bits of both
// LVS_REPORT and LVS_SMALLICON. Mask the style first, then compare for equality.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_NOLABELWRAP 0x0080
#define LVS_OWNERDATA 0x1000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000
// Extended styles are a separate set of bits and must not be mixed into the window style:
// LVS_EX_CHECKBOXES has the value of LVS_SINGLESEL, 0x0004. They are set with
// LVM_SETEXTENDEDLISTVIEWSTYLE.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020

#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_FINDITEMW (LVM_FIRST + 83)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
// Bits 12 to 15 hold a one-based state image index. With LVS_EX_CHECKBOXES, 0x1000 is image 1
// (unchecked) and 0x2000 is image 2 (checked).
#define LVIS_STATEIMAGEMASK 0xF000
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
#define LVIR_BOUNDS 0
#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMLABEL 0x0004
// A union of three bits (0x2, 0x4, 0x8) that includes LVHT_ONITEMLABEL, so test it with & and not
// with ==.
#define LVHT_ONITEM 0x000E

#define NM_FIRST (0U - 0U)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define LVN_FIRST (0U - 100U)
// Sent before the change, and a nonzero answer refuses it; LVN_ITEMCHANGED follows a change
// already made.
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)

// mask tells which fields count, so a field set without its LVIF_ bit is ignored. When text is
// read, the caller supplies pszText and its capacity in cchTextMax.
typedef struct tagLVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  PUINT puColumns;
} LVITEMW, *LPLVITEMW;
// Five 4-byte fields put pszText at 20; with 8-byte pointers it is padded to 24, which moves
// lParam from 32 to 40.
static_assert(sizeof(LVITEMW) == PlatLayout(52, 72) && offsetof(LVITEMW, pszText) == PlatLayout(20, 24) &&
              offsetof(LVITEMW, lParam) == PlatLayout(32, 40));

typedef struct tagLVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
} LVCOLUMNW, *LPLVCOLUMNW;
static_assert(sizeof(LVCOLUMNW) == PlatLayout(32, 40) && offsetof(LVCOLUMNW, pszText) == PlatLayout(12, 16));

// flags selects the key: LVFI_PARAM compares lParam, LVFI_STRING compares psz.
typedef struct tagLVFINDINFOW {
  UINT flags;
  LPCWSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
} LVFINDINFOW, *LPFINDINFOW;

typedef struct tagLVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
  int iGroup;
} LVHITTESTINFO, *LPLVHITTESTINFO;

typedef struct tagNMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;

// Begins with the same fields in the same order as NMLISTVIEW and adds uKeyFlags, which holds
// LVKF_ bits.
typedef struct tagNMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;
#define LVKF_CONTROL 0x0002
#define LVKF_SHIFT 0x0004

// The first two arguments are the lParam values of the items, not their indices; the third is the
// value given to LVM_SORTITEMS. A negative result puts the first item ahead.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

#define ListView_GetItemCount(h) (int)SendMessageW((h), LVM_GETITEMCOUNT, 0, 0)
#define ListView_DeleteAllItems(h) (BOOL)SendMessageW((h), LVM_DELETEALLITEMS, 0, 0)
#define ListView_InsertItem(h, pitem) (int)SendMessageW((h), LVM_INSERTITEMW, 0, (LPARAM)(pitem))
#define ListView_GetItem(h, pitem) (BOOL)SendMessageW((h), LVM_GETITEMW, 0, (LPARAM)(pitem))
#define ListView_SetItem(h, pitem) (BOOL)SendMessageW((h), LVM_SETITEMW, 0, (LPARAM)(pitem))
#define ListView_InsertColumn(h, i, pcol) (int)SendMessageW((h), LVM_INSERTCOLUMNW, (WPARAM)(i), (LPARAM)(pcol))
// The search starts after item i, so -1 begins at the top. Passing each result back in with
// LVNI_SELECTED walks the selection until -1 is returned.
#define ListView_GetNextItem(h, i, flags) (int)SendMessageW((h), LVM_GETNEXTITEM, (WPARAM)(i), MAKELPARAM((flags), 0))
#define ListView_GetSelectedCount(h) (UINT)SendMessageW((h), LVM_GETSELECTEDCOUNT, 0, 0)
#define ListView_EnsureVisible(h, i, partial) (BOOL)SendMessageW((h), LVM_ENSUREVISIBLE, (WPARAM)(i), (LPARAM)(partial))
// The mask in wParam is 0, so ex replaces the whole set of extended styles; include the ones to
// keep.
#define ListView_SetExtendedListViewStyle(h, ex) (DWORD)SendMessageW((h), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)(ex))
