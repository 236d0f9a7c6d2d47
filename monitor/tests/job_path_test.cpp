// The document calls over the port monitor stand-in and its simulated
// printer: the job's bytes reach the printer unchanged, the status is
// published while it prints, the sensor-density request is taken off the
// stream, failed writes are retried up to the busy time-out, and the
// printer-data questions.
#include "monitor/job_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "job_path_fixture.h"
#include "monitor/status_tables.h"

namespace {

using montest::JobPathTest;

// Runs documents through the monitor's port calls against a simulated printer and checks what
// comes out at the far end. A typical test opens a port, starts a document, writes to it and ends
// it, then looks at the bytes the port recorded, the shared status block or the print queue.
// Status is published by a thread of its own, so tests poll for it, while the busy time-out is
// reached by moving the clock forward. One document must end before the next can start on the same
// port, and loops that open several ports close each one themselves.
const std::string kJob =
    "\x1B%-12345X@PJL JOB NAME=\"path\"\r\n@PJL ENTER LANGUAGE=KALTOC\r\nKALTO-C PAGE DATA" +
    std::string(3000, '\x5A') + "\x1B%-12345X";

std::string Text(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The call may report more entries than the array holds, so the count is held to 64 before it is
// used as a range.
std::vector<DWORD> QueueLog() {
  DWORD log[64];
  const DWORD n = PlatSpoolerStatusLog(u"Kalto-C Color 1", log, 64);
  return std::vector<DWORD>(log, log + (n < 64 ? n : 64));
}

// The parameter is the port name, so one test body covers both a USB and an LPT port.
class JobBytesTest : public JobPathTest, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(JobBytesTest, PrinterReceivesTheDriversBytesAndTheStatusIsPublished) {
  OpenOver(GetParam());
  ASSERT_TRUE(StartDoc()) << GetLastError();
  // The split falls inside the page data. Comparing the whole document at the end shows that
  // nothing was slipped in between the two writes.
  ASSERT_TRUE(WriteAll(kJob.substr(0, 1000)));
  ASSERT_TRUE(WriteAll(kJob.substr(1000)));
  // The job-start request switched the replies on; the status thread
  // publishes what the printer says while the document is open.
  EXPECT_TRUE(Has(printer_->Commands(), "@PJL USTATUS DEVICE=ON"));
  EXPECT_TRUE(Eventually(
      [&] { return BlockWord(montest::kOffMainCode) == 10001 && BlockWord(montest::kOffOnline) == 1; }));
  // Waiting on the queue first lets the block be read below without a second wait. That holds only
  // while the block is updated no later than the queue's status.
  printer_->SetState(simprinter::State::PaperOut);
  EXPECT_TRUE(Eventually([&] {
    auto log = QueueLog();
    return !log.empty() && log.back() == DWORD(PRINTER_STATUS_PAPER_OUT);
  }));
  EXPECT_EQ(BlockWord(montest::kOffMainCode), 48001u);
  EXPECT_EQ(BlockWord(montest::kOffJobActive), 1u);

  ASSERT_TRUE(EndDocPort(port_));
  const auto documents = printer_->Documents();
  ASSERT_FALSE(documents.empty());
  EXPECT_EQ(Text(documents.back()), kJob);
  // The end takes the queue's status back and the job-active bit; the
  // block keeps the printer's last status for the status monitor.
  EXPECT_EQ(QueueLog().back(), 0u);
  EXPECT_EQ(BlockWord(montest::kOffJobActive), 0u);
  EXPECT_EQ(BlockWord(montest::kOffMainCode), 48001u);
  EXPECT_FALSE(PortHasFlags(port_, LMF_STATUS_ALIVE));
  EXPECT_FALSE(PortHasFlags(port_, LMF_DOC_STARTED));
}

// The suffix comes from the first letter of the port name. Test names must be unique, so a second
// USB port in the list needs a different rule here.
INSTANTIATE_TEST_SUITE_P(Ports, JobBytesTest, ::testing::Values(u"USB001", u"LPT1"),
                         [](const auto& info) { return info.param[0] == u'U' ? "Usb" : "Lpt"; });

// The request is answered only when both conditions hold: a USB port and AdjustDCS=1. In the other
// two rows it goes to the printer as ordinary data.
TEST_F(JobPathTest, SensorDensityRequestIsAnsweredOnUsbAndPrintedElsewhere) {
  struct Case {
    const char* name;
    const char16_t* port;
    const char* adjust;
    bool answered;
  } cases[] = {
      {"USB with AdjustDCS", u"USB001", "1", true},
      {"LPT with AdjustDCS", u"LPT1", "1", false},
      {"USB without AdjustDCS", u"USB002", "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The capability file is rewritten before the port opens, so the fresh port context works from
    // this row's setting and not from the one before.
    Capability(std::string("StatusRequest=1\r\nAdjustDCS=") + c.adjust + "\r\n");
    OpenOver(c.port);
    ASSERT_TRUE(StartChannelDoc()) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(Write("ZebXferAdjustDCS", &written));
    // All 16 bytes of the request count as written whether it was answered or printed, so the
    // caller cannot tell the difference from the count.
    EXPECT_EQ(written, 16u);
    ASSERT_TRUE(EndDocPort(port_));
    const std::string bytes = Text(PortBytes());
    // The search is for the mixed-case spelling. The inquiry sent to the printer spells the name
    // in capitals, so it is not mistaken for a request that was passed through.
    const bool passed = bytes.find("ZebXferAdjustDCS") != std::string::npos;
    EXPECT_EQ(passed, !c.answered);
    EXPECT_EQ(Has(printer_->Commands(), "@PJL DINQUIRE ZEBXFERADJUSTDCS"), c.answered);
    // The request is no job: the end tick of the last job stays.
    EXPECT_EQ(port_->dwLastJobEndTick == 0, c.answered);
    if (c.answered) {
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyExA(HKEY_USERS, ".DEFAULT\\Software\\Corvane\\USB001", 0, KEY_READ, &key),
                ERROR_SUCCESS);
      char value[512] = {};
      DWORD cb = sizeof value - 1;
      EXPECT_EQ(
          RegQueryValueExA(key, "ZebXferAdjustDCS", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &cb),
          ERROR_SUCCESS);
      RegCloseKey(key);
      const double nominal[4] = {1, 1, 1, 1};
      const uint32_t counters[4] = {1200, 1200, 1200, 1200};
      // The comparison takes all cb bytes of the stored value, so a terminating NUL counted in its
      // size would make it fail. The expected text assumes the simulated printer starts with
      // densities of 1 and counters of 1200.
      EXPECT_EQ(std::string(value, cb), simprinter::DensityReport(nominal, counters));
    }
    ClosePort(port_);
    // Without this, TearDown would close the same port a second time after the last row.
    port_ = nullptr;
  }
}

TEST_F(JobPathTest, ChannelDocumentGetsNoStatusRequest) {
  OpenOver(u"USB001");
  ASSERT_TRUE(StartChannelDoc());
  EXPECT_EQ(port_->dwJobMode, 1u);
  ASSERT_TRUE(WriteAll("CHANNEL BYTES"));
  ASSERT_TRUE(EndDocPort(port_));
  // The whole recording is compared, so even one extra status command before or after the
  // document's bytes would show.
  EXPECT_EQ(Text(PortBytes()), "CHANNEL BYTES");
  EXPECT_FALSE(Has(printer_->Commands(), "@PJL USTATUS DEVICE=ON"));
}

// Mode 1 needs level 2, DI_CHANNEL and a job ID of 0. A job ID of 4 turns the same channel
// document into mode 2, and level 1, which has no mode field, gives mode 2 as well.
TEST_F(JobPathTest, JobModeFromTheDocumentInformation) {
  DOC_INFO_2W channel{nullptr, nullptr, nullptr, DI_CHANNEL, 0},
      queued{nullptr, nullptr, nullptr, DI_CHANNEL, 4};
  DOC_INFO_1W one{nullptr, nullptr, nullptr};
  EXPECT_EQ(JobModeOf(2, reinterpret_cast<BYTE*>(&channel)), 1u);
  EXPECT_EQ(JobModeOf(2, reinterpret_cast<BYTE*>(&queued)), 2u);
  EXPECT_EQ(JobModeOf(1, reinterpret_cast<BYTE*>(&one)), 2u);
}

// The order of the sources is the LPT write constant, the queue's retry time-out, the
// "BusyTimeOut" printer data, then 90,000 ms. The retry time-out is in seconds and the others in
// milliseconds, so 45 becomes 45,000 and wins over 30,000.
TEST_F(JobPathTest, BusyTimeOutTakesTheFirstSourceThatIsSet) {
  struct Case {
    const char* name;
    const char16_t* port;
    DWORD retrySeconds;   // TransmissionRetryTimeout
    DWORD busy;           // "BusyTimeOut" printer data, 0: none
    bool secondDocument;  // the LPT port's time-outs are set by a first one
    DWORD expect;
  } cases[] = {
      {"nothing set", u"USB001", 0, 0, false, 90000},
      {"printer data", u"USB001", 0, 30000, false, 30000},
      {"retry time-out before printer data", u"USB001", 45, 30000, false, 45000},
      {"LPT write constant before both", u"LPT1", 45, 30000, true, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE h = nullptr;
    std::u16string printer = kPrinterName;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Changing the queue's settings needs more than the default access, hence the explicit request
    // for all of it.
    ASSERT_TRUE(OpenPrinterW(printer.data(), &h, &all));
    std::vector<BYTE> buf(512);
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterW(h, 5, buf.data(), DWORD(buf.size()), &needed));
    // The structure is read, changed in one field and written back, so the queue keeps its other
    // settings. Its string pointers lead into buf, which must therefore live until SetPrinterW
    // returns.
    reinterpret_cast<PRINTER_INFO_5W*>(buf.data())->TransmissionRetryTimeout = c.retrySeconds;
    ASSERT_TRUE(SetPrinterW(h, 5, buf.data(), 0));
    std::u16string name = u"BusyTimeOut";
    if (c.busy) {
      DWORD v = c.busy;
      EXPECT_EQ(SetPrinterDataW(h, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
                DWORD(ERROR_SUCCESS));
    } else {
      // The rows share one queue, so a value left by an earlier row has to go. The result is not
      // checked because there may be nothing to delete.
      DeletePrinterDataW(h, name.data());
    }
    ClosePrinter(h);
    OpenOver(c.port);
    // On LPT the first document puts the port's time-outs in place, and only a document started
    // after that can pick up the 3,000 ms write constant.
    if (c.secondDocument) {
      ASSERT_TRUE(StartDoc());
      ASSERT_TRUE(EndDocPort(port_));
    }
    ASSERT_TRUE(StartDoc());
    EXPECT_EQ(port_->dwBusyTimeOut, c.expect);
    ASSERT_TRUE(EndDocPort(port_));
    ClosePort(port_);
    port_ = nullptr;
  }
}

// Within the busy time-out a failed write returns TRUE with 0 bytes taken, which makes the spooler
// offer the same bytes again. The time runs from the first failure of the run, not from the latest
// one.
TEST_F(JobPathTest, FailedWritesAreRetriedUntilTheBusyTimeOut) {
  OpenOver(u"USB001");
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(WriteAll("FIRST"));
  ASSERT_EQ(port_->dwBusyTimeOut, 90000u);
  auto script = Bind<PFN_PortMonScriptWrite>("PortMonScriptWrite");
  // Three failures are queued, one for each Write below: at 0 s and 10 s they are hidden as
  // retries, at 91 s the limit of 90 s has passed and the error comes through. The WriteAll after
  // them meets no scripted failure.
  for (int i = 0; i < 3; ++i) script(u"USB001", PORTMON_WRITE_FAIL, 0, ERROR_TIMEOUT);
  // Starting from 99 shows that the call itself sets the count to 0.
  DWORD written = 99;
  EXPECT_TRUE(Write("MORE", &written));  // the run of failures begins
  EXPECT_EQ(written, 0u);
  plat::AdvanceClock(10000);
  EXPECT_TRUE(Write("MORE", &written));
  EXPECT_EQ(written, 0u);
  plat::AdvanceClock(81000);  // 91 s since the first failure
  // Cleared first, so the code checked below can only come from this write.
  SetLastError(0);
  EXPECT_FALSE(Write("MORE", &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  // A success ends the run.
  EXPECT_TRUE(WriteAll("MORE"));
  EXPECT_FALSE(PortHasFlags(port_, LMF_WRITE_FAILING));
}

TEST_F(JobPathTest, FailedWriteToAPrinterInErrorFailsAtOnce) {
  OpenOver(u"USB001");
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(WriteAll("FIRST"));
  printer_->SetState(simprinter::State::Jam);
  // The status thread sets this flag. A write that failed before then would be treated as the
  // start of a retry run and return TRUE.
  ASSERT_TRUE(Eventually([&] { return PortHasFlags(port_, LMF_PRINTER_ERROR); }));
  Bind<PFN_PortMonScriptWrite>("PortMonScriptWrite")(u"USB001", PORTMON_WRITE_FAIL, 0, ERROR_TIMEOUT);
  SetLastError(0);
  EXPECT_FALSE(Write("MORE"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  // No retry run was started, so the next failed write is not measured against this one.
  EXPECT_FALSE(PortHasFlags(port_, LMF_WRITE_FAILING));
}

TEST_F(JobPathTest, PrinterDataQuestions) {
  const DWORD kInstalledKb = 131072, kInstalled = kInstalledKb;  // the printer's MEMORY= value
  OpenOver(u"USB001");
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(EndDocPort(port_));
  // The two figures differ, so an answer that mixed up installed and available memory would not
  // pass the check against 131,072 below.
  printer_->SetMemory(kInstalledKb, 201326592);
  struct Case {
    const char* name;
    DWORD control;
    const char16_t* value;
    DWORD cbOut;
    BOOL ok;
    DWORD error;
    DWORD cbReturned;
  } cases[] = {
      {"installed memory", 0, u"Installed Memory", 4, TRUE, 0, 4},
      {"name in another case", 0, u"available memory", 4, TRUE, 0, 4},
      {"buffer too small", 0, u"Installed Memory", 3, FALSE, ERROR_INVALID_PARAMETER, 0},
      {"unknown name", 0, u"Toner Left", 4, FALSE, ERROR_INVALID_PARAMETER, 0},
      {"no name", 0, nullptr, 4, FALSE, ERROR_INVALID_PARAMETER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string value = c.value ? c.value : u"";
    DWORD out[64] = {}, returned = 0;
    SetLastError(0);
    EXPECT_EQ(GetPrinterDataFromPort(port_, c.control, c.value ? value.data() : nullptr, nullptr, 0,
                                     reinterpret_cast<LPWSTR>(out), c.cbOut, &returned),
              c.ok);
    // The last error is compared for refused calls only, since a successful call need not leave it
    // at 0.
    if (!c.ok) EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(returned, c.cbReturned);
  }
  // The answer is kept as printer data of the same name.
  DWORD out = 0, returned = 0;
  std::u16string installed = u"Installed Memory";
  ASSERT_TRUE(GetPrinterDataFromPort(port_, 0, installed.data(), nullptr, 0, reinterpret_cast<LPWSTR>(&out),
                                     4, &returned));
  EXPECT_EQ(out, kInstalled);
  HANDLE h = nullptr;
  std::u16string printer = kPrinterName;
  ASSERT_TRUE(OpenPrinterW(printer.data(), &h, nullptr));
  DWORD stored = 0, type = 0, cb = 0;
  // Read back through a printer handle of its own, so the value has to come from the queue and not
  // from the port context.
  EXPECT_EQ(GetPrinterDataW(h, installed.data(), &type, reinterpret_cast<LPBYTE>(&stored), 4, &cb),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(h);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(stored, out);

  // Control 7 on a USB port is the soft reset, without value or buffers.
  DWORD dummy = 0;
  GetPrinterDataFromPort(port_, 7, installed.data(), nullptr, 0, reinterpret_cast<LPWSTR>(&out), 4, &dummy);
  // The checks look at the last recorded call, so no other port call may come between the question
  // and this line.
  const auto calls = Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_STREQ(calls.back().szCall, "GetPrinterDataFromPort");
  EXPECT_EQ(calls.back().dwControl, DWORD(IOCTL_USBPRINT_SOFT_RESET));
  EXPECT_EQ(calls.back().cbIn, 0u);
}

// With no data written, ending the document still has to produce one write of length 0. Any status
// command sent as a write would raise the count above 1.
TEST_F(JobPathTest, EmptyDocumentOnAWsdPortWritesZeroBytes) {
  OpenOver(u"WSD-1234");
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(EndDocPort(port_));
  DWORD sizes[8];
  const DWORD n = Bind<PFN_PortMonWriteSizes>("PortMonWriteSizes")(u"WSD-1234", sizes, 8);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(sizes[0], 0u);
}

// The refused start leaves the first document open, and TearDown ends it because the port's
// document flag is still set.
TEST_F(JobPathTest, SecondDocumentWhileOneIsOpenIsBusy) {
  OpenOver(u"USB001");
  ASSERT_TRUE(StartDoc());
  SetLastError(0);
  EXPECT_FALSE(StartDoc());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
  std::u16string printer = kPrinterName;
  DOC_INFO_1W info{nullptr, nullptr, nullptr};
  SetLastError(0);
  EXPECT_FALSE(StartDocPort(nullptr, printer.data(), 1, 1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  std::u16string empty;
  EXPECT_FALSE(StartDocPort(port_, empty.data(), 1, 1, reinterpret_cast<LPBYTE>(&info)));
}

}  // namespace

namespace {

// The lock rule of the document calls: every exchange with the port
// monitor below (writes, reads, controls, the document's start and end,
// the status thread's polls, the sensor-density request) runs without the
// monitor's lock.
TEST_F(JobPathTest, NoPortExchangeOfADocumentUnderTheMonitorLock) {
  OpenOver(u"USB001");
  // The watch begins once the port is open. From here each recorded call notes whether the lock
  // was held while it ran.
  Bind<PFN_PortMonWatchLock>("PortMonWatchLock")(&Monitor()->csMonitor);
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(WriteAll(kJob));
  printer_->SetState(simprinter::State::PaperOut);
  // Waiting for the new code makes sure the status thread has exchanged data with the port while
  // the watch is on.
  ASSERT_TRUE(Eventually([&] { return BlockWord(montest::kOffMainCode) == 48001u; }));
  ASSERT_TRUE(EndDocPort(port_));
  ASSERT_TRUE(StartChannelDoc());
  ASSERT_TRUE(Write("ZebXferAdjustDCS"));
  ASSERT_TRUE(EndDocPort(port_));
  std::u16string installed = u"Installed Memory";
  DWORD out = 0, returned = 0;
  GetPrinterDataFromPort(port_, 0, installed.data(), nullptr, 0, reinterpret_cast<LPWSTR>(&out), 4,
                         &returned);
  // The watch ends before TearDown, so the port monitor is not left with a pointer to the lock
  // while the fixture closes down.
  Bind<PFN_PortMonWatchLock>("PortMonWatchLock")(nullptr);

  const auto calls = Calls();
  // Guards the loop below, which would pass without checking anything if no calls had been
  // recorded.
  ASSERT_GT(calls.size(), 10u);
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_FALSE(calls[i].bLockHeld) << calls[i].szCall << " #" << i;
}

}  // namespace

namespace {

TEST_F(JobPathTest, ReadPortPassesTheReplyAndRefusesMissingArguments) {
  Capability("StatusRequest=0\r\n");  // no status thread reading beside the spooler
  OpenOver(u"USB001");
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(WriteAll("\x1B%-12345X@PJL INFO MEMORY\r\n\x1B%-12345X"));
  BYTE buf[512];
  DWORD got = 0;
  std::string replies;
  // A reply can arrive in pieces, so the pieces are joined and the search runs over the whole
  // text. A read that returns nothing is a success with a count of 0, and the limit of 200 rounds
  // keeps a silent printer from hanging the test.
  for (int i = 0; i < 200 && replies.find("TOTAL=201326592\r\n") == std::string::npos; ++i) {
    ASSERT_TRUE(ReadPort(port_, buf, sizeof buf, &got));
    replies.append(reinterpret_cast<char*>(buf), got);
    if (!got) Sleep(10);
  }
  EXPECT_NE(replies.find("@PJL INFO MEMORY\r\nTOTAL=201326592\r\n"), std::string::npos) << replies;
  struct Case {
    const char* name;
    bool port, buffer, count;
    DWORD size;
  } cases[] = {{"no port", false, true, true, 4},
               {"no buffer", true, false, true, 4},
               {"no size", true, true, true, 0},
               {"no count", true, true, false, 4}};
  // Each row leaves out one argument and keeps the others valid, so every refusal belongs to that
  // argument alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(
        ReadPort(c.port ? port_ : nullptr, c.buffer ? buf : nullptr, c.size, c.count ? &got : nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  ASSERT_TRUE(EndDocPort(port_));
}

}  // namespace
