// COMBOBOX (drop-down lists, owner-drawn ones included) and LISTBOX: items
// with their data, the current selection and the notifications. Setting the
// selection by message never notifies; a user's choice does.
#include <algorithm>

#include "user_internal.h"

namespace plat::user {
namespace {

// Without strings the value passed on adding goes into data and text stays empty; an item with
// text can be given data later.
struct Item {
  std::u16string text;
  ULONG_PTR data = 0;
};

// cur is -1 or a valid index into items. ShowSelection indexes with it unchecked, so whatever
// shrinks or clears items must correct cur first.
struct ListState : ControlState {
  std::vector<Item> items;
  int cur = -1;
  int top = 0;
  bool dropped = false;
  UINT itemHeight = 16;
};

// Makes the state on first use and returns nullptr for a gone window. The window owns it, so the
// pointer must not be kept past the window's end.
ListState* StateOf(HWND h) {
  auto w = Find(h);
  if (!w) return nullptr;
  if (!w->ctl) w->ctl = std::make_unique<ListState>();
  return static_cast<ListState*>(w->ctl.get());
}

// Folds only A to Z; accented and other letters compare exactly, both in searches and in sorting.
std::u16string Lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return s;
}

// Message numbers of the two classes, side by side.
struct Codes {
  // ListProc picks one of the two tables at run time, which is why it compares these numbers with
  // if instead of using them as case labels.
  UINT add, insert, remove, reset, setCur, getCur, getText, getTextLen, count, find, findExact, select,
      getData, setData, setHeight, getHeight;
  LRESULT err;
  WORD selChange, dblClk, setFocus, killFocus;
};
// Both tables are filled by position, so their entries must keep the order of the fields in Codes.
constexpr Codes kCombo{CB_ADDSTRING,   CB_INSERTSTRING, CB_DELETESTRING,    CB_RESETCONTENT,
                       CB_SETCURSEL,   CB_GETCURSEL,    CB_GETLBTEXT,       CB_GETLBTEXTLEN,
                       CB_GETCOUNT,    CB_FINDSTRING,   CB_FINDSTRINGEXACT, CB_SELECTSTRING,
                       CB_GETITEMDATA, CB_SETITEMDATA,  CB_SETITEMHEIGHT,   CB_GETITEMHEIGHT,
                       CB_ERR,         CBN_SELCHANGE,   CBN_DBLCLK,         CBN_SETFOCUS,
                       CBN_KILLFOCUS};
constexpr Codes kList{LB_ADDSTRING,       LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_SETCURSEL,
                      LB_GETCURSEL,       LB_GETTEXT,      LB_GETTEXTLEN,   LB_GETCOUNT,     LB_FINDSTRING,
                      LB_FINDSTRINGEXACT, LB_SELECTSTRING, LB_GETITEMDATA,  LB_SETITEMDATA,  LB_SETITEMHEIGHT,
                      LB_GETITEMHEIGHT,   LB_ERR,          LBN_SELCHANGE,   LBN_DBLCLK,      LBN_SETFOCUS,
                      LBN_KILLFOCUS};

// Items hold strings unless the control is owner-drawn without HASSTRINGS.
bool HoldsStrings(DWORD style, bool combo) {
  DWORD owner =
      combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  DWORD has = combo ? CBS_HASSTRINGS : LBS_HASSTRINGS;
  return !(style & owner) || (style & has);
}

// Searches from the item after start and wraps round, so start itself is tried last: with 3 items
// and start 1 the order is 2, 0, 1. A start outside the list, such as -1, begins at item 0.
// Returns -1 when nothing matches.
int Find(const ListState* s, WPARAM start, LPARAM lp, bool exact) {
  std::u16string want = Lower(Text(reinterpret_cast<LPCWSTR>(lp)));
  int n = int(s->items.size());
  if (n == 0) return -1;
  int from = (int(start) < 0 || int(start) >= n) ? 0 : int(start) + 1;
  for (int k = 0; k < n; ++k) {
    int i = (from + k) % n;
    std::u16string t = Lower(s->items[size_t(i)].text);
    // The inexact search matches a beginning, so an empty text matches the first item tried.
    if (exact ? t == want : t.compare(0, want.size(), want) == 0) return i;
  }
  return -1;
}

// A combo box's window text mirrors its selected item and is empty without one, so this has to run
// after each change of cur.
void ShowSelection(HWND h, bool combo) {
  auto w = plat::user::Find(h);
  ListState* s = StateOf(h);
  if (!w || !s) return;
  if (combo) w->text = s->cur >= 0 ? s->items[size_t(s->cur)].text : u"";
  w->needsPaint = true;
}

// Asks the parent for the item height, offering the current one, so a parent that leaves the field
// alone keeps 16. Only the fixed owner-drawn styles ask.
void MeasureItems(HWND h, bool combo) {
  auto w = plat::user::Find(h);
  if (!w || !w->parent) return;
  DWORD owner = combo ? CBS_OWNERDRAWFIXED : LBS_OWNERDRAWFIXED;
  if (!(w->style & owner)) return;
  MEASUREITEMSTRUCT mis{
      UINT(combo ? ODT_COMBOBOX : ODT_LISTBOX), UINT(w->id), 0, 0, StateOf(h)->itemHeight, 0};
  SendMessageW(w->parent, WM_MEASUREITEM, WPARAM(w->id), LPARAM(&mis));
  // The state is fetched again because the parent may have destroyed the control while answering.
  if (ListState* s = StateOf(h)) s->itemHeight = mis.itemHeight;
}

LRESULT ListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool combo) {
  const Codes& k = combo ? kCombo : kList;
  auto w = plat::user::Find(h);
  ListState* s = StateOf(h);
  if (!w || !s) return 0;
  bool strings = HoldsStrings(w->style, combo);
  // Items without strings have no text to order by, so the sort style is ignored for them.
  bool sorted = (w->style & (combo ? CBS_SORT : LBS_SORT)) != 0 && strings;
  int n = int(s->items.size());
  if (msg == WM_CREATE) {
    MeasureItems(h, combo);
    return 0;
  }
  if (msg == k.add || msg == k.insert) {
    Item item;
    if (strings)
      item.text = Text(reinterpret_cast<LPCWSTR>(lp));
    else
      item.data = ULONG_PTR(lp);
    int at = n;
    if (msg == k.insert) {
      // A negative index appends, and so does n itself; anything above is an error. Inserting by
      // index ignores the sort style.
      at = int(wp) < 0 ? n : int(wp);
      if (at > n) return k.err;
    } else if (sorted) {
      std::u16string key = Lower(item.text);
      // A new item goes behind its equals: "b" added to "a", "B", "c" lands at 2. The search
      // relies on the items already being in order.
      at = int(std::upper_bound(s->items.begin(), s->items.end(), key,
                                [](const std::u16string& a, const Item& b) { return a < Lower(b.text); }) -
               s->items.begin());
    }
    s->items.insert(s->items.begin() + at, item);
    // The selection stays with its item, not its index: with item 2 selected, inserting at 1 makes
    // it 3.
    if (s->cur >= at) ++s->cur;
    w->needsPaint = true;
    return at;
  }
  if (msg == k.remove) {
    int i = int(wp);
    if (i < 0 || i >= n) return k.err;
    s->items.erase(s->items.begin() + i);
    // Removing the selected item leaves no selection; removing an earlier one moves the index
    // down, so 3 becomes 2.
    if (s->cur == i)
      s->cur = -1;
    else if (s->cur > i)
      --s->cur;
    ShowSelection(h, combo);
    return LRESULT(s->items.size());
  }
  if (msg == k.reset) {
    s->items.clear();
    s->cur = -1;
    s->top = 0;
    ShowSelection(h, combo);
    return combo ? CB_OKAY : 0;
  }
  if (msg == k.setCur) {
    int i = int(wp);
    s->cur = (i >= 0 && i < n) ? i : -1;
    ShowSelection(h, combo);
    // An index outside the list clears the selection and returns the error code, also when -1 was
    // passed on purpose to clear it.
    return s->cur == -1 ? k.err : s->cur;
  }
  if (msg == k.getCur) return s->cur;
  if (msg == k.count) return n;
  if (msg == k.getText || msg == k.getTextLen) {
    int i = int(wp);
    if (i < 0 || i >= n) return k.err;
    const Item& it = s->items[size_t(i)];
    if (!strings) {
      // Without strings the caller receives the item's value, so the buffer must hold a ULONG_PTR,
      // and the length reported is that size.
      if (msg == k.getText && lp) *reinterpret_cast<ULONG_PTR*>(lp) = it.data;
      return sizeof(ULONG_PTR);
    }
    if (msg == k.getText && lp) {
      auto* out = reinterpret_cast<WCHAR*>(lp);
      // No size is passed in, so the caller's buffer must have room for the text and its NUL. The
      // returned length leaves the NUL out.
      std::copy(it.text.begin(), it.text.end(), out);
      out[it.text.size()] = 0;
    }
    return LRESULT(it.text.size());
  }
  if (msg == k.find || msg == k.findExact) {
    int i = Find(s, wp, lp, msg == k.findExact);
    return i < 0 ? k.err : i;
  }
  if (msg == k.select) {
    int i = Find(s, wp, lp, false);
    // When nothing matches, the earlier selection stays.
    if (i < 0) return k.err;
    s->cur = i;
    ShowSelection(h, combo);
    return i;
  }
  if (msg == k.getData || msg == k.setData) {
    int i = int(wp);
    if (i < 0 || i >= n) return k.err;
    if (msg == k.getData) return LRESULT(s->items[size_t(i)].data);
    s->items[size_t(i)].data = ULONG_PTR(lp);
    return TRUE;
  }
  if (msg == k.setHeight) {
    s->itemHeight = UINT(lp);
    return 0;
  }
  if (msg == k.getHeight) return s->itemHeight;
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      // A list box reports focus changes only with LBS_NOTIFY, a combo box in any case.
      if (combo || (w->style & LBS_NOTIFY)) NotifyParent(h, k.setFocus);
      return 0;
    case WM_KILLFOCUS:
      // An open list closes when the focus goes, and the parent hears of the closing before the
      // focus loss.
      if (combo && s->dropped) {
        s->dropped = false;
        NotifyParent(h, CBN_CLOSEUP);
      }
      if (combo || (w->style & LBS_NOTIFY)) NotifyParent(h, k.killFocus);
      return 0;
    case WM_SETTEXT:
      if (combo) {
        // A drop-down list shows only its items: the text picks one.
        int i = Find(s, WPARAM(-1), lp, true);
        // A text that equals no item changes neither the selection nor the shown text.
        if (i < 0) return CB_ERR;
        s->cur = i;
        ShowSelection(h, combo);
        return TRUE;
      }
      break;
  }
  if (combo) {
    switch (msg) {
      case CB_SHOWDROPDOWN:
        s->dropped = wp != 0;
        return TRUE;
      case CB_GETDROPPEDSTATE:
        return s->dropped;
      case CB_LIMITTEXT:
      case CB_SETDROPPEDWIDTH:
        return TRUE;
    }
  } else {
    switch (msg) {
      case LB_GETTOPINDEX:
        return s->top;
      case LB_SETTOPINDEX:
        // Treating an empty list as one item long lets index 0 through, so scrolling to the top
        // succeeds there too.
        if (int(wp) < 0 || int(wp) >= std::max(n, 1)) return LB_ERR;
        s->top = int(wp);
        return 0;
      case LB_GETSEL:
        return int(wp) >= 0 && int(wp) < n ? (int(wp) == s->cur) : LB_ERR;
      case LB_GETSELCOUNT:
        return LB_ERR;  // single-selection lists
    }
  }
  // A list box's WM_SETTEXT also ends up here and gets the default handling.
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

