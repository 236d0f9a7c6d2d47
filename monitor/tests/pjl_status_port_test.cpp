// The read-back against the port monitor stand-in and its simulated
// printer: the port opened by the monitor, the device ID, the job-start
// request and the replies it switches on, polls, memory answers, chunked
// and unterminated replies, and printers that go away.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "monitor/device_id.h"
#include "monitor/pjl_memory.h"
#include "monitor/pjl_requests.h"
#include "monitor/pjl_status.h"
#include "monitor/port_controls.h"
#include "monitor/status_tables.h"
#include "monitor_test_support.h"
#include "platform/internal/clock.h"
#include "platform/internal/host.h"
#include "portmon/portmon.h"
#include "simprinter/sim_printer.h"

namespace {

namespace fs = std::filesystem;

// Runs the monitor against a port monitor loaded from a DLL. SetUp installs and loads it and
// copies its function table, OpenOver opens a port over that table and finds the simulated printer
// behind it, and the tests then drive the printer on one side and read the port context and shared
// block on the other.
class SimPrinterPort : public montest::MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so it has to be
    // checked here before going on.
    if (HasFatalFailure()) return;
    std::string system32;
    ASSERT_TRUE(plat::MapPath(u"C:\\Windows\\System32", system32));
    fs::create_directories(system32);
    // The copy must be in place before LoadLibraryW, which is given the bare file name.
    // Overwriting lets a copy left by an earlier test be replaced.
    fs::copy_file(fs::path(plat_testing::BuiltBinDir()) / "SIMPMON.DLL", fs::path(system32) / "SIMPMON.DLL",
                  fs::copy_options::overwrite_existing);
    pm_ = LoadLibraryW(u"SIMPMON.DLL");
    ASSERT_NE(pm_, nullptr);
    Bind<PFN_PortMonReset>("PortMonReset")();
    MONITORINIT mi{};
    mi.cbSize = sizeof mi;
    LPMONITOR2 sim = Bind<PFN_InitializePrintMonitor2>("InitializePrintMonitor2")(&mi, &simMonitor_);
    ASSERT_NE(sim, nullptr);
    // The table is copied, but its function pointers still lead into the DLL, so lower_ is of use
    // only while pm_ stays loaded.
    lower_ = *sim;
    // Cleared last, so that a test counting status log entries does not count anything from
    // set-up.
    PlatSpoolerClearCallLogs();
  }
  void TearDown() override {
    // The port goes first, while the DLL holding its lower functions is still loaded. port_ is
    // null when a test never got as far as opening one.
    if (port_) ClosePort(port_);
    // Undoes the scale of 20 set by the chunked reply test, which would otherwise carry over into
    // later tests of the same process.
    plat::SetClockScale(1);
    if (pm_) {
      Bind<PFN_PortMonReset>("PortMonReset")();
      FreeLibrary(pm_);
    }
    MonitorTest::TearDown();
  }
  template <typename F>
  F Bind(const char* name) {
    // F has to be the exact type of the export, since the cast cannot check it.
    return reinterpret_cast<F>(GetProcAddress(pm_, name));
  }
  // Opens the port over the stand-in, a normal job in status request mode 1.
  void OpenOver(const char16_t* name) {
    // Kept as a member because OpenPortEx wants a writable pointer and PortMonPrinter needs the
    // same name again.
    portName_ = name;
    std::u16string printer = kPrinterName;
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPortEx(monitor_, simMonitor_, portName_.data(), printer.data(), &h, &lower_))
        << GetLastError();
    port_ = static_cast<PortContext*>(h);
    port_->dwJobMode = 2;
    port_->dwStatusRequestMode = 1;
    printer_ = Bind<PFN_PortMonPrinter>("PortMonPrinter")(portName_.c_str());
    ASSERT_NE(printer_, nullptr);
    // CMD names PJL, which makes the port status capable, and KALTOC, which adds a second language
    // bit. Set after the open, so it is the job-start check that reads it.
    printer_->SetDeviceId("MFG:Acme;CMD:PJL,KALTOC;MDL:Color 1;");
  }
  // Gives the error code of the read, 0 for success. The byte count is dropped, as the tests look
  // at the parsed records.
  DWORD Poll(PjlReply* reply) {
    DWORD cb = 0;
    return ReadPjlStatusReply(port_, reply, &cb);
  }
  // Reads the shared block by byte offset and not by field name, so a shifted layout would fail
  // the test. pShared must not be null.
  DWORD BlockWord(size_t offset) {
    return montest::Word(reinterpret_cast<const BYTE*>(port_->pShared), offset);
  }

  HMODULE pm_ = nullptr;
  HANDLE simMonitor_ = nullptr;
  std::u16string portName_;
  PortContext* port_ = nullptr;
  simprinter::Printer* printer_ = nullptr;
  PjlReply reply_;
};

