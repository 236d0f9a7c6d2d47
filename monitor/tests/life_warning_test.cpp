// The life-warning decision at the first write: the modes, the dialogue
// with the status monitor through the shared block (played here by a
// thread of the test), its time limits, and the PerDay date.
#include "monitor/life_warning.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "job_path_fixture.h"
#include "monitor/device_id.h"
#include "monitor/shared_block.h"
#include "monitor/value_day.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/internal/spooler_jobs.h"

namespace {

// Runs DecideWarningAtWrite on an open port and checks three results: whether the job may go on,
// how many requests the status monitor saw, and what is left in the shared block. A test sets the
// status and the mode, starts the answering thread with Answer, then calls the decision, which
// talks to that thread through the request, shown and answer words under the block's lock. Tests
// of a broken dialogue use a second thread that waits until a request was shown before it disturbs
// the wait. The first tests need no port and check the date and mode helpers alone.
constexpr DWORD kLifeCode = 10071;      // a consumable at the end of its life (table B)
constexpr DWORD kNearLifeCode = 10081;  // near it
constexpr DWORD kJamCode = 40051;

// The month and the day have two places each: 2024 * 10000 + 1 * 100 + 11 = 20240111. Without the
// zeros 11 January and 1 November would both give 2024111; here they give 20240111 and 20241101.
TEST(PerDayNumber, YearMonthAndDayKeepTheirPlaces) {
  struct Case {
    WORD y, m, d;
    DWORD expect;
  } cases[] = {
      {2024, 1, 11, 20240111}, {2024, 11, 1, 20241101}, {1999, 12, 31, 19991231}, {2025, 3, 4, 20250304}};
  for (const Case& c : cases) {
    // The fields beyond year, month and day stay 0, so the number can depend on nothing but the
    // date.
    SYSTEMTIME t{};
    t.wYear = c.y;
    t.wMonth = c.m;
    t.wDay = c.d;
    EXPECT_EQ(PerDayNumber(&t), c.expect) << c.y << "-" << c.m << "-" << c.d;
  }
}

// A value an earlier version wrote ("%d%d%d") still names its day; the
// new form keeps the days that met in the old one apart.
TEST(PerDayNumber, StoredValueOfEitherFormNamesTheDay) {
  // The old form 2024111 fits 11 January as well as 1 November, so it counts as today on both
  // days. 2024110 is refused on 11 January because that day's two forms are 20240111 and 2024111.
  // A missing value is 0, which fits no day.
  struct Case {
    const char* name;
    DWORD stored;
    WORD y, m, d;
    bool today;
  } cases[] = {
      {"new form", 20240111, 2024, 1, 11, true},
      {"old form, one-digit month", 2024111, 2024, 1, 11, true},
      {"old form, one-digit day", 2024111, 2024, 11, 1, true},
      {"old form, both one digit", 202434, 2024, 3, 4, true},
      {"old form of two-digit month and day is the new form", 20241225, 2024, 12, 25, true},
      {"new form of the other day", 20241101, 2024, 1, 11, false},
      {"yesterday, new form", 20240110, 2024, 1, 11, false},
      {"yesterday, old form", 2024110, 2024, 1, 11, false},
      {"missing", 0, 2024, 1, 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SYSTEMTIME t{};
    t.wYear = c.y;
    t.wMonth = c.m;
    t.wDay = c.d;
    // Compared with TRUE itself, so another nonzero result would fail here.
    EXPECT_EQ(IsPerDayValueOf(c.stored, &t), c.today ? TRUE : FALSE);
  }
}

// Unknown names and the empty text give 0 like NoDisplay, so a misspelt mode asks nobody.
TEST(WarningMode, NamesInAnyCase) {
  EXPECT_EQ(ParseWarningMode("firstdoc"), 1u);
  EXPECT_EQ(ParseWarningMode("PERDOC"), 2u);
  EXPECT_EQ(ParseWarningMode("PerDay"), 3u);
  EXPECT_EQ(ParseWarningMode("NoDisplay"), 0u);
  EXPECT_EQ(ParseWarningMode("PerWeek"), 0u);
  EXPECT_EQ(ParseWarningMode(""), 0u);
}

// A port in a document of a normal job with a current status; the status
// monitor's process stands in as an event that is not signalled while it
// "runs".
class LifeWarningTest : public montest::JobPathTest {
 protected:
  // Leaves a port on which the decision asks by default: a life code, online, mode PerDoc. Tests
  // change just what they are about.
  void SetUp() override {
    JobPathTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone; without this check the
    // code below would go on with a port that may not exist.
    if (HasFatalFailure()) return;
    OpenOver(u"USB001");
    ASSERT_NE(port_->pShared, nullptr);
    // Manual reset: once set, the event stays signalled, so the "process" stays ended however
    // often it is waited for.
    process_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    port_->piStatusMonitor.hProcess = process_;
    port_->dwJobMode = 2;
    port_->dwStatusRequestMode = 1;
    port_->dwLanguages = LANG_PJL;
    // Lies between the 5000 and 9000 ms used by the FirstDoc cases: 5 s after the last job still
    // belongs to the same run of jobs, 9 s after it starts a new one.
    port_->dwContinuousJobInterval = 8000;
    port_->dwWarningConfirmTime = 20000;
    SetStatus(kLifeCode, 1);
    Mode("PerDoc");
  }
  // The order matters: the answering thread uses port_ and its block, so it is joined first, and
  // the port forgets the event before the handle is closed and the base class takes the port down.
  void TearDown() override {
    StopAnswering();
    if (port_) port_->piStatusMonitor.hProcess = nullptr;
    if (process_) CloseHandle(process_);
    JobPathTest::TearDown();
  }
  // These are fields of the port itself and not of the shared block, so the lock isn't taken.
  void SetStatus(DWORD main, DWORD online) {
    port_->dwMainCode = main;
    port_->dwSubCode = 0;
    port_->dwOnline = online;
  }
  // The field is cleared first so that nothing of a longer earlier name stays behind a shorter
  // one. The text must fit the field together with its ending zero.
  void Mode(const char* text) {
    LockSharedStatus(port_);
    std::memset(port_->pShared->szWarningMode, 0, sizeof port_->pShared->szWarningMode);
    std::strcpy(port_->pShared->szWarningMode, text);
    UnlockSharedStatus(port_);
  }
  // The status monitor: shows each request, then answers (or, with
  // answer < 0, shows it and never answers).
  void Answer(int answer) {
    // The thread before must be joined first, since assigning to a std::thread that is still
    // joinable ends the program. This also lets a test change the answer halfway. requests_ is not
    // reset here, so it goes on counting across calls.
    StopAnswering();
    // Cleared before the thread starts; otherwise its loop would end at once.
    stop_ = false;
    answering_ = std::thread([this, answer] {
      while (!stop_) {
        LockSharedStatus(port_);
        SharedStatusBlock* b = port_->pShared;
        // The shown word makes a request count once. With a negative answer the request stays 1,
        // and without this test it would be counted again at each pass, every 2 ms or so.
        if (b->dwWarningRequest == 1 && b->dwWarningShown == 0) {
          ++requests_;
          b->dwWarningShown = 1;
          if (answer >= 0) {
            // The answer is stored and the request taken back under one lock, so the decision
            // can't see the request gone without its answer.
            b->dwWarningAnswer = DWORD(answer);
            b->dwWarningRequest = 0;
          }
        }
        UnlockSharedStatus(port_);
        // Sleeps after unlocking, so that the decision gets its turn at the block.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  // May be called when no thread runs, or twice: joinable() is false then. Tests, Answer and
  // TearDown all rely on that.
  void StopAnswering() {
    stop_ = true;
    if (answering_.joinable()) answering_.join();
  }

  HANDLE process_ = nullptr;
  std::thread answering_;
  std::atomic<bool> stop_{true};
  // Raised by the answering thread and read without the block's lock by the test and its helper
  // threads, which take a nonzero count as the sign that a request is on show; hence atomic.
  std::atomic<int> requests_{0};
};

// FALSE stops the job, and the jam does so without a request. The life and near-life rows print in
// any case, since the answer is 1; what the mode changes is the count in the last column.
TEST_F(LifeWarningTest, LevelAndModeDecideWhetherTheUserIsAsked) {
  struct Case {
    const char* name;
    DWORD main, online;
    const char* mode;
    int lastEndAgoMs;  // < 0: no job ended yet
    BOOL expect;
    int asked;
  } cases[] = {
      {"ready", 10001, 1, "PerDoc", -1, TRUE, 0},
      {"alarm refuses without asking", kJamCode, 0, "PerDoc", -1, FALSE, 0},
      {"life warning, PerDoc", kLifeCode, 1, "PerDoc", -1, TRUE, 1},
      {"near life, PerDoc", kNearLifeCode, 1, "PerDoc", -1, TRUE, 1},
      {"life warning, NoDisplay", kLifeCode, 1, "NoDisplay", -1, TRUE, 0},
      {"FirstDoc, first job", kLifeCode, 1, "FirstDoc", -1, TRUE, 1},
      {"FirstDoc, 5 s after the last job", kLifeCode, 1, "FirstDoc", 5000, TRUE, 0},
      {"FirstDoc, 9 s after the last job", kLifeCode, 1, "FirstDoc", 9000, TRUE, 1},
  };
  Answer(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetStatus(c.main, c.online);
    Mode(c.mode);
    // Tick 0 stands for "no job ended yet". Otherwise the tick is set back by the row's time; the
    // DWORD subtraction wraps when the tick count is still smaller than that.
    port_->dwLastJobEndTick = c.lastEndAgoMs < 0 ? 0 : GetTickCount() - DWORD(c.lastEndAgoMs);
    // Back to 0 for each row, because one answering thread serves the whole table.
    requests_ = 0;
    EXPECT_EQ(DecideWarningAtWrite(port_), c.expect);
    EXPECT_EQ(requests_.load(), c.asked);
    // Holds for the rows that asked and for those that didn't; a request left at 1 could be picked
    // up as one of the next row.
    EXPECT_EQ(port_->pShared->dwWarningRequest, 0u);
  }
}

TEST_F(LifeWarningTest, ModeFromTheRegistryWhenTheBlockHasNone) {
  // "Mode" under the printer's own key of the machine's settings.
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\Kalto-C Color 1", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  const char16_t mode[] = u"perdoc";
  // The size is in bytes and includes the ending zero, as REG_SZ wants it.
  RegSetValueExW(k, u"Mode", 0, REG_SZ, reinterpret_cast<const BYTE*>(mode), sizeof mode);
  RegCloseKey(k);
  // Empties the PerDoc that SetUp put into the block, so the mode can come from the registry
  // alone.
  Mode("");
  Answer(1);
  EXPECT_TRUE(DecideWarningAtWrite(port_));
  EXPECT_EQ(requests_.load(), 1);
  // The block's text wins over the registry.
  Mode("NoDisplay");
  // Goes on without asking: the count stays at the 1 of the call before, although the registry
  // still says perdoc.
  EXPECT_TRUE(DecideWarningAtWrite(port_));
  EXPECT_EQ(requests_.load(), 1);
}

TEST_F(LifeWarningTest, AnswerTwoCancelsTheJobAndOthersPrint) {
  HANDLE h = nullptr;
  std::u16string printer = kPrinterName, doc = u"Asked";
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(printer.data(), &h, &use));
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  const DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(job, 0u);
  // The port must carry the number of a real spooler job, because the cancel is checked in the
  // spooler's own record of that job.
  port_->dwJobId = job;

  Answer(1);
  EXPECT_TRUE(DecideWarningAtWrite(port_));
  EXPECT_FALSE(PortHasFlags(port_, LMF_JOB_CANCELLED));
  Answer(2);
  EXPECT_FALSE(DecideWarningAtWrite(port_));
  EXPECT_TRUE(PortHasFlags(port_, LMF_JOB_CANCELLED));
  DWORD controls[8], n = 0;
  ASSERT_TRUE(PlatSpoolerGetJobControls(h, job, controls, 8, &n));
  // Both decisions concerned this job, so one entry means that answer 1 sent the spooler nothing
  // and answer 2 cancelled exactly once.
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(controls[0], DWORD(JOB_CONTROL_CANCEL));
  StopAnswering();
  AbortPrinter(h);
  ClosePrinter(h);
}

TEST_F(LifeWarningTest, NoAnswerIsNoCancel) {
  // Never shown: the job goes on after the confirmation time.
  port_->dwWarningConfirmTime = 2000;
  // No answering thread runs yet, so the shown word stays 0 and the 2000 ms set above, in place of
  // SetUp's 20000, end the wait.
  EXPECT_TRUE(DecideWarningAtWrite(port_));
  EXPECT_EQ(port_->pShared->dwWarningRequest, 0u);
  EXPECT_EQ(port_->pShared->dwWarningShown, 0u);

  // Shown, then the status monitor ends without answering.
  Answer(-1);
  std::thread ends([this] {
    while (requests_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Set only after a request was shown, so it is the wait for the answer that ends here and not
    // the wait for the showing.
    SetEvent(process_);
  });
  EXPECT_TRUE(DecideWarningAtWrite(port_));
  ends.join();
  // The answering thread left request and shown at 1, so it is the decision that must clear both
  // before it returns.
  EXPECT_EQ(port_->pShared->dwWarningRequest, 0u);
  EXPECT_EQ(port_->pShared->dwWarningShown, 0u);
  EXPECT_FALSE(PortHasFlags(port_, LMF_JOB_CANCELLED));
}

TEST_F(LifeWarningTest, AnswerIsWaitedForTenMinutesAtMost) {
  Answer(-1);
  std::thread clock([this] {
    while (requests_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // 600000 ms are the ten minutes, and one second more puts the clock past the limit without a
    // real wait. The jump comes after the showing; earlier it would run into the confirmation time
    // instead.
    plat::AdvanceClock(600000 + 1000);
  });
  EXPECT_TRUE(DecideWarningAtWrite(port_));
  clock.join();
  EXPECT_EQ(port_->pShared->dwWarningRequest, 0u);
  EXPECT_EQ(port_->pShared->dwWarningShown, 0u);
}

TEST_F(LifeWarningTest, PerDayAsksOncePerDay) {
  Mode("PerDay");
  // A date left in the registry could pass for today's and suppress the first request.
  DeleteValueDay(port_);
  Answer(1);
  EXPECT_TRUE(DecideWarningAtWrite(port_));
  EXPECT_EQ(requests_.load(), 1);
  SYSTEMTIME now;
  GetLocalTime(&now);
  // For 18 December 2026 this is 20260000 + 1200 + 18 = 20261218, the form PerDayNumber gives.
  EXPECT_EQ(ReadValueDay(port_), DWORD(now.wYear) * 10000 + now.wMonth * 100 + now.wDay);
  EXPECT_TRUE(PortHasFlags(port_, LMF_PERDAY_WRITTEN));
  // The second write of the same day goes on without a request, so the count stays 1.
  EXPECT_TRUE(DecideWarningAtWrite(port_));
  EXPECT_EQ(requests_.load(), 1);
  // Another day's value: asked again.
  WriteValueDay(port_, 20000101);
  EXPECT_TRUE(DecideWarningAtWrite(port_));
  EXPECT_EQ(requests_.load(), 2);
  // On 2024-01-11 the value an earlier version wrote that day (2024111)
  // still means today: not asked again.
  SYSTEMTIME day{};
  day.wYear = 2024;
  day.wMonth = 1;
  day.wDay = 11;
  day.wHour = 12;
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&day, &ft));
  plat::SystemConfig config = plat::GetSystemConfig();
  config.fixedClock = true;
  // A FILETIME is one 64-bit number in two halves; the high one moves up 32 bits before they are
  // joined.
  config.fixedUtc = (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // With no offset the local date equals the UTC date, so the fixed noon is 11 January for the
  // decision as well.
  config.utcOffsetMinutes = 0;
  plat::ScopedSystemConfig fixedDay(config);
  WriteValueDay(port_, 2024111);
  EXPECT_TRUE(DecideWarningAtWrite(port_));
  EXPECT_EQ(requests_.load(), 2);
  // The value still has its old form: a date that already means today is not written anew.
  EXPECT_EQ(ReadValueDay(port_), 2024111u);
}

TEST_F(LifeWarningTest, JobDeletedWhileAskingTakesThePerDayDateBack) {
  HANDLE h = nullptr;
  std::u16string printer = kPrinterName, doc = u"Deleted";
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(printer.data(), &h, &use));
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  const DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(job, 0u);
  port_->dwJobId = job;
  Mode("PerDay");
  DeleteValueDay(port_);
  // Shows the request but leaves it open, so the decision is still waiting when the job goes.
  Answer(-1);
  std::thread deleter([&] {
    while (requests_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Waits for the showing first; cancelled earlier, the job would be gone before anyone was
    // asked. The thread uses h and job by reference and is joined before the printer is closed.
    SetJobW(h, job, 0, nullptr, JOB_CONTROL_CANCEL);
  });
  EXPECT_FALSE(DecideWarningAtWrite(port_));
  deleter.join();
  // 0 is what a missing date reads as, and it fits no day, so the next job of the day is asked
  // about again.
  EXPECT_EQ(ReadValueDay(port_), 0u);
  EXPECT_EQ(port_->pShared->dwWarningRequest, 0u);
  StopAnswering();
  AbortPrinter(h);
  ClosePrinter(h);
}

// The list begins with the main code, an optional sub code and a 0; life codes are picked from
// what follows. From 10001, 0, 10071, 10006, 10082 come 10071 and 10082, while 10006 is passed
// over. If the 0 is missing after the sub code, or the list has just four words, the call fails
// even when a life code is present. A well-formed list without one falls back to the effective
// code.
TEST_F(LifeWarningTest, LifeWarningsAreCollectedFromTheCodeList) {
  struct Case {
    const char* name;
    std::vector<DWORD> list;
    DWORD effective;
    BOOL ok;
    std::vector<DWORD> warnings;
  } cases[] = {
      {"no list: the effective code", {}, kLifeCode, TRUE, {kLifeCode}},
      {"no list, effective code no life warning", {}, 10001, FALSE, {}},
      {"without sub code", {10001, 0, 10071, 10006, 10082, 0, 0}, 10001, TRUE, {10071, 10082}},
      {"with sub code", {10001, 10006, 0, 10924, 0, 0}, 10006, TRUE, {10924}},
      {"sub code not followed by 0", {10001, 10006, 5, 10924, 0, 0}, 10006, FALSE, {}},
      {"list of four", {10071, 0, 0, 0}, kLifeCode, FALSE, {}},
      {"no life code in the list", {10001, 0, 10006, 0, 0}, kLifeCode, TRUE, {kLifeCode}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LockSharedStatus(port_);
    // Clears the whole array, so codes of a longer row before can't be found behind a shorter
    // list.
    std::memset(port_->pShared->adwCodes, 0, sizeof port_->pShared->adwCodes);
    for (size_t i = 0; i < c.list.size(); ++i) port_->pShared->adwCodes[i] = c.list[i];
    // The count includes the zero words, which are part of the layout.
    port_->pShared->dwCodeCount = DWORD(c.list.size());
    UnlockSharedStatus(port_);
    EXPECT_EQ(CollectLifeWarnings(port_, c.effective), c.ok);
    // A failed call promises nothing about the collected codes, so they are compared after a
    // success alone.
    if (c.ok) {
      const SharedStatusBlock* b = port_->pShared;
      EXPECT_EQ(std::vector<DWORD>(b->adwLifeWarnings, b->adwLifeWarnings + b->dwLifeWarningCount),
                c.warnings);
    }
  }
}

}  // namespace
