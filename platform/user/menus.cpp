// Popup menus: built by the program, shown by TrackPopupMenu, and answered
// by the test's script as a user would pick from them.
#include <deque>
#include <map>
#include <memory>

#include "user_internal.h"

namespace plat::user {
namespace {

struct Menu {
  std::vector<MenuItem> items;
};

struct MenuStore {
  std::map<HMENU, std::unique_ptr<Menu>> menus;
  std::deque<UINT> picks;
  ShownMenu last;
};

MenuStore& M() {
  static auto* m = new MenuStore;
  return *m;
}

thread_local bool t_tracking = false;

Menu* MenuOf(HMENU h) {
  auto it = M().menus.find(h);
  return it == M().menus.end() ? nullptr : it->second.get();
}

bool Pickable(const MenuItem& item) {
  return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

// The scripted answer: a command the menu offers, or 0 (dismissed).
UINT TakePick(const std::vector<MenuItem>& items) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  if (M().picks.empty()) {
    Fault("popup menu has no scripted answer");
    return 0;
  }
  UINT pick = M().picks.front();
  M().picks.pop_front();
  if (pick == 0) return 0;
  for (const MenuItem& item : items)
    if (item.id == pick && Pickable(item)) return pick;
  Fault("menu pick " + std::to_string(pick) + " that the menu does not offer");
  return 0;
}

}  // namespace

void ScriptMenu(UINT command) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  M().picks.push_back(command);
}

ShownMenu LastShownMenu() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  return M().last;
}

size_t LiveMenuCount() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  return M().menus.size();
}

size_t PendingMenuPicks() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  return M().picks.size();
}

void ResetMenus() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  M().menus.clear();
  M().picks.clear();
  M().last = ShownMenu{};
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI HMENU WINAPI CreatePopupMenu(void) {
  auto menu = std::make_unique<Menu>();
  auto h = reinterpret_cast<HMENU>(menu.get());
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  M().menus[h] = std::move(menu);
  return h;
}

PLATAPI BOOL WINAPI AppendMenuW(HMENU h, UINT flags, UINT_PTR id, LPCWSTR text) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  Menu* menu = MenuOf(h);
  if (!menu) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // Submenus are not kept: nothing here builds them.
  if (flags & MF_POPUP) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  MenuItem item;
  item.flags = flags;
  item.id = (flags & MF_SEPARATOR) ? 0 : id;
  if (!(flags & MF_SEPARATOR)) item.text = Text(text);
  menu->items.push_back(std::move(item));
  return TRUE;
}

PLATAPI BOOL WINAPI DestroyMenu(HMENU h) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  if (!M().menus.erase(h)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Without TPM_RETURNCMD the pick reaches the owner as a posted WM_COMMAND
// and the call answers TRUE, picked or not; with it the call answers the
// command (0: none) and nothing is posted.
PLATAPI BOOL WINAPI TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  std::vector<MenuItem> items;
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    Menu* menu = MenuOf(h);
    if (!menu) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    items = menu->items;
  }
  if (!IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (t_tracking) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return FALSE;
  }
  t_tracking = true;
  const bool notify = !(flags & TPM_NONOTIFY);
  if (notify) {
    SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageW(owner, WM_INITMENUPOPUP, WPARAM(h), 0);
  }
  {
    // The menu as shown: after WM_INITMENUPOPUP, which may change it.
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    if (Menu* menu = MenuOf(h)) items = menu->items;
    M().last = ShownMenu{items, POINT{x, y}, flags, owner};
  }
  UINT pick = TakePick(items);
  if (notify && IsWindow(owner)) SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
  t_tracking = false;
  UserCall call;
  call.name = "TrackPopupMenu";
  call.value = pick;
  Record(call);
  if (flags & TPM_RETURNCMD) return BOOL(pick);
  if (pick && notify && IsWindow(owner)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(WORD(pick), 0), 0);
  return TRUE;
}
