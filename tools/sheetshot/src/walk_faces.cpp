// Faces are told apart by the set of visible controls: a click that shows
// or hides a control makes a new face. Message boxes the actions raise are
// answered OK, colour and font pickers cancelled; a dialog opened by a
// radio, check box or list is pictured and cancelled like a push button's.
#include "walk_faces.h"

#include <map>
#include <set>
#include <vector>

#include "draw_controls.h"
#include "platform/internal/user_host.h"
#include "sheetshot/sheetshot.h"

namespace sheetshot {
namespace {

bool Reachable(HWND h) {
  return IsWindowVisible(h) && IsWindowEnabled(h);
}

// The ids of the visible controls, as one key.
std::string FaceKey(HWND root) {
  std::string key;
  for (HWND h : Descendants(root))
    if (IsWindowVisible(h)) key += std::to_string(GetDlgCtrlID(h)) + ",";
  return key;
}

enum class Kind { Toggle, List, Push, Other };

Kind KindOf(HWND h) {
  const std::u16string cls = ClassOf(h);
  if (lstrcmpiW(cls.c_str(), u"ComboBox") == 0 || lstrcmpiW(cls.c_str(), u"ListBox") == 0) return Kind::List;
  if (lstrcmpiW(cls.c_str(), u"Button") != 0) return Kind::Other;
  switch (GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return Kind::Toggle;
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      return Kind::Push;
  }
  return Kind::Other;
}

// Whether a push button ends or leaves its dialog rather than opening one.
bool Closes(int id) {
  return id == IDOK || id == IDCANCEL;
}

bool OpensDialog(HWND button) {
  WCHAR text[64] = {};
  const int n = GetWindowTextW(button, text, 64);
  return n >= 3 && text[n - 1] == u'.' && text[n - 2] == u'.' && text[n - 3] == u'.';
}

void CancelDialog(HWND dialog) {
  if (HWND cancel = GetDlgItem(dialog, IDCANCEL); cancel && Reachable(cancel)) plat::user::UserClick(cancel);
  if (IsWindow(dialog)) EndDialog(dialog, IDCANCEL);
}

// A dialog's face: its title and the controls it shows.
std::string DialogKey(HWND dialog) {
  WCHAR title[128] = {};
  GetWindowTextW(dialog, title, 128);
  std::string key;
  for (const WCHAR* c = title; *c; ++c) key += char(*c & 0x7F);
  return key + "|" + FaceKey(dialog);
}

class Walker {
 public:
  Walker(HWND root, std::string name, int depth, const SaveFn& save)
      : root_(root), name_(std::move(name)), depth_(depth), save_(save) {
    seen_.insert(FaceKey(root_));
  }

