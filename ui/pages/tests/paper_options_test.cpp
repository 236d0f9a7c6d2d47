// The paper options dialog: the DEVMODE fields each control writes, the
// output paper's size at OK, Cancel restoring the three backups, the long-
// edge feed and cover checks of A3 models, and the user paper list written
// back after the user paper dialog: the [UserDefPaper] text, the ids from
// the counter and then the lowest free from 356, hidden papers kept, the
// refusal of an id list its readers could not hold, and another process
// seeing the new list.
#include "ui_pages/paper_options.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "driverdata/model_lookups.h"
#include "driverdata/numbers.h"
#include "picture_probe.h"
#include "platform/internal/user_host.h"
#include "settings_fixture.h"
#include "sheetshot/sheetshot.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/paper_lists.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"
#include "ui_pages/user_paper_dialog.h"

namespace settingstest {
namespace {

// The control's own visibility (its host window is never shown).
bool Shown(HWND h) {
  return h && (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0;
}

using namespace plat::user;
using settings::GetI16;

class PaperOptionsTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    if (HasFatalFailure()) return;
    ctx_->canModify = TRUE;
    ASSERT_TRUE(RegisterControlClasses(nullptr));
    limits_ = *GetCustomSizeLimits(&ctx_->modelCaps, FALSE);
    StorePapers({}, 1);
  }
  void TearDown() override {
    TakeUserCalls();
    SettingsTest::TearDown();
  }
  INT_PTR Run(const std::function<void(HWND)>& scenario) {
    HRSRC r = FindResourceW(ctx_->hDialogModule, MAKEINTRESOURCEW(IDD_PAPER_OPTIONS), RT_DIALOG);
    EXPECT_NE(r, nullptr);
    auto* t = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(ctx_->hDialogModule, r)));
    ScriptDialog(nullptr, scenario);
    return DialogBoxIndirectParamW(nullptr, t, nullptr, PaperOptionsDlgProc, LPARAM(ctx_));
  }
  // The settings file's section from "id=value" lines, and the process's
  // list rebuilt from it.
  void StorePapers(const std::vector<std::pair<int, std::u16string>>& papers, int updateNo) {
    ClearSection(u"UserDefPaper");
    std::u16string entry;
    for (auto& [id, value] : papers) {
      std::u16string n = Number(id);
      PutIni(u"UserDefPaper", u"Paper" + n, value);
      entry += n + u",";
    }
    PutIni(u"UserDefPaper", u"PaperEntry", entry);
    PutIni(u"UserDefPaper", u"numDefine", Number(int(papers.size())));
    PutIni(u"UserDefPaper", u"UpdateNo", Number(updateNo));
    EnterCriticalSection(&DriverLock);
    if (UserPaperList) GlobalFree(UserPaperList);
    UserPaperList = nullptr;
    LeaveCriticalSection(&DriverLock);
    ReloadUserPaperList();
  }
  static std::u16string Number(int v) {
    WCHAR s[16] = {};
    IntToDecimalText(v, s, 16);
    return s;
  }
  std::u16string Fits(const char16_t* name, int width, int length) const {
    return std::u16string(name) + u"," + Number(width) + u"," + Number(length) + u",0,0";
  }
  // The ids and names of the process's list, in order.
  static std::vector<std::pair<int, std::u16string>> Listed() {
    std::vector<std::pair<int, std::u16string>> out;
    DWORD cb = 0;
    const BYTE* base = LockUserPaperList(&cb);
    if (!base) return out;
    UserPaperListHeader h;
    std::memcpy(&h, base, sizeof h);
    for (int i = 0; i < h.count; ++i) {
      UserPaperRecord r;
      std::memcpy(&r, base + sizeof h + size_t(i) * sizeof r, sizeof r);
      out.emplace_back(r.id, std::u16string(r.name));
    }
    UnlockUserPaperList();
    return out;
  }
  static HWND Item(HWND d, int id) { return GetDlgItem(d, id); }
  std::u16string String(UINT id) {
    WCHAR s[256] = {};
    LoadStringW(ctx_->hStringModule, id, s, 256);
    return s;
  }
  int PositionOf(HWND d, int id, LRESULT data) {
    LRESULT n = SendDlgItemMessageW(d, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
      if (SendDlgItemMessageW(d, id, CB_GETITEMDATA, WPARAM(i), 0) == data) return int(i);
    return -1;
  }
  SizeLimitRecord limits_{};
};

