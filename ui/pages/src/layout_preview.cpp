// The layout preview's window procedure: the state block, the values the
// page sends, the paint and the developer popup menu.
#include "ui_pages/layout_preview.h"

#include "ui_pages/control_classes.h"
#include "ui_pages/dialog_helpers.h"

namespace {

// Turns the values a page sends into a small picture of the printed sheet. The window procedure
// passes each private message to StoreValue, which writes into the window's state block while it
// is locked. Setting a value does not repaint: the page sends what it needs and then LPVM_REFRESH
// with a non-zero wParam. Painting locks the same block, creates the pens and picks the picture by
// layoutType. A click with Ctrl and Shift held opens a popup menu whose commands come back as
// WM_COMMAND, change the same fields and repaint at once.
SHORT Lo(LPARAM l) {
  return SHORT(LOWORD(l));
}
SHORT Hi(LPARAM l) {
  return SHORT(HIWORD(l));
}

// Stores one private message's values; FALSE for a message not ours.
bool StoreValue(LayoutPreviewState* s, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case LPVM_SETPAPERSIZE:
      s->paperWidth = Lo(lp), s->paperHeight = Hi(lp);
      return true;
    case LPVM_SETORIENTATION:
      s->orientation = Lo(lp);
      return true;
    case LPVM_SETBORDER:
      // Read without sign, unlike the values taken through Lo, so 0xFFFF stays 65535 and counts as
      // on.
      s->showPageBorders = LONG(LOWORD(lp));
      return true;
    case LPVM_SETMAXPAPERSIZE:
      s->maxSheetWidth = Lo(lp), s->maxSheetHeight = Hi(lp);
      return true;
    case LPVM_SETCUSTOMNUP:
      // The code stays an unsigned word, since LookupNupLayout takes values from 256 up as a
      // columns and rows pair. The order is signed.
      s->nupCode = LOWORD(lp), s->pageOrder = Hi(lp);
      return true;
    // Carries nothing to store. Returning true marks the message as known, so LayoutPreviewProc
    // gets to its repaint step.
    case LPVM_REFRESH:
      return true;
    case LPVM_SETPAPERKIND:
      s->paperKind = SHORT(wp);
      return true;
    case LPVM_SETDUPLEX:
      s->duplexMode = SHORT(wp);
      return true;
    case LPVM_SETBINDING:
      // The edge comes in wParam and the margin in the low word of lParam. The margin is in 0.1
      // mm, the unit Sheet::Px converts.
      s->bindingEdge = SHORT(wp), s->bindingMargin = Lo(lp);
      return true;
    case LPVM_SETOUTPUTSIZE:
      s->outputWidth = Lo(lp), s->outputHeight = Hi(lp);
      return true;
    case LPVM_SETLAYOUTTYPE:
      s->layoutType = SHORT(wp);
      return true;
    case LPVM_SETFINISHING:
      s->punchCode = SHORT(wp), s->stapleCorner = Lo(lp);
      return true;
    case LPVM_SETPOSTERTILES:
      s->posterPages = SHORT(wp), s->posterColumns = Lo(lp), s->posterRows = Hi(lp);
      return true;
    case LPVM_SETPOSTERBIT2:
      s->registrationMarks = LONG(wp);
      return true;
    case LPVM_SETPOSTERBIT3:
      s->overlapStrips = LONG(wp);
      return true;
    case LPVM_SETOVERLAPWIDTH:
      s->overlapWidth = SHORT(wp);
      return true;
    case LPVM_SETPOSTERMODE:
      s->posterMode = SHORT(wp);
      return true;
    case LPVM_SETLAYOUTBIT1:
      s->rightToLeft = SHORT(wp);
      return true;
    case LPVM_SETLAYOUTBIT5:
      s->bookletTwoUp = SHORT(wp);
      return true;
    case LPVM_SETPICTUREMODULE:
      // Just the handle is kept, and nothing here frees it. A null handle makes DrawModulePicture
      // draw no picture.
      s->pictureModule = reinterpret_cast<HMODULE>(wp);
      return true;
    case LPVM_SETCOLOR:
      // Only the low word counts, so a wParam of 0x10000 reads as 0.
      s->colorPictures = LONG(WORD(wp));
      return true;
    case LPVM_SETSIGNATURE:
      // Taken from lParam, while the single values before it come in wParam.
      s->signatureSheets = LONG(lp);
      return true;
  }
  return false;
}

