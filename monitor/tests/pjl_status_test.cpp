// Replies made the port's status: the shared block's words and code list,
// the port's current status, the queue, and the job-start status check.
#include "monitor/pjl_status.h"

#include <gtest/gtest.h>

#include <string>

#include "monitor/device_id.h"
#include "monitor/pjl_requests.h"
#include "monitor/status_tables.h"
#include "queue_status_fixture.h"

namespace {

using monb_test::kOffCodeCount;
using monb_test::kOffCodes;
using monb_test::kOffMain;
using monb_test::kOffOnline;
using monb_test::kOffSub;

const std::string kInfo = "@PJL INFO STATUS\r\n";
const std::string UEL = "\x1B%-12345X";

// Feeds reply texts straight to the status code, with no read from the port. Apply fills the block
// and hands the values back, while Update also decides whether the port's current status and the
// print queue change.
class PjlStatus : public monb_test::QueuePortTest {
 protected:
  BOOL Apply(const std::string& reply, DWORD* online, DWORD* main, DWORD* sub) {
    // The length is passed along, so a reply needs no terminator and may hold control bytes.
    return ApplyPjlStatusReply(port_, reinterpret_cast<const BYTE*>(reply.data()), DWORD(reply.size()),
                               online, main, sub);
  }
  BOOL Update(const std::string& reply) {
    return UpdateStatusFromReply(port_, reinterpret_cast<const BYTE*>(reply.data()), DWORD(reply.size()));
  }
};

TEST_F(PjlStatus, ApplyWritesTheBlockAndTheCodeList) {
  // Online starts at 7, a value no reply gives, so the 0 below must have been written.
  DWORD online = 7, main = 0, sub = 0;
  ASSERT_TRUE(Apply(kInfo + "CODE=40021\r\nCODE2=10001\r\nONLINE=FALSE\r\n40018\r\n40019\r\n\f", &online,
                    &main, &sub));
  EXPECT_EQ(main, 40021u);
  EXPECT_EQ(sub, 10001u);
  EXPECT_EQ(online, 0u);
  // The block is filled with 0xEE beforehand, so even a word that reads 0 was really stored.
  EXPECT_EQ(Word(kOffMain), 40021u);
  EXPECT_EQ(Word(kOffSub), 10001u);
  EXPECT_EQ(Word(kOffOnline), 0u);
  // The extra codes are the bare numbers after the ONLINE line. They follow main code, sub code
  // and a 0, and two more zeros close the list.
  EXPECT_EQ(Codes(), (std::vector<DWORD>{40021, 10001, 0, 40018, 40019, 0, 0}));
  EXPECT_EQ(Word(kOffCodes + 4 * 7), 0u);  // the rest of the list cleared
  // Index 254 is the last word of the list, so clearing must reach its very end.
  EXPECT_EQ(Word(kOffCodes + 4 * 254), 0u);
  // One record does not change the port's current status.
  EXPECT_EQ(port_->dwMainCode, 0u);

  // A later reply without extra codes clears the list.
  ASSERT_TRUE(Apply(kInfo + "CODE=10001\r\nONLINE=TRUE\r\n\f", &online, &main, &sub));
  EXPECT_EQ(online, 1u);
  // The count goes to 0 although the reply has a main code: without extra codes there is no list,
  // and the status stands in its own words alone.
  EXPECT_EQ(Word(kOffCodeCount), 0u);
  EXPECT_EQ(Word(kOffCodes), 0u);
  EXPECT_EQ(Word(kOffMain), 10001u);
  EXPECT_EQ(Word(kOffOnline), 1u);
}

TEST_F(PjlStatus, ApplyOfTwoRecordsMakesAChangeCurrent) {
  DWORD online = 0, main = 0, sub = 0;
  // The records differ, 40021 and then 10001, so this is a change seen within one reply, and the
  // later record becomes the current status.
  ASSERT_TRUE(Apply(kInfo + "CODE=40021\r\nONLINE=FALSE\r\n\f" + kInfo + "CODE=10001\r\nONLINE=TRUE\r\n\f",
                    &online, &main, &sub));
  EXPECT_EQ(port_->dwMainCode, 10001u);
  EXPECT_EQ(port_->dwOnline, 1u);
  // Two records of the same status leave the current one.
  port_->dwMainCode = 48001;
  ASSERT_TRUE(Apply(kInfo + "CODE=10001\r\n\f" + kInfo + "CODE=10001\r\n\f", &online, &main, &sub));
  EXPECT_EQ(port_->dwMainCode, 48001u);
}

TEST_F(PjlStatus, ApplyOfGarbageChangesNothing) {
  DWORD online = 5, main = 1, sub = 2;
  // CODE=1 must not count, since no valid PJL header stands before it. The caller's values and the
  // block keep what they held.
  EXPECT_FALSE(Apply("\x01\x02@PJL garbage\r\nCODE=1\r\n\f", &online, &main, &sub));
  EXPECT_EQ(online, 5u);
  EXPECT_EQ(main, 1u);
  EXPECT_EQ(Word(kOffMain), 0xEEEEEEEEu);
  EXPECT_EQ(Word(kOffCodeCount), 0xEEEEEEEEu);
}

TEST_F(PjlStatus, ApplyWithoutABlockOrMutexStillGivesTheStatus) {
  CloseHandle(port_->hSharedMutex);
  // Set to null after closing so that TearDown does not close the handle a second time.
  port_->hSharedMutex = nullptr;
  DWORD online = 0, main = 0, sub = 0;
  EXPECT_TRUE(Apply(kInfo + "CODE=10006\r\nONLINE=TRUE\r\n\f", &online, &main, &sub));
  EXPECT_EQ(main, 10006u);
  // The words may be written only under the mutex, so without one the block keeps its fill
  // pattern, while the caller still gets the code.
  EXPECT_EQ(Word(kOffMain), 0xEEEEEEEEu);
}

TEST_F(PjlStatus, UpdateSetsTheQueueOnAChange) {
  PortSetFlags(port_, LMF_STATUS_CAPABLE);
  ASSERT_TRUE(Update(kInfo + "CODE=48001\r\nONLINE=FALSE\r\n\f"));
  EXPECT_EQ(port_->dwMainCode, 48001u);
  EXPECT_EQ(port_->dwOnline, 0u);
  ASSERT_TRUE(Update(kInfo + "CODE=48001\r\nONLINE=FALSE\r\n\f"));  // no change: no second set
  // Two records changing the status in one reply still reach the queue.
  ASSERT_TRUE(Update(kInfo + "CODE=48001\r\n\f" + kInfo + "CODE=10006\r\nONLINE=TRUE\r\n\f"));
  // Applying two differing records already makes 10006 current. The change must therefore be
  // judged against the status before the reply, 48001, or the queue would never hear of it.
  EXPECT_EQ(port_->dwMainCode, 10006u);
  EXPECT_EQ(QueueLog(), (std::vector<DWORD>{PRINTER_STATUS_PAPER_OUT, PRINTER_STATUS_TONER_LOW}));
  // Channel jobs change the status, not the queue.
  port_->dwJobMode = 1;
  ASSERT_TRUE(Update(kInfo + "CODE=40021\r\n\f"));
  EXPECT_EQ(port_->dwMainCode, 40021u);
  EXPECT_EQ(QueueLog().size(), 2u);
}

// Adds a USB printer that answers the device ID question with PJL, so the job-start check gets as
// far as writing its request unless a test changes the answer.
class InitialStatus : public PjlStatus {
 protected:
  void SetUp() override {
    PjlStatus::SetUp();
    MakeUsb();
    // Overrides the subtype that MakeUsb has just set. The order of the two matters.
    port_->dwPortSubtype = LM_SUBTYPE_QX1USB;
    fake_.Answer(IOCTL_PAR_QUERY_DEVICE_ID, {'C', 'M', 'D', ':', 'P', 'J', 'L', ';'});
  }
  std::string Request() {
    BYTE buf[PJL_REQUEST_MAX];
    // Built from the port's own settings, so the expected bytes follow whatever mode and DINQUIRE
    // choice a test has made.
    DWORD n = BuildPjlStatusRequest(port_->dwStatusRequestMode, port_->dwAdjustDCS != 0, buf, sizeof buf);
    return std::string(reinterpret_cast<char*>(buf), n);
  }
};

TEST_F(InitialStatus, NoAnswerFromThePrinter) {
  // Replaces the answer scripted in SetUp, so the printer never shows itself capable.
  fake_.Refuse(IOCTL_PAR_QUERY_DEVICE_ID, ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(CheckInitialStatus(port_));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_DEVICE));
  EXPECT_EQ(port_->dwMainCode, 65538u);
  EXPECT_EQ(Word(kOffMain), 65538u);
  EXPECT_EQ(Word(kOffOnline), 0u);
  EXPECT_EQ(QueueLog(), (std::vector<DWORD>{PRINTER_STATUS_NOT_AVAILABLE}));
  EXPECT_TRUE(fake_.written.empty());
  // The flag stays 0, so the request does not pass for sent.
  EXPECT_EQ(port_->bRequestDone, 0u);
}