TEST_F(PaperOptionsTest, ChecksWriteTheirFields) {
  struct Case {
    int control;
    std::function<int(const DriverDevmode*)> field;
  } cases[] = {
      {IDC_AUTO_TRAY, [](const DriverDevmode* dm) { return int(dm->UDautotray); }},
      {IDC_SIZE_CHECK, [](const DriverDevmode* dm) { return dm->wPaperCheckFlags & 0x1; }},
      {IDC_INTRAY_SIZE, [](const DriverDevmode* dm) { return (dm->wPaperCheckFlags >> 2) & 0x1; }},
      {IDC_MPF_MANUAL, [](const DriverDevmode* dm) { return int(dm->UDMPFisManual); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    const int before = c.field(Dm());
    ASSERT_EQ(Run([&](HWND d) {
                EXPECT_EQ(IsDlgButtonChecked(d, c.control), before ? BST_CHECKED : BST_UNCHECKED);
                UserClick(Item(d, c.control));
                EXPECT_EQ(IsDlgButtonChecked(d, c.control), before ? BST_UNCHECKED : BST_CHECKED);
                UserClick(Item(d, IDOK));
              }),
              IDOK);
    EXPECT_EQ(c.field(Dm()), before ? 0 : 1);
  }
}

// OK stores the output paper with its size from the paper table.
TEST_F(PaperOptionsTest, OutputPaperAndItsSizeAtOk) {
  struct Case {
    int paper;
    SHORT width, length;
  } cases[] = {{9, 2100, 2970}, {1, 2159, 2794}};
  for (const Case& c : cases) {
    ASSERT_EQ(Run([&](HWND d) {
                if (!(Dm()->dwFitFlags & 1)) UserClick(Item(d, IDC_FIT_TO_PAPER));
                EXPECT_EQ(Dm()->dwFitFlags & 1, 1u);
                int pos = PositionOf(d, IDC_OUTPUT_PAPER_LIST, c.paper);
                ASSERT_GE(pos, 0) << c.paper;
                UserSelect(Item(d, IDC_OUTPUT_PAPER_LIST), pos);
                UserClick(Item(d, IDOK));
              }),
              IDOK);
    EXPECT_EQ(Dm()->dwOutputPaper, c.paper);
    EXPECT_EQ(Dm()->wOutputCustomWidth, c.width) << c.paper;
    EXPECT_EQ(Dm()->wOutputCustomLength, c.length) << c.paper;
    EXPECT_EQ(Dm()->dwFitFlags & 0x10, 0u);
    EXPECT_EQ(GetI16(Dm(), OFF_SAVED_SETTING_INDEX), 1);
  }
}

// Cancel puts back the first 200 private bytes, the seven option words and
// the six paper words: the DEVMODE is as it was.
TEST_F(PaperOptionsTest, CancelRestoresEverything) {
  ctx_->modelCaps.dwCapabilities &= ~DWORD(CAP_A3_PRINTER);
  // Letter on tray 1 with a cover from tray 1 suits this model.
  Dm()->dm.dmPaperSize = 1;
  Dm()->dm.dmDefaultSource = 1;
  Dm()->wCoverSource = 1;
  Dm()->dwFitFlags = 0;
  Dm()->dwOutputPaper = 9;
  const DriverDevmode before = *Dm();
  ASSERT_EQ(Run([&](HWND d) {
              UserClick(Item(d, IDC_FIT_TO_PAPER));
              int pos = PositionOf(d, IDC_OUTPUT_PAPER_LIST, 1);
              ASSERT_GE(pos, 0);
              UserSelect(Item(d, IDC_OUTPUT_PAPER_LIST), pos);
              EXPECT_EQ(Dm()->dwOutputPaper, 1);
              for (int id : {IDC_AUTO_TRAY, IDC_SIZE_CHECK, IDC_INTRAY_SIZE, IDC_MPF_MANUAL})
                UserClick(Item(d, id));
              UserClick(Item(d, IDC_COVER_PRINT));
              EXPECT_EQ(Dm()->UDCoverPrint, 1);
              EXPECT_TRUE(Shown(Item(d, IDC_COVER_SOURCE_LIST)));
              const int tray1 = PositionOf(d, IDC_COVER_SOURCE_LIST, FindSourceIndex(&ctx_->modelCaps, 1));
              EXPECT_EQ(SendDlgItemMessageW(d, IDC_COVER_SOURCE_LIST, CB_GETCURSEL, 0, 0), tray1);
              UserClick(Item(d, IDCANCEL));
            }),
            IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, Dm(), sizeof before), 0);
}

TEST_F(PaperOptionsTest, LongEdgeFeedOnlyOnA3Models) {
  ctx_->modelCaps.dwCapabilities &= ~DWORD(CAP_A3_PRINTER);
  Dm()->dm.dmPaperSize = 1;
  Dm()->dm.dmDefaultSource = 1;
  Dm()->wCoverSource = 1;
  Run([&](HWND d) {
    EXPECT_FALSE(Shown(Item(d, IDC_LONG_EDGE_FEED)));
    UserClick(Item(d, IDC_COVER_PRINT));  // no long-edge test here
    EXPECT_EQ(Dm()->UDCoverPrint, 1);
    UserClick(Item(d, IDCANCEL));
  });
  EXPECT_EQ(Dm()->UDCoverPrint, 0);
}

// On an A3 model, cover printing without long-edge feed raises the cover
// conflict; declining it leaves cover printing off.
TEST_F(PaperOptionsTest, CoverConflictOnA3ModelsCanBeDeclined) {
  ctx_->modelCaps.dwCapabilities |= CAP_A3_PRINTER;
  ctx_->modelCaps.wModelID = 32;
  Dm()->wPaperCheckFlags = 0;
  Dm()->UDCoverPrint = 0;
  TakeUserCalls();
  Run([&](HWND d) {
    EXPECT_TRUE(Shown(Item(d, IDC_LONG_EDGE_FEED)));
    ScriptDialog(nullptr, [](HWND conflict) { UserClick(GetDlgItem(conflict, IDCANCEL)); });
    UserClick(Item(d, IDC_COVER_PRINT));
    EXPECT_EQ(Dm()->UDCoverPrint, 0);
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_COVER_PRINT), BST_UNCHECKED);
    EXPECT_FALSE(Shown(Item(d, IDC_COVER_SOURCE_LIST)));
    UserClick(Item(d, IDCANCEL));
  });
  int dialogs = 0;
  for (const UserCall& c : TakeUserCalls()) dialogs += c.name == "DialogBox";
  EXPECT_GE(dialogs, 2);  // this one and the conflict dialog
}

