// Where each visible text lies, measured with its control's font as the
// picture draws it: a text that runs past its control is cut, and another
// control over that place hides part of it.
#include "text_checks.h"

#include <algorithm>
#include <optional>

#include "draw_controls.h"
#include "platform/internal/host.h"

namespace sheetshot {
namespace {

// Room the drawing leaves before a check box's and a radio button's text,
// and around a group box's title and a push button's text.
constexpr LONG kCheckIndent = 17;
constexpr LONG kRadioIndent = 16;
constexpr LONG kGroupIndent = 8;
constexpr LONG kPushMargin = 1;
// The height of a group box's title band, as the picture draws it.
constexpr LONG kGroupTitle = 14;
// The closed combo box's height, as the picture draws it.
constexpr LONG kClosedCombo = 21;

struct Placed {
  HWND h;
  RECT area;                 // the control, in screen coordinates
  std::optional<RECT> text;  // where its text lies
  bool group = false;
};

bool Is(const std::u16string& cls, LPCWSTR name) {
  return lstrcmpiW(cls.c_str(), name) == 0;
}

std::string Name(HWND h) {
  return "control " + std::to_string(GetDlgCtrlID(h));
}

std::u16string TextOf(HWND h) {
  const int n = GetWindowTextLengthW(h);
  std::u16string s(size_t(std::max(n, 0)) + 1, u'\0');
  GetWindowTextW(h, s.data(), n + 1);
  s.resize(size_t(std::max(n, 0)));
  return s;
}

HFONT FontOf(HWND h) {
  for (HWND w = h; w; w = GetParent(w))
    if (auto f = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0))) return f;
  return nullptr;
}

// A measuring DC with the control's font.
class Measure {
 public:
  explicit Measure(HWND h) : dc_(CreateCompatibleDC(nullptr)) {
    if (HFONT f = FontOf(h)) old_ = SelectObject(dc_, f);
  }
  ~Measure() {
    if (old_) SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  SIZE Line(const std::u16string& s) const {
    SIZE ext{};
    GetTextExtentPoint32W(dc_, s.c_str(), int(s.size()), &ext);
    return ext;
  }
  // The wrapped text's extent within width.
  RECT Wrapped(const std::u16string& s, LONG width, UINT fmt) const {
    RECT r{0, 0, width, 0};
    DrawTextW(dc_, s.c_str(), int(s.size()), &r, fmt | DT_CALCRECT);
    return r;
  }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// The text's place, and whether it fits its control; nothing for controls
// whose text the picture does not draw from the window text.
std::optional<RECT> TextPlace(HWND h, const std::u16string& cls, const RECT& a, bool* fits, bool* group) {
  const std::u16string text = TextOf(h);
  if (text.empty()) return std::nullopt;
  const DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE));
  const LONG cx = a.right - a.left, cy = a.bottom - a.top;
  const Measure m(h);
  if (Is(cls, u"Button")) {
    const SIZE ext = m.Line(text);
    const LONG midY = a.top + cy / 2;
    switch (style & BS_TYPEMASK) {
      case BS_OWNERDRAW:
        return std::nullopt;
      case BS_GROUPBOX:
        *group = true;
        *fits = kGroupIndent + ext.cx <= cx - 2;
        return RECT{a.left + kGroupIndent, a.top, a.left + kGroupIndent + ext.cx,
                    a.top + std::min(ext.cy, kGroupTitle)};
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: {
        const LONG type = style & BS_TYPEMASK;
        const LONG indent =
            type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ? kRadioIndent : kCheckIndent;
        *fits = indent + ext.cx <= cx;
        return RECT{a.left + indent, midY - ext.cy / 2, a.left + indent + ext.cx, midY - ext.cy / 2 + ext.cy};
      }
      default: {
        *fits = ext.cx + 2 * kPushMargin <= cx;
        const LONG x = a.left + (cx - ext.cx) / 2;
        return RECT{x, midY - ext.cy / 2, x + ext.cx, midY - ext.cy / 2 + ext.cy};
      }
    }
  }
  if (Is(cls, u"Static")) {
    const DWORD type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT) return std::nullopt;
    const RECT r = m.Wrapped(text, cx, DT_WORDBREAK);
    // A line shows when all but its last pixels lie within the control (a
    // one-line label may be a little lower than the font's line).
    const LONG line = std::max<LONG>(m.Line(u"X").cy, 1);
    const LONG lines = (r.bottom + line - 1) / line, room = std::max<LONG>(1, (cy + 2) / line);
    *fits = r.right <= cx && lines <= room;
    const LONG w = std::min(r.right, cx);
    const LONG x = type == SS_CENTER ? (cx - w) / 2 : type == SS_RIGHT ? cx - w : 0;
    return RECT{a.left + x, a.top, a.left + x + w, a.top + std::min(r.bottom, cy)};
  }
  return std::nullopt;
}

bool Overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(HWND outer, HWND h) {
  for (HWND w = GetParent(h); w; w = GetParent(w))
    if (w == outer) return true;
  return false;
}

bool Related(HWND a, HWND b) {
  return Inside(a, b) || Inside(b, a);
}

}  // namespace

std::vector<std::string> CheckTexts(HWND, const std::vector<HWND>& visible) {
  std::vector<Placed> placed;
  std::vector<std::string> faults;
  for (HWND h : visible) {
    Placed p{h, {}, std::nullopt};
    GetWindowRect(h, &p.area);
    // A closed combo box covers only its field; the template's height is the list's.
    if (Is(ClassOf(h), u"ComboBox")) p.area.bottom = std::min<LONG>(p.area.bottom, p.area.top + kClosedCombo);
    bool fits = true;
    p.text = TextPlace(h, ClassOf(h), p.area, &fits, &p.group);
    // The text is drawn clipped to its control.
    if (p.text) {
      p.text->top = std::max(p.text->top, p.area.top);
      p.text->bottom = std::min(p.text->bottom, p.area.bottom);
      p.text->right = std::min(p.text->right, p.area.right);
    }
    if (!fits) faults.push_back(Name(h) + ": text cut (\"" + plat::ToUtf8(TextOf(h)) + "\")");
    placed.push_back(p);
  }
  for (const Placed& t : placed) {
    if (!t.text) continue;
    for (const Placed& o : placed) {
      if (o.h == t.h || o.group || Related(o.h, t.h)) continue;
      if (Overlaps(o.area, *t.text)) faults.push_back(Name(o.h) + " lies over the text of " + Name(t.h));
    }
  }
  return faults;
}

}  // namespace sheetshot
