// The USB road: the spooler's printer data first, else one request job on a
// channel and a poll of the monitor's answer in the registry.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "loader_fixture.h"
#include "platform/internal/spooler_jobs.h"

namespace loader_test {
namespace {

// An inquiry over port USB001 runs here against the platform layer's spooler and registry. A test
// first arranges what the loader may find: printer data, a stamped answer or another job.
// AnswerRequestWith starts a thread that waits for the request job and writes the answer while
// Inquire polls on the main thread. The result word, text_ and the jobs left in the spooler then
// show which way was taken. The two threads share stop_, and TearDown joins the helper before the
// base class cleans up.
struct Job {
  DWORD id;
  std::string document;
  DWORD status;
};

class RequestJobTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // An ASSERT that fails in the base SetUp returns from that function alone, so the failure has
    // to be looked up here before going on.
    if (HasFatalFailure()) return;
    SetPort(u"USB001");
    SetBidi(true);
    NetOption();
  }

  void TearDown() override {
    // The thread works on the spooler and registry the base class set up, so it must end first.
    // Destroying a thread that is still joinable would also terminate the process.
    StopMonitor();
    LoaderTest::TearDown();
  }

  std::vector<Job> Jobs() {
    HANDLE h = Open();
    DWORD needed = 0, returned = 0;
    // The first call, without a buffer, only gives the size needed. If a job arrives between the
    // two calls the second can fail and the list comes back empty; the polling thread simply asks
    // again.
    EnumJobsA(h, 0, 32, 1, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed ? needed : 1);
    std::vector<Job> out;
    if (EnumJobsA(h, 0, 32, 1, buffer.data(), needed, &needed, &returned)) {
      for (DWORD i = 0; i < returned; ++i) {
        const auto& j = reinterpret_cast<JOB_INFO_1A*>(buffer.data())[i];
        out.push_back({j.JobId, j.pDocument ? j.pDocument : "", j.Status});
      }
    }
    ClosePrinter(h);
    return out;
  }

  std::vector<Job> RequestJobs() {
    std::vector<Job> out;
    for (const Job& j : Jobs())
      if (j.document == "DCSAdjust") out.push_back(j);
    return out;
  }