TEST_F(InitialStatus, RequestWrittenAndKnownStatusQueued) {
  port_->dwAdjustDCS = 1;
  EXPECT_TRUE(CheckInitialStatus(port_));
  EXPECT_EQ(fake_.written,
            UEL + "@PJL USTATUS DEVICE=ON\n@PJL INFO STATUS\r\n@PJL DINQUIRE ZEBXFERADJUSTDCS\r\n" + UEL);
  EXPECT_EQ(port_->bRequestDone, 1u);
  EXPECT_TRUE(QueueLog().empty());  // no status known yet

  port_->bRequestDone = 0;
  // Both fields must be reset for a new job. A count left at the full length would make the sender
  // take the request for complete and write nothing.
  port_->cbRequestWritten = 0;
  // A known status, so this time the check has something to hand to the queue: 10006 becomes toner
  // low.
  port_->dwMainCode = 10006;
  port_->dwOnline = 1;
  EXPECT_TRUE(CheckInitialStatus(port_));
  EXPECT_EQ(QueueLog(), (std::vector<DWORD>{PRINTER_STATUS_TONER_LOW}));
}

TEST_F(InitialStatus, UnwrittenRequestBeforeAnyStatusAndItsResumption) {
  // The first check gets 5 bytes out, the second times out, and the third finds the script empty
  // and sends the remainder.
  fake_.writeScript = {{TRUE, 0, 5}, {FALSE, ERROR_TIMEOUT, 0}};
  EXPECT_FALSE(CheckInitialStatus(port_));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_DEVICE));  // taken in part
  EXPECT_EQ(port_->dwMainCode, 65537u);
  EXPECT_EQ(Word(kOffMain), 65537u);
  EXPECT_EQ(QueueLog(), (std::vector<DWORD>{PRINTER_STATUS_BUSY}));
  EXPECT_FALSE(CheckInitialStatus(port_));
  // Here the write itself failed, so its own error is passed on, unlike the short write above.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  // A status is known now: it is queued again, not replaced.
  EXPECT_EQ(port_->dwMainCode, 65537u);
  EXPECT_TRUE(CheckInitialStatus(port_));
  // Three checks together must have sent exactly one request.
  EXPECT_EQ(fake_.written, Request());
  EXPECT_EQ(port_->bRequestDone, 1u);
}

TEST_F(InitialStatus, NoRequestWhereNoneIsOurs) {
  struct Case {
    const char* name;
    DWORD jobMode;
    DWORD kind;
    DWORD languages;
  } cases[] = {
      {"channel job", 1, LM_PORT_USB, LANG_PJL},
      {"network printer", 2, LM_PORT_NETWORK, LANG_PJL},
      {"printer without PJL", 2, LM_PORT_USB, LANG_POSTSCRIPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each case, so that a missing capability cannot be the reason why nothing is written.
    PortSetFlags(port_, LMF_STATUS_CAPABLE);
    port_->dwJobMode = c.jobMode;
    port_->dwPortKind = c.kind;
    port_->dwLanguages = c.languages;
    port_->bRequestDone = 0;
    EXPECT_TRUE(CheckInitialStatus(port_));
    // Marked done although nothing was sent, since there is nothing left to do at the start of
    // such a job.
    EXPECT_EQ(port_->bRequestDone, 1u);
    EXPECT_TRUE(fake_.written.empty());
    EXPECT_TRUE(QueueLog().empty());
  }
}

}  // namespace
