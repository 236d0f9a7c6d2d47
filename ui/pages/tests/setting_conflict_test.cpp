// Setting conflicts on a small model whose option masks are set here: the
// conflict words of combinations worked out by hand from the masks, the
// change sets they lead to, the size limits of the trays, and the dialog
// that shows and applies the changes.
#include "ui_pages/setting_conflict.h"

#include "platform/internal/user_host.h"
#include "subst_fixture.h"
#include "ui_core/property_sheet.h"

namespace pagestest {
namespace {

using namespace plat::user;

// Option masks: trays 1 (0x1), 2 (0x2), multi-purpose (0x4), automatic
// (0x80), duplex (0x100), stackers U/D (0x10000/0x20000), finishers U/D
// (0x40000/0x80000), staple capability (0x40000000).
constexpr DWORD kA4 = 0x400F0187;
constexpr DWORD kLetter = 0x00020081;  // tray 1, automatic, stacker D only
// Tray 1, duplex, stacker D, finisher D and staple; the automatic bit and both U bins are absent.
constexpr DWORD kA3 = 0x400A0101;
// Tray 1, multi-purpose tray, duplex and stacker D. The automatic bit 0x80 is absent here as it is
// for the envelope, yet the custom paper test below expects no 0x200 in the second word for this
// row.
constexpr DWORD kCustom = 0x00020105;
constexpr DWORD kEnvelope = 0x00020004;  // multi-purpose tray only, no automatic
constexpr DWORD kMedia0 = 0x400F0187;
// The missing tray 2 bit matters most: the cases pair this media with source 259 on A4, whose own
// mask allows tray 2, so the conflict can come from the media alone.
constexpr DWORD kMedia7 = 0x00020005;  // tray 1 and multi-purpose, no duplex
// One mask per paper row of the small model. The cases pick a row through the kRow names, so
// reordering this array changes which mask a case is tested against and spoils the words worked
// out by hand.
constexpr DWORD kMasks[5] = {kA4, kLetter, kA3, kCustom, kEnvelope};

// Fixture for one model and one devmode with a conflict-free starting state. SetUp runs once per
// test, not once per table row, so the loops below write again whatever a former row may have
// changed.
class ConflictTest : public SubstTest {
 protected:
  void SetUp() override {
    SubstTest::SetUp();
    // A fatal failure in the base SetUp merely returns from that function, so this check is what
    // stops the code below from using a context that was not built.
    if (HasFatalFailure()) return;
    MakeSmallModel(kMasks, kMedia0, kMedia7);
    DriverDevmode* dm = Dm();
    // Plain A4, source 1 and simplex, with no cover print, fit to page, finishing or device
    // option. A conflict in a test therefore stems from what the test itself sets.
    dm->dm.dmPaperSize = 9;
    dm->dm.dmDefaultSource = 1;
    dm->dm.dmDuplex = 1;
    dm->wMediaType = 0;
    dm->UDCoverPrint = 0;
    dm->dwFitFlags = 0;
    dm->DeviceOption = 0;
    // The custom size equals A4 in tenths of a millimetre, which lies inside the tray limits, so
    // cases on the custom row fail for their masks or layout and not for their size.
    dm->wCustomWidth = 2100;
    dm->wCustomLength = 2970;
    dm->UDDispType = 0;
    dm->UDOutputBin = 0;
    dm->dwFinishing = 0;
    dm->wPaperCheckFlags = 0;
  }
};

// One row of input and expected words. The combination is handed over as an argument, while the
// body and cover fields are written to the devmode, from where the second pass of a cover print
// job gets its source and media.
struct ConflictCase {
  const char* name;
  int code, value;
  ConflictCombination c;
  DWORD caps;
  SHORT coverPrint, bodySource, bodyMedia, coverSource, coverMedia;
  DWORD word1, word2;
};

// paperRow, source, media, duplex, bin, layout, device options, feed flags, finishing
constexpr ConflictCase kCases[] = {
    {"nothing conflicts", 1, 9, {kRowA4, 1, 0, 1, 0, 0, 0, 0, 0}, 0, 0, 1, 0, 0, 0, 0, 0},
    {"duplex on a paper without duplex",
     4,
     2,
     {kRowLetter, 1, 0, 2, 0, 0, 0, 0, 0},
     0,
     0,
     1,
     0,
     0,
     0,
     0x4,
     0},
    {"paper cannot reach stacker U", 5, 1, {kRowLetter, 1, 0, 1, 1, 0, 0, 0, 0}, 0, 0, 1, 0, 0, 0, 0x8, 0},
    {"duplex from the multi-purpose tray", 4, 2, {kRowA4, 4, 0, 2, 0, 0, 0, 0, 0}, 0, 0, 1, 0, 0, 0, 0x40, 0},
    {"multi-purpose duplex on a model that has it",
     4,
     2,
     {kRowA4, 4, 0, 2, 0, 0, 0, 0, 0},
     CAP_MPT_DUPLEX,
     0,
     1,
     0,
     0,
     0,
     0,
     0},
    {"booklet with staple on duplex paper",
     6,
     1,
     {kRowA4, 1, 0, 1, 0, 1, 0, 0, 1},
     0,
     0,
     1,
     0,
     0,
     0,
     0x240000,
     0},
    {"poster on a custom paper", 11, 2, {kRowCustom, 1, 0, 1, 0, 2, 0, 0, 0}, 0, 0, 1, 0, 0, 0, 0x800000, 0},
    {"media that tray 2 cannot feed", 3, 7, {kRowA4, 259, 7, 1, 0, 0, 0, 0, 0}, 0, 0, 1, 0, 0, 0, 0x20, 0},
    {"paper-type source to stacker D on an A3 printer",
     2,
     514,
     {kRowA4, 514, 7, 1, 0, 0, 0, 0, 0},
     CAP_A3_PRINTER,
     0,
     1,
     0,
     0,
     0,
     0x80,
     0},
    {"paper that cannot reach the finisher",
     5,
     17,
     {kRowLetter, 1, 0, 1, 17, 0, 0, 0, 0},
     0,
     0,
     1,
     0,
     0,
     0,
     0x400000,
     0},
    {"tray 2 for a paper it cannot feed",
     2,
     259,
     {kRowLetter, 259, 0, 1, 0, 0, 0, 0, 0},
     0,
     0,
     1,
     0,
     0,
     0,
     0x1,
     0},
    {"tray 1 for a paper that has no automatic choice either",
     1,
     27,
     {kRowEnvelope, 1, 0, 1, 0, 0, 0, 0, 0},
     0,
     0,
     1,
     0,
     0,
     0,
     0x1,
     0x200},
    {"cover tray cannot feed the cover media: folded",
     1,
     9,
     {kRowA4, 1, 0, 1, 0, 0, 0, 0, 0},
     0,
     1,
     1,
     0,
     259,
     7,
     0,
     0x4},
    {"cover source trigger: the cover pass is folded",
     14,
     259,
     {kRowA4, 259, 7, 1, 0, 0, 0, 0, 0},
     0,
     1,
     1,
     0,
     259,
     7,
     0,
     0x4},
    {"cover source trigger: the body pass is added",
     14,
     1,
     {kRowA4, 1, 0, 1, 0, 0, 0, 0, 0},
     0,
     1,
     259,
     7,
     1,
     0,
     0x20,
     0},
};

// Checks the words bit by bit against the masks. Letter is 0x00020081, so duplex (0x100) is
// missing and gives 0x4, stacker U (0x10000) is missing and gives 0x8, and tray 2 (0x2) is missing
// and gives 0x1.
TEST_F(ConflictTest, ConflictWordsOfCombinations) {
  for (const ConflictCase& k : kCases) {
    SetCaps(k.caps, 0);
    // The trigger decides which pass the combination stands for. Source 259 with media 7 fails on
    // tray 2 either way: as the cover it is folded into the second word as 0x4, but as the body
    // added under trigger 14 it stays 0x20 in the first word.
    ctx_->conflictCode = MakeConflictCode(k.code, k.value);
    Dm()->UDCoverPrint = k.coverPrint;
    Dm()->dm.dmDefaultSource = k.bodySource;
    Dm()->wMediaType = k.bodyMedia;
    Dm()->wCoverSource = k.coverSource;
    Dm()->UDCoverPrintThick = k.coverMedia;
    // Both words start as garbage, so the rows that expect zero also prove that the function
    // writes its outputs and does not merely OR bits into them.
    DWORD w1 = 0xDEAD, w2 = 0xBEEF;
    ComputeSettingConflict(ctx_, k.c, &w1, &w2);
    EXPECT_EQ(w1, k.word1) << k.name;
    EXPECT_EQ(w2, k.word2) << k.name;
  }
}

// The mask of the custom row allows tray 1, so the source bit can come from the size alone. Width
// 900 is below the minimum of 1000 and raises 0x1.
TEST_F(ConflictTest, CustomPaperOutsideTheTraysLimitsRaisesTheSourceBit) {
  ctx_->conflictCode = MakeConflictCode(TRIGGER_PAPER, 256);
  Dm()->wCustomWidth = 900;  // model 0 feeds 1000..2160 wide
  DWORD w1 = 0, w2 = 0;
  ComputeSettingConflict(ctx_, {kRowCustom, 1, 0, 1, 0, 0, 0, 0, 0}, &w1, &w2);
  EXPECT_EQ(w1, 0x1u);
  EXPECT_EQ(w2, 0u);
  // The lower limit itself still fits. The first word holds 0x1 from the call before, so the zero
  // also shows that it is rewritten.
  Dm()->wCustomWidth = 1000;
  ComputeSettingConflict(ctx_, {kRowCustom, 1, 0, 1, 0, 0, 0, 0, 0}, &w1, &w2);
  EXPECT_EQ(w1, 0u);
}

// The stale bits 0x55 and 0x66 stand for an earlier conflict. If a clean check left them, a later
// reader of the context would see a conflict that no longer exists.
TEST_F(ConflictTest, CleanCombinationReturnsKeepWithoutDialogAndClearsTheWords) {
  ctx_->conflictBits1 = 0x55;
  ctx_->conflictBits2 = 0x66;
  ctx_->conflictCode = MakeConflictCode(TRIGGER_PAPER, 9);
  EXPECT_EQ(CheckSettingConflict(nullptr, ctx_, kRowA4, 1, 0, 1, 0, 0, 0, 0, 0), CONFLICT_KEEP);
  EXPECT_EQ(ctx_->conflictBits1, 0u);
  EXPECT_EQ(ctx_->conflictBits2, 0u);
  for (const UserCall& call : TakeUserCalls()) EXPECT_NE(call.name, "DialogBox");
}

// Conflict words go in and change sets come out, and the two use different bit numberings:
// conflict 0x1 can become change 0x1 (default paper), 0x4 (multi-purpose tray) or 0x8 (automatic
// selection), depending on the trigger.
struct ChangeCase {
  const char* name;
  int code, value;
  DWORD word1, word2;
  WORD modelId;
  SHORT bodySource, coverSource;
  DWORD set1, set2;
};

constexpr ChangeCase kChanges[] = {
    {"source trigger keeps the source", 2, 259, 0x1, 0, 0, 1, 1, 0x1, 0},
    {"custom paper goes to the multi-purpose tray", 1, 256, 0x1, 0, 0, 1, 1, 0x4, 0},
    {"a user paper as well", 1, 400, 0x1, 0, 0, 1, 1, 0x4, 0},
    {"no automatic choice: multi-purpose tray", 1, 9, 0x1, 0x200, 0, 1, 1, 0x4, 0},
    {"ordinary paper goes to automatic selection", 1, 9, 0x1, 0, 0, 1, 1, 0x8, 0},
    {"duplex trigger keeps duplex", 4, 2, 0x4, 0, 0, 1, 1, 0x1, 0},
    {"finishing trigger keeps finishing, staple wants finisher D", 10, 1, 0x40000, 0, 0, 1, 1, 0x2000, 0},
    {"layout trigger: other bin and finishing off", 6, 3, 0x40000, 0, 0, 1, 1, 0x1040, 0},
    {"booklet with finishing from the layout", 6, 1, 0x240000, 0, 0, 1, 1, 0x3000, 0},
    {"booklet with finishing from the finishing", 10, 1, 0x240000, 0, 0, 1, 1, 0x2080, 0},
    {"density from the colour page: super colour off", 12, 1, 0x8000000, 0, 0, 1, 1, 0, 0x8},
    {"super colour from the job page: density off", 13, 1, 0x8000000, 0, 0, 1, 1, 0, 0x4},
    {"cover tray for an ordinary paper", 1, 9, 0, 0x1, 0, 1, 1, 0, 0x80},
    {"cover tray for a custom paper", 1, 256, 0, 0x1, 0, 1, 1, 0, 0x40},
    {"cover print needs long edge", 16, 1, 0, 0x100, 0, 1, 1, 0, 0x20},
    {"long edge off: cover print goes", 17, 0, 0, 0x100, 0, 1, 1, 0, 0x10},
    {"model 24: body on the multi-purpose tray", 5, 1, 0, 0x100, 24, 4, 1, 0, 0x60},
    {"model 24: cover on the multi-purpose tray", 5, 1, 0, 0x100, 24, 1, 4, 0x4, 0x20},
};

// The conflict words are put straight into the context, so the choice of changes is tested apart
// from the detection. The same word 0x1 changes the paper when the source was the trigger, and the
// source when the paper was.
TEST_F(ConflictTest, ChangeSetsSpareTheTriggersOwnSetting) {
  for (const ChangeCase& k : kChanges) {
    SetCaps(0, k.modelId);
    ctx_->conflictCode = MakeConflictCode(k.code, k.value);
    ctx_->conflictBits1 = k.word1;
    ctx_->conflictBits2 = k.word2;
    // The sources matter for the model 24 rows. With the body on source 4 the cover is moved as
    // well (0x40 in set2); with the cover on source 4 the body is moved instead (0x4 in set1).
    Dm()->dm.dmDefaultSource = k.bodySource;
    Dm()->wCoverSource = k.coverSource;
    ConflictChanges c = ComputeConflictChanges(ctx_);
    EXPECT_EQ(c.set1, k.set1) << k.name;
    EXPECT_EQ(c.set2, k.set2) << k.name;
  }
}

// Three stages on one devmode, each starting from what the former left behind, so their order
// matters: the bin goes 0, 17, 0, 1 as the change 0x40 is applied again and again.
TEST_F(ConflictTest, ApplyingChangesWritesTheDevmode) {
  DriverDevmode* dm = Dm();
  dm->dm.dmPaperSize = 1;
  dm->UDOutputBin = 0;
  dm->DeviceOption = DEVOPT_FINISHER;
  dm->UDdwFinishingMode = 1;
  dm->dwNupPages = 4;
  dm->dm.dmDuplex = 3;
  dm->wPaperCheckFlags = 0x2;
  dm->dwFinishing = 0x10001;
  // Paper, bin, layout, duplex and finishing are changed in one call. Every field involved was
  // given a value different from the expected one, so none of the checks can pass by accident.
  ApplyConflictChanges(ctx_, {0x1 | 0x40 | 0x80 | 0x800 | 0x1000, 0});
  EXPECT_EQ(dm->dm.dmPaperSize, 9) << "the model's default paper";
  EXPECT_EQ(dm->dm.dmPaperWidth, 2100);
  EXPECT_EQ(dm->dm.dmPaperLength, 2970);
  EXPECT_EQ(dm->UDOutputBin, 17) << "with a finisher, away from stacker D to finisher U";
  EXPECT_EQ(dm->UDdwFinishingMode, 0);
  EXPECT_EQ(dm->dwNupPages, 1);
  EXPECT_EQ(dm->dm.dmDuplex, 1);
  EXPECT_EQ(dm->wPaperCheckFlags, 0);
  EXPECT_EQ(dm->dwFinishing, 0u);

  // Change 0x40 means "another bin" and not a fixed one: its result depends on the current bin and
  // on whether the finisher option is set.
  ApplyConflictChanges(ctx_, {0x40, 0});
  EXPECT_EQ(dm->UDOutputBin, 0) << "from finisher U back to stacker D";
  dm->DeviceOption = 0;
  ApplyConflictChanges(ctx_, {0x40, 0});
  EXPECT_EQ(dm->UDOutputBin, 1) << "without a finisher: stacker U";

  // With this flag the paper change goes to the output paper and its size. The document paper
  // stays 1, which the check on dmPaperSize below confirms.
  dm->dwFitFlags = FIT_TO_OUTPUT_PAPER;
  dm->dm.dmPaperSize = 1;
  ApplyConflictChanges(ctx_, {0x4000, 0x80 | 0x20});
  EXPECT_EQ(dm->dwOutputPaper, 8) << "with fit to page the output paper becomes A3";
  EXPECT_EQ(dm->wOutputCustomWidth, 2970);
  EXPECT_EQ(dm->wOutputCustomLength, 4200);
  EXPECT_EQ(dm->dm.dmPaperSize, 1);
  EXPECT_EQ(dm->wCoverSource, 4);
  EXPECT_EQ(dm->UDCoverPrintThick, 0);
  // The first stage cleared these flags, so the bit seen here was set by change 0x20.
  EXPECT_EQ(dm->wPaperCheckFlags & 2, 2);
}

// Follows one conflict from end to end: duplex on Letter gives conflict 0x4, the duplex trigger
// turns that into change 0x1, and OK writes the default paper 9 in place of 1.
TEST_F(ConflictTest, DialogListsTheChangesAndOkAppliesThem) {
  Dm()->dm.dmPaperSize = 1;
  Dm()->dm.dmDuplex = 2;
  ctx_->conflictCode = MakeConflictCode(TRIGGER_DUPLEX, 2);
  std::vector<std::u16string> row;
  std::u16string message;
  // The script has to be in place before the check, because the dialog is shown from inside that
  // call. It copies the texts into locals, since the controls cannot be read once the dialog has
  // closed.
  ScriptDialog(nullptr, [&](HWND dlg) {
    HWND list = GetDlgItem(dlg, 2212);
    EXPECT_EQ(ListView_GetItemCount(list), 1);
    row = {ItemText(list, 0, 0), ItemText(list, 0, 1), ItemText(list, 0, 2)};
    message = ControlText(dlg, 2211);
    Keep(dlg, "conflict_dialog");
    UserClick(GetDlgItem(dlg, IDOK));
  });
  // KEEP refers to the change the user made, not to the other settings: the paper is replaced, yet
  // the caller may keep its duplex value.
  EXPECT_EQ(CheckSettingConflict(nullptr, ctx_, kRowLetter, 1, 0, 2, 0, 0, 0, 0, 0), CONFLICT_KEEP);
  EXPECT_EQ(ctx_->conflictBits1, 0x4u);
  // Stops the test if the dialog was not shown, since the row would then be empty and the indexing
  // below out of range.
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0], String(9204));
  EXPECT_NE(row[1].find(u"Letter"), std::u16string::npos) << "current paper";
  EXPECT_NE(row[2].find(u"A4"), std::u16string::npos) << "the default paper";
  EXPECT_NE(message.find(String(9207)), std::u16string::npos) << "names the trigger";
  EXPECT_EQ(Dm()->dm.dmPaperSize, 9);
  EXPECT_EQ(Dm()->dm.dmDuplex, 2) << "the user's own change stays";
}