  // Plays the language monitor: once the request job is there, the answer
  // lands in the registry as the monitor stores it.
  void AnswerRequestWith(const std::string& text, DWORD date, bool vista = true) {
    // The text is captured by value because the thread outlives this call. Waiting for the job
    // keeps the answer from being there before the request.
    monitor_ = std::thread([this, text, date, vista] {
      // stop_ lets the thread end when no request job appears; otherwise the join would hang.
      while (!stop_) {
        if (!RequestJobs().empty()) {
          WriteMonitorAnswer("USB001", text, date, vista);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }

  void StopMonitor() {
    stop_ = true;
    if (monitor_.joinable()) monitor_.join();
  }

  std::string JobRecordText(DWORD id, const char* value) {
    char path[256];
    std::snprintf(path, sizeof path, "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\%s\\Jobs\\%05u",
                  kPrinter, unsigned(id));
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "?";
    BYTE data[256] = {};
    // One byte of the zeroed buffer is held back, so a string stored without its NUL still ends.
    DWORD size = sizeof data - 1, type = 0;
    RegQueryValueExA(key, value, nullptr, &type, data, &size);
    RegCloseKey(key);
    if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(data));
    return reinterpret_cast<char*>(data);
  }

  std::thread monitor_;
  std::atomic<bool> stop_{false};
};

TEST_F(RequestJobTest, SpoolerAnswerPrintsNoJobAndEndsTheTextWhereTheAnswerEnds) {
  SetData("ZebXferAdjustDCS", REG_BINARY, "1.00,2.00");
  EXPECT_EQ(Inquire(), 1);
  EXPECT_STREQ(text_, "1.00,2.00");
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(RequestJobTest, SpoolerAnswerLongerThanTheTextIsRefused) {
  const struct {
    size_t length;
    // 511 characters come back whole; 512 are refused with result 2, an empty text and no request
    // job in their place.
    int expected;
  } cases[] = {{511, 1}, {512, 2}};
  for (const auto& c : cases) {
    std::string answer(c.length, '5');
    SetData("ZebXferAdjustDCS", REG_BINARY, answer);
    HANDLE h = Open();
    // The 511 round leaves its text as LastDCSData. Kept, it would stand in for the refused answer
    // and the word would be 0x23, not 2.
    DeletePrinterDataW(h, const_cast<LPWSTR>(u"LastDCSData"));
    ClosePrinter(h);
    EXPECT_EQ(Inquire(), c.expected) << c.length;
    EXPECT_EQ(std::string(text_), c.expected == 1 ? answer : "") << c.length;
    EXPECT_TRUE(Jobs().empty());
  }
}

TEST_F(RequestJobTest, RequestIsOneChannelDocumentOfSixteenBytesThenTheLoaderPollsToItsLimit) {
  double start = plat::ClockNowMs();
  EXPECT_EQ(Inquire(), 2);
  double elapsed = plat::ClockNowMs() - start;
  EXPECT_STREQ(text_, "");
  // 2000 polls of 10 ms each.
  EXPECT_GE(elapsed, 20000.0);

  std::vector<Job> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].document, "DCSAdjust");
  // DOC_INFO_3 {"DCSAdjust", NULL, NULL, DI_CHANNEL}; the spooler gives
  // the job the printer's data type.
  EXPECT_EQ(JobRecordText(jobs[0].id, "Mode"), "1");
  EXPECT_EQ(JobRecordText(jobs[0].id, "Output File"), "");
  HANDLE h = Open();
  DWORD sizes[4] = {}, writes = 0;
  ASSERT_TRUE(PlatSpoolerGetJobWrites(h, jobs[0].id, sizes, 4, &writes));
  ASSERT_EQ(writes, 1u);
  // Sixteen is the length of ZebXferAdjustDCS without a NUL, as the spool file's content below
  // confirms.
  EXPECT_EQ(sizes[0], 16u);
  WCHAR path[MAX_PATH];
  ASSERT_NE(PlatSpoolerGetJobSpoolFile(h, jobs[0].id, path, MAX_PATH), 0u);
  ClosePrinter(h);
  std::ifstream spool(root_.Host(path), std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(spool)), std::istreambuf_iterator<char>());
  EXPECT_EQ(data, "ZebXferAdjustDCS");
}

TEST_F(RequestJobTest, FreshTimeStampIsTakenAtOnce) {
  WriteMonitorAnswer("USB001", kStored, 7);
  AnswerRequestWith(kDensities, 8);
  EXPECT_EQ(Inquire(), 1);
  EXPECT_STREQ(text_, kDensities);
  EXPECT_EQ(RequestJobs().size(), 1u);
}

TEST_F(RequestJobTest, AnswerWithTheSameTimeStampIsNotTakenTwice) {
  WriteMonitorAnswer("USB001", kStored, 7);
  // The monitor stores the same stamp again: an old answer.
  AnswerRequestWith(kDensities, 7);
  EXPECT_EQ(Inquire(), 2);
  EXPECT_STREQ(text_, "");
}

TEST_F(RequestJobTest, AnotherPrintingJobLetsTheLoaderOnlyLookForAnAnswer) {
  WriteMonitorAnswer("USB001", kDensities, 3);
  HANDLE other = Open();
  DWORD otherId = StartOtherJob(other);
  ASSERT_NE(otherId, 0u);
  MarkPrinting(otherId);
  // An id other than otherId makes the printing job someone else's. The answer already stored is
  // then taken and no request goes out.
  EXPECT_EQ(Inquire(otherId + 100), 1);
  EXPECT_STREQ(text_, kDensities);
  EXPECT_TRUE(RequestJobs().empty());
  // The caller's own job printing is no other job: the request goes out,
  // no fresh answer comes, and the answer just kept stands in.
  EXPECT_EQ(Inquire(otherId), 0x23);
  EXPECT_STREQ(text_, kDensities);
  EXPECT_EQ(RequestJobs().size(), 1u);
  EndDocPrinter(other);
  ClosePrinter(other);
}

TEST_F(RequestJobTest, AnotherPrintingJobWithoutAnAnswerGoesOnToTheRequest) {
  HANDLE other = Open();
  DWORD otherId = StartOtherJob(other);
  ASSERT_NE(otherId, 0u);
  MarkPrinting(otherId);
  AnswerRequestWith(kDensities, 5);
  EXPECT_EQ(Inquire(otherId + 100), 1);
  EXPECT_STREQ(text_, kDensities);
  EXPECT_EQ(RequestJobs().size(), 1u);
  EndDocPrinter(other);
  ClosePrinter(other);
}

class RequestJobBeforeVistaTest : public RequestJobTest {
 protected:
  void SetUp() override {
    SetOsMajor(5);
    RequestJobTest::SetUp();
  }
};

TEST_F(RequestJobBeforeVistaTest, OldAnswerIsClearedAndTheNewOneTaken) {
  // Without a time stamp an old answer cannot be told from a new one, so it has to be cleared
  // before the request.
  WriteMonitorAnswer("USB001", kStored, 0, false);
  AnswerRequestWith(kDensities, 0, false);
  EXPECT_EQ(Inquire(), 1);
  EXPECT_STREQ(text_, kDensities);
  EXPECT_EQ(RequestJobs().size(), 1u);
}

TEST_F(RequestJobBeforeVistaTest, FirstAnswerOnAMachineWithoutTheKey) {
  // No earlier answer is written, so having nothing to clear must not stop the request.
  AnswerRequestWith(kDensities, 0, false);
  EXPECT_EQ(Inquire(), 1);
  EXPECT_STREQ(text_, kDensities);
}

// A key the user may not clear: the old answer is the answer, and without
// one the road has none; no request job either way. (The case without an
// answer runs first: the other leaves a stored text behind.)
TEST_F(RequestJobBeforeVistaTest, KeyThatCannotBeClearedGivesItsOldAnswer) {
  struct Case {
    const char* name;
    const char* port;  // where the monitor's answer stands
    int result;
    const char* text;
  } cases[] = {
      {"no old answer", "USB002", 2, ""},
      {"old answer", "USB001", 1, kStored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second round must write its answer before writes are made to fail again, so the hook of
    // the first is taken off here.
    PlatRegistryResetHooks();
    WriteMonitorAnswer(c.port, kStored, 0, false);
    PlatRegistryFailWrites(u"HKLM\\SOFTWARE\\Corvane", ERROR_ACCESS_DENIED);
    EXPECT_EQ(Inquire(), c.result);
    EXPECT_STREQ(text_, c.text);
    EXPECT_TRUE(RequestJobs().empty());
  }
  PlatRegistryResetHooks();
}

TEST_F(LoaderTest, OtherSystemsSendTheRequestJobToo) {
  SetOsMajor(4, 1);
  SetPort(u"USB001");
  SetBidi(true);
  EXPECT_EQ(Inquire(), 2);
  HANDLE h = Open();
  // The job's strings go behind its record in the same buffer; room for four records leaves space
  // for them.
  JOB_INFO_1A jobs[4];
  DWORD needed = 0, returned = 0;
  ASSERT_TRUE(EnumJobsA(h, 0, 4, 1, reinterpret_cast<LPBYTE>(jobs), sizeof jobs, &needed, &returned));
  ASSERT_EQ(returned, 1u);
  EXPECT_STREQ(jobs[0].pDocument, "DCSAdjust");
  DWORD sizes[2] = {}, writes = 0;
  ASSERT_TRUE(PlatSpoolerGetJobWrites(h, jobs[0].JobId, sizes, 2, &writes));
  EXPECT_EQ(writes, 1u);
  EXPECT_EQ(sizes[0], 16u);
  ClosePrinter(h);
}

}  // namespace
}  // namespace loader_test
