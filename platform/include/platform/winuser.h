// USER: windows, classes, messages, dialogs and the standard controls of a
// headless, in-process window manager.
#pragma once

#include "platform/structs.h"
#include "platform/types.h"

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// A dialog procedure answers whether it handled the message, not what the message returns. The
// result of a handled message normally travels through the DWLP_MSGRESULT slot, so putting it in
// the return value loses it for most messages.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// Returning FALSE ends the enumeration early, so a callback that wants to see the remaining
// windows has to return TRUE.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

// The DWORD cast keeps a set top bit from being sign-extended when WPARAM or LPARAM is 64 bits
// wide. With l = 0 and h = 0x8000, MAKELONG gives a negative LONG. Through DWORD it becomes
// 0x0000000080000000, where a direct cast would give 0xFFFFFFFF80000000.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))

// Errors of the window manager.
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L

// ---- Messages -------------------------------------------------------------------

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_DEVMODECHANGE 0x001B
#define WM_SETCURSOR 0x0020
#define WM_CHILDACTIVATE 0x0022
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENUPOPUP 0x0117
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_PARENTNOTIFY 0x0210
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_CAPTURECHANGED 0x0215
#define WM_MOUSELEAVE 0x02A3
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
// Numbers from here up to WM_APP belong to the window class, so the same value means different
// things to different windows. DM_GETDEFID, for one, is also 0x0400 and makes sense only when sent
// to a dialog.
#define WM_USER 0x0400
#define WM_APP 0x8000

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// ---- Window styles ------------------------------------------------------------------

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// This is two bits, WS_BORDER | WS_DLGFRAME (0x00800000 + 0x00400000). A plain non-zero test also
// matches a window that has just a border, so compare the masked style with WS_CAPTION itself.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
// The class-independent styles stop at bit 16. The low 16 bits are read by the window's class,
// which is why the BS_, ES_, SS_, LBS_, CBS_ and DS_ values overlap one another.
#define WS_TABSTOP 0x00010000L

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_PARENTDC 0x0080
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

// The literal does not fit a 32-bit int, so the cast makes it the most negative int, -2147483648,
// a value that no real coordinate or size needs.
#define CW_USEDEFAULT ((int)0x80000000)

#define HWND_BROADCAST ((HWND)0xffff)
#define HWND_DESKTOP ((HWND)0)
// Shares the value 0 with HWND_DESKTOP. The meaning comes from the parameter: an insert-after
// position in SetWindowPos, a parent or coordinate space elsewhere.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

// Negative indexes select fields that each window has. Indexes from zero up are byte offsets into
// the extra bytes that the class asked for in cbWndExtra, so the two ranges cannot collide.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)

#define DWLP_MSGRESULT 0
// The offsets follow the pointer size. The three slots lie at 0, 4 and 8 in a 32-bit build and at
// 0, 8 and 16 in a 64-bit one, so a literal offset works in just one of them.
#define DWLP_DLGPROC (DWLP_MSGRESULT + sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + sizeof(DLGPROC))
// Covers the three slots above in both builds: they end at byte 12 with 4-byte pointers and at
// byte 24 with 8-byte ones. A class that uses DefDlgProcW needs at least this much in cbWndExtra,
// and its own data goes after it.
#define DLGWINDOWEXTRA 30

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWNA 8
#define SW_RESTORE 9

// The SWP_NO flags switch parts of the call off. Passing 0 therefore moves, resizes and reorders
// the window at once, while SWP_NOSIZE | SWP_NOMOVE (3) leaves just the change of order.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

// ---- Dialogs ---------------------------------------------------------------------------

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
// Combines 0x40 and 0x08 into 0x48. Since DS_SETFONT is included, the template carries font data
// after its title, and a parser that skips it misreads the items that follow.
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Marks a real answer to DM_GETDEFID: it sits in the high word with the button id in the low word.
// A default button of IDOK gives 0x534B0001, while a dialog without a default button answers 0.
#define DC_HASDEFID 0x534B

#pragma pack(push, 2)
// This is the fixed head of a template in memory, so its size is part of the format. Two DWORDs,
// one WORD and four shorts make 18 bytes; without the 2-byte packing the compiler would pad it to
// 20. Variable-length menu, class and title data follow directly, then cdit items.
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
} DLGTEMPLATE;
// Each item starts on a DWORD boundary within the template. As the header is 18 bytes and is
// followed by variable-length class, text and creation data, the next item has to be found by
// walking that data and rounding up, not by indexing an array.
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
} DLGITEMTEMPLATE;
#pragma pack(pop)
typedef DLGTEMPLATE* LPDLGTEMPLATEW;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
typedef DLGITEMTEMPLATE* PDLGITEMTEMPLATEW;
// Stops the build if packing or a type width changes, since template readers step over these
// headers by their size.
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);

