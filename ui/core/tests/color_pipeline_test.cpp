// The job-start colour set-up: which transform indices a job builds and
// sends, the cache files, deferral, the sensor-density retry loop with the
// user's answers, and the tone tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "driverdata/driver_data_file.h"
#include "platform/internal/loader_hooks.h"
#include "platform/internal/user_host.h"
#include "platform_testing/driver_fixture.h"
#include "print_scenario_fixture.h"
#include "transform_block/transform_block.h"
#include "ui_core/document_events.h"
#include "ui_core/process_state.h"

namespace scenario {
namespace {

// Runs the colour set-up of whole jobs through RunPipeline and judges it by the escapes sent, the
// result and the cache files left on disk. A test starts from ColourJob, changes the settings in
// question and picks out the escapes to compare with ColourCodes or OfCode. Cache files outlive a
// run, so the tests that look at them clear the folder first. For the density question a scripted
// loader and the message box answers are queued before the run, and the recorded calls are taken
// afterwards.
constexpr WORD kGraphicsBlackCmyk = 1u << 9;

// Keeps the sending order and repeated codes, as both are part of what is tested: a job with a
// cover of other media sends 11044 three times.
std::vector<ULONG> ColourCodes(const std::vector<Escape>& escapes) {
  std::vector<ULONG> out;
  for (const Escape& e : escapes)
    if ((e.code >= 11040 && e.code <= 11048 && e.code != 11046) || (e.code >= 11070 && e.code <= 11075))
      out.push_back(e.code);
  return out;
}

class ColorPipeline : public PrintScenarioTest {
 protected:
  // Sets the fields that the cases vary to known values, so that a case differs from the plain job
  // just by its own changes. UDIgnoreDCS keeps its default, which leaves the density loader out;
  // tests that want the loader set it to 0.
  DriverDevmode ColourJob() {
    DriverDevmode dm = DefaultDevmode();
    dm.wColorMode = 1;
    dm.wColorMatchMode = 0;
    dm.wColorFlags = 0;
    dm.UDCoverPrint = 0;
    dm.UDbAnoto = 0;
    dm.wMediaType = 0;
    return dm;
  }
  void ClearCache() {
    WCHAR folder[MAX_PATH] = {};
    ASSERT_TRUE(GetUserDataFolder(folder, MAX_PATH));
    std::string host = root_.Host(folder);
    // Before a job has made the folder there is nothing to remove.
    if (!std::filesystem::exists(host)) return;
    for (const std::u16string& name : CacheFiles())
      std::filesystem::remove(std::filesystem::path(host) / std::string(name.begin(), name.end()));
  }
};

struct IndexCase {
  const char* name;
  // Applied to a fresh ColourJob, so settings do not carry over from one case to the next.
  std::function<void(DriverDevmode&)> set;
  std::vector<ULONG> codes;  // colour blocks then tone tables, in order
  BYTE defer;
  std::vector<std::u16string> cache;
};

TEST_F(ColorPipeline, EachJobBuildsTheIndicesItsSettingsSelect) {
  // File digits do not follow the escape codes. Adding 11047 for graphics black adds VRDXCMS2, the
  // cover's 11042 and 11043 add VRDXCMS3 and 4, and Anoto's 11070 and 11071 add VRDXCMS6 and 7.
  const IndexCase cases[] = {
      {"colour, one set: indices 0 and 2",
       [](DriverDevmode&) {},
       {11040, 11041, 11044, 11045},
       0,
       {u"VRDXCMS0.BIN", u"VRDXCMS1.BIN"}},
      {"graphics black in CMYK adds index 4",
       [](DriverDevmode& dm) { dm.wColorFlags = kGraphicsBlackCmyk; },
       {11040, 11041, 11047, 11044, 11045},
       0,
       {u"VRDXCMS0.BIN", u"VRDXCMS1.BIN", u"VRDXCMS2.BIN"}},
      {"manual colour without black-finish bit 0 leaves index 4 out",
       [](DriverDevmode& dm) {
         dm.wColorFlags = kGraphicsBlackCmyk;
         dm.wColorMatchMode = 1;
       },
       {11040, 11041, 11044, 11045},
       0,
       {u"VRDXCMS0.BIN", u"VRDXCMS1.BIN"}},
      {"a cover of other media: a second colour set, deferred",
       [](DriverDevmode& dm) {
         dm.UDCoverPrint = 1;
         // 7 differs from the media type 0 that ColourJob sets, so the cover needs colour blocks
         // of its own.
         dm.UDCoverPrintThick = 7;
       },
       {11040, 11041, 11042, 11043, 11044, 11045, 11044, 11044},
       1,
       {u"VRDXCMS0.BIN", u"VRDXCMS1.BIN", u"VRDXCMS3.BIN", u"VRDXCMS4.BIN"}},
      {"a cover of the body's media: one set",
       [](DriverDevmode& dm) {
         dm.UDCoverPrint = 1;
         // Equal to the body's media type 0, so the cover shares the body's blocks and nothing is
         // deferred.
         dm.UDCoverPrintThick = 0;
       },
       {11040, 11041, 11044, 11045},
       0,
       {u"VRDXCMS0.BIN", u"VRDXCMS1.BIN"}},
      {"Anoto: the second module takes the odd indices",
       [](DriverDevmode& dm) { dm.UDbAnoto = 1; },
       {11040, 11070, 11041, 11071, 11044, 11045},
       0,
       {u"VRDXCMS0.BIN", u"VRDXCMS1.BIN", u"VRDXCMS6.BIN", u"VRDXCMS7.BIN"}},
      {"Anoto, cover and graphics black: all twelve",
       [](DriverDevmode& dm) {
         dm.UDbAnoto = 1;
         dm.UDCoverPrint = 1;
         dm.UDCoverPrintThick = 7;
         dm.wColorFlags = kGraphicsBlackCmyk;
       },
       {11040, 11070, 11041, 11071, 11047, 11072, 11042, 11073, 11043, 11074, 11048, 11075, 11044, 11045,
        11044, 11044},
       1,
       {u"VRDXCMS0.BIN", u"VRDXCMS1.BIN", u"VRDXCMS2.BIN", u"VRDXCMS3.BIN", u"VRDXCMS4.BIN", u"VRDXCMS5.BIN",
        u"VRDXCMS6.BIN", u"VRDXCMS7.BIN", u"VRDXCMS8.BIN", u"VRDXCMS9.BIN", u"VRDXCMSA.BIN",
        u"VRDXCMSB.BIN"}},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of the previous case would otherwise turn up in this one's list.
    ClearCache();
    DriverDevmode dm = ColourJob();
    c.set(dm);
    PipelineRun run = RunPipeline(dm);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(ColourCodes(run.escapes), c.codes);
    std::vector<Escape> defer = OfCode(run.escapes, DRVESC_SET_DEFER_TRANSFORMS);
    ASSERT_EQ(defer.size(), 1u);
    // The value travels as four bytes, lowest first: 1 is sent as 01 00 00 00.
    EXPECT_EQ(defer[0].bytes, (std::vector<BYTE>{c.defer, 0, 0, 0}));
    EXPECT_EQ(run.escapes.front().code, ULONG(DRVESC_SET_DEFER_TRANSFORMS)) << "the defer value goes first";
    for (const Escape& e : run.escapes) {
      // These escapes carry no transform block to validate; the tone tables, for one, are plain
      // bytes.
      if (e.code == 11044 || e.code == 11045 || e.code == 11046) continue;
      EXPECT_EQ(ValidateTransformBlock(e.bytes.data(), e.bytes.size()), BlockCheck::kOk) << e.code;
    }
    EXPECT_EQ(CacheFiles(), c.cache);
  }
}

TEST_F(ColorPipeline, ASecondJobReadsTheCacheFilesTheFirstWrote) {
  ClearCache();
  DriverDevmode dm = ColourJob();
  PipelineRun first = RunPipeline(dm);
  ASSERT_EQ(CacheFiles(), (std::vector<std::u16string>{u"VRDXCMS0.BIN", u"VRDXCMS1.BIN"}));
  // Files from long ago: a miss would write them afresh.
  WCHAR folder[MAX_PATH] = {};
  ASSERT_TRUE(GetUserDataFolder(folder, MAX_PATH));
  const std::filesystem::path dir = root_.Host(folder);
  // A year back is far enough from now that a file written again by the second job cannot carry
  // the same time.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  for (const char* name : {"VRDXCMS0.BIN", "VRDXCMS1.BIN"}) std::filesystem::last_write_time(dir / name, old);
  PipelineRun second = RunPipeline(dm);
  for (const char* name : {"VRDXCMS0.BIN", "VRDXCMS1.BIN"})
    EXPECT_EQ(std::filesystem::last_write_time(dir / name), old) << name << " was read, not written";
  for (ULONG code : {11040u, 11041u}) {
    ASSERT_EQ(OfCode(first.escapes, code).size(), 1u);
    ASSERT_EQ(OfCode(second.escapes, code).size(), 1u);
    // The cached block must have the size of the one first built, and below it must pass
    // validation as well.
    EXPECT_EQ(OfCode(second.escapes, code)[0].cjIn, OfCode(first.escapes, code)[0].cjIn);
    const Escape hit = OfCode(second.escapes, code)[0];
    EXPECT_EQ(ValidateTransformBlock(hit.bytes.data(), hit.bytes.size()), BlockCheck::kOk);
  }
}

TEST_F(ColorPipeline, WithoutDensitiesTheToneTablesAreStraightRampsAndStillSent) {
  PipelineRun run = RunPipeline(ColourJob());  // UDIgnoreDCS set: no loader
  std::vector<Escape> tone = OfCode(run.escapes, 11044);
  ASSERT_EQ(tone.size(), 1u);
  ASSERT_EQ(tone[0].bytes.size(), 1024u);
  // The table is four ramps of 256 bytes: byte 255 is 255, byte 256 starts again at 0.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(tone[0].bytes[i], BYTE(i % 256)) << i;
  EXPECT_EQ(PlatLoaderLoadCount(u"VRDXLDCS.DLL"), 0u);
}

TEST_F(ColorPipeline, StoredRecordLengthsAreClampedToTheRecord) {
  // An application supplies the DEVMODE: lengths past 228 bytes or below
  // zero must not reach past the record or the parameters.
  struct Case {
    const char* name;
    SHORT lengthA, lengthB;
  } cases[] = {
      {"far too long", 0x7FFF, 0x7FFF},
      {"negative", -5, -1},
      {"one past the record", 229, 229},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverDevmode dm = ColourJob();
    dm.wColorMatchMode = 1;
    dm.UDcoloradjust = 1;
    // Both lengths are written by byte offset into the DEVMODE. 0x7FFF is the largest SHORT, 229
    // the first length past the limit, and a negative one would turn into a huge size if it were
    // converted to unsigned before the clamp.
    std::memcpy(reinterpret_cast<BYTE*>(&dm) + 1444, &c.lengthA, 2);
    std::memcpy(reinterpret_cast<BYTE*>(&dm) + 1702, &c.lengthB, 2);
    PipelineRun run = RunPipeline(dm);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(OfCode(run.escapes, DRVESC_SET_DEFER_TRANSFORMS).size(), 1u);
    EXPECT_EQ(OfCode(run.escapes, 11044).size(), 1u);
  }
}

TEST_F(ColorPipeline, AnIncompleteColourModuleSendsNothing) {
  // One missing export is enough to rule the whole module out: not even the defer value is sent.
  PlatLoaderSetExportAbsent(u"VRDXCMSC.DLL", "DCS_GetGammaResource2", TRUE);
  PipelineRun run = RunPipeline(ColourJob());
  EXPECT_EQ(run.result, 1) << "the job goes on";
  EXPECT_TRUE(run.escapes.empty());
  // Put back so that later tests find the export again.
  PlatLoaderSetExportAbsent(u"VRDXCMSC.DLL", "DCS_GetGammaResource2", FALSE);
}

// ---- the sensor-density question ----

struct RetryCase {
  const char* name;
  std::vector<DWORD> loader;  // result words, in call order
  std::vector<int> user;      // the message box answers
  DWORD calls;
  int result;
  UINT textId;  // of the first question
  UINT buttons;
};

TEST_F(ColorPipeline, TheRetryLoopFollowsTheUsersAnswers) {
  ASSERT_NO_FATAL_FAILURE(UseScriptedDensityLoader());
  // A loader word of 1 means densities were obtained; the other words here lead to a question.
  // With {4, 1} the first call asks, answer 10 (Try Again) calls the loader a second time, and its
  // 1 ends the loop: two calls, result 1.
  const RetryCase cases[] = {
      {"densities at once: no question", {1}, {}, 1, 1, 0, 0},
      {"Retry twice, then Cancel", {2, 2, 2}, {IDRETRY, IDRETRY, IDCANCEL}, 3, 0, 11400, MB_RETRYCANCEL},
      {"Try Again repeats like Retry", {4, 1}, {10}, 2, 1, 11401, MB_RETRYCANCEL},
      {"Abort stops the job", {0x14}, {IDABORT}, 1, 0, 11405, MB_RETRYCANCEL},
      {"OK on the offer to print without densities goes on", {8}, {IDOK}, 1, 1, 11402, MB_OKCANCEL},
      {"stored densities still ask, and the answer lets the job go on",
       {0x20},
       {IDOK},
       1,
       1,
       11407,
       MB_RETRYCANCEL},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptDensities(c.loader);
    for (int answer : c.user) plat::user::ScriptMessageBox(answer);
    // Throws away calls recorded earlier, so that the boxes counted below belong to this run.
    plat::user::TakeUserCalls();
    DriverDevmode dm = ColourJob();
    dm.UDIgnoreDCS = 0;
    PipelineRun run = RunPipeline(dm);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(DensityCalls(), c.calls);
    std::vector<plat::user::UserCall> boxes;
    for (const plat::user::UserCall& call : plat::user::TakeUserCalls())
      if (call.name == "MessageBoxW") boxes.push_back(call);
    // As many boxes as scripted answers: no question went unanswered and no answer was left over.
    ASSERT_EQ(boxes.size(), c.user.size());
    if (!boxes.empty()) {
      // The low four bits of a message box style hold the button set; the icon lies above them.
      EXPECT_EQ(UINT(boxes[0].value) & 0xF, c.buttons);
      EXPECT_TRUE(UINT(boxes[0].value) & MB_ICONWARNING);
      // The id serves here just to say whether a text is expected; the wording is not compared.
      EXPECT_EQ(boxes[0].text.empty(), c.textId == 0);
    }
    EXPECT_EQ(OfCode(run.escapes, 11044).size(), 1u) << "tone tables are sent whatever the answer";
    EXPECT_TRUE(plat::user::TakeUserFaults().empty());
  }
}

}  // namespace
}  // namespace scenario
