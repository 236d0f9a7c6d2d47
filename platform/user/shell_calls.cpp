// Pickers answered by scripts; help, shell, icon and cursor calls recorded.
#include <deque>
#include <set>

#include "platform/commdlg.h"
#include "platform/shellapi.h"
#include "user_internal.h"

namespace plat::user {
namespace {

// Answers the colour and font pickers from queues that tests fill, and records help and shell
// calls with fixed replies. Each picker takes the oldest answer, reports a fault if there is none,
// records the call, and then either changes the caller's structure or leaves it as it was. Icons
// are invented handles, and those loaded from modules are tracked until destroyed so that leaks
// can be counted.
struct Picks {
  std::deque<std::pair<bool, COLORREF>> colours;
  std::deque<std::pair<bool, LOGFONTW>> fonts;
  std::set<HICON> icons;
  uintptr_t nextIcon = 0x20000;
};

Picks& P() {
  static auto* p = new Picks;
  return *p;
}

std::u16string Resource(LPCWSTR name) {
  // Tested first because a null pointer also passes IS_INTRESOURCE and would come out as #0.
  if (!name) return u"";
  // Small integer ids are not addresses and must not be read as text; id 101 becomes #101.
  if (IS_INTRESOURCE(name)) {
    std::string n = "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return std::u16string(n.begin(), n.end());
  }
  return name;
}

void Call(const char* name, LPCWSTR text, long long value, long long result = 0) {
  UserCall c;
  c.name = name;
  c.text = Resource(text);
  c.value = value;
  c.result = result;
  Record(c);
}

}  // namespace

void ScriptChooseColor(bool ok, COLORREF colour) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  P().colours.emplace_back(ok, colour);
}

void ScriptChooseFont(bool ok, const LOGFONTW& font) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  P().fonts.emplace_back(ok, font);
}

size_t PendingPicks() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  return P().colours.size() + P().fonts.size();
}

size_t LiveIconCount() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  return P().icons.size();
}

void ResetPicks() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  P() = Picks{};
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc) {
  // A wrong structure size fails before anything is recorded, and the queued answer stays for the
  // next call.
  if (!cc || cc->lStructSize != sizeof(CHOOSECOLORW)) return FALSE;
  // The default doubles as the answer when nothing is scripted, so the caller sees a cancelled
  // picker.
  std::pair<bool, COLORREF> pick{false, 0};
  bool scripted;
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    scripted = !P().colours.empty();
    if (scripted) {
      pick = P().colours.front();
      P().colours.pop_front();
    }
  }
  if (!scripted) Fault("colour picker has no scripted answer");
  // Recorded before the result is written, so the call shows the colour the caller started with.
  Call("ChooseColorW", nullptr, cc->rgbResult, pick.first);
  if (!pick.first) return FALSE;
  cc->rgbResult = pick.second;
  return TRUE;
}

PLATAPI BOOL WINAPI ChooseFontW(LPCHOOSEFONTW cf) {
  if (!cf || cf->lStructSize != sizeof(CHOOSEFONTW) || !cf->lpLogFont) return FALSE;
  std::pair<bool, LOGFONTW> pick{false, {}};
  bool scripted;
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    scripted = !P().fonts.empty();
    if (scripted) {
      pick = P().fonts.front();
      P().fonts.pop_front();
    }
  }
  if (!scripted) Fault("font picker has no scripted answer");
  // Must come before the font is overwritten, because it records the face name the caller passed
  // in.
  Call("ChooseFontW", cf->lpLogFont->lfFaceName, cf->Flags, pick.first);
  if (!pick.first) return FALSE;
  *cf->lpLogFont = pick.second;
  // Point size in tenths from the height at 96 dots an inch.
  LONG h = pick.second.lfHeight < 0 ? -pick.second.lfHeight : pick.second.lfHeight;
  // A height of -16 gives 16 * 720 / 96 = 120, or 12 points. MulDiv rounds, so -13 gives 97.5 and
  // then 98.
  cf->iPointSize = INT(MulDiv(h, 720, 96));
  return TRUE;
}

PLATAPI DWORD WINAPI CommDlgExtendedError(void) {
  // Zero tells the caller that a picker returning FALSE was cancelled and did not fail.
  return 0;
}

PLATAPI HWND WINAPI HtmlHelpW(HWND, LPCWSTR file, UINT command, DWORD_PTR data) {
  // The command goes in the upper 32 bits and the low half of data below it: command 1 with data 5
  // is recorded as 0x100000005.
  Call("HtmlHelpW", file, (static_cast<long long>(command) << 32) | (data & 0xFFFFFFFF));
  return nullptr;
}

PLATAPI BOOL WINAPI WinHelpW(HWND, LPCWSTR file, UINT command, ULONG_PTR data) {
  Call("WinHelpW", file, (static_cast<long long>(command) << 32) | (data & 0xFFFFFFFF));
  return TRUE;
}

PLATAPI HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR op, LPCWSTR file, LPCWSTR params, LPCWSTR, INT show) {
  // A null verb becomes empty text, so the record then starts with a space.
  std::u16string text = Resource(op) + u" " + Resource(file);
  if (params) text += u" " + std::u16string(params);
  Call("ShellExecuteW", text.c_str(), show, 42);
  return reinterpret_cast<HINSTANCE>(uintptr_t(42));  // above 32: done
}

PLATAPI HICON WINAPI LoadIconW(HINSTANCE inst, LPCWSTR name) {
  // Icons of modules must exist as resources; the system's always do.
  if (inst) {
    HRSRC r = FindResourceW(inst, name, MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    if (!r) return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  auto h = reinterpret_cast<HICON>(P().nextIcon);
  // Loading the same icon twice gives two handles, and each module icon needs its own DestroyIcon.
  P().nextIcon += 4;
  if (inst) P().icons.insert(h);  // shared system icons are never destroyed
  return h;
}

PLATAPI BOOL WINAPI DestroyIcon(HICON icon) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  // System icons were never entered in the set, so destroying one returns FALSE.
  return P().icons.erase(icon) ? TRUE : FALSE;
}

PLATAPI HCURSOR WINAPI LoadCursorW(HINSTANCE, LPCWSTR name) {
  // The handle is computed from the id and nothing is stored: id 0x7F00 gives 0x37F00 each time,
  // so handles can be compared.
  return reinterpret_cast<HCURSOR>(uintptr_t(0x30000) + (reinterpret_cast<uintptr_t>(name) & 0xFFFF));
}

PLATAPI HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  static thread_local HCURSOR current = nullptr;
  HCURSOR old = current;
  current = cursor;
  return old;
}