// ---- Classes and windows ----------------------------------------------------------------

typedef struct tagWNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  // Zero-based SetWindowLongPtrW offsets land in these bytes, so an offset plus the size of the
  // stored value must stay within this count.
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // By Win32 convention this may also hold a system colour index plus one, cast to a brush:
  // COLOR_WINDOW (5) is passed as 6. The added one keeps COLOR_SCROLLBAR, which is 0, distinct
  // from no brush at all.
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
} WNDCLASSW, *PWNDCLASSW, *LPWNDCLASSW;

// WM_NCCREATE and WM_CREATE receive a pointer to this in lParam. The members run in the reverse
// order of the CreateWindowExW parameters, so cy precedes cx and y precedes x; positional
// initialisation in the usual order would swap them silently.
typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  // For a child window this is the control id stored in a handle type, not a menu.
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

// Specific notifications put this header first in a larger structure. A WM_NOTIFY handler reads
// code through this type and then casts the same lParam to the full type, which works only while
// the header stays at offset zero.
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;

// BeginPaint fills this and EndPaint needs the same contents back, so it has to live unchanged
// across the whole paint.
typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  // Unsigned, yet an empty list box or combo box reports -1 here, seen as 0xFFFFFFFF. Check for
  // that before using it as an item index.
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

// Travels in both directions: the control fills in the identifying members, and the owner writes
// the item size back before returning from WM_MEASUREITEM.
typedef struct tagMEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

typedef struct tagHELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
} HELPINFO, *LPHELPINFO;
#define HELPINFO_WINDOW 0x0001

#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010
#define ODS_COMBOBOXEDIT 0x1000

// ---- Buttons -------------------------------------------------------------------------------

#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
// Button kinds are numbers in the low four bits, not flags. BS_GROUPBOX (7) contains the bits of
// BS_CHECKBOX (2), so mask the style with this and compare for equality.
#define BS_TYPEMASK 0x0000000FL
#define BS_ICON 0x00000040L
#define BS_BITMAP 0x00000080L
#define BS_NOTIFY 0x00004000L

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7

#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
// BM_GETSTATE combines this bit and BST_FOCUS with the check state in the low two bits. A checked
// button that is also pressed reads as 5, so mask with 3 before comparing against BST_CHECKED.
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

// Notification codes arrive in the high word of WM_COMMAND's wParam, with the control id in the
// low word. A click has code 0, so for it wParam equals the bare id.
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// ---- Edit controls ----------------------------------------------------------------------------

#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501

// ---- Static controls ------------------------------------------------------------------------------

#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ETCHEDFRAME 0x00000012L
// Five bits are needed because SS_ETCHEDFRAME is 0x12. As with buttons the kinds are numbers:
// SS_CENTER | SS_RIGHT would give 3, which is SS_ICON.
#define SS_TYPEMASK 0x0000001FL
#define SS_NOTIFY 0x00000100L
#define SS_SUNKEN 0x00001000L

#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0
#define STN_DBLCLK 1

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1

// ---- List boxes and combo boxes ---------------------------------------------------------------------

#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
// Matters for owner-drawn lists. Without it, and without a non-owner-drawn style that implies
// strings, the lParam of LB_ADDSTRING is kept as the item's data value rather than read as text.
#define LBS_HASSTRINGS 0x0040L
#define LBS_EXTENDEDSEL 0x0800L

#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_OKAY 0
// Errors are negative because 0 is a valid item index. Keep the result in a signed type, or a test
// for less than zero can never succeed.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

// Differs from CBN_ERRSPACE, which is -1. Taken from the high word of wParam the code appears as
// 0xFFFE, so it has to be narrowed to a signed 16-bit value before it equals -2.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// Equal to CBS_SIMPLE | CBS_DROPDOWN, so the low two bits form one number. Testing for
// CBS_DROPDOWN alone also matches this style.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L

#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_SETDROPPEDWIDTH 0x0160
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
// List box and combo box codes agree for selection change and double click but part here: 3 is
// LBN_SELCANCEL in a list box, and focus is reported there as 4.
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// ---- Message boxes -----------------------------------------------------------------------------------

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
// The icon is a number in the second hex digit, not a set of flags: 0x30 holds the bits of both
// MB_ICONHAND and MB_ICONQUESTION. Buttons use the lowest digit and the default button the third,
// so MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124.
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define MB_SERVICE_NOTIFICATION 0x00200000L

