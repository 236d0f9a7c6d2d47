// Scenarios of modal dialogs, scripted message boxes, the record of calls,
// faults and the manager's reset.
#include <deque>
#include <map>
#include <utility>

#include "user_internal.h"

namespace plat::user {

// Holds what a test prepares in advance and what it reads afterwards. Scripted answers are queued,
// the emulated calls take them from the front, and each call made is recorded along with faults
// such as a missing answer. All of it sits in one Scripts object guarded by UserLock.
// LiveUserObjects adds up what other modules still hold, and ResetUserState clears them before the
// scripts.
void ResetWindowStore();
size_t LiveWindowCount();
size_t LiveClassCount();
void DropPosted();
size_t LivePageCount();
size_t PendingPicks();
size_t LiveIconCount();
void ResetPicks();
size_t LiveWindowDcCount();
size_t LiveActCtxCount();
size_t LiveChangeNotificationCount();
void ResetSystemCalls();
void ResetWindowDcs();
size_t LiveMenuCount();
size_t PendingMenuPicks();
void ResetMenus();

namespace {

struct Scripts {
  // Keyed by template pointer; a null key marks a scenario that fits any template.
  std::deque<std::pair<const void*, Scenario>> dialogs;
  std::deque<int> messageBoxes;
  std::vector<UserCall> calls;
  std::vector<std::string> faults;
  std::map<int, bool> keys;
  std::u16string paste;
};

Scripts& Sc() {
  static Scripts* s = new Scripts;
  return *s;
}

}  // namespace

std::string Narrow(const std::u16string& s) {
  std::string out;
  // Works per UTF-16 unit, so an accented letter becomes one question mark and a character outside
  // the basic plane becomes two.
  for (char16_t c : s) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

void Record(UserCall call) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  Sc().calls.push_back(std::move(call));
}

void Fault(const std::string& what) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  Sc().faults.push_back(what);
}

// The first scenario for this template, else the first for any template.
bool TakeScenario(const void* key, Scenario* out) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  auto& q = Sc().dialogs;
  // With A, any, A queued, three dialogs of template A take the first A, then the second A, then
  // the general one. A null key sees the general entries in both passes.
  for (int pass = 0; pass < 2; ++pass)
    for (auto it = q.begin(); it != q.end(); ++it)
      if (it->first == (pass == 0 ? key : nullptr)) {
        *out = std::move(it->second);
        q.erase(it);
        return true;
      }
  return false;
}

void SetPasteText(const std::u16string& text) {
  Sc().paste = text;
}

const std::u16string& PasteText() {
  return Sc().paste;
}

void ScriptDialog(const void* templateKey, Scenario scenario) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  Sc().dialogs.emplace_back(templateKey, std::move(scenario));
}

void ScriptMessageBox(int result) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  Sc().messageBoxes.push_back(result);
}

std::vector<UserCall> TakeUserCalls() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  // Returns the calls and leaves the list empty in one step, so a call is handed out once.
  return std::exchange(Sc().calls, {});
}

std::vector<std::string> TakeUserFaults() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  return std::exchange(Sc().faults, {});
}

UserCounts LiveUserObjects() {
  // The counting functions lock UserLock again, which works because the mutex is recursive.
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  UserCounts c;
  c.windows = LiveWindowCount();
  c.classes = LiveClassCount();
  c.pendingScripts = Sc().dialogs.size() + Sc().messageBoxes.size();
  c.pages = LivePageCount();
  c.pendingScripts += PendingPicks();
  c.icons = LiveIconCount();
  c.dcs = LiveWindowDcCount();
  c.actCtxs = LiveActCtxCount();
  c.changeWatches = LiveChangeNotificationCount();
  c.menus = LiveMenuCount();
  c.pendingScripts += PendingMenuPicks();
  return c;
}

void ResetUserState() {
  ResetWindowStore();
  DropPosted();
  ResetPicks();
  ResetWindowDcs();
  ResetSystemCalls();
  ResetMenus();
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  // Untaken calls and faults are lost here as well, so they must be read before the reset.
  Sc() = Scripts{};
}

void SetAsyncKeyState(int vKey, bool down) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  // Masked to 8 bits here and in GetAsyncKeyState, so 0x141 and 0x41 are the same key.
  Sc().keys[vKey & 0xFF] = down;
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI int WINAPI MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  UserCall call;
  call.name = "MessageBoxW";
  call.text = Text(text);
  call.caption = Text(caption);
  call.value = type;
  // Without a scripted answer the call returns 0, which no button produces, and leaves a fault.
  int result = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    if (Sc().messageBoxes.empty()) {
      // Added directly because the lock is already held.
      Sc().faults.push_back("message box \"" + Narrow(call.text) + "\" has no scripted answer");
    } else {
      result = Sc().messageBoxes.front();
      Sc().messageBoxes.pop_front();
    }
  }
  call.result = result;
  Record(call);
  return result;
}

PLATAPI BOOL WINAPI MessageBeep(UINT type) {
  UserCall call;
  call.name = "MessageBeep";
  call.value = type;
  Record(call);
  return TRUE;
}

PLATAPI SHORT WINAPI GetAsyncKeyState(int vKey) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  auto it = Sc().keys.find(vKey & 0xFF);
  // The top bit alone says the key is down; the low bit for a press since the last call is never
  // set.
  return it != Sc().keys.end() && it->second ? SHORT(0x8000) : 0;
}