// The combination asks for duplex 2 while the devmode still holds 1. The byte comparison therefore
// also shows that a cancelled check does not store the candidate value it was given.
TEST_F(ConflictTest, DialogCancelTakesTheChangeBackAndWritesNothing) {
  Dm()->dm.dmPaperSize = 1;
  DriverDevmode before = *Dm();
  ctx_->conflictCode = MakeConflictCode(TRIGGER_DUPLEX, 2);
  ScriptDialog(nullptr, [&](HWND dlg) { UserClick(GetDlgItem(dlg, IDCANCEL)); });
  EXPECT_EQ(CheckSettingConflict(nullptr, ctx_, kRowLetter, 1, 0, 2, 0, 0, 0, 0, 0), CONFLICT_TAKE_BACK);
  EXPECT_EQ(std::memcmp(&before, Dm(), sizeof before), 0);
}

// These two settings exclude each other, and the one that was just switched on wins. Both triggers
// give the same conflict bit 0x8000000; the trigger alone decides which setting is listed and
// cleared.
TEST_F(ConflictTest, ColourDensityAndSuperColourSwitchOffTheOtherOne) {
  for (int code : {TRIGGER_COLOR_DENSITY, TRIGGER_SUPER_COLOR}) {
    // Both are switched on again for each pass, because OK in the pass before has cleared one of
    // them.
    Dm()->UDColorDensity = 1;
    Dm()->UDSuperColor = 1;
    ctx_->conflictCode = MakeConflictCode(code, 1);
    std::u16string name, current, next;
    ScriptDialog(nullptr, [&](HWND dlg) {
      HWND list = GetDlgItem(dlg, 2212);
      name = ItemText(list, 0, 0);
      current = ItemText(list, 0, 1);
      next = ItemText(list, 0, 2);
      UserClick(GetDlgItem(dlg, IDOK));
    });
    EXPECT_EQ(CheckColorDensityConflict(nullptr, ctx_, 1, 1), CONFLICT_KEEP);
    EXPECT_EQ(ctx_->conflictBits1, 0x8000000u);
    bool fromColourPage = code == TRIGGER_COLOR_DENSITY;
    EXPECT_EQ(name, String(fromColourPage ? 9215 : 9214));
    EXPECT_EQ(current, String(9300));
    EXPECT_EQ(next, String(9301));
    EXPECT_EQ(Dm()->UDColorDensity, fromColourPage ? 1 : 0);
    EXPECT_EQ(Dm()->UDSuperColor, fromColourPage ? 0 : 1);
  }
  // With one of the two off there is nothing to resolve. No dialog is scripted for this call, and
  // the bit left by the loop has to go.
  EXPECT_EQ(CheckColorDensityConflict(nullptr, ctx_, 1, 0), CONFLICT_KEEP);
  EXPECT_EQ(ctx_->conflictBits1, 0u);
}