// ---- Functions ---------------------------------------------------------------------------------------

PLATAPI ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass);
PLATAPI BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
PLATAPI BOOL WINAPI GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass);
PLATAPI int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);

// The window procedure runs before this returns, with WM_NCCREATE and then WM_CREATE. A variable
// that is to receive the handle is not set yet at that time, so handlers must use their own hWnd
// argument.
PLATAPI HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                                    int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                    HINSTANCE hInstance, LPVOID lpParam);
PLATAPI BOOL WINAPI DestroyWindow(HWND hWnd);
PLATAPI BOOL WINAPI IsWindow(HWND hWnd);
PLATAPI HWND WINAPI GetParent(HWND hWnd);
PLATAPI HWND WINAPI GetDesktopWindow(void);
PLATAPI HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
PLATAPI int WINAPI GetDlgCtrlID(HWND hWnd);
// Zero can be a stored value as well as a failure. To tell them apart, clear the last error before
// the call and look at it afterwards.
PLATAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
PLATAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
// Carries 32 bits in either build. Pointers and handles in a 64-bit build need the LongPtr form,
// or their upper half is lost.
PLATAPI LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
PLATAPI LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
// Returns whether the window was visible before, not whether the call worked.
PLATAPI BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
// Returns TRUE if the window was disabled before the call, which lets a caller restore the earlier
// state afterwards.
PLATAPI BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
PLATAPI BOOL WINAPI IsWindowEnabled(HWND hWnd);
PLATAPI BOOL WINAPI IsWindowVisible(HWND hWnd);
PLATAPI HWND WINAPI SetFocus(HWND hWnd);
PLATAPI HWND WINAPI GetFocus(void);
// The calling thread's active top-level window: the last one shown, made
// active or raised as a dialog; its owner again when it goes away.
PLATAPI HWND WINAPI GetActiveWindow(void);
PLATAPI HWND WINAPI SetActiveWindow(HWND hWnd);

// System parameters: SPI_GETICONTITLELOGFONT fills the LOGFONTW pvParam
// points to (uiParam its size) with the UI font.
#define SPI_GETICONTITLELOGFONT 0x001F
PLATAPI BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
// Client coordinates start at zero, so right and bottom are the width and height. GetWindowRect
// reports screen coordinates, where the size is a difference of edges.
PLATAPI BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
PLATAPI BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
PLATAPI BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
PLATAPI BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
PLATAPI BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
PLATAPI BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
PLATAPI BOOL WINAPI UpdateWindow(HWND hWnd);
PLATAPI HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
PLATAPI BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
PLATAPI BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
PLATAPI int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
PLATAPI int WINAPI GetWindowTextLengthW(HWND hWnd);
PLATAPI SHORT WINAPI GetAsyncKeyState(int vKey);

PLATAPI LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Returns without waiting for the message to be handled, so a pointer in wParam or lParam must
// outlive the caller's frame. SendMessageW returns after handling, which makes pointers to locals
// usable there.
PLATAPI BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
PLATAPI LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
PLATAPI LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Used to pass messages on from a replacement procedure to the one that SetWindowLongPtrW returned
// for GWLP_WNDPROC.
PLATAPI LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                                       LPARAM lParam);
// Calls the dialog's DLGPROC first and applies default handling if that declines. A DLGPROC that
// calls this itself would recurse.
PLATAPI LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

// Blocks until EndDialog and returns the nResult given there. A failed creation is reported as -1,
// so avoid that value as a normal result.
PLATAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate,
                                               HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Returns as soon as the dialog exists. Such a modeless dialog is closed with DestroyWindow;
// EndDialog belongs to the blocking form.
PLATAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate,
                                               HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
PLATAPI BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
// Converts dialog units in place: x values count quarters of the average character width, y values
// eighths of its height. With a 6-pixel average width, 50 units become 50 * 6 / 4 = 75 pixels.
PLATAPI BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
PLATAPI BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
PLATAPI UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
PLATAPI BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
// Returns 0 both for the text "0" and for text that is not a number; lpTranslated is what
// separates the two.
PLATAPI UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
PLATAPI BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
PLATAPI UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
PLATAPI BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
PLATAPI BOOL WINAPI MessageBeep(UINT uType);
PLATAPI int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// ---- Popup menus, screen coordinates, mouse capture ----------------------------------------

