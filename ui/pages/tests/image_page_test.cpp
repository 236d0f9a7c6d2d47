// The colour page opened on the fixture model: the colour-matching lists of
// the CCM info file, sliders and their steps, lightness stored + 128, the
// mode radios' fields, and the colour sample utility refused when it is
// missing or its path does not fit.
#include "ui_pages/image_page.h"

#include "job_options_fixture.h"
#include "picture_probe.h"
#include "ui_pages/setting_groups.h"

namespace joboptstest {
namespace {

using plat::user::ScriptMessageBox;
using plat::user::UserScroll;
using settings::GetI16;
using settings::SetI16;

// Opens the colour page on the model entry KC1 and checks what it shows and what it stores in the
// DEVMODE. Tests first write the DEVMODE fields, model capabilities and CCM settings they need,
// then open the page, since much of what is checked happens on opening. After that they click,
// type, scroll or select and read the fields back. Tests that open the page more than once destroy
// the page and its parent in between, because OpenPage overwrites both handles.
class ImagePageTest : public JobOptsTest {
 protected:
  void SetUp() override {
    JobOptsTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it has to be asked
    // for here before its results are used.
    if (HasFatalFailure()) return;
    cap_ = DriverFile(u"zbtest.cap");
    ccm_ = DriverFile(u"ccminfo.ini");
    // This key ties the model to the file that Ccm writes, so both names must stay the same.
    ASSERT_TRUE(WritePrivateProfileStringW(u"KC1", u"CCMInfoFile", u"ccminfo.ini", cap_.c_str()));
  }
  HWND Open() { return OpenPage(IDD_IMAGE, ImageDlgProc); }
  void Ccm(const char16_t* section, const char16_t* key, const char16_t* value) {
    WritePrivateProfileStringW(section, key, value, ccm_.c_str());
  }
  // CB_GETLBTEXT takes no buffer length, so the list texts used in these tests must stay below 128
  // characters.
  std::vector<std::u16string> ListTexts(HWND d, int id) {
    std::vector<std::u16string> out;
    const LRESULT n = SendDlgItemMessageW(d, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR s[128] = {};
      SendDlgItemMessageW(d, id, CB_GETLBTEXT, WPARAM(i), LPARAM(s));
      out.push_back(s);
    }
    return out;
  }
  // The same pair of values that a click on radio 312 stores. Tests of the colour controls call it
  // before they open the page.
  void ManualColor() {
    SetI16(Dm(), settings::OFF_COLOR_ENABLED, 1);
    SetI16(Dm(), settings::OFF_COLOR_MODE, 0);
  }
  std::u16string cap_, ccm_;
};

// [Color] lists three settings but SettingID1 is missing: the list ends at
// the first, and the gamma settings follow from item 1.
TEST_F(ImagePageTest, MissingSettingIdTruncatesTheColourList) {
  Ccm(u"Color", u"SettingNum", u"3");
  Ccm(u"Color", u"SettingID0", u"5");
  Ccm(u"Color", u"SettingName5", u"Office");
  // A valid entry behind the gap shows that reading stops at the missing id and does not skip over
  // it.
  Ccm(u"Color", u"SettingID2", u"7");
  Ccm(u"Color", u"SettingName7", u"Never shown");
  Ccm(u"Gamma", u"SettingNum", u"2");
  Ccm(u"Gamma", u"SettingID0", u"9");
  Ccm(u"Gamma", u"SettingName9", u"Gamma 1.8");
  Ccm(u"Gamma", u"SettingID1", u"11");
  Ccm(u"Gamma", u"SettingName11", u"Gamma 2.2");
  Ccm(u"Config", u"Update", u"1");
  ManualColor();
  SetI16(Dm(), settings::OFF_COLOR_ADJUST, 3);
  SetI16(Dm(), IMG_OFF_CCM_KIND, 1);
  // Kind 1 means a gamma setting. Id 11 is the second of these, and one colour setting stands
  // before them, so the page must select item 2.
  SetI16(Dm(), IMG_OFF_CCM_ID, 11);
  HWND d = Open();
  EXPECT_EQ(ListTexts(d, IDC_IMG_CCM_LIST),
            (std::vector<std::u16string>{u"Office", u"Gamma 1.8", u"Gamma 2.2"}));
  EXPECT_EQ(GetCcmSettingCounts().colors, 1);
  EXPECT_EQ(GetCcmSettingCounts().gammas, 2);
  EXPECT_EQ(SendDlgItemMessageW(d, IDC_IMG_CCM_LIST, CB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(Enabled(d, IDC_IMG_CCM_LIST));
  WCHAR update[8] = {};
  // Opening the page turns the 1 written above into 0. The empty default would not match, so the
  // key must still be there.
  GetPrivateProfileStringW(u"Config", u"Update", u"", update, 8, ccm_.c_str());
  EXPECT_EQ(std::u16string(update), u"0");
  // Choosing the first gamma setting stores its kind and id.
  plat::user::UserSelect(GetDlgItem(d, IDC_IMG_CCM_LIST), 1);
  // Item 1 less the one colour setting is gamma index 0, whose id is 9. Item 0 below is the colour
  // setting, so the kind goes back to 0 and the id to 5.
  EXPECT_EQ(GetI16(Dm(), IMG_OFF_CCM_KIND), 1);
  EXPECT_EQ(GetI16(Dm(), IMG_OFF_CCM_ID), 9);
  plat::user::UserSelect(GetDlgItem(d, IDC_IMG_CCM_LIST), 0);
  EXPECT_EQ(GetI16(Dm(), IMG_OFF_CCM_KIND), 0);
  EXPECT_EQ(GetI16(Dm(), IMG_OFF_CCM_ID), 5);
  Keep(d, "color_page_manual");
}

TEST_F(ImagePageTest, UnlistedSettingFallsBackToTheFirstAndNoAdjustment) {
  Ccm(u"Color", u"SettingNum", u"1");
  Ccm(u"Color", u"SettingID0", u"5");
  Ccm(u"Color", u"SettingName5", u"Office");
  ManualColor();
  SetI16(Dm(), settings::OFF_COLOR_ADJUST, 3);
  SetI16(Dm(), IMG_OFF_CCM_KIND, 0);
  SetI16(Dm(), IMG_OFF_CCM_ID, 42);
  HWND d = Open();
  // Id 42 is not in the list, so opening alone replaces it with the first id, 5. The adjustment
  // drops from 3 to 0 as well, which is why the list ends up disabled.
  EXPECT_EQ(GetI16(Dm(), IMG_OFF_CCM_ID), 5);
  EXPECT_EQ(GetI16(Dm(), settings::OFF_COLOR_ADJUST), 0);
  EXPECT_TRUE(Checked(d, 341));
  EXPECT_FALSE(Enabled(d, IDC_IMG_CCM_LIST));
}

TEST_F(ImagePageTest, NoSettingsHideColourMatching) {
  ManualColor();
  // With listed settings this value enables the list, as the first test shows. Here it must not
  // bring the controls back.
  SetI16(Dm(), settings::OFF_COLOR_ADJUST, 3);
  HWND d = Open();
  EXPECT_FALSE(Visible(d, 345));
  EXPECT_FALSE(Visible(d, IDC_IMG_CCM_LIST));
  EXPECT_FALSE(GetCcmSettingCounts().any);
}

TEST_F(ImagePageTest, LightnessOutOfRangeShowsTheMiddleAndIsStoredBack) {
  SetI16(Dm(), settings::OFF_COLOR_ENABLED, 0);
  SetI16(Dm(), settings::OFF_DARKNESS, 200);
  SetI16(Dm(), settings::OFF_CONTRAST, 100);
  SetI16(Dm(), settings::OFF_COLOR_DARKNESS, 60);
  HWND d = Open();
  // The stored 200 means 200 - 128 = 72, which is beyond 50, so the page shows 0 and stores 128.
  // The contrast of 100 means -28, which is in range and stays.
  EXPECT_EQ(Text(d, 2609), u"0");
  EXPECT_EQ(Text(d, 2613), u"-28");
  EXPECT_EQ(GetI16(Dm(), settings::OFF_DARKNESS), 128);
  EXPECT_EQ(GetI16(Dm(), settings::OFF_CONTRAST), 100);
  // The colour fields are stored without the 128, so 60 is simply too large and becomes 0, even
  // though the page opens in monochrome.
  EXPECT_EQ(GetI16(Dm(), settings::OFF_COLOR_DARKNESS), 0);
  // The slider runs from 0 to 100 for -50 to 50, so lightness 0 stands at 50.
  EXPECT_EQ(SendDlgItemMessageW(d, IDC_IMG_MONO_LIGHT, SBM_GETPOS, 0, 0), 50);
  Keep(d, "color_page_monochrome");
}

// A scroll bar moves 1 per line and 5 per page; a trackbar by its page
// size, 10.
TEST_F(ImagePageTest, SliderSteps) {
  SetI16(Dm(), settings::OFF_COLOR_ENABLED, 0);
  SetI16(Dm(), settings::OFF_DARKNESS, 128);
  HWND d = Open();
  HWND mono = GetDlgItem(d, IDC_IMG_MONO_LIGHT);
  // The steps build on each other: 0 + 1 = 1, 1 + 5 = 6, 6 - 1 = 5, 5 - 5 = 0. Reordering them
  // changes the expected values.
  struct Step {
    int code, lightness;
  } steps[] = {{SB_LINERIGHT, 1}, {SB_PAGERIGHT, 6}, {SB_LINELEFT, 5}, {SB_PAGELEFT, 0}};
  for (const Step& s : steps) {
    UserScroll(mono, s.code);
    EXPECT_EQ(GetI16(Dm(), settings::OFF_DARKNESS), 128 + s.lightness) << s.code;
    EXPECT_EQ(int(GetDlgItemInt(d, 2609, nullptr, TRUE)), s.lightness) << s.code;
  }
  // OpenPage is about to overwrite both handles, and TearDown destroys only the last pair, so this
  // one has to go here.
  DestroyWindow(page_);
  DestroyWindow(parent_);
  page_ = parent_ = nullptr;
  ManualColor();
  SetI16(Dm(), settings::OFF_COLOR_DARKNESS, 0);
  d = Open();
  UserScroll(GetDlgItem(d, IDC_IMG_COLOR_LIGHT), TB_PAGEDOWN);
  EXPECT_EQ(GetI16(Dm(), settings::OFF_COLOR_DARKNESS), 10);
  EXPECT_EQ(Text(d, 352), u"10");
  UserScroll(GetDlgItem(d, IDC_IMG_COLOR_LIGHT), TB_BOTTOM);
  // The upper end of the range, stored as it is because colour lightness has no offset.
  EXPECT_EQ(GetI16(Dm(), settings::OFF_COLOR_DARKNESS), 50);
}

TEST_F(ImagePageTest, TypedLightnessMovesTheSlider) {
  ManualColor();
  SetI16(Dm(), settings::OFF_COLOR_CONTRAST, 0);
  HWND d = Open();
  plat::user::UserType(GetDlgItem(d, 357), u"-12");
  EXPECT_EQ(GetI16(Dm(), settings::OFF_COLOR_CONTRAST), -12);
  // The position is the typed value plus 50: -12 + 50 = 38.
  EXPECT_EQ(SendDlgItemMessageW(d, IDC_IMG_COLOR_CONTRAST, TBM_GETPOS, 0, 0), 38);
}

TEST_F(ImagePageTest, ModeRadiosWriteTheirFields) {
  // A -1 says that the click must leave the field alone. Radio 313, for example, turns colour off
  // but keeps the last colour mode.
  struct Case {
    int radio;
    int colorEnabled, colorMode, screen, manual, last, dmColor;
  } cases[] = {
      {311, 1, 3, 1, 0, 3, DMCOLOR_COLOR},         {312, 1, 0, 0, 1, 0, DMCOLOR_COLOR},
      {314, 1, 1, 0, -1, 1, DMCOLOR_COLOR},        {315, 1, 2, 0, -1, 2, DMCOLOR_COLOR},
      {313, 0, 0, -1, -1, -1, DMCOLOR_MONOCHROME},
  };
  HWND d = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    // No radio writes 7, so a 7 that is still there after the click proves the field was not
    // touched.
    SetI16(Dm(), settings::OFF_MANUAL_COLOR, 7);
    SetI16(Dm(), settings::OFF_COLOR_SCREEN, 7);
    SetI16(Dm(), IMG_OFF_LAST_COLOR_MODE, 7);
    Click(d, c.radio);
    EXPECT_TRUE(Checked(d, c.radio));
    EXPECT_EQ(GetI16(Dm(), settings::OFF_COLOR_ENABLED), c.colorEnabled);
    EXPECT_EQ(GetI16(Dm(), settings::OFF_COLOR_MODE), c.colorMode);
    EXPECT_EQ(GetI16(Dm(), settings::OFF_COLOR_SCREEN), c.screen < 0 ? 7 : c.screen);
    EXPECT_EQ(GetI16(Dm(), settings::OFF_MANUAL_COLOR), c.manual < 0 ? 7 : c.manual);
    EXPECT_EQ(GetI16(Dm(), IMG_OFF_LAST_COLOR_MODE), c.last < 0 ? 7 : c.last);
    EXPECT_EQ(Dm()->dm.dmColor, c.dmColor);
    // All cases share one page, so each click must also hide what the radio before it had shown.
    EXPECT_EQ(Visible(d, 2610), c.colorEnabled == 0);
    EXPECT_EQ(Visible(d, 353), c.radio == 312);
  }
}

// The black finish picture shows the setting the page opens with, on a
// model with the three radios (the same picture a click on the radio
// shows) and on one with the two radios, where nothing fills it otherwise.
TEST_F(ImagePageTest, BlackFinishPictureShowsTheSettingOnOpening) {
  auto pictureOf = [](HWND d) {
    return pagestest::AreaOf(sheetshot::RenderWindow(d), d, GetDlgItem(d, 374));
  };
  // An area made up of nothing but the dialog's face colour counts as empty.
  auto blank = [](const std::vector<COLORREF>& area) {
    return pagestest::CountIn(area, GetSysColor(COLOR_BTNFACE)) == int(area.size());
  };
  // With CAP_MKK the flags pick the radio, 4 for 373 and 2 for 372. Without it the flags stay 1
  // and select alone differs. A radio of 0 means that there is none to click.
  struct Case {
    bool mkk;
    int flags, select, radio;
  } cases[] = {{true, 4, 1, 373}, {true, 2, 1, 372}, {false, 1, 0, 0}, {false, 1, 1, 0}};
  std::vector<COLORREF> twoRadios[2];
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mkk << " " << c.flags << " " << c.select);
    if (c.mkk)
      ctx_->modelCaps.dwCapabilities |= CAP_MKK;
    else
      ctx_->modelCaps.dwCapabilities &= ~DWORD(CAP_MKK);
    ManualColor();
    SetI16(Dm(), settings::OFF_BLACK_FINISH_FLAGS, c.flags);
    SetI16(Dm(), settings::OFF_BLACK_FINISH_SELECT, c.select);
    HWND d = Open();
    ASSERT_TRUE(Visible(d, 374));
    // Taken before any click, because a click on the radio draws the picture too and would hide a
    // missing one.
    const std::vector<COLORREF> opened = pictureOf(d);
    ASSERT_FALSE(opened.empty());
    EXPECT_FALSE(blank(opened)) << "the black finish picture is empty";
    if (c.radio) {
      Click(d, c.radio);
      EXPECT_EQ(opened, pictureOf(d)) << "the picture its radio shows";
    } else {
      twoRadios[c.select] = opened;
    }
    DestroyWindow(page_);
    DestroyWindow(parent_);
    page_ = parent_ = nullptr;
  }
  // Without this check, one fixed picture for both settings would pass.
  EXPECT_NE(twoRadios[0], twoRadios[1]) << "black only and the composite black look alike";
}

TEST_F(ImagePageTest, DitherRadiosKeepTheOtherByte) {
  SetI16(Dm(), settings::OFF_DITHER, 0x0001);
  HWND d = Open();
  Click(d, 2599);
  // The field holds two choices, one in each byte. Radio 2599 sets the high byte to 0xFF and
  // leaves the low 0x01, then 2595 changes only the low byte to 0x03. The cast to WORD matters
  // because GetI16 returns a signed value, and 0xFF01 would compare as -255.
  EXPECT_EQ(WORD(GetI16(Dm(), settings::OFF_DITHER)), 0xFF01);
  Click(d, 2595);
  EXPECT_EQ(WORD(GetI16(Dm(), settings::OFF_DITHER)), 0xFF03);
  Click(d, 2598);
  EXPECT_EQ(WORD(GetI16(Dm(), settings::OFF_DITHER)), 0xFE03);
}

TEST_F(ImagePageTest, MonochromeModelsKeepOnlyMonochromeAndNatural) {
  ctx_->modelCaps.dwCapabilities |= CAP_MONOCHROME;
  HWND d = Open();
  for (int id : {311, 312, 314}) EXPECT_FALSE(Enabled(d, id)) << id;
  for (int id : {313, 315}) EXPECT_TRUE(Enabled(d, id)) << id;
}

TEST_F(ImagePageTest, SampleUtilityRefusedWhenMissingOrTooLong) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"KC1", u"QuibelRegPath", u"Software\\Quibel", cap_.c_str()));
  ManualColor();
  HWND d = Open();
  // Empties the record of earlier calls, so that the comparison below sees only the box of this
  // attempt.
  Boxes();
  ScriptMessageBox(IDOK);
  // The registry key named in the cap file does not exist yet, so this is the missing case.
  EXPECT_FALSE(StartColorSampleUtility(d, ctx_));
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{String(8910)});

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quibel", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // The folder alone has 3 + 510 = 513 characters, and it must be refused with the same message as
  // a missing utility.
  std::u16string folder = u"C:\\" + std::u16string(510, u'q');
  // The size is in bytes and includes the ending null: (513 + 1) * 2 = 1028.
  ASSERT_EQ(RegSetValueExW(key, u"Install", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           DWORD((folder.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ScriptMessageBox(IDOK);
  EXPECT_FALSE(StartColorSampleUtility(d, ctx_));
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{String(8910)});
}

// Choosing "User Settings" in the saved-setting list leaves Delete with
// nothing to delete: it is disabled, and enabled again for a stored one.
TEST_F(ImagePageTest, DeleteFollowsTheSavedSettingChoice) {
  WCHAR user[256] = {};
  // GetUserNameW reads the buffer size from here and writes the length back.
  DWORD n = 256;
  ASSERT_TRUE(GetUserNameW(user, &n));
  // Saved settings are kept per user, so the section has to carry the name of the account that
  // runs the test.
  const std::u16string section = std::u16string(user) + u", KC1DEF, Driver Setting File";
  PutIni(section, u"Entry", u"1,2,3,");
  PutIni(section, u"numDefine", u"3");
  PutIni(section, u"FILE3", u"Mine");
  ctx_->canModify = TRUE;
  HWND d = Open();
  EXPECT_FALSE(Enabled(d, 143));
  // Item 2 is the stored setting. The order goes from it to each of the other two items, so the
  // button is seen to turn off twice and on again in between.
  const struct {
    int item;
    bool enabled;
  } choices[] = {{2, true}, {1, false}, {2, true}, {0, false}};
  for (const auto& c : choices) {
    plat::user::UserSelect(GetDlgItem(d, 141), c.item);
    EXPECT_EQ(Enabled(d, 143), c.enabled) << "item " << c.item;
  }
}

}  // namespace
}  // namespace joboptstest