// Covers three outcomes in turn: a model that is skipped, a combination without conflict, and a
// conflict solved through the dialog.
TEST_F(ConflictTest, CoverFeedConflictExceptOnModels24And25) {
  SetCaps(0, 25);
  ctx_->conflictBits2 = 0x7;
  EXPECT_EQ(CheckCoverFeedConflict(nullptr, ctx_, 1, 0), CONFLICT_KEEP);
  EXPECT_EQ(ctx_->conflictBits2, 0x7u) << "models 24 and 25 are not checked at all";
  SetCaps(0, 0);
  // The same cover print with flag 2 already present is clean, and unlike the skipped model it
  // clears the old 0x7.
  EXPECT_EQ(CheckCoverFeedConflict(nullptr, ctx_, 1, 2), CONFLICT_KEEP);
  EXPECT_EQ(ctx_->conflictBits2, 0u);
  ctx_->conflictCode = MakeConflictCode(TRIGGER_COVER_PRINT, 1);
  Dm()->wPaperCheckFlags = 0;
  ScriptDialog(nullptr, [&](HWND dlg) { UserClick(GetDlgItem(dlg, IDOK)); });
  EXPECT_EQ(CheckCoverFeedConflict(nullptr, ctx_, 1, 0), CONFLICT_KEEP);
  EXPECT_EQ(ctx_->conflictBits2, 0x100u);
  EXPECT_EQ(Dm()->wPaperCheckFlags & 2, 2) << "long-edge feed turned on";
}

