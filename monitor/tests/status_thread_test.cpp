// The status thread of a document against the simulated printer: a
// printer that goes away shows "no answer" within a poll interval plus
// the retries, and one that comes back is published ready before its
// first real status.
#include "monitor/status_thread.h"

#include <gtest/gtest.h>

#include <string>

#include "job_path_fixture.h"
#include "monitor/shared_block.h"
#include "monitor/status_tables.h"

namespace {

using montest::JobPathTest;

std::vector<DWORD> QueueLog() {
  DWORD log[64];
  const DWORD n = PlatSpoolerStatusLog(u"Kalto-C Color 1", log, 64);
  return std::vector<DWORD>(log, log + (n < 64 ? n : 64));
}

TEST_F(JobPathTest, UnpluggedPrinterShowsNoAnswerWithinTheIntervalAndTheRetries) {
  OpenOver(u"USB001");
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(WriteAll("\x1B%-12345X@PJL JOB\r\nDATA"));
  ASSERT_TRUE(PortHasFlags(port_, LMF_STATUS_ALIVE));
  ASSERT_TRUE(Eventually([&] { return BlockWord(montest::kOffMainCode) == STATUS_CODE_READY; }));

  // A USB printer that is gone fails the data question as the USB stack
  // reports a lost device.
  printer_->SetState(simprinter::State::Unplugged);
  Bind<PFN_PortMonFailDataQuestion>("PortMonFailDataQuestion")(u"USB001", ERROR_CRC);
  const double unplugged = plat::ClockNowMs();
  ASSERT_TRUE(Eventually([&] {
    return BlockWord(montest::kOffMainCode) == STATUS_CODE_NO_ANSWER && BlockWord(montest::kOffOnline) == 0;
  })) << BlockWord(montest::kOffMainCode)
      << " " << std::hex << port_->dwFlags.load();
  // The interval (500 ms), a round (300 ms) and 3,000 ms of retries.
  EXPECT_LE(plat::ClockNowMs() - unplugged, 500.0 + 300.0 + 3000.0 + 300.0);
  EXPECT_TRUE(Eventually([&] {
    auto log = QueueLog();
    return !log.empty() && log.back() == DWORD(PRINTER_STATUS_NOT_AVAILABLE);
  }));
  // The capability query failed as well: the port is no longer capable.
  EXPECT_TRUE(Eventually([&] { return !PortHasFlags(port_, LMF_STATUS_CAPABLE); }));

  // Back again: ready and online first.
  printer_->SetState(simprinter::State::Ready);
  Bind<PFN_PortMonFailDataQuestion>("PortMonFailDataQuestion")(u"USB001", 0);
  EXPECT_TRUE(Eventually([&] {
    return PortHasFlags(port_, LMF_STATUS_CAPABLE) && BlockWord(montest::kOffMainCode) == STATUS_CODE_READY &&
           BlockWord(montest::kOffOnline) == 1;
  }));
  ASSERT_TRUE(EndDocPort(port_));
  EXPECT_FALSE(PortHasFlags(port_, LMF_STATUS_ALIVE));
}

TEST_F(JobPathTest, PrinterCapableOnlyInTheMiddleOfADocumentIsPublishedReadyFirst) {
  OpenOver(u"USB001", "MFG:Acme;MDL:Color 1;");  // no command set: no PJL
  ASSERT_TRUE(StartDoc());
  EXPECT_FALSE(PortHasFlags(port_, LMF_STATUS_CAPABLE));
  // Not capable at the first write: the job-start check fails once, and
  // the write after it takes nothing, as the spooler repeats the bytes.
  EXPECT_FALSE(Write("DATA"));
  EXPECT_EQ(BlockWord(montest::kOffMainCode), 65538u);
  printer_->SetDeviceId(kPjlDeviceId);
  DWORD written = 9;
  EXPECT_TRUE(Write("DATA", &written));
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(WriteAll("DATA"));
  EXPECT_TRUE(Eventually([&] {
    return BlockWord(montest::kOffMainCode) == STATUS_CODE_READY && BlockWord(montest::kOffOnline) == 1;
  }));
  ASSERT_TRUE(EndDocPort(port_));
}

TEST_F(JobPathTest, StatusThreadIdlesUntilTheFirstDataAndStopsAtTheEnd) {
  OpenOver(u"USB001");
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(PortHasFlags(port_, LMF_STATUS_ALIVE));
  EXPECT_TRUE(Eventually([&] { return PortHasFlags(port_, LMF_STATUS_WAITING); }));
  ASSERT_TRUE(WriteAll("DATA"));
  EXPECT_TRUE(Eventually([&] { return !PortHasFlags(port_, LMF_STATUS_WAITING); }));
  ASSERT_TRUE(EndDocPort(port_));
  EXPECT_FALSE(PortHasFlags(port_, LMF_STATUS_ALIVE | LMF_STATUS_RUN));
  // Without a status request mode no thread starts.
  Capability("StatusRequest=0\r\n");
  ASSERT_TRUE(StartDoc());
  EXPECT_FALSE(PortHasFlags(port_, LMF_STATUS_ALIVE));
  ASSERT_TRUE(EndDocPort(port_));
}

}  // namespace
