// Window-manager tests: dialog templates written out byte by byte, a log of
// the messages windows and dialog procedures receive, and a fixture that
// leaves a clean manager behind.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/internal/user_host.h"
#include "platform/windows.h"

namespace usertest {

struct Control {
  std::u16string cls;  // "Button", ... or a registered class
  WORD id;
  DWORD style;
  std::u16string text;
  short x, y, cx, cy;
};

// A classic DLGTEMPLATE with DS_SETFONT, the controls' classes by name.
class Template {
 public:
  Template(DWORD style, const std::u16string& title, std::vector<Control> controls) {
    Put32(style | DS_SETFONT);
    Put32(0);
    Put16(WORD(controls.size()));
    for (short v : {short(0), short(0), short(200), short(120)}) Put16(WORD(v));
    Put16(0);  // menu
    Put16(0);  // class
    PutText(title);
    Put16(8);
    PutText(u"MS Shell Dlg");
    for (const Control& c : controls) {
      while (bytes_.size() % 4) bytes_.push_back(0);
      Put32(c.style | WS_VISIBLE);  // as resource compilers write controls
      Put32(0);
      for (short v : {c.x, c.y, c.cx, c.cy}) Put16(WORD(v));
      Put16(c.id);
      PutText(c.cls);
      PutText(c.text);
      Put16(0);
    }
    // Keep the bytes DWORD-aligned in memory, as resources are.
    words_.assign((bytes_.size() + 3) / 4, 0);
    std::memcpy(words_.data(), bytes_.data(), bytes_.size());
  }
  LPCDLGTEMPLATEW get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(words_.data()); }

 private:
  void Put16(WORD v) {
    bytes_.push_back(BYTE(v));
    bytes_.push_back(BYTE(v >> 8));
  }
  void Put32(DWORD v) {
    Put16(WORD(v));
    Put16(WORD(v >> 16));
  }
  void PutText(const std::u16string& s) {
    for (char16_t c : s) Put16(WORD(c));
    Put16(0);
  }
  std::vector<BYTE> bytes_;
  std::vector<DWORD> words_;
};

// Messages seen, as short lines: "<who> <message> [<detail>]".
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

inline std::string Notification(WPARAM wp) {
  return std::to_string(LOWORD(wp)) + ":" + std::to_string(HIWORD(wp));
}

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::user::ResetUserState();
    Log().clear();
  }
  void TearDown() override {
    EXPECT_EQ(plat::user::TakeUserFaults(), std::vector<std::string>{});
    plat::user::UserCounts c = plat::user::LiveUserObjects();
    EXPECT_EQ(c.windows, 0u) << "windows left behind";
    EXPECT_EQ(c.pendingScripts, 0u) << "scripts not used";
    plat::user::ResetUserState();
  }
};

}  // namespace usertest