// The expected result is an int because the limit functions return 1 for a size that fits and 0
// for one that does not.
struct LimitCase {
  WORD model;
  int source, width, length, inch, fit;
  int fits;
};

// Most rows come in pairs on both sides of a limit. For model 24, width 1049 passes in inches but
// fails in millimetres, and length 1479 passes only with fit to page. For model 25 from source
// 260, length 4318 is the last that fits.
constexpr LimitCase kLimits[] = {
    {24, 1, 1049, 2000, 1, 0, 1},  // an inch width of 1049 counts as 1050
    {24, 1, 1048, 2000, 1, 0, 0}, {24, 1, 1049, 2000, 0, 0, 0},   {24, 1, 1500, 1479, 0, 1, 1},
    {24, 1, 1500, 1479, 0, 0, 0}, {21, 258, 640, 1050, 0, 0, 1},  {21, 258, 639, 1050, 0, 0, 0},
    {23, 1, 2000, 4310, 0, 0, 1}, {22, 1, 2000, 4310, 0, 0, 0},   {1, 7, 3280, 4570, 0, 0, 1},
    {1, 7, 3281, 4570, 0, 0, 0},  {5, 1, 100, 100, 0, 0, 1},      {32, 1, 100, 100, 0, 0, 1},
    {16, 260, 100, 100, 0, 0, 1}, {25, 260, 1480, 4318, 0, 0, 1}, {25, 260, 1480, 4319, 0, 0, 0},
};

