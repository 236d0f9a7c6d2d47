// Faces are told apart by the set of visible controls: a click that shows
// or hides a control makes a new face. Message boxes the actions raise are
// answered OK; a dialog opened by a radio, check box or list is pictured
// and cancelled like a push button's.
#include "walk_faces.h"

#include <memory>
#include <set>
#include <vector>

#include "draw_controls.h"
#include "platform/internal/user_host.h"

namespace sheetshot {
namespace {

std::vector<HWND> Children(HWND root) {
  std::vector<HWND> all;
  EnumChildWindows(
      root,
      [](HWND c, LPARAM lp) {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(c);
        return TRUE;
      },
      LPARAM(&all));
  return all;
}

bool Reachable(HWND h) {
  return IsWindowVisible(h) && IsWindowEnabled(h);
}

// The ids of the visible controls, as one key.
std::string FaceKey(HWND root) {
  std::string key;
  for (HWND h : Children(root))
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

void CancelDialog(HWND dialog) {
  if (HWND cancel = GetDlgItem(dialog, IDCANCEL); cancel && Reachable(cancel)) plat::user::UserClick(cancel);
  if (IsWindow(dialog)) EndDialog(dialog, IDCANCEL);
}

class Walker {
 public:
  Walker(HWND root, std::string name, int depth, const SaveFn& save)
      : root_(root), name_(std::move(name)), depth_(depth), save_(save) {
    seen_.insert(FaceKey(root_));
  }

  void Run() {
    const std::vector<HWND> controls = Children(root_);
    for (HWND h : controls) {
      if (!IsWindow(h) || !Reachable(h)) continue;
      const std::string id = std::to_string(GetDlgCtrlID(h));
      switch (KindOf(h)) {
        case Kind::Toggle:
          Act(name_ + "-d" + id, [h] { plat::user::UserClick(h); });
          Face(name_ + "-f" + id);
          break;
        case Kind::List: {
          const bool combo = lstrcmpiW(ClassOf(h).c_str(), u"ComboBox") == 0;
          const LRESULT n = SendMessageW(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
          const LRESULT first = SendMessageW(h, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
          for (LRESULT i = 0; i < n && IsWindow(h) && Reachable(h); ++i) {
            Act(name_ + "-d" + id + "-" + std::to_string(i), [h, i] { plat::user::UserSelect(h, int(i)); });
            Face(name_ + "-f" + id + "-" + std::to_string(i));
          }
          if (first >= 0 && IsWindow(h) && Reachable(h))
            Act(name_ + "-d" + id, [h, first] { plat::user::UserSelect(h, int(first)); });
          break;
        }
        case Kind::Push:
          if (depth_ > 0 && !Closes(GetDlgCtrlID(h))) {
            Act(name_ + "-" + id, [h] { plat::user::UserClick(h); }, depth_ - 1);
            Face(name_ + "-f" + id);
          }
          break;
        case Kind::Other:
          break;
      }
    }
  }

 private:
  // Pictures the root when its controls stand as never before.
  void Face(const std::string& name) {
    if (seen_.insert(FaceKey(root_)).second) save_(root_, name);
  }

  // Runs an action with an OK for a message box it raises and a scenario
  // that pictures (and walks, up to depth) a dialog it opens, then cancels
  // it. A scenario left over from an action that opened nothing serves
  // whichever action is under way when a dialog comes.
  void Act(const std::string& dialogName, const std::function<void()>& action, int depth = 0) {
    const SaveFn& save = save_;
    Handlers().push_back([dialogName, depth, &save](HWND dialog) {
      save(dialog, dialogName);
      if (depth >= 0) Walker(dialog, dialogName, depth, save).Run();
    });
    plat::user::ScriptDialog(nullptr, [](HWND dialog) {
      if (!Handlers().empty()) {
        auto handler = Handlers().back();
        Handlers().back() = [](HWND) {};  // one picture per action
        handler(dialog);
      }
      CancelDialog(dialog);
    });
    plat::user::ScriptMessageBox(IDOK);
    action();
    Handlers().pop_back();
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
};

}  // namespace

void WalkFaces(HWND root, const std::string& name, int depth, const SaveFn& save) {
  Walker(root, name, depth, save).Run();
}

}  // namespace sheetshot