TEST_F(SimPrinterPort, JobStartRequestSwitchesOnStatusReplies) {
  OpenOver(u"USB001");
  // This one call asks for the device ID, sets the capability flag and languages from it, fills
  // the ID field of the block and writes the request. The checks below follow these effects.
  ASSERT_TRUE(CheckInitialStatus(port_)) << GetLastError();
  EXPECT_TRUE(PortHasFlags(port_, LMF_STATUS_CAPABLE));
  EXPECT_EQ(port_->dwLanguages, LANG_PJL | LANG_KALTOC);
  ASSERT_NE(port_->pShared, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(port_->pShared) + montest::kOffDeviceId,
               "MFG:Acme;CMD:PJL,KALTOC;MDL:Color 1;");
  EXPECT_EQ(printer_->Commands(), (std::vector<std::string>{"@PJL USTATUS DEVICE=ON", "@PJL INFO STATUS"}));

  // The INFO STATUS answer: ready and online.
  ASSERT_EQ(Poll(&reply_), 0u);
  ASSERT_TRUE(UpdateStatusFromRecords(port_, &reply_));
  EXPECT_EQ(port_->dwMainCode, 10001u);
  EXPECT_EQ(port_->dwOnline, 1u);
  EXPECT_EQ(BlockWord(montest::kOffMainCode), 10001u);

  // An unsolicited DEVICE block when the state changes.
  printer_->SetState(simprinter::State::PaperOut);
  // Nothing was sent since the last poll. The block comes because USTATUS DEVICE=ON in the
  // job-start request told the printer to report changes by itself.
  ASSERT_EQ(Poll(&reply_), 0u);
  ASSERT_TRUE(UpdateStatusFromRecords(port_, &reply_));
  EXPECT_EQ(reply_.last.dwType, DWORD(PJL_RECORD_USTATUS_DEVICE));
  EXPECT_EQ(port_->dwMainCode, 48001u);
  EXPECT_EQ(port_->dwOnline, 0u);
  EXPECT_EQ(BlockWord(montest::kOffOnline), 0u);
  DWORD log[8];
  ASSERT_EQ(PlatSpoolerStatusLog(kPrinterName, log, 8), 2u);  // ready, then paper out
  EXPECT_EQ(log[0], 0u);
  EXPECT_EQ(log[1], DWORD(PRINTER_STATUS_PAPER_OUT));
}