TEST_F(ConflictTest, CustomSizeFeedLimitsByModelAndTray) {
  for (const LimitCase& k : kLimits) {
    SetCaps(0, k.model);
    // Written for both values of fit, so the flag from one row cannot reach the next.
    Dm()->dwFitFlags = k.fit ? FIT_TO_OUTPUT_PAPER : 0;
    EXPECT_EQ(CheckCustomSizeFeedLimits(ctx_, k.width, k.length, k.source, k.inch), k.fits)
        << "model " << k.model << " source " << k.source << " " << k.width << " x " << k.length;
  }
}

// Uses the model 24 limit again, this time with the size and unit read from the devmode.
// UDDispType 1 gives the inch rounding: 1049 counts as 1050 and fits, 1048 does not.
TEST_F(ConflictTest, PaperFeedLimitsTestOnlyCustomPapers) {
  SetCaps(0, 24);
  Dm()->UDDispType = 1;
  Dm()->wCustomWidth = 1049;
  Dm()->wCustomLength = 2000;
  EXPECT_EQ(CheckPaperFeedLimits(ctx_, 256, 1), 1);
  Dm()->wCustomWidth = 1048;
  EXPECT_EQ(CheckPaperFeedLimits(ctx_, 256, 1), 0);
  EXPECT_EQ(CheckPaperFeedLimits(ctx_, 9, 1), 1) << "a listed paper always fits";
  EXPECT_EQ(CheckPaperFeedLimits(ctx_, 400, 1), 1) << "a user paper the list does not hold";
  // The custom width still holds the 1048 that failed above, so this pass has to rest on the
  // output size of 2000 x 2000.
  Dm()->dwFitFlags = FIT_TO_OUTPUT_PAPER;
  Dm()->wOutputCustomWidth = 2000;
  Dm()->wOutputCustomLength = 2000;
  EXPECT_EQ(CheckPaperFeedLimits(ctx_, 263, 1), 1) << "with fit to page the output size counts";
}

// Every paper id has to end in some row, since the masks are looked up by row. The last argument
// is the output paper, which replaces the document paper once fit to page is on: 1 with 8 gives
// the A3 row.
TEST_F(ConflictTest, PaperRowForTheChecks) {
  EXPECT_EQ(GetConflictPaperRow(ctx_, 1, 0), kRowLetter);
  EXPECT_EQ(GetConflictPaperRow(ctx_, 400, 0), kRowCustom) << "a user paper is tested as the custom one";
  EXPECT_EQ(GetConflictPaperRow(ctx_, 70, 0), kRowA4) << "unlisted: the default paper's row";
  Dm()->dwFitFlags = FIT_TO_OUTPUT_PAPER;
  EXPECT_EQ(GetConflictPaperRow(ctx_, 1, 8), kRowA3) << "with fit to page the output paper";
}

}  // namespace
}  // namespace pagestest