// A user's pick from the list (user actions).
void PickItem(HWND h, int index, bool doubleClick) {
  auto w = plat::user::Find(h);
  ListState* s = StateOf(h);
  if (!w || !s) return;
  bool combo = EqualNoCase(w->cls->name, u"ComboBox");
  if (index < 0 || index >= int(s->items.size())) {
    // A bad index is reported before the focus or the selection changes, so a failed pick has no
    // other effect.
    Fault("pick of item " + std::to_string(index) + " of a list of " + std::to_string(s->items.size()));
    return;
  }
  SetFocus(h);
  // The focus change and each notification run the parent's code, which may destroy the control;
  // hence the repeated checks.
  if (!IsWindow(h)) return;
  if (combo) {
    // Open the list, click the item: the list closes.
    s->dropped = true;
    NotifyParent(h, CBN_DROPDOWN);
    if (!IsWindow(h)) return;
    // Compared after CBN_DROPDOWN, since the parent may set the selection while the list opens.
    bool changed = s->cur != index;
    s->cur = index;
    // Runs before CBN_SELCHANGE, so a parent that reads the text in its handler finds the new
    // item.
    ShowSelection(h, true);
    if (changed) NotifyParent(h, CBN_SELCHANGE);
    if (!IsWindow(h)) return;
    s->dropped = false;
    // Sent even when the same item is picked again; only CBN_SELCHANGE depends on a change.
    NotifyParent(h, CBN_SELENDOK);
    if (IsWindow(h)) NotifyParent(h, CBN_CLOSEUP);
    if (doubleClick && IsWindow(h)) NotifyParent(h, CBN_DBLCLK);
    return;
  }
  // Without LBS_NOTIFY the selection still changes, but the parent is told nothing.
  bool notify = (w->style & LBS_NOTIFY) != 0;
  bool changed = s->cur != index;
  s->cur = index;
  ShowSelection(h, false);
  if (changed && notify) NotifyParent(h, LBN_SELCHANGE);
  if (doubleClick && notify && IsWindow(h)) NotifyParent(h, LBN_DBLCLK);
}

LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return ListProc(h, msg, wp, lp, true);
}

LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return ListProc(h, msg, wp, lp, false);
}

}  // namespace plat::user