// Delete a stored paper, change one, add one: the section is rewritten, the
// new paper takes the counter's next id, the hidden paper keeps its place
// behind the shown ones, and a process holding the old list sees the new.
TEST_F(PaperOptionsTest, UserPaperDialogRewritesTheSection) {
  const int w = (limits_.minWidth + limits_.maxWidth) / 2 / 10 * 10;
  const int l = w + 100;
  ASSERT_LE(l, limits_.maxLength);
  const std::u16string hidden = u"Banner,1000," + Number(limits_.maxLength + 100) + u",0,0";
  StorePapers({{357, Fits(u"Card", w, l)}, {360, Fits(u"Label", w, l)}, {361, hidden}}, 4);
  // Another process's list, from before the change.
  HGLOBAL otherProcess = nullptr;
  {
    EnterCriticalSection(&DriverLock);
    SIZE_T cb = GlobalSize(UserPaperList);
    otherProcess = GlobalAlloc(GMEM_MOVEABLE, cb);
    std::memcpy(GlobalLock(otherProcess), GlobalLock(UserPaperList), cb);
    GlobalUnlock(otherProcess);
    GlobalUnlock(UserPaperList);
    LeaveCriticalSection(&DriverLock);
  }
  WCHAR wideText[16] = {};
  FormatScaledNumber(wideText, 16, w + 10, 1);
  WCHAR width[16] = {}, length[16] = {};
  FormatScaledNumber(width, 16, w, 1);
  FormatScaledNumber(length, 16, l, 1);
  ASSERT_EQ(Run([&](HWND d) {
              ScriptDialog(nullptr, [&](HWND up) {
                EXPECT_EQ(SendDlgItemMessageW(up, IDC_UP_LIST, LB_GETCOUNT, 0, 0),
                          2);  // the banner is hidden
                UserSelect(GetDlgItem(up, IDC_UP_LIST), 1);
                ScriptMessageBox(IDYES);
                UserClick(GetDlgItem(up, IDC_UP_DELETE));
                UserSelect(GetDlgItem(up, IDC_UP_LIST), 0);
                UserType(GetDlgItem(up, IDC_UP_WIDTH), wideText);
                UserClick(GetDlgItem(up, IDC_UP_CHANGE));
                UserType(GetDlgItem(up, IDC_UP_NAME), u"Postal");
                UserType(GetDlgItem(up, IDC_UP_WIDTH), width);
                UserType(GetDlgItem(up, IDC_UP_LENGTH), length);
                UserClick(GetDlgItem(up, IDC_UP_ADD));
                UserClick(GetDlgItem(up, IDOK));
              });
              UserClick(Item(d, IDC_USER_PAPERS));
              UserClick(Item(d, IDCANCEL));  // the list stays written
            }),
            IDCANCEL);
  EXPECT_EQ(Ini(u"UserDefPaper", u"PaperEntry"), u"357,362,361,");
  EXPECT_EQ(Ini(u"UserDefPaper", u"numDefine"), u"3");
  EXPECT_EQ(Ini(u"UserDefPaper", u"UpdateNo"), u"5");
  EXPECT_EQ(Ini(u"UserDefPaper", u"Paper357"), Fits(u"Card", w + 10, l));
  EXPECT_EQ(Ini(u"UserDefPaper", u"Paper362"), Fits(u"Postal", w, l));
  EXPECT_EQ(Ini(u"UserDefPaper", u"Paper360"), u"");
  EXPECT_EQ(Ini(u"UserDefPaper", u"Paper361"), hidden);
  const std::vector<std::pair<int, std::u16string>> want = {
      {357, u"Card"}, {362, u"Postal"}, {361, u"Banner"}};
  EXPECT_EQ(Listed(), want);
  // The other process: its list is of UpdateNo 4, the file's is 5.
  EnterCriticalSection(&DriverLock);
  HGLOBAL ours = UserPaperList;
  UserPaperList = otherProcess;
  LeaveCriticalSection(&DriverLock);
  EXPECT_EQ(Listed().size(), 3u);
  EXPECT_EQ(Listed()[1].second, u"Label");
  ReloadUserPaperList();
  EXPECT_EQ(Listed(), want);
  GlobalFree(ours);
}