TEST_F(SimPrinterPort, PollInTheOwnVariantWithSubAndExtraCodes) {
  OpenOver(u"USB001");
  // Replaces the mode 1 set by OpenOver. It has to precede the job-start check, which builds its
  // request from this field.
  port_->dwStatusRequestMode = 2;
  ASSERT_TRUE(CheckInitialStatus(port_));
  ASSERT_EQ(Poll(&reply_), 0u);  // the first answer
  simprinter::Status s;
  s.main = 40021;
  s.sub = 10001;
  s.online = false;
  s.display = "Close Cover";
  s.extras = {40018, 40019};
  printer_->SetStatus(s);
  ASSERT_TRUE(SendPjlStatusPoll(port_));
  EXPECT_EQ(printer_->Commands().back(), "@PJL INFO ZEBSTATUS");
  // Drain: the unsolicited block and the poll's answer may come together.
  DWORD main = 0, sub = 0, online = 9;
  // Ends after three replies, on an error or on a reply without records. A later reply overwrites
  // the values of an earlier one, so the last counts, and online starts at 9 so that the 0 checked
  // below must have been written.
  for (int i = 0; i < 3 && Poll(&reply_) == 0 && reply_.cRecords; ++i)
    ASSERT_TRUE(ApplyPjlStatusRecords(port_, &reply_, &online, &main, &sub));
  EXPECT_EQ(main, 40021u);
  EXPECT_EQ(sub, 10001u);
  EXPECT_EQ(online, 0u);
  const BYTE* b = reinterpret_cast<const BYTE*>(port_->pShared);
  EXPECT_EQ(montest::Word(b, montest::kOffCodeCount), 7u);
  // Main and sub code lead, the two extra codes stand in fourth and fifth place, and the other
  // three words are 0, which makes the count of seven.
  const DWORD want[7] = {40021, 10001, 0, 40018, 40019, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(montest::Word(b, montest::kOffCodes + 4 * i), want[i]) << i;
}

TEST_F(SimPrinterPort, MemoryAnswers) {
  OpenOver(u"USB001");
  // Sets the capability flag from the device ID directly, in place of the whole job-start check.
  UpdateStatusCapability(port_);
  printer_->SetMemory(524288, 123456789);
  // The two sizes differ, so an answer taken from the wrong one would show.
  EXPECT_EQ(QueryInstalledMemory(port_), 524288u);
  EXPECT_EQ(QueryAvailableMemory(port_), 123456789u);
}

TEST_F(SimPrinterPort, ChunkedAndUnterminatedRepliesAreCompleted) {
  // Raised because the second half of this test waits out the 10 s limit on re-reads.
  plat::SetClockScale(20);
  OpenOver(u"USB001");
  ASSERT_TRUE(CheckInitialStatus(port_));
  printer_->SetReplyChunk(7);
  printer_->QueueGarbage("\x01\x02noise");
  ASSERT_EQ(Poll(&reply_), 0u);
  // One poll must give exactly one record: the seven-byte pieces are joined, and the noise makes
  // no record of its own.
  ASSERT_EQ(reply_.cRecords, 1u);
  EXPECT_EQ(PjlMainCode(&reply_.last), 10001u);
  // Without form feeds the re-reads give up after 10 s; the block still counts.
  printer_->SetReplyChunk(0);
  printer_->SetFormFeed(false);
  printer_->SetState(simprinter::State::Jam);
  ASSERT_EQ(Poll(&reply_), 0u);
  // At least one is enough, as the check is on the last record, which must carry the jam.
  ASSERT_GE(reply_.cRecords, 1u);
  EXPECT_EQ(PjlMainCode(&reply_.last), 40051u);
}

TEST_F(SimPrinterPort, UsbPrinterGoneFailsReadsAsNotConnected) {
  OpenOver(u"USB001");
  ASSERT_TRUE(CheckInitialStatus(port_));
  // A USB port is asked whether data waits before it is read. ERROR_CRC as the answer to that
  // question means the printer is gone, and the poll passes this on as ERROR_DEVICE_NOT_CONNECTED.
  Bind<PFN_PortMonFailDataQuestion>("PortMonFailDataQuestion")(u"USB001", ERROR_CRC);
  EXPECT_EQ(Poll(&reply_), DWORD(ERROR_DEVICE_NOT_CONNECTED));
}

TEST_F(SimPrinterPort, LptPrinterOffAndItsModes) {
  OpenOver(u"LPT1");
  // Recorded at open: the stand-in's ECP with RLE.
  EXPECT_EQ(port_->wDeviceCaps, 0x300);
  EXPECT_TRUE(NegotiateIeee1284Mode(port_));
  EXPECT_TRUE(QueryLocalDeviceIdFresh(port_));
  // The fresh query restores the old mode and negotiates again, so the flag is set once more and
  // the restore below has something to undo.
  EXPECT_EQ(port_->bModeNegotiated, 1u);
  EXPECT_TRUE(RestoreIeee1284Mode(port_));
  ASSERT_TRUE(SetPortTimeouts(port_));
  COMMTIMEOUTS t{};
  ASSERT_TRUE(Bind<PFN_PortMonTimeouts>("PortMonTimeouts")(u"LPT1", &t));
  // The values for an LPT port. Other ports get 5000 for both constants, so these also show which
  // branch was taken.
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 3000u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 250u);

  printer_->SetState(simprinter::State::Unplugged);
  EXPECT_FALSE(IsLptPrinterPresent(port_));
  EXPECT_EQ(Poll(&reply_), DWORD(ERROR_DEVICE_NOT_CONNECTED));
  // The job-start check now finds no printer.
  PortClearFlags(port_, LMF_STATUS_CAPABLE);
  // With the capability flag cleared the check must ask the printer again. It reports the same
  // error and main code as for a USB printer that refuses the device ID question.
  EXPECT_FALSE(CheckInitialStatus(port_));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_DEVICE));
  EXPECT_EQ(BlockWord(montest::kOffMainCode), 65538u);
}

}  // namespace

namespace {

// Port I/O never runs under csMonitor: the stand-in notes, with every call,
// whether the calling thread held it.
TEST_F(SimPrinterPort, NoPortExchangeUnderTheMonitorLock) {
  OpenOver(u"LPT1");
  // Watching starts after the open, so the exchanges below are the ones judged.
  Bind<PFN_PortMonWatchLock>("PortMonWatchLock")(&Monitor()->csMonitor);
  PjlReply reply;
  ASSERT_TRUE(CheckInitialStatus(port_));
  ASSERT_EQ(Poll(&reply), 0u);
  UpdateStatusFromRecords(port_, &reply);
  printer_->SetState(simprinter::State::Jam);
  ASSERT_TRUE(SendPjlStatusPoll(port_));
  ASSERT_EQ(Poll(&reply), 0u);
  UpdateStatusFromRecords(port_, &reply);
  EXPECT_NE(QueryInstalledMemory(port_), PJL_MEMORY_UNKNOWN);
  QueryLocalDeviceIdFresh(port_);
  SetPortTimeouts(port_);
  Bind<PFN_PortMonWatchLock>("PortMonWatchLock")(nullptr);

  PORTMON_CALL calls[512];
  const DWORD n = Bind<PFN_PortMonCalls>("PortMonCalls")(calls, 512);
  // Without this an empty call log would let the loop below pass with nothing checked.
  ASSERT_GT(n, 10u);
  // The second bound keeps the loop inside the array should the reported count exceed 512.
  for (DWORD i = 0; i < n && i < 512; ++i) EXPECT_FALSE(calls[i].bLockHeld) << calls[i].szCall << " #" << i;
  // The jam reached the port's status, so the updates did their work while the lock was being
  // watched.
  EXPECT_EQ(port_->dwMainCode, 40051u);
}

}  // namespace