struct MenuEntry {
  UINT id;
  const char16_t* text;
};

// The ids here and in kGridEntries run from 60 to 71 without a gap, in the order of kMenuNupCodes.
// A new entry needs a code at the same position there.
const MenuEntry kNupEntries[] = {{60, u"1-UP"}, {61, u"2-UP"}, {62, u"4-UP"},
                                 {63, u"6-UP"}, {64, u"9-UP"}, {65, u"16-UP"}};
const MenuEntry kGridEntries[] = {{66, u"1x2"}, {67, u"4x2"}, {68, u"2x4"},
                                  {69, u"3x4"}, {70, u"4x3"}, {71, u"5x5"}};
// The distance from the first id is the stored page order: 10 gives 0 and 13 gives 3.
const MenuEntry kOrderEntries[] = {
    {10, u"N-UP DEFAULT"}, {11, u"N-UP LRLR"}, {12, u"N-UP LLRR"}, {13, u"N-UP RLRL"}, {14, u"N-UP RRLL"}};
const MenuEntry kBorderEntries[] = {{20, u"Border"}};
const MenuEntry kDuplexEntries[] = {{30, u"Duplex None"}, {31, u"Duplex Vert."}, {32, u"Duplex Hori."}};
const MenuEntry kBindingEntries[] = {{40, u"Bainding none"},
                                     {41, u"Bainding Left"},
                                     {42, u"Bainding Top"},
                                     {43, u"Bainding Right"},
                                     {44, u"Bainding Bottom"}};

// Values below 256 are plain page counts. Larger ones hold the columns in the high byte and the
// rows in the low byte, so 0x402 is 4 columns by 2 rows, the "4x2" entry.
const WORD kMenuNupCodes[] = {1, 2, 4, 6, 9, 16, 0x102, 0x402, 0x204, 0x304, 0x403, 0x505};

template <size_t N>
void AppendGroup(HMENU menu, const MenuEntry (&entries)[N], bool separatorFirst) {
  if (separatorFirst) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  for (const MenuEntry& e : entries) AppendMenuW(menu, MF_STRING, e.id, e.text);
}

void OpenDeveloperMenu(HWND hwnd, LPARAM lp) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendGroup(menu, kNupEntries, false);
  AppendGroup(menu, kGridEntries, true);
  AppendGroup(menu, kOrderEntries, true);
  AppendGroup(menu, kBorderEntries, true);
  AppendGroup(menu, kDuplexEntries, true);
  AppendGroup(menu, kBindingEntries, true);
  POINT at{Lo(lp), Hi(lp)};
  // The click arrives in client coordinates, but TrackPopupMenu expects screen coordinates.
  ClientToScreen(hwnd, &at);
  // Without TPM_RETURNCMD the choice is delivered to hwnd as WM_COMMAND, so the menu can be
  // destroyed as soon as this returns.
  TrackPopupMenu(menu, TPM_LEFTBUTTON, at.x, at.y, 0, hwnd, nullptr);
  DestroyMenu(menu);
}