  // The push buttons first (each dialog as the root opens), then each
  // toggle and list item, after which the dialogs are opened again and
  // pictured when they show a face not seen before.
  void Run() {
    const std::vector<HWND> controls = Descendants(root_);
    if (depth_ > 0)
      for (HWND h : controls)
        if (KindOf(h) == Kind::Push && !Closes(GetDlgCtrlID(h))) buttons_.push_back(h);
    TryButtons(true);
    for (HWND h : controls) {
      if (!IsWindow(h) || !Reachable(h)) continue;
      const std::string id = std::to_string(GetDlgCtrlID(h));
      if (KindOf(h) == Kind::Toggle) {
        Act(name_ + "-d" + id, [h] { plat::user::UserClick(h); });
        Tried(name_ + "-f" + id, "-c" + id);
      } else if (KindOf(h) == Kind::List) {
        const bool combo = lstrcmpiW(ClassOf(h).c_str(), u"ComboBox") == 0;
        const LRESULT n = SendMessageW(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
        const LRESULT first = SendMessageW(h, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
        for (LRESULT i = 0; i < n && IsWindow(h) && Reachable(h); ++i) {
          const std::string item = id + "-" + std::to_string(i);
          Act(name_ + "-d" + item, [h, i] { plat::user::UserSelect(h, int(i)); });
          Tried(name_ + "-f" + item, "-s" + item);
        }
        if (first >= 0 && IsWindow(h) && Reachable(h))
          Act(name_ + "-d" + id, [h, first] { plat::user::UserSelect(h, int(first)); });
      }
    }
    TryButtons(false);
  }

 private:
  // Clicks each push button a user can reach and has not been clicked yet;
  // those that open a dialog are opened again after each later choice.
  // While choices are still to come only the buttons whose text ends in
  // "..." (those that open a dialog) are clicked: the others (defaults,
  // reset, delete) would undo the face under way, so they come last.
  void TryButtons(bool openersOnly) {
    for (HWND h : buttons_) {
      if (!IsWindow(h) || !Reachable(h) || (openersOnly && !OpensDialog(h)) || !clicked_.insert(h).second)
        continue;
      const std::string id = std::to_string(GetDlgCtrlID(h));
      if (Act(
              name_ + "-" + id, [h] { plat::user::UserClick(h); }, depth_ - 1, GetDlgCtrlID(h)))
        openers_.push_back(h);
      Face(name_ + "-f" + id);
    }
  }

  // Pictures the root when its controls stand as never before.
  void Face(const std::string& name) {
    if (seen_.insert(FaceKey(root_)).second) save_(root_, name);
  }

  // After a toggle or a list choice: the root's face, the faces of the
  // dialogs its buttons open, named after the choice, and the buttons the
  // choice made reachable.
  void Tried(const std::string& faceName, const std::string& choice) {
    Face(faceName);
    for (HWND h : openers_)
      if (IsWindow(h) && Reachable(h)) {
        const std::string id = std::to_string(GetDlgCtrlID(h));
        Act(
            name_ + "-" + id + choice, [h] { plat::user::UserClick(h); }, depth_ - 1, GetDlgCtrlID(h));
      }
    TryButtons(true);
  }

  // Runs an action with an OK for a message box it raises and a scenario
  // that pictures (and walks, up to depth) a dialog it opens, then cancels
  // it; a dialog of a push button (opener) is pictured only with a face
  // not seen before. A scenario left over from an action that opened
  // nothing serves whichever action is under way when a dialog comes.
  // True when a dialog opened.
  bool Act(const std::string& dialogName, const std::function<void()>& action, int depth = 0,
           int opener = 0) {
    bool opened = false;
    Handlers().push_back([this, dialogName, depth, opener, &opened](HWND dialog) {
      opened = true;
      if (opener && !dialogFaces_[opener].insert(DialogKey(dialog)).second) return;
      save_(dialog, dialogName);
      if (depth >= 0) Walker(dialog, dialogName, depth, save_).Run();
    });
    plat::user::ScriptDialog(nullptr, [](HWND dialog) {
      if (!Handlers().empty()) {
        auto handler = Handlers().back();
        Handlers().back() = [](HWND) {};  // one dialog per action
        handler(dialog);
      }
      CancelDialog(dialog);
    });
    plat::user::ScriptMessageBox(IDOK);
    plat::user::ScriptChooseColor(false, 0);
    plat::user::ScriptChooseFont(false, LOGFONTW{});
    action();
    Handlers().pop_back();
    return opened;
  }

  static std::vector<std::function<void(HWND)>>& Handlers() {
    static std::vector<std::function<void(HWND)>> handlers;
    return handlers;
  }

  HWND root_;
  std::string name_;
  int depth_;
  const SaveFn& save_;
  std::set<std::string> seen_;
  std::vector<HWND> buttons_, openers_;
  std::set<HWND> clicked_;
  std::map<int, std::set<std::string>> dialogFaces_;
};

}  // namespace

void WalkFaces(HWND root, const std::string& name, int depth, const SaveFn& save) {
  Walker(root, name, depth, save).Run();
}

}  // namespace sheetshot
