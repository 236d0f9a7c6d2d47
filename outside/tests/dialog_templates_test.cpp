// The English dialog module's templates: every control that starts inside
// a group box stays clear of the group's frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows.h"
#include "platform_testing/install.h"
#include "platform_testing/root.h"

namespace {

struct Item {
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  std::u16string cls;  // ordinal classes as "#<n>"
};

// A plain reader of DLGTEMPLATE and its DLGITEMTEMPLATEs.
class TemplateReader {
 public:
  TemplateReader(const BYTE* p, size_t n) : p_(p), n_(n) {}

  bool Read(std::vector<Item>* items) {
    DWORD style = Dword();
    Dword();  // extended style
    WORD count = Word();
    for (int i = 0; i < 4; ++i) Word();  // x, y, cx, cy
    SkipNameOrOrdinal();                 // menu
    SkipNameOrOrdinal();                 // class
    Text();                              // title
    if (style & DS_SETFONT) {
      Word();
      Text();
    }
    for (WORD i = 0; i < count && ok_; ++i) {
      Align();
      Item item;
      item.style = Dword();
      Dword();
      item.x = short(Word());
      item.y = short(Word());
      item.cx = short(Word());
      item.cy = short(Word());
      item.id = Word();
      item.cls = NameOrOrdinal();
      SkipNameOrOrdinal();  // text
      at_ += Word();        // creation data
      items->push_back(item);
    }
    return ok_ && at_ <= n_;
  }

 private:
  WORD Word() {
    if (at_ + 2 > n_) {
      ok_ = false;
      return 0;
    }
    WORD v = WORD(p_[at_] | (p_[at_ + 1] << 8));
    at_ += 2;
    return v;
  }
  DWORD Dword() {
    DWORD low = Word();
    return low | (DWORD(Word()) << 16);
  }
  void Align() {
    while (at_ % 4) ++at_;
  }
  std::u16string Text() {
    std::u16string s;
    for (WORD c = Word(); c && ok_; c = Word()) s += char16_t(c);
    return s;
  }
  std::u16string NameOrOrdinal() {
    if (at_ + 2 <= n_ && p_[at_] == 0xFF && p_[at_ + 1] == 0xFF) {
      Word();
      std::string n = "#" + std::to_string(Word());
      return std::u16string(n.begin(), n.end());
    }
    return Text();
  }
  void SkipNameOrOrdinal() { NameOrOrdinal(); }

  const BYTE* p_;
  size_t n_;
  size_t at_ = 0;
  bool ok_ = true;
};

bool IsGroupBox(const Item& c) {
  return (c.cls == u"Button" || c.cls == u"#128") && (c.style & 0xF) == BS_GROUPBOX;
}

// A drop-down list's template height holds its open list; closed, it is
// one text line high.
int ShownHeight(const Item& c) {
  constexpr int kClosedCombo = 12;
  const bool combo = c.cls == u"ComboBox" || c.cls == u"#133";
  return combo && c.cy > kClosedCombo ? kClosedCombo : c.cy;
}

// The frame is drawn on the group's last unit rows and columns; a control
// that starts inside keeps two units from it (left, right and bottom).
bool ClearOfFrame(const Item& c, const Item& g) {
  constexpr int kMargin = 2;
  return c.x >= g.x + kMargin && c.x + c.cx <= g.x + g.cx - kMargin &&
         c.y + ShownHeight(c) <= g.y + g.cy - kMargin;
}

bool StartsInside(const Item& c, const Item& g) {
  return c.x >= g.x && c.x < g.x + g.cx && c.y >= g.y && c.y < g.y + g.cy;
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR lParam) {
  if (IS_INTRESOURCE(name)) reinterpret_cast<std::vector<WORD>*>(lParam)->push_back(WORD(ULONG_PTR(name)));
  return TRUE;
}

class DialogTemplates : public plat_testing::PlatformTest {};

TEST_F(DialogTemplates, ControlsInsideAGroupStayClearOfItsFrame) {
  plat_testing::DriverInstallOptions options;
  options.binFiles = {"VRDXRENU.DLL"};
  options.testdataFiles = {"VRDX.DAT"};
  plat_testing::DriverInstallResult installed;
  std::string error;
  ASSERT_TRUE(plat_testing::InstallDriver(options, &installed, &error)) << error;
  HMODULE dialogs = LoadLibraryW((installed.driverFolder + u"\\VRDXRENU.DLL").c_str());
  ASSERT_NE(dialogs, nullptr);
  std::vector<WORD> ids;
  EnumResourceNamesW(dialogs, RT_DIALOG, CollectName, reinterpret_cast<LONG_PTR>(&ids));
  EXPECT_FALSE(ids.empty());
  for (WORD id : ids) {
    SCOPED_TRACE("template " + std::to_string(id));
    HRSRC found = FindResourceW(dialogs, MAKEINTRESOURCEW(id), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(dialogs, found)));
    std::vector<Item> items;
    ASSERT_TRUE(TemplateReader(bytes, SizeofResource(dialogs, found)).Read(&items));
    for (const Item& g : items) {
      if (!IsGroupBox(g)) continue;
      for (const Item& c : items)
        if (!IsGroupBox(c) && StartsInside(c, g))
          EXPECT_TRUE(ClearOfFrame(c, g)) << "control " << c.id << " on the frame of group " << g.id;
    }
  }
  FreeLibrary(dialogs);
}

}  // namespace
