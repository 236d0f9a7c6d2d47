// The watermark dialogs: what they send the preview, the custom colours of
// the colour chooser, and new, edit and delete with OK saving the list and
// Cancel reloading it.
#include "ui_pages/watermark_dialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "driverdata/common_tables.h"
#include "driverdata/model_lookups.h"
#include "driverdata/user_default_offsets.h"
#include "job_options_fixture.h"
#include "ui_core/process_state.h"
#include "ui_pages/watermark_dialog_state.h"
#include "ui_pages/watermark_preview.h"

namespace joboptstest {
namespace {

using plat::user::ScriptDialog;
using plat::user::ScriptMessageBox;
using plat::user::UserType;

// Checks the watermark pages from three sides: the messages the preview is fed, the sixteen custom
// colours kept in the settings file, and the list dialog with the editor it opens. For the feed, a
// recorder window takes the preview's place and the tests compare what arrived, in order. For the
// dialogs, LoadList fills the settings section and the context's list, RunList plays a scenario
// inside the modal dialog, and SectionValues reads back what was saved. The recorded messages and
// the colour array outlive a single test, so tests clear or fill them before relying on them.
constexpr char16_t kSection[] = u"Watermark";
// The first field is the size, the third the colour as one decimal COLORREF (255 is pure red), and
// the eleventh the text. Fields are split at commas, so a text cannot hold one.
constexpr char16_t kTopSecret[] = u"72,45,255,0,0,400,0,0,Arial,,TOP SECRET,,,3,0,0";
constexpr char16_t kDraft[] = u"60,30,0,0,255,400,0,0,Arial,,DRAFT,,,3,0,0";

// A preview stand-in that keeps every message, with the texts it was sent.
struct Sent {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  // Copied while the message is handled, since the pointer in lp need not stay valid once the send
  // returns. Tests compare this and not lp for texts.
  std::u16string text;
};
// The window procedure has no test object to write to, so the record is static and has to be
// cleared between feeds.
std::vector<Sent>& SentMessages() {
  static std::vector<Sent> sent;
  return sent;
}
LRESULT CALLBACK PreviewRecorder(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Creation and other system messages lie below WM_USER and are passed on, so the counts in the
  // tests cover the preview's own messages alone.
  if (msg >= WM_USER) {
    Sent s{msg, wp, lp, {}};
    if (msg == WMKM_SETTEXT && lp) s.text = reinterpret_cast<LPCWSTR>(lp);
    SentMessages().push_back(s);
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// The casts to WORD keep a negative number within its half: -20 becomes 65516 and does not spill
// into the high word.
LPARAM Pair(int low, int high) {
  return LPARAM(MAKELONG(WORD(low), WORD(high)));
}

class WatermarkDialogTest : public JobOptsTest {
 protected:
  void SetUp() override {
    JobOptsTest::SetUp();
    if (HasFatalFailure()) return;
    // Cleared before the test as well as after it, so entries left in the settings file cannot add
    // to the counts.
    ClearSection(kSection);
    SetUd16(UD_JobInfo, 0);
    ClearSection(u"Custom Colors");
  }
  void TearDown() override {
    ClearSection(kSection);
    ClearSection(u"Custom Colors");
    JobOptsTest::TearDown();
  }
  // A window holding a recording preview (912) the feed goes to.
  HWND RecordingHost() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PreviewRecorder;
    wc.lpszClassName = u"WmkPreviewRecorder";
    // From the second test on this fails because the class already exists, and the window below is
    // then created from the existing one.
    RegisterClassW(&wc);
    host_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExW(0, u"WmkPreviewRecorder", u"", WS_CHILD, 0, 0, 80, 80, host_,
                    HMENU(INT_PTR(IDC_WMK_PREVIEW)), nullptr, nullptr);
    // Cleared last, so a test starts with an empty record. The caller destroys the host, and the
    // recorder goes with it as its child.
    SentMessages().clear();
    return host_;
  }
  // The values differ from one another, so a message carrying the wrong field shows up. The record
  // starts zeroed, which terminates the two copied strings as long as they are shorter than their
  // arrays.
  WatermarkRecord Record(const char16_t* text) {
    WatermarkRecord r{};
    r.size = 50;
    r.angle = -45;
    r.color = 0x112233;
    r.offsetX = -20;
    r.offsetY = 30;
    r.basePos = 2;
    r.trim = 1;
    r.weight = 700;
    std::u16string face = u"DejaVu Sans", t = text;
    std::copy(face.begin(), face.end(), r.faceName);
    std::copy(t.begin(), t.end(), r.text);
    return r;
  }
  INT_PTR RunList(const std::function<void(HWND)>& scenario) {
    return RunModal(IDD_WATERMARK_LIST, WatermarkDlg, scenario);
  }
  // Row 0 is there even without watermarks and stands for none, so the first watermark is row 1
  // and the size is one more than their number.
  std::vector<std::u16string> ListItems(HWND d) {
    std::vector<std::u16string> out;
    const LRESULT n = SendDlgItemMessageW(d, IDC_WMK_LIST, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // LB_GETTEXT takes no buffer length, so the item texts must stay under 128 characters.
      WCHAR s[128] = {};
      SendDlgItemMessageW(d, IDC_WMK_LIST, LB_GETTEXT, WPARAM(i), LPARAM(s));
      out.push_back(s);
    }
    return out;
  }
  std::vector<std::u16string> SectionValues() {
    WCHAR keys[2048] = {};
    // A null key name asks for all the keys of the section, each ended by a terminator and the
    // whole by one more. The loop steps over one key at a time and stops at the empty one.
    GetPrivateProfileStringW(kSection, nullptr, u"", keys, 2048, SettingsFilePath);
    std::vector<std::u16string> out;
    for (LPCWSTR k = keys; *k; k += std::char_traits<char16_t>::length(k) + 1)
      out.push_back(Ini(kSection, k));
    return out;
  }
  // Writes the entries and then loads them as the program would. The list is emptied first, so
  // that it holds this section's entries alone.
  void LoadList(std::initializer_list<std::pair<const char16_t*, const char16_t*>> entries) {
    for (auto& [key, value] : entries) PutIni(kSection, key, value);
    ClearHandleList(ctx_->watermarkList);
    ASSERT_EQ(LoadWatermarkList(ctx_), 0);
  }
  HWND host_ = nullptr;
};

TEST_F(WatermarkDialogTest, FeedSendsTheRecordInOrder) {
  HWND host = RecordingHost();
  SetUd16(UD_WM_XOffset, 101);
  SetUd16(UD_WM_YOffset, 50);
  // 256 is DMPAPER_USER, so the page size comes from the width and length set below, in tenths of
  // a millimetre.
  Dm()->dm.dmPaperSize = 256;
  Dm()->dm.dmPaperWidth = 1001;
  Dm()->dm.dmPaperLength = 2970;
  Dm()->dm.dmOrientation = DMORIENT_PORTRAIT;
  WatermarkRecord r = Record(u"DRAFT");
  FeedWatermarkPreview(host, ctx_, &r);
  const std::vector<Sent>& s = SentMessages();
  ASSERT_EQ(s.size(), 11u);
  const UINT order[] = {WMKM_SETOFFSET,   WMKM_SETSIZE,        WMKM_SETTEXT,       WMKM_SETCOLOR,
                        WMKM_SETKIND,     WMKM_SETSTYLE,       WMKM_SETANGLE,      WMKM_SETLOGFONT,
                        WMKM_SETPAGESIZE, WMKM_SETPAPEREXTENT, WMKM_SETMODELEXTENT};
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(s[i].msg, order[i]) << i;
  // The first eight messages carry 0 in wp and the last three, which describe the page, carry 1.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(s[i].wp, 0u) << i;
  for (size_t i = 8; i < 11; ++i) EXPECT_EQ(s[i].wp, 1u) << i;
  EXPECT_EQ(s[0].lp, Pair(-20, 30));
  EXPECT_EQ(s[1].lp, 50);
  EXPECT_EQ(s[2].text, u"DRAFT");
  EXPECT_EQ(s[3].lp, 0x112233);
  EXPECT_EQ(s[4].lp, 2);
  EXPECT_EQ(s[5].lp, 1);
  EXPECT_EQ(s[6].lp, 315);  // -45 sent as 315
  // 1001 x 72 / 254 = 283.7 and 2970 x 72 / 254 = 841.9, cut toward zero.
  EXPECT_EQ(s[8].lp, Pair(283, 841));
  // 101 x 0.24 = 24.24 and 50 x 0.24 = 12.
  EXPECT_EQ(s[10].lp, Pair(24, 12));
  // Landscape exchanges the page's sides.
  Dm()->dm.dmOrientation = DMORIENT_LANDSCAPE;
  SentMessages().clear();
  FeedWatermarkPreview(host, ctx_, &r);
  ASSERT_EQ(SentMessages().size(), 11u);
  EXPECT_EQ(SentMessages()[8].lp, Pair(841, 283));
  DestroyWindow(host);
}

// A listed paper: its record's size in 1/300 inch times 0.24; the extent
// pair behind the printable size, the landscape one turned into the high
// word.
TEST_F(WatermarkDialogTest, ListedPaperTakesItsRecord) {
  HWND host = RecordingHost();
  const int paper = GetDefaultPaperId(&ctx_->modelCaps, FALSE);
  const PaperRecord* rec = PaperRecordAtRow(&ctx_->modelCaps, FindPaperIndex(&ctx_->modelCaps, paper, FALSE));
  // The record is dereferenced in the loop, so a paper that is not found has to end the test here.
  ASSERT_NE(rec, nullptr);
  Dm()->dm.dmPaperSize = SHORT(paper);
  Dm()->DeviceOption &= ~WORD(1);
  WatermarkRecord r = Record(u"X");
  for (SHORT orientation : {SHORT(DMORIENT_PORTRAIT), SHORT(DMORIENT_LANDSCAPE)}) {
    Dm()->dm.dmOrientation = orientation;
    SentMessages().clear();
    FeedWatermarkPreview(host, ctx_, &r);
    ASSERT_EQ(SentMessages().size(), 11u);
    // Multiplying before dividing keeps the arithmetic in integers and cuts toward zero: a side of
    // 2480 gives 59520 / 100 = 595.
    const int w = rec->width * 24 / 100, h = rec->length * 24 / 100;
    if (orientation == DMORIENT_PORTRAIT) {
      EXPECT_EQ(SentMessages()[8].lp, Pair(w, h));
      EXPECT_EQ(SentMessages()[9].lp, Pair(rec->portLeft * 24 / 100, rec->portTop * 24 / 100));
    } else {
      EXPECT_EQ(SentMessages()[8].lp, Pair(h, w));
      EXPECT_EQ(SentMessages()[9].lp, Pair(rec->landTop * 24 / 100, rec->landLeft * 24 / 100));
    }
  }
  DestroyWindow(host);
}

TEST_F(WatermarkDialogTest, JobInformationTextJoinsTheChosenItems) {
  HWND host = RecordingHost();
  WatermarkRecord r = Record(u"");
  // Bits 0 and 2 choose strings 1711 + 0 and 1711 + 2. Bit 12 is set too and adds no text of its
  // own.
  r.jobInfoFlags = 0x1005;  // items 0 and 2
  FeedWatermarkPreview(host, ctx_, &r);
  const std::vector<Sent>& s = SentMessages();
  // One message more than in the plain feed: the joined text goes out as a second WMKM_SETTEXT
  // just before the font, with wp 1.
  ASSERT_EQ(s.size(), 12u);
  EXPECT_EQ(s[7].msg, UINT(WMKM_SETTEXT));
  EXPECT_EQ(s[7].wp, 1u);
  EXPECT_EQ(s[7].text, String(1711) + u" " + String(1713));
  EXPECT_EQ(s[8].msg, UINT(WMKM_SETLOGFONT));
  // 128 is SHIFTJIS_CHARSET. With it the item texts are taken from 1707 on instead of 1711, so
  // items 0 and 2 are 1707 and 1709.
  r.charSet = 128;
  SentMessages().clear();
  ShowJobInfoPreviewText(host, ctx_, &r);
  ASSERT_EQ(SentMessages().size(), 1u);
  EXPECT_EQ(SentMessages()[0].text, String(1707) + u" " + String(1709));
  DestroyWindow(host);
}

TEST_F(WatermarkDialogTest, CustomColoursAreSavedAsDecimalTriples) {
  COLORREF* c = WatermarkCustomColors();
  // The array is shared by the whole process, so every entry is set and none keeps a colour from
  // another test.
  for (int i = 0; i < 16; ++i) c[i] = 0xC0C0C0;
  c[0] = RGB(255, 0, 0);
  // A COLORREF holds red in its lowest byte, so this is red 0x11, green 0x22 and blue 0x33, saved
  // as 17,34,51.
  c[1] = 0x00332211;
  SaveCustomColors();
  EXPECT_EQ(Ini(u"Custom Colors", u"Color0"), u"255,0,0");
  EXPECT_EQ(Ini(u"Custom Colors", u"Color1"), u"17,34,51");
  EXPECT_EQ(Ini(u"Custom Colors", u"Color15"), u"192,192,192");
}

// Keys are read in order whatever their names; each part modulo 256.
TEST_F(WatermarkDialogTest, CustomColoursLoadByPosition) {
  COLORREF* c = WatermarkCustomColors();
  for (int i = 0; i < 16; ++i) c[i] = 0xC0C0C0;
  PutIni(u"Custom Colors", u"a", u"255,0,0");
  PutIni(u"Custom Colors", u"zz", u"300,256,1");
  LoadCustomColors();
  EXPECT_EQ(c[0], 0x0000FFu);
  // 300 modulo 256 is 44, or 0x2C, in the red byte; 256 becomes 0 for green; and 1 lands in the
  // blue byte.
  EXPECT_EQ(c[1], 0x0001002Cu);
  // The section has no third key, so this entry keeps what it held before the load.
  EXPECT_EQ(c[2], 0xC0C0C0u);
}

TEST_F(WatermarkDialogTest, ColourChooserStartsFromTheRecordAndSavesTheColours) {
  LoadList({{u"W0000729", kTopSecret}});
  for (int i = 0; i < 16; ++i) WatermarkCustomColors()[i] = 0xC0C0C0;
  // Queued before the editor opens: the chooser will be accepted with this green.
  plat::user::ScriptChooseColor(true, RGB(0, 128, 0));
  RunList([&](HWND d) {
    plat::user::UserSelect(GetDlgItem(d, IDC_WMK_LIST), 1);
    ScriptDialog(nullptr, [&](HWND e) {
      Click(e, IDC_WMK_COLOR);
      Keep(e, "watermark_editor");
      Click(e, IDOK);
    });
    Click(d, IDC_WMK_EDIT);
    // The editor's OK only changes the list in memory; this OK writes it to the settings file.
    Click(d, IDOK);
  });
  EXPECT_EQ(Ini(u"Custom Colors", u"Color0"), u"192,192,192");
  // RGB(0, 128, 0) is 128 x 256 = 32768 as a number. The other fields come back as they were
  // loaded.
  EXPECT_EQ(SectionValues(),
            std::vector<std::u16string>{u"72,45,32768,0,0,400,0,0,Arial,,TOP SECRET,,,3,0,0"});
}

TEST_F(WatermarkDialogTest, NewWatermarkIsSavedOnOk) {
  LoadList({{u"W0000729", kTopSecret}});
  RunList([&](HWND d) {
    EXPECT_EQ(ListItems(d).size(), 2u);
    ScriptDialog(nullptr, [&](HWND e) {
      EXPECT_FALSE(Enabled(e, IDOK));
      UserType(GetDlgItem(e, 1011), u"COPY,ONE");
      EXPECT_EQ(Text(e, 1011), u"COPYONE");  // commas are refused
      EXPECT_TRUE(Enabled(e, IDOK));
      Click(e, IDOK);
    });
    Click(d, IDC_WMK_NEW);
    EXPECT_EQ(ListItems(d).back(), u"COPYONE");
    // The new watermark is appended as row 2 and selected.
    EXPECT_EQ(SendDlgItemMessageW(d, IDC_WMK_LIST, LB_GETCURSEL, 0, 0), 2);
    Keep(d, "watermark_list");
    Click(d, IDOK);
  });
  std::vector<std::u16string> values = SectionValues();
  ASSERT_EQ(values.size(), 2u);
  // With a comma on both sides the search matches the whole text field and not a part of some
  // longer text.
  EXPECT_NE(values[1].find(u",COPYONE,"), std::u16string::npos);
  EXPECT_NE(Dm()->abReserved476[0] | Dm()->abReserved476[1], 0);
}

TEST_F(WatermarkDialogTest, CancelReloadsTheList) {
  LoadList({{u"W0000729", kTopSecret}, {u"W0000388", kDraft}});
  RunList([&](HWND d) {
    plat::user::UserSelect(GetDlgItem(d, IDC_WMK_LIST), 2);
    ScriptMessageBox(IDYES);
    Click(d, IDC_WMK_DELETE);
    EXPECT_EQ(ListItems(d).size(), 2u);
    Click(d, IDCANCEL);
  });
  // The delete had already taken the entry out of the context's list, so Cancel has to load it
  // again. The count includes the row for none: 1 + 2 = 3.
  EXPECT_EQ(ctx_->watermarkList->count, 3);
  EXPECT_EQ(SectionValues().size(), 2u);
}

TEST_F(WatermarkDialogTest, DeletingTheLastLeavesNoWatermarkChosen) {
  LoadList({{u"W0000729", kTopSecret}});
  RunList([&](HWND d) {
    plat::user::UserSelect(GetDlgItem(d, IDC_WMK_LIST), 1);
    ScriptMessageBox(IDYES);
    Click(d, IDC_WMK_DELETE);
    EXPECT_EQ(ListItems(d).size(), 1u);
    EXPECT_EQ(SendDlgItemMessageW(d, IDC_WMK_LIST, LB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(Enabled(d, IDC_WMK_DELETE));
    Click(d, IDOK);
  });
  WORD flags = 0;
  // The flags are read by byte offset, and copying them avoids any demand on their alignment.
  std::memcpy(&flags, reinterpret_cast<BYTE*>(Dm()) + WMDM_FLAGS, 2);
  EXPECT_EQ(flags & WATERMARK_CHOSEN, 0);
  EXPECT_TRUE(SectionValues().empty());
}

TEST_F(WatermarkDialogTest, EditorCancelLeavesEntryAndWorkingRecord) {
  LoadList({{u"W0000729", kTopSecret}});
  RunList([&](HWND d) {
    plat::user::UserSelect(GetDlgItem(d, IDC_WMK_LIST), 1);
    ScriptDialog(nullptr, [&](HWND e) {
      UserType(GetDlgItem(e, 1011), u"CHANGED");
      UserType(GetDlgItem(e, IDC_WMK_SIZE), u"100");
      Click(e, IDCANCEL);
    });
    Click(d, IDC_WMK_EDIT);
    // The editor was given changes to both text and size, and neither may reach the working record
    // when it is cancelled.
    EXPECT_EQ(std::u16string(ctx_->watermarkWork.record.text), u"TOP SECRET");
    EXPECT_EQ(ctx_->watermarkWork.record.size, 72);
    EXPECT_EQ(ListItems(d)[1], u"TOP SECRET");
    Click(d, IDOK);
  });
  EXPECT_EQ(SectionValues(), std::vector<std::u16string>{kTopSecret});
}

// A zero typed into the size empties the box; leaving it empty puts back
// 72, which the record takes.
TEST_F(WatermarkDialogTest, SizeZeroEmptiesTheBoxAndLeavingItPutsBack72) {
  LoadList({{u"W0000388", kDraft}});
  RunList([&](HWND d) {
    plat::user::UserSelect(GetDlgItem(d, IDC_WMK_LIST), 1);
    ScriptDialog(nullptr, [&](HWND e) {
      EXPECT_EQ(Text(e, IDC_WMK_SIZE), u"60");
      UserType(GetDlgItem(e, IDC_WMK_SIZE), u"0");
      EXPECT_EQ(Text(e, IDC_WMK_SIZE), u"");
      // Moving the focus to another control is what makes the empty size box take its default.
      plat::user::UserFocus(GetDlgItem(e, 1011));
      EXPECT_EQ(Text(e, IDC_WMK_SIZE), u"72");
      Click(e, IDOK);
    });
    Click(d, IDC_WMK_EDIT);
    EXPECT_EQ(ctx_->watermarkWork.record.size, 72);
    Click(d, IDOK);
  });
  // Only the first field differs from what was loaded: 60 has become 72.
  EXPECT_EQ(SectionValues(), std::vector<std::u16string>{u"72,30,0,0,255,400,0,0,Arial,,DRAFT,,,3,0,0"});
}

TEST_F(WatermarkDialogTest, SeventeenElementsRefuseANewOne) {
  for (int i = 0; i < 16; ++i) {
    WCHAR key[16] = {};
    // Each entry needs a key of its own, from W0001000 to W0001015, or a later one would overwrite
    // an earlier one.
    wsprintfW(key, u"W%07d", 1000 + i);
    std::u16string value =
        u"72,45,255,0,0,400,0,0,Arial,,T" + std::u16string(1, char16_t(u'A' + i)) + u",,,3,0,0";
    PutIni(kSection, key, value);
  }
  ClearHandleList(ctx_->watermarkList);
  ASSERT_EQ(LoadWatermarkList(ctx_), 0);
  // Sixteen watermarks and the row for none make 17.
  ASSERT_EQ(ctx_->watermarkList->count, 17);
  RunList([&](HWND d) {
    // Empties the record of boxes, so the check below sees only the refusal.
    Boxes();
    ScriptMessageBox(IDOK);
    Click(d, IDC_WMK_NEW);  // no editor: a scenario-less dialog would be a fault
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{String(3905)});
    Click(d, IDCANCEL);
  });
}

TEST_F(WatermarkDialogTest, ReadOnlySheetDisablesTheListDialog) {
  // Set before the dialog opens, so that it starts out read-only.
  ctx_->canModify = FALSE;
  LoadList({{u"W0000729", kTopSecret}});
  RunList([&](HWND d) {
    for (int id :
         {IDC_WMK_LIST, IDC_WMK_NEW, IDC_WMK_DELETE, IDC_WMK_EDIT, IDC_WMK_FIRST_PAGE, 1011, 20, 21, 141})
      EXPECT_FALSE(Enabled(d, id)) << id;
    Click(d, IDCANCEL);
  });
}

// After an edit the dialog manager's question for the default button asks
// to save once; answered Yes it is not asked again.
TEST_F(WatermarkDialogTest, UnsavedEditIsAskedForOnce) {
  LoadList({{u"W0000729", kTopSecret}});
  RunList([&](HWND d) {
    plat::user::UserSelect(GetDlgItem(d, IDC_WMK_LIST), 1);
    UserType(GetDlgItem(d, 1011), u"SECRET");
    EXPECT_TRUE(Enabled(d, IDC_WMK_SAVE_STATE));
    Boxes();
    ScriptMessageBox(IDYES);
    // Sent by hand in place of the dialog manager, which asks this when it looks for the default
    // button.
    SendMessageW(d, DM_GETDEFID, 0, 0);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{String(4313)});
    SendMessageW(d, DM_GETDEFID, 0, 0);
    // No answer is queued for a second box, and none may appear: the Yes has already put the edit
    // into the list.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ListItems(d)[1], u"SECRET");
    Click(d, IDOK);
  });
  ASSERT_EQ(SectionValues().size(), 1u);
  EXPECT_NE(SectionValues()[0].find(u",SECRET,"), std::u16string::npos);
}

}  // namespace
}  // namespace joboptstest