// The list is the machine's: OK in a dialog that showed 32 of 40 fitting
// papers keeps all 40, the unshown ones behind the shown.
TEST_F(PaperOptionsTest, PapersTheDialogDidNotShowAreKept) {
  const int w = (limits_.minWidth + limits_.maxWidth) / 2 / 10 * 10;
  std::vector<std::pair<int, std::u16string>> papers;
  std::u16string entry;
  for (int id = 357; id < 357 + 40; ++id) {
    papers.emplace_back(id, Fits((u"P" + Number(id)).c_str(), w, w + 10));
    entry += Number(id) + u",";
  }
  StorePapers(papers, 1);
  Run([&](HWND d) {
    ScriptDialog(nullptr, [&](HWND up) {
      EXPECT_EQ(SendDlgItemMessageW(up, IDC_UP_LIST, LB_GETCOUNT, 0, 0), 32);
      UserClick(GetDlgItem(up, IDOK));
    });
    UserClick(Item(d, IDC_USER_PAPERS));
    UserClick(Item(d, IDCANCEL));
  });
  EXPECT_EQ(Ini(u"UserDefPaper", u"PaperEntry"), entry);
  EXPECT_EQ(Ini(u"UserDefPaper", u"numDefine"), u"40");
  EXPECT_EQ(Ini(u"UserDefPaper", u"Paper396"), papers.back().second);
  EXPECT_EQ(Listed().size(), 40u);
}

