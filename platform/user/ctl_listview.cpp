// List view (report view): columns, rows with sub-item texts, item data and
// state, and the notifications Windows sends. Unlike list boxes, a list view
// reports every state change with LVN_ITEMCHANGING / LVN_ITEMCHANGED, also
// one made by message; a mouse press picks rows, the release sends NM_CLICK.
#include <algorithm>
#include <utility>

#include "platform/commctrl.h"
#include "user_internal.h"

namespace plat::user {
namespace {

// Keeps a report-style list view's columns and rows in one state object per window and answers
// list view messages and mouse input from it. ListViewProc fetches that state for each message and
// hands most of the work to helpers; row state set by message, on insertion or by a mouse press
// goes through ChangeState, which asks the parent first and tells it afterwards. Notifications are
// synchronous SendMessageW calls, so a parent's handler can delete rows or destroy the window
// before they return. Code that still needs a row after a notification therefore fetches the state
// and checks the index again. A press stores its row, and the release takes it back to send
// NM_CLICK.
constexpr LONG kRowHeight = 17;
constexpr LONG kHeaderHeight = 24;

struct Column {
  int fmt = LVCFMT_LEFT;
  int cx = 0;
  std::u16string text;
};

// The length of texts is not tied to the number of columns: SetSubText grows it on demand, and
// readers take a missing entry as empty text.
struct Row {
  std::vector<std::u16string> texts;  // sub-item 0 is the item's own text
  LPARAM param = 0;
  UINT state = 0;
  int image = 0;
  int indent = 0;
};

// Owned by the window's ctl pointer, so a state pointer must not be kept across a call that can
// destroy the window.
struct ListViewState : ControlState {
  std::vector<Column> columns;
  std::vector<Row> rows;
  DWORD exStyle = 0;
  // Index of the first row shown under the header; the row geometry is computed from it.
  int top = 0;
  // Selection mark, -1 for none. Inserting or deleting rows shifts it so that it stays with its
  // row.
  int mark = -1;
  COLORREF bk = 0xFFFFFF;
  // -2 means no press is waiting for its release, so a button-up without a press sends no click.
  int pressed = -2;  // row of the last button press (-1 empty space), for NM_CLICK
};

// Creates the state on first use and returns null when the window is not found. The cast is
// unchecked, so call this just for windows whose ctl holds a ListViewState.
ListViewState* StateOf(HWND h) {
  auto w = Find(h);
  if (!w) return nullptr;
  if (!w->ctl) w->ctl = std::make_unique<ListViewState>();
  return static_cast<ListViewState*>(w->ctl.get());
}

bool Valid(const ListViewState* s, int i) {
  return i >= 0 && i < int(s->rows.size());
}

// The header takes its height even with no columns inserted; only LVS_NOCOLUMNHEADER removes it.
LONG HeaderHeight(HWND h) {
  auto w = Find(h);
  return w && !(w->style & LVS_NOCOLUMNHEADER) ? kHeaderHeight : 0;
}

// Counts whole rows: a client height of 200 with a header gives (200 - 24) / 17 = 10. The minimum
// of 1 matters to EnsureVisible, which with a page of 0 would set top to i + 1 and scroll past the
// row.
int PerPage(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  return std::max<int>(1, int((rc.bottom - HeaderHeight(h)) / kRowHeight));
}

// Fills in the header and returns the parent's answer. Without a window or parent the answer is 0,
// which callers read as consent.
LRESULT SendNotify(HWND h, UINT code, NMLISTVIEW* nm) {
  auto w = Find(h);
  if (!w || !w->parent) return 0;
  nm->hdr = NMHDR{h, UINT_PTR(w->id), code};
  return SendMessageW(w->parent, WM_NOTIFY, WPARAM(w->id), LPARAM(nm));
}

// One row's state moves to (state & mask) | (old & ~mask), asked first and
// reported after. False when the parent refused or the row went away.
bool ChangeState(HWND h, int i, UINT state, UINT mask) {
  ListViewState* s = StateOf(h);
  if (!s || !Valid(s, i)) return false;
  UINT old = s->rows[size_t(i)].state;
  // Bits outside the mask survive: a focused and selected row (3) with state 0 and mask
  // LVIS_SELECTED (2) becomes 1, focused only.
  UINT now = (old & ~mask) | (state & mask);
  // Asking for the state a row already has succeeds silently, with neither notification sent.
  if (now == old) return true;
  NMLISTVIEW nm{};
  nm.iItem = i;
  // Both fields carry the whole state word, not just the changed bits, so the parent compares them
  // to see what changed.
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = s->rows[size_t(i)].param;
  // Nothing is stored yet, so a nonzero answer leaves this row and the others as they were.
  if (SendNotify(h, LVN_ITEMCHANGING, &nm)) return false;
  s = StateOf(h);
  if (!s || !Valid(s, i)) return false;
  // Only one row has the focus; a single-selection view has one selected row.
  auto w = Find(h);
  // The other row is cleared through ChangeState too, so the parent gets a notification pair for
  // it, and hears of the focus loss before this row's gain. The narrow mask leaves that row's
  // other bits alone.
  if (now & LVIS_FOCUSED)
    for (int k = 0; k < int(s->rows.size()); ++k)
      if (k != i && (s->rows[size_t(k)].state & LVIS_FOCUSED)) ChangeState(h, k, 0, LVIS_FOCUSED);
  // Same order for the selection: the old row gives it up before this one takes it. Without
  // LVS_SINGLESEL selections simply add up.
  if ((now & LVIS_SELECTED) && w && (w->style & LVS_SINGLESEL))
    for (int k = 0; k < int(s->rows.size()); ++k)
      if (k != i && (s->rows[size_t(k)].state & LVIS_SELECTED)) ChangeState(h, k, 0, LVIS_SELECTED);
  // The nested calls ran the parent's handlers as well, so the row has to be looked up once more
  // before it is written.
  s = StateOf(h);
  if (!s || !Valid(s, i)) return false;
  s->rows[size_t(i)].state = now;
  if (w) w->needsPaint = true;
  // Read again because a handler may have given the row new item data since the first
  // notification.
  nm.lParam = s->rows[size_t(i)].param;
  SendNotify(h, LVN_ITEMCHANGED, &nm);
  return true;
}

// max counts the terminator: "abcdef" with max 4 writes "abc" plus the zero and returns 3, the
// characters copied. With max 1 only the terminator is written.
LRESULT CopyOut(const std::u16string& text, LPWSTR out, int max) {
  if (!out || max <= 0) return 0;
  size_t n = std::min<size_t>(text.size(), size_t(max - 1));
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
  return LRESULT(n);
}

// The callback value is a marker, not an address, so it must be recognised before the pointer is
// read. Null also gives an empty string.
std::u16string TextIn(LPCWSTR p) {
  // LPSTR_TEXTCALLBACKW is not kept: the row shows no text.
  if (!p || p == reinterpret_cast<LPCWSTR>(intptr_t(-1))) return u"";
  return p;
}

// Skipped sub-items become empty: writing sub-item 3 of a row with one text leaves four entries, 1
// and 2 blank. Callers reject a negative sub, which the cast would turn into a huge size.
void SetSubText(Row& r, int sub, const std::u16string& text) {
  if (r.texts.size() <= size_t(sub)) r.texts.resize(size_t(sub) + 1);
  r.texts[size_t(sub)] = text;
}

// Returns -1 when the view has no sort style, which tells InsertItem to use the caller's index.
// Otherwise it stops at the first row that must follow the text, so equal texts go after the
// existing ones: "b" into a, c gives 1, and "c" gives 2. The comparison is case-sensitive.
int SortedPosition(HWND h, const ListViewState* s, const std::u16string& text) {
  auto w = Find(h);
  bool asc = w->style & LVS_SORTASCENDING, desc = w->style & LVS_SORTDESCENDING;
  if (!asc && !desc) return -1;
  int i = 0;
  for (; i < int(s->rows.size()); ++i) {
    const std::u16string& t = s->rows[size_t(i)].texts.empty() ? u"" : s->rows[size_t(i)].texts[0];
    if (asc ? text < t : t < text) break;
  }
  return i;
}

LRESULT InsertItem(HWND h, ListViewState* s, const LVITEMW* it) {
  if (!it || it->iSubItem != 0) return -1;
  Row r;
  r.texts.resize(1);
  if (it->mask & LVIF_TEXT) r.texts[0] = TextIn(it->pszText);
  if (it->mask & LVIF_PARAM) r.param = it->lParam;
  if (it->mask & LVIF_IMAGE) r.image = it->iImage;
  if (it->mask & LVIF_INDENT) r.indent = it->iIndent;
  if (it->mask & LVIF_STATE) r.state = it->state & it->stateMask;
  int n = int(s->rows.size());
  int at = SortedPosition(h, s, r.texts[0]);
  // An index past the end appends: 99 in a list of five rows becomes 5.
  if (at < 0) at = std::clamp(it->iItem, 0, n);
  // The row goes in with no state and gets it through ChangeState below. Stored directly, the bits
  // would raise no notification and would not take the focus or a single selection away from other
  // rows.
  UINT state = r.state;
  r.state = 0;
  s->rows.insert(s->rows.begin() + at, std::move(r));
  // A mark at or behind the insertion point moves down with its row.
  if (s->mark >= at) ++s->mark;
  NMLISTVIEW nm{};
  nm.iItem = at;
  SendNotify(h, LVN_INSERTITEM, &nm);
  if (state) ChangeState(h, at, state, state);
  if (auto w = Find(h)) w->needsPaint = true;
  return at;
}

BOOL SetItem(HWND h, ListViewState* s, const LVITEMW* it) {
  if (!it || !Valid(s, it->iItem) || it->iSubItem < 0) return FALSE;
  Row& r = s->rows[size_t(it->iItem)];
  if (it->mask & LVIF_TEXT) SetSubText(r, it->iSubItem, TextIn(it->pszText));
  // Item data, image, indent and state belong to the whole row, so they are ignored when the call
  // names another sub-item.
  if (it->iSubItem == 0) {
    if (it->mask & LVIF_PARAM) r.param = it->lParam;
    if (it->mask & LVIF_IMAGE) r.image = it->iImage;
    if (it->mask & LVIF_INDENT) r.indent = it->iIndent;
    // Kept last because ChangeState notifies the parent, whose handler may change the rows and
    // leave r dangling. If the parent refuses, the result is FALSE but the fields set above stay.
    if (it->mask & LVIF_STATE) return ChangeState(h, it->iItem, it->state, it->stateMask) ? TRUE : FALSE;
  }
  if (auto w = Find(h)) w->needsPaint = true;
  return TRUE;
}

BOOL GetItem(const ListViewState* s, LVITEMW* it) {
  if (!it || !Valid(s, it->iItem) || it->iSubItem < 0) return FALSE;
  const Row& r = s->rows[size_t(it->iItem)];
  if (it->mask & LVIF_TEXT)
    CopyOut(size_t(it->iSubItem) < r.texts.size() ? r.texts[size_t(it->iSubItem)] : u"", it->pszText,
            it->cchTextMax);
  if (it->mask & LVIF_PARAM) it->lParam = r.param;
  if (it->mask & LVIF_IMAGE) it->iImage = r.image;
  if (it->mask & LVIF_INDENT) it->iIndent = r.indent;
  // Only the bits the caller asked for in stateMask are returned.
  if (it->mask & LVIF_STATE) it->state = r.state & it->stateMask;
  return TRUE;
}

BOOL DeleteItem(HWND h, int i) {
  ListViewState* s = StateOf(h);
  if (!s || !Valid(s, i)) return FALSE;
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.lParam = s->rows[size_t(i)].param;
  // Sent while the row still exists, so the handler can still query it and free what its item data
  // points to.
  SendNotify(h, LVN_DELETEITEM, &nm);
  s = StateOf(h);
  if (!s || !Valid(s, i)) return FALSE;
  s->rows.erase(s->rows.begin() + i);
  // With the mark at 5, deleting row 2 moves it to 4, and deleting row 5 clears it.
  if (s->mark == i)
    s->mark = -1;
  else if (s->mark > i)
    --s->mark;
  // Keeps top on an existing row: with top 9, going from ten rows to nine gives 8. An empty list
  // gives 0.
  s->top = std::min(s->top, std::max(0, int(s->rows.size()) - 1));
  if (auto w = Find(h)) w->needsPaint = true;
  return TRUE;
}

BOOL DeleteAll(HWND h, ListViewState* s) {
  NMLISTVIEW nm{};
  nm.iItem = -1;
  // TRUE from the parent: no LVN_DELETEITEM for each row.
  bool quiet = SendNotify(h, LVN_DELETEALLITEMS, &nm) != 0;
  // Row 0 is deleted until none is left, so each notification carries index 0 and the parent must
  // tell the rows apart by lParam. The state is fetched on each pass because a handler may destroy
  // the window.
  if (!quiet)
    while ((s = StateOf(h)) && !s->rows.empty()) DeleteItem(h, 0);
  // Drops the rows at once in the quiet case; after the loop above there are none left to drop.
  if ((s = StateOf(h))) {
    s->rows.clear();
    s->top = 0;
    s->mark = -1;
  }
  if (auto w = Find(h)) w->needsPaint = true;
  return TRUE;
}

// The search starts behind start, so -1 begins at row 0 and 2 begins at row 3. With both flags a
// row must be selected and focused; with neither, the next row matches whatever its state.
LRESULT NextItem(const ListViewState* s, int start, UINT flags) {
  UINT want = (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
  for (int i = start < 0 ? 0 : start + 1; i < int(s->rows.size()); ++i)
    if ((s->rows[size_t(i)].state & want) == want) return i;
  return -1;
}

LRESULT FindItem(const ListViewState* s, int start, const LVFINDINFOW* fi) {
  if (!fi) return -1;
  std::u16string want = fi->flags & (LVFI_STRING | LVFI_PARTIAL) ? TextIn(fi->psz) : u"";
  for (int i = start < 0 ? 0 : start + 1; i < int(s->rows.size()); ++i) {
    const Row& r = s->rows[size_t(i)];
    // A search by item data takes precedence: the text is not compared even if a string flag is
    // set too.
    if (fi->flags & LVFI_PARAM) {
      if (r.param == fi->lParam) return i;
      continue;
    }
    const std::u16string& t = r.texts.empty() ? u"" : r.texts[0];
    // A partial search compares only as many characters as were asked for, ignoring case, so "ab"
    // finds "Abc". A text shorter than the search string cannot match.
    if ((fi->flags & LVFI_PARTIAL) ? EqualNoCase(t.substr(0, want.size()), want) : EqualNoCase(t, want))
      return i;
  }
  return -1;
}

// Scrolls as little as possible: with top 0 and ten rows a page, row 12 gives top 3 and becomes
// the last full row. A row above top becomes the first.
BOOL EnsureVisible(HWND h, ListViewState* s, int i) {
  if (!Valid(s, i)) return FALSE;
  int per = PerPage(h);
  if (i < s->top) s->top = i;
  if (i >= s->top + per) s->top = i - per + 1;
  return TRUE;
}

// Only the height counts, so a press beside the columns still hits the row. With top 3 and a
// header, y 60 gives (60 - 24) / 17 = 2, hence row 5. Points on the header or below the last row
// give -1.
int RowAt(HWND h, const ListViewState* s, LPARAM lp) {
  int y = int(short(HIWORD(lp))) - int(HeaderHeight(h));
  if (y < 0) return -1;
  int i = s->top + y / int(kRowHeight);
  return Valid(s, i) ? i : -1;
}

// A press: a plain one picks the row alone (or clears the choice on empty
// space), one with Ctrl toggles the row.
void Press(HWND h, int row, WPARAM keys) {
  auto w = Find(h);
  ListViewState* s = StateOf(h);
  if (!w || !s) return;
  // Stored before any state changes, so the release reports this row even if the parent refuses to
  // select it.
  s->pressed = row;
  bool toggle = (keys & MK_CONTROL) && !(w->style & LVS_SINGLESEL);
  if (toggle && row >= 0) {
    UINT sel = s->rows[size_t(row)].state & LVIS_SELECTED;
    // The row takes the focus either way; the mask covers both bits, so leaving LVIS_SELECTED out
    // of the state is what deselects it.
    ChangeState(h, row, (sel ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else {
    // The other rows are deselected before the pressed one is selected. For a press on empty space
    // row is -1, which no index equals, so the whole selection goes.
    for (int k = 0; (s = StateOf(h)) && k < int(s->rows.size()); ++k)
      if (k != row && (s->rows[size_t(k)].state & LVIS_SELECTED)) ChangeState(h, k, 0, LVIS_SELECTED);
    if (row >= 0) ChangeState(h, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // A press on empty space leaves the mark where it was.
  if ((s = StateOf(h)) && row >= 0) s->mark = row;
}

void Activate(HWND h, UINT code, int row, LPARAM lp, WPARAM keys) {
  auto w = Find(h);
  if (!w || !w->parent) return;
  NMITEMACTIVATE nm{};
  nm.hdr = NMHDR{h, UINT_PTR(w->id), code};
  nm.iItem = row;
  nm.ptAction = POINT{short(LOWORD(lp)), short(HIWORD(lp))};
  nm.uKeyFlags = (keys & MK_CONTROL ? LVKF_CONTROL : 0) | (keys & MK_SHIFT ? LVKF_SHIFT : 0);
  // The row may have gone during an earlier notification; lParam then stays 0, as it does for
  // empty space.
  if (ListViewState* s = StateOf(h); s && Valid(s, row)) nm.lParam = s->rows[size_t(row)].param;
  SendMessageW(w->parent, WM_NOTIFY, WPARAM(w->id), LPARAM(&nm));
}

void NotifyFocus(HWND h, UINT code) {
  auto w = Find(h);
  if (!w || !w->parent) return;
  NMHDR nm{h, UINT_PTR(w->id), code};
  SendMessageW(w->parent, WM_NOTIFY, WPARAM(w->id), LPARAM(&nm));
}

// None of these cases notifies the parent, so s stays valid throughout.
LRESULT ColumnMessage(ListViewState* s, UINT msg, WPARAM wp, LPARAM lp) {
  int i = int(wp);
  int n = int(s->columns.size());
  auto* col = reinterpret_cast<LVCOLUMNW*>(lp);
  switch (msg) {
    case LVM_INSERTCOLUMNW: {
      if (!col) return -1;
      Column c;
      if (col->mask & LVCF_FMT) c.fmt = col->fmt;
      if (col->mask & LVCF_WIDTH) c.cx = col->cx;
      if (col->mask & LVCF_TEXT) c.text = TextIn(col->pszText);
      int at = std::clamp(i, 0, n);
      s->columns.insert(s->columns.begin() + at, c);
      // Texts from the new column on move one place right: a column inserted at 1 turns sub-item 1
      // into sub-item 2. An insertion at 0 moves nothing, because entry 0 remains the item's own
      // text.
      for (Row& r : s->rows)
        if (r.texts.size() > size_t(at) && at > 0) r.texts.insert(r.texts.begin() + at, u"");
      return at;
    }
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW: {
      if (!col || i < 0 || i >= n) return FALSE;
      Column& c = s->columns[size_t(i)];
      if (msg == LVM_SETCOLUMNW) {
        if (col->mask & LVCF_FMT) c.fmt = col->fmt;
        if (col->mask & LVCF_WIDTH) c.cx = col->cx;
        if (col->mask & LVCF_TEXT) c.text = TextIn(col->pszText);
        return TRUE;
      }
      if (col->mask & LVCF_FMT) col->fmt = c.fmt;
      if (col->mask & LVCF_WIDTH) col->cx = c.cx;
      if (col->mask & LVCF_TEXT) CopyOut(c.text, col->pszText, col->cchTextMax);
      if (col->mask & LVCF_SUBITEM) col->iSubItem = i;
      return TRUE;
    }
    case LVM_DELETECOLUMN:
      if (i < 0 || i >= n) return FALSE;
      s->columns.erase(s->columns.begin() + i);
      // The reverse of insertion: later texts move left, while deleting column 0 keeps each row's
      // own text.
      for (Row& r : s->rows)
        if (r.texts.size() > size_t(i) && i > 0) r.texts.erase(r.texts.begin() + i);
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      return i >= 0 && i < n ? s->columns[size_t(i)].cx : 0;
    case LVM_SETCOLUMNWIDTH:
      if (i < 0 || i >= n) return FALSE;
      // LVSCW_AUTOSIZE (-1) and LVSCW_AUTOSIZE_USEHEADER (-2): a width for
      // the longest text at 7 pixels a character.
      if (int(short(LOWORD(lp))) < 0) {
        // Both automatic modes start from the heading's length and then look at the rows. A
        // longest text of 10 characters gives 10 * 7 + 12 = 82.
        size_t longest = s->columns[size_t(i)].text.size();
        for (const Row& r : s->rows)
          if (size_t(i) < r.texts.size()) longest = std::max(longest, r.texts[size_t(i)].size());
        s->columns[size_t(i)].cx = int(longest) * 7 + 12;
      } else {
        s->columns[size_t(i)].cx = int(short(LOWORD(lp)));
      }
      return TRUE;
  }
  return 0;
}

}  // namespace

// The point a user clicks on a row (user actions): the middle of its first
// column, after scrolling it into view; false for a row the list lacks.
bool ListViewRowPoint(HWND h, int row, LPARAM* point) {
  ListViewState* s = StateOf(h);
  if (!s) return false;
  // A negative row asks for a point on empty space.
  if (row < 0) {
    RECT rc;
    GetClientRect(h, &rc);
    *point = MAKELPARAM(4, rc.bottom - 1);  // below the rows when they leave room
    return true;
  }
  if (!Valid(s, row)) return false;
  // Scrolling comes first because the height below depends on top. For row 12 with ten rows a
  // page, top becomes 3 and y is 24 + 9 * 17 + 8 = 185, which RowAt maps back to row 12.
  EnsureVisible(h, s, row);
  *point = MAKELPARAM(4, HeaderHeight(h) + (row - s->top) * kRowHeight + kRowHeight / 2);
  return true;
}

LRESULT CALLBACK ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ListViewState* s = StateOf(h);
  if (!s) return 0;
  switch (msg) {
    case LVM_GETITEMCOUNT:
      return LRESULT(s->rows.size());
    case LVM_INSERTITEMW:
      return InsertItem(h, s, reinterpret_cast<const LVITEMW*>(lp));
    case LVM_SETITEMW:
      return SetItem(h, s, reinterpret_cast<const LVITEMW*>(lp));
    case LVM_GETITEMW:
      return GetItem(s, reinterpret_cast<LVITEMW*>(lp));
    case LVM_SETITEMTEXTW: {
      auto* it = reinterpret_cast<const LVITEMW*>(lp);
      if (!it || !Valid(s, int(wp)) || it->iSubItem < 0) return FALSE;
      SetSubText(s->rows[wp], it->iSubItem, TextIn(it->pszText));
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* it = reinterpret_cast<LVITEMW*>(lp);
      if (!it || !Valid(s, int(wp)) || it->iSubItem < 0) return 0;
      const Row& r = s->rows[wp];
      return CopyOut(size_t(it->iSubItem) < r.texts.size() ? r.texts[size_t(it->iSubItem)] : u"", it->pszText,
                     it->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<const LVITEMW*>(lp);
      if (!it) return FALSE;
      if (int(wp) != -1) return ChangeState(h, int(wp), it->state, it->stateMask) ? TRUE : FALSE;
      // Index -1 means each row in turn. A refusal for one row does not stop the others, and the
      // result is TRUE regardless.
      for (int i = 0; (s = StateOf(h)) && i < int(s->rows.size()); ++i)
        ChangeState(h, i, it->state, it->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return Valid(s, int(wp)) ? LRESULT(s->rows[wp].state & UINT(lp)) : 0;
    case LVM_GETNEXTITEM:
      return NextItem(s, int(wp), LOWORD(lp));
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s->rows.begin(), s->rows.end(),
                           [](const Row& r) { return r.state & LVIS_SELECTED; });
    case LVM_DELETEITEM:
      return DeleteItem(h, int(wp));
    case LVM_DELETEALLITEMS:
      return DeleteAll(h, s);
    case LVM_FINDITEMW:
      return FindItem(s, int(wp), reinterpret_cast<const LVFINDINFOW*>(lp));
    case LVM_ENSUREVISIBLE:
      return EnsureVisible(h, s, int(wp));
    case LVM_GETTOPINDEX:
      return s->top;
    case LVM_GETCOUNTPERPAGE:
      return PerPage(h);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // A zero wParam replaces the whole style. Otherwise only masked bits change: 0x21 with mask
      // 0x20 and value 0 becomes 0x01.
      DWORD old = s->exStyle, mask = wp ? DWORD(wp) : 0xFFFFFFFF;
      s->exStyle = (old & ~mask) | (DWORD(lp) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return s->exStyle;
    case LVM_GETSELECTIONMARK:
      return s->mark;
    case LVM_SETSELECTIONMARK:
      return std::exchange(s->mark, int(lp));
    case LVM_GETBKCOLOR:
      return s->bk;
    case LVM_SETBKCOLOR:
      s->bk = COLORREF(lp);
      return TRUE;
    case LVM_SETIMAGELIST:
    case LVM_GETHEADER:
      return 0;
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || !Valid(s, int(wp))) return FALSE;
      RECT rc;
      GetClientRect(h, &rc);
      // Rows scrolled off the top get coordinates above the header: with top 3, row 1 starts at 24
      // - 2 * 17 = -10.
      LONG y = HeaderHeight(h) + (int(wp) - s->top) * kRowHeight;
      *r = RECT{0, y, rc.right, y + kRowHeight};
      return TRUE;
    }
    case LVM_HITTEST: {
      auto* ht = reinterpret_cast<LVHITTESTINFO*>(lp);
      if (!ht) return -1;
      ht->iItem = RowAt(h, s, MAKELPARAM(ht->pt.x, ht->pt.y));
      ht->flags = ht->iItem < 0 ? LVHT_NOWHERE : LVHT_ONITEMLABEL;
      return ht->iItem;
    }
    case LVM_SORTITEMS: {
      auto cmp = reinterpret_cast<PFNLVCOMPARE>(lp);
      if (!cmp) return FALSE;
      // The callback receives the two rows' item data, not their indexes, and rows it calls equal
      // keep their order.
      std::stable_sort(s->rows.begin(), s->rows.end(),
                       [&](const Row& a, const Row& b) { return cmp(a.param, b.param, LPARAM(wp)) < 0; });
      return TRUE;
    }
    case LVM_INSERTCOLUMNW:
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW:
    case LVM_DELETECOLUMN:
    case LVM_GETCOLUMNWIDTH:
    case LVM_SETCOLUMNWIDTH:
      return ColumnMessage(s, msg, wp, lp);
    case WM_LBUTTONDOWN:
      SetFocus(h);
      // SetFocus runs focus handlers, which may destroy the window.
      if (IsWindow(h)) Press(h, RowAt(h, s, lp), wp);
      return 0;
    case WM_LBUTTONUP:
      // The click names the pressed row, even if the button is released over another. Resetting
      // the field before sending means one press gives at most one click.
      if (s->pressed != -2) Activate(h, NM_CLICK, std::exchange(s->pressed, -2), lp, wp);
      return 0;
    case WM_LBUTTONDBLCLK: {
      // Found once, up front, so that both notifications name the same row even if a handler
      // scrolls or edits the list.
      int row = RowAt(h, s, lp);
      Press(h, row, wp);
      if ((s = StateOf(h))) s->pressed = -2;  // the release after a double-click is no click
      Activate(h, NM_DBLCLK, row, lp, wp);
      // The NM_DBLCLK handler often closes a dialog, hence the check; empty space has nothing to
      // activate.
      if (row >= 0 && IsWindow(h)) Activate(h, LVN_ITEMACTIVATE, row, lp, wp);
      return 0;
    }
    case WM_SETFOCUS:
      NotifyFocus(h, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyFocus(h, NM_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      // Asks the dialog manager to leave arrow keys and characters to the list.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_DESTROY:
      // Rows go with the window, each reported as Windows does.
      DeleteAll(h, s);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace plat::user