#define MF_STRING 0x0000L
// MF_STRING, MF_UNCHECKED and MF_BYCOMMAND are zero as well: they name the absence of a bit and
// cannot be found with a bitwise test.
#define MF_ENABLED 0x0000L
#define MF_UNCHECKED 0x0000L
#define MF_BYCOMMAND 0x0000L
#define MF_GRAYED 0x0001L
#define MF_DISABLED 0x0002L
#define MF_CHECKED 0x0008L
#define MF_POPUP 0x0010L
#define MF_BYPOSITION 0x0400L
#define MF_SEPARATOR 0x0800L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
// Turns the BOOL result of TrackPopupMenu into the chosen item's id, with 0 for no choice. An item
// with id 0 would look like a cancelled menu.
#define TPM_RETURNCMD 0x0100L

#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_POPUP_ALREADY_ACTIVE 1446L

PLATAPI HMENU WINAPI CreatePopupMenu(void);
// With MF_POPUP, uIDNewItem carries the submenu's handle instead of an id, hence its pointer-sized
// type.
PLATAPI BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
PLATAPI BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                   const RECT* prcRect);
PLATAPI BOOL WINAPI DestroyMenu(HMENU hMenu);

PLATAPI BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
PLATAPI BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);

PLATAPI HWND WINAPI SetCapture(HWND hWnd);
PLATAPI BOOL WINAPI ReleaseCapture(void);
PLATAPI HWND WINAPI GetCapture(void);

// ---- Painting and UI drawing -------------------------------------------------------------

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
// Measures instead of drawing: DrawTextW writes the needed extent into lprc, so pass a copy if the
// original rectangle is still wanted.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT

#define WM_PRINTCLIENT 0x0318
#define WM_NCPAINT 0x0085
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311

// A window's DC (GetDC) draws into a bitmap of the window's client size;
// GetDC(NULL) is the screen's.
PLATAPI HDC WINAPI GetDC(HWND hWnd);
PLATAPI HDC WINAPI GetWindowDC(HWND hWnd);
// Pairs with GetDC and GetWindowDC and takes the same window. A DC from BeginPaint goes back
// through EndPaint instead.
PLATAPI int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
PLATAPI int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
PLATAPI BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);
PLATAPI DWORD WINAPI GetSysColor(int nIndex);
PLATAPI HBRUSH WINAPI GetSysColorBrush(int nIndex);

// ---- Input method, activation contexts ---------------------------------------------------

DECLARE_HANDLE(HIMC);
PLATAPI HIMC WINAPI ImmGetContext(HWND hWnd);
PLATAPI BOOL WINAPI ImmReleaseContext(HWND hWnd, HIMC hIMC);
PLATAPI HIMC WINAPI ImmAssociateContext(HWND hWnd, HIMC hIMC);

// Set cbSize before use. The flags in dwFlags tell which optional members hold a value;
// lpResourceName and hModule need their ACTCTX_FLAG bits to be considered.
typedef struct tagACTCTXW {
  ULONG cbSize;
  DWORD dwFlags;
  LPCWSTR lpSource;
  USHORT wProcessorArchitecture;
  LANGID wLangId;
  LPCWSTR lpAssemblyDirectory;
  LPCWSTR lpResourceName;
  LPCWSTR lpApplicationName;
  HMODULE hModule;
} ACTCTXW, *PACTCTXW;
typedef const ACTCTXW* PCACTCTXW;
// In a 64-bit build the two 16-bit members end at byte 20 and four bytes of padding follow,
// putting lpResourceName at 32. With 4-byte pointers there is no padding and it lies at 20.
static_assert(sizeof(ACTCTXW) == PlatLayout(32, 56) &&
              offsetof(ACTCTXW, lpResourceName) == PlatLayout(20, 32));
#define ACTCTX_FLAG_RESOURCE_NAME_VALID 0x00000008
#define ACTCTX_FLAG_HMODULE_VALID 0x00000080
#define DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION 0x00000001
#define ERROR_SXS_EARLY_DEACTIVATION 14084L

// Failure is INVALID_HANDLE_VALUE, not null, so a null check misses it.
PLATAPI HANDLE WINAPI CreateActCtxW(PCACTCTXW pActCtx);
PLATAPI void WINAPI AddRefActCtx(HANDLE hActCtx);
PLATAPI void WINAPI ReleaseActCtx(HANDLE hActCtx);
// Activations stack up per thread. The cookie written here identifies this one and has to be
// handed to DeactivateActCtx, normally in reverse order of activation.
PLATAPI BOOL WINAPI ActivateActCtx(HANDLE hActCtx, ULONG_PTR* lpCookie);
PLATAPI BOOL WINAPI DeactivateActCtx(DWORD dwFlags, ULONG_PTR ulCookie);
PLATAPI BOOL WINAPI GetCurrentActCtx(HANDLE* lphActCtx);
