// Queue status: the bits set with SetPrinter, in order, as polls come in.
#include "monitor/queue_status.h"

#include <gtest/gtest.h>

#include "monitor/status_tables.h"
#include "queue_status_fixture.h"

namespace {

using QueueStatus = monb_test::QueuePortTest;

// Each call adds one entry, and the normal code 10001 clears the queue by setting 0. The flag says
// that the queue was set, so it stays up even when the last bits are 0.
TEST_F(QueueStatus, BitsOfTheCodeOnAStatusCapablePort) {
  PortSetFlags(port_, LMF_STATUS_CAPABLE);
  SetQueueStatus(port_, 40021, 0);
  SetQueueStatus(port_, 41150, 1);
  SetQueueStatus(port_, 10001, 1);
  EXPECT_EQ(QueueLog(), (std::vector<DWORD>{PRINTER_STATUS_DOOR_OPEN, PRINTER_STATUS_MANUAL_FEED, 0}));
  EXPECT_EQ(port_->dwQueueStatus, 0u);
  EXPECT_EQ(port_->bPrinterAccess, 2);
  EXPECT_TRUE(PortHasFlags(port_, LMF_QUEUE_STATUS_SET));
}

TEST_F(QueueStatus, NotAvailableWhileThePortIsNotStatusCapable) {
  // Even 10001, which gives 0 on a capable port, becomes not available here. The repeats are all
  // logged, so SetQueueStatus does not hold back an unchanged value.
  for (DWORD code : {10001u, 40021u, 65538u}) SetQueueStatus(port_, code, 1);
  EXPECT_EQ(QueueLog(), (std::vector<DWORD>(3, PRINTER_STATUS_NOT_AVAILABLE)));
}

TEST_F(QueueStatus, ChannelJobsKeepTheBitsOffTheQueue) {
  PortSetFlags(port_, LMF_STATUS_CAPABLE);
  port_->dwJobMode = 1;
  SetQueueStatus(port_, 48001, 0);
  EXPECT_TRUE(QueueLog().empty());
  // The bits are still worked out and kept in the port. Just the step to the spooler is left out,
  // so no printer handle is opened.
  EXPECT_EQ(port_->dwQueueStatus, DWORD(PRINTER_STATUS_PAPER_OUT));
  EXPECT_EQ(port_->hPrinter, nullptr);
  EXPECT_FALSE(PortHasFlags(port_, LMF_QUEUE_STATUS_SET));
}

TEST_F(QueueStatus, UnknownPrinterKeepsTheBitsOnly) {
  PortSetFlags(port_, LMF_STATUS_CAPABLE);
  name_ = "No Such Printer";
  // The pointer is taken again because assigning to the string may move its characters.
  port_->pszPrinterName = name_.data();
  SetQueueStatus(port_, 40021, 0);
  EXPECT_EQ(port_->dwQueueStatus, DWORD(PRINTER_STATUS_DOOR_OPEN));
  EXPECT_FALSE(PortHasFlags(port_, LMF_QUEUE_STATUS_SET));
}

// The steps build on each other: the port keeps the codes of the previous poll, and the log is not
// cleared, so each row lists the whole history. Reordering rows changes what they must expect.
TEST_F(QueueStatus, PublishAfterEachPoll) {
  PortSetFlags(port_, LMF_STATUS_CAPABLE);
  port_->dwMainCode = 10001;
  // Kept across the steps, so the error bit that an open door sets has to be cleared by the call
  // that sees it closed.
  DWORD inError = 0;
  struct Step {
    const char* name;
    DWORD main, sub, online;
    bool clearQueueFlag;  // as the end of a document does
    std::vector<DWORD> log;
    bool inError;
  } steps[] = {
      {"unchanged and normal: nothing", 10001, 0, 1, false, {}, false},
      {"door opened", 40021, 0, 0, false, {PRINTER_STATUS_DOOR_OPEN}, true},
      {"still open, queue already set", 40021, 0, 0, false, {PRINTER_STATUS_DOOR_OPEN}, true},
      {"still open, queue cleared meanwhile",
       40021,
       0,
       0,
       true,
       {PRINTER_STATUS_DOOR_OPEN, PRINTER_STATUS_DOOR_OPEN},
       true},
      {"closed again", 10001, 0, 1, false, {PRINTER_STATUS_DOOR_OPEN, PRINTER_STATUS_DOOR_OPEN, 0}, false},
      {"manual feed online shows the sub code",
       41150,
       10001,
       1,
       false,
       {PRINTER_STATUS_DOOR_OPEN, PRINTER_STATUS_DOOR_OPEN, 0, 0},
       false},
      {"same codes offline: an alarm, queue left",
       41150,
       10001,
       0,
       false,
       {PRINTER_STATUS_DOOR_OPEN, PRINTER_STATUS_DOOR_OPEN, 0, 0},
       true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // With the codes unchanged, this flag decides. While it is set the open door adds nothing;
    // once it is cleared the same 40021 is sent to the queue again.
    if (s.clearQueueFlag) PortClearFlags(port_, LMF_QUEUE_STATUS_SET);
    PublishQueueStatus(port_, s.main, s.sub, s.online, &inError);
    EXPECT_EQ(QueueLog(), s.log);
    EXPECT_EQ((inError & STATUS_VIEW_IN_ERROR) != 0, s.inError);
    // The port's error flag must agree with the bit returned. In the last row both are set though
    // the queue gets no new entry, so an alarm does not depend on a queue change.
    EXPECT_EQ(PortHasFlags(port_, LMF_PRINTER_ERROR), s.inError);
    EXPECT_EQ(port_->dwMainCode, s.main);
    EXPECT_EQ(port_->dwSubCode, s.sub);
  }
}

}  // namespace