// A name that starts with a blank reaches another process whole: the
// profile read trims a value's leading blanks, so the value is quoted.
TEST_F(PaperOptionsTest, ALeadingBlankOfANameSurvivesTheSettingsFile) {
  const int w = (limits_.minWidth + limits_.maxWidth) / 2 / 10 * 10;
  WCHAR width[16] = {}, length[16] = {};
  FormatScaledNumber(width, 16, w, 1);
  FormatScaledNumber(length, 16, w + 100, 1);
  Run([&](HWND d) {
    ScriptDialog(nullptr, [&](HWND up) {
      UserType(GetDlgItem(up, IDC_UP_NAME), u" Card");
      UserType(GetDlgItem(up, IDC_UP_WIDTH), width);
      UserType(GetDlgItem(up, IDC_UP_LENGTH), length);
      UserClick(GetDlgItem(up, IDC_UP_ADD));
      UserClick(GetDlgItem(up, IDOK));
    });
    UserClick(Item(d, IDC_USER_PAPERS));
    UserClick(Item(d, IDCANCEL));
  });
  const std::vector<std::pair<int, std::u16string>> want = {{357, u" Card"}};
  EXPECT_EQ(Listed(), want);
  // Another process builds its list from the file.
  EnterCriticalSection(&DriverLock);
  GlobalFree(UserPaperList);
  UserPaperList = nullptr;
  LeaveCriticalSection(&DriverLock);
  ReloadUserPaperList();
  EXPECT_EQ(Listed(), want);
  EXPECT_EQ(Ini(u"UserDefPaper", u"Paper357"), u" Card," + Number(w) + u"," + Number(w + 100) + u",0,0");
}