// Each range maps an id to a value by its distance from the first id of the range; the border
// entry toggles between 0 and 1. An id outside the ranges changes nothing. With the first N-up id
// at 60, id 70 picks index 10, which is 0x403.
void ApplyMenuCommand(LayoutPreviewState* s, UINT id) {
  if (id >= LPV_CMD_NUP_FIRST && id <= LPV_CMD_GRID_LAST)
    s->nupCode = kMenuNupCodes[id - LPV_CMD_NUP_FIRST];
  else if (id >= LPV_CMD_ORDER_FIRST && id <= LPV_CMD_ORDER_LAST)
    s->pageOrder = SHORT(id - LPV_CMD_ORDER_FIRST);
  else if (id == LPV_CMD_BORDER)
    s->showPageBorders = s->showPageBorders ? 0 : 1;
  else if (id >= LPV_CMD_DUPLEX_FIRST && id <= LPV_CMD_DUPLEX_LAST)
    s->duplexMode = SHORT(id - LPV_CMD_DUPLEX_FIRST);
  else if (id >= LPV_CMD_BINDING_FIRST && id <= LPV_CMD_BINDING_LAST)
    s->bindingEdge = SHORT(id - LPV_CMD_BINDING_FIRST);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even when there is no state block. Without them the update region
  // would stay invalid and WM_PAINT would keep coming.
  HDC hdc = BeginPaint(hwnd, &ps);
  auto* s = static_cast<LayoutPreviewState*>(LockControlState(hwnd));
  if (s) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    PaintLayoutPreview(hdc, hwnd, s, &rc);
    UnlockControlState(hwnd);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

void PaintLayoutPreview(HDC hdc, HWND hwnd, const LayoutPreviewState* s, const RECT* rc) {
  // The pens are given by position, so this order must match the fields of PreviewPens.
  PreviewPens pens{CreatePen(PS_SOLID, 1, RGB(0, 0, 0)),
                   CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)),
                   CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)),
                   CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE))};
  HGDIOBJ oldPen = SelectObject(hdc, pens.black);
  DrawPreviewFrame(hdc, rc, &pens);
  // A layoutType other than 0, 1 or 2 leaves just the frame.
  switch (s->layoutType) {
    case 0:
      DrawNupPicture(hdc, hwnd, s, rc, &pens);
      break;
    case 1:
      DrawBookletPicture(hdc, s, rc, &pens);
      break;
    case 2:
      DrawPosterPicture(hdc, s, rc, &pens);
      break;
  }
  // The old pen goes back first, because a pen still selected into a device context must not be
  // deleted.
  SelectObject(hdc, oldPen);
  DeleteObject(pens.black);
  DeleteObject(pens.highlight);
  DeleteObject(pens.shadow);
  DeleteObject(pens.face);
}

LRESULT CALLBACK LayoutPreviewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      if (!CreateControlState(hwnd, sizeof(LayoutPreviewState))) {
        // WM_CLOSE has no case here, so it reaches DefWindowProcW, which destroys the window.
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        return 1;
      }
      return 0;
    case WM_DESTROY:
      DestroyControlState(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      // Masking and comparing demands both keys, not either one. The state check keeps the menu
      // from opening when there is nothing for it to change.
      if ((wp & (MK_CONTROL | MK_SHIFT)) == (MK_CONTROL | MK_SHIFT) && ControlStateHandle(hwnd))
        OpenDeveloperMenu(hwnd, lp);
      return 0;
    case WM_COMMAND: {
      auto* s = static_cast<LayoutPreviewState*>(LockControlState(hwnd));
      if (!s) return 0;
      ApplyMenuCommand(s, LOWORD(wp));
      UnlockControlState(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
  }
  // The test covers one range of ids; a number inside it that StoreValue doesn't know still goes
  // to DefWindowProcW.
  if (msg >= LPVM_SETPAPERSIZE && msg <= LPVM_SETSIGNATURE) {
    auto* s = static_cast<LayoutPreviewState*>(LockControlState(hwnd));
    // Stands in when the window has no state block. StoreValue can then still tell known messages
    // from unknown ones, and what it writes is thrown away.
    LayoutPreviewState probe{};
    if (!StoreValue(s ? s : &probe, msg, wp, lp)) {
      if (s) UnlockControlState(hwnd);
      return DefWindowProcW(hwnd, msg, wp, lp);
    }
    if (!s) return 0;
    UnlockControlState(hwnd);
    // Runs after the unlock. A refresh with a zero wParam is accepted but repaints nothing.
    if (msg == LPVM_REFRESH && wp) InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}