// Ids: the counter's next while it is at 611 or below; past that the
// lowest id from 356 the old list does not use, the search going on upward.
TEST_F(PaperOptionsTest, NewIdsFromTheCounterThenTheLowestFree) {
  const int w = (limits_.minWidth + limits_.maxWidth) / 2;
  struct Case {
    const char* name;
    std::vector<int> stored;
    std::u16string entry;
  } cases[] = {
      {"counter below the end", {356, 400}, u"356,400,401,402,"},
      {"counter at 611", {356, 611}, u"356,611,612,357,"},
      {"counter past 611", {356, 357, 359, 612}, u"356,357,359,612,358,360,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<int, std::u16string>> stored;
    for (int id : c.stored) stored.emplace_back(id, Fits((u"P" + Number(id)).c_str(), w, w + 10));
    StorePapers(stored, 1);
    UserPaperDialogParam p{ctx_, nullptr, nullptr, nullptr};
    std::vector<int> shown = c.stored;
    for (int i = 0; i < 2; ++i) {
      UserPaperRecord r{};
      r.name[0] = u'N';
      r.name[1] = char16_t(u'0' + i);
      r.width = SHORT(w);
      r.length = SHORT(w + 10);
      shown.push_back(UpdatePaperEditList(&p.hEditList, PEL_ADD, &r));
    }
    p.hResultList = GlobalAlloc(GMEM_MOVEABLE, sizeof(INT) * (shown.size() + 1));
    auto* l = static_cast<PaperIdListHeader*>(GlobalLock(p.hResultList));
    l->count = INT(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) l->ids[i] = shown[i];
    GlobalUnlock(p.hResultList);
    EXPECT_EQ(SaveUserPaperList(ctx_, &p), USER_PAPERS_SAVED);
    EXPECT_EQ(Ini(u"UserDefPaper", u"PaperEntry"), c.entry);
    GlobalFree(p.hEditList);
    GlobalFree(p.hResultList);
  }
}

// An id list longer than the readers' 2,048-character buffer is refused:
// the file and the shared list stay as they were.
TEST_F(PaperOptionsTest, IdListBeyondTheReadersBufferIsRefused) {
  // 410 papers outside the limits with four-digit ids: 2,050 characters.
  EnterCriticalSection(&DriverLock);
  if (UserPaperList) GlobalFree(UserPaperList);
  const int n = 410;
  UserPaperList =
      GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(UserPaperListHeader) + n * sizeof(UserPaperRecord));
  auto* base = static_cast<BYTE*>(GlobalLock(UserPaperList));
  UserPaperListHeader h{SHORT(1000 + n - 1), SHORT(n), 7};
  std::memcpy(base, &h, sizeof h);
  for (int i = 0; i < n; ++i) {
    UserPaperRecord r{};
    r.id = SHORT(1000 + i);
    r.name[0] = u'B';
    r.width = 1000;
    r.length = SHORT(limits_.maxLength + 100);
    std::memcpy(base + sizeof h + size_t(i) * sizeof r, &r, sizeof r);
  }
  GlobalUnlock(UserPaperList);
  HGLOBAL list = UserPaperList;
  LeaveCriticalSection(&DriverLock);
  PutIni(u"UserDefPaper", u"PaperEntry", u"untouched");
  UserPaperDialogParam p{ctx_, nullptr, nullptr, GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(INT) * 2)};
  EXPECT_EQ(SaveUserPaperList(ctx_, &p), USER_PAPERS_TOO_LONG);
  EXPECT_EQ(Ini(u"UserDefPaper", u"PaperEntry"), u"untouched");
  EXPECT_EQ(UserPaperList, list);
  GlobalFree(p.hResultList);
  // The dialog says so.
  TakeUserCalls();
  Run([&](HWND d) {
    ScriptDialog(nullptr, [](HWND up) { UserClick(GetDlgItem(up, IDOK)); });
    ScriptMessageBox(IDOK);
    UserClick(Item(d, IDC_USER_PAPERS));
    UserClick(Item(d, IDCANCEL));
  });
  std::vector<std::u16string> boxes;
  for (const UserCall& c : TakeUserCalls())
    if (c.name == "MessageBoxW") boxes.push_back(c.text);
  EXPECT_EQ(boxes, std::vector<std::u16string>{String(IDS_USER_PAPER_LIST_FULL)});
}

TEST_F(PaperOptionsTest, PictureOfTheDialog) {
  ctx_->modelCaps.dwCapabilities |= CAP_A3_PRINTER;
  Dm()->UDCoverPrint = 1;
  Run([&](HWND d) {
    const sheetshot::Picture picture = sheetshot::RenderWindow(d);
    EXPECT_EQ(pagestest::BlankPictureControls(d, picture), std::vector<std::string>{});
    EXPECT_EQ(pagestest::TextsNotDrawn(picture, d), std::vector<int>{});
    std::string dir = std::string(VRDX_SOURCE_DIR) + "/out/pictures/setup";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(sheetshot::WritePng(picture, dir + "/paper_options.png", &error)) << error;
    UserClick(Item(d, IDCANCEL));
  });
}

}  // namespace
}  // namespace settingstest
