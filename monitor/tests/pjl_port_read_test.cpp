// Port reads: chunk sizes, the re-read to the form feed with its 10 s cap,
// USB data waiting and the LPT power test.
#include "monitor/pjl_port_read.h"

#include <gtest/gtest.h>

#include <string>

#include "monitor/device_id.h"
#include "platform/internal/clock.h"
#include "port_controls_fixture.h"

namespace {

class PjlPortRead : public monb_test::PortTest {
 protected:
  void SetUp() override {
    monb_test::PortTest::SetUp();
    // PJL among the languages is what makes ReadPortReply read again until a form feed;
    // NoReReadWithoutPjlOrWithAFormFeed replaces it to show the difference.
    port_->dwLanguages = LANG_PJL;
    port_->dwPortKind = LM_PORT_USB;
    port_->dwPortSubtype = LM_SUBTYPE_QX1USB;  // no data-waiting question
  }
  // Returns just the bytes reported as read, so comparing the string also checks the count. The
  // error goes out separately because an empty result can be either silence or a failure.
  std::string Read(DWORD cb, DWORD* error) {
    std::string buf(cb, '\0');
    DWORD n = 0;
    *error = ReadPortReply(port_, reinterpret_cast<BYTE*>(buf.data()), cb, &n);
    buf.resize(n);
    return buf;
  }
};

TEST_F(PjlPortRead, ChunksOfAtMostTheReadChunk) {
  port_->cbReadChunk = 4096;
  const std::string reply = std::string(10000, 'x') + "\f";
  fake_.Reply(reply);
  DWORD error = 1;
  EXPECT_EQ(Read(65536, &error), reply);
  EXPECT_EQ(error, 0u);
  // These are the sizes asked for, not received: 10001 bytes arrive as 4096, 4096 and 1809. The
  // short third chunk ends the loop, and its form feed makes a re-read needless.
  EXPECT_EQ(fake_.readSizes, (std::vector<DWORD>{4096, 4096, 4096}));
  // A full buffer ends the read.
  fake_.readSizes.clear();
  fake_.Reply(std::string(9000, 'y'));
  // The buffer holds exactly two chunks, so 808 of the 9000 bytes do not fit. There is no form
  // feed, yet no re-read follows, since there is no room left.
  EXPECT_EQ(Read(8192, &error).size(), 8192u);
  EXPECT_EQ(fake_.readSizes, (std::vector<DWORD>{4096, 4096}));
}

TEST_F(PjlPortRead, ReadsAgainUntilTheFormFeed) {
  const std::string part1 = "@PJL INFO STATUS\r\nCODE=10001\r\n", part2 = "ONLINE=TRUE\r\n\f";
  // The first entry is the initial read; the other three are re-reads that bring nothing, an error
  // and the rest of the reply.
  fake_.readScript = {{TRUE, 0, part1}, {TRUE, 0, ""}, {FALSE, ERROR_GEN_FAILURE, ""}, {TRUE, 0, part2}};
  DWORD error = 1;
  const double start = plat::ClockNowMs();
  EXPECT_EQ(Read(65536, &error), part1 + part2);  // the failed read in between is ignored
  EXPECT_EQ(error, 0u);
  // Three re-reads with a pause of 200 ms before each. The 1 ms allows for the clock's whole
  // ticks.
  EXPECT_GE(plat::ClockNowMs() - start, 3 * 200.0 - 1);
}

TEST_F(PjlPortRead, GivesUpWithoutFormFeedAfterTenSeconds) {
  // The 10 s cap passes in about 0.2 s of real time at this scale.
  plat::SetClockScale(50);
  fake_.Reply("@PJL INFO STATUS\r\nCODE=10001\r\n");
  DWORD error = 1;
  const double start = plat::ClockNowMs();
  EXPECT_EQ(Read(65536, &error), "@PJL INFO STATUS\r\nCODE=10001\r\n");
  const double took = plat::ClockNowMs() - start;
  // Set back here because this fixture has no TearDown of its own that does it. The elapsed time
  // has been taken by now.
  plat::SetClockScale(1);
  EXPECT_EQ(error, 0u);
  EXPECT_GE(took, 10000.0);
  // The cap may be overrun by a few 200 ms pauses, and 500 ms more are left for a slow test
  // machine.
  EXPECT_LT(took, 10000.0 + 3 * 200.0 + 500.0);
}

TEST_F(PjlPortRead, NoReReadWithoutPjlOrWithAFormFeed) {
  port_->dwLanguages = LANG_POSTSCRIPT;
  fake_.Reply("partial");
  // This second reply must stay unread: without PJL, a missing form feed does not mean that the
  // reply is incomplete.
  fake_.Reply("more");
  DWORD error = 1;
  EXPECT_EQ(Read(65536, &error), "partial");
  EXPECT_EQ(fake_.readSizes.size(), 1u);
}

TEST_F(PjlPortRead, FailedReadKeepsWhatCameBefore) {
  // The chunk size matches "abcd", so the first read fills its chunk and the loop goes on to the
  // failing one. With a larger chunk the four bytes would be a short read and end the loop.
  port_->cbReadChunk = 4;
  fake_.readScript = {{TRUE, 0, "abcd"}, {FALSE, ERROR_GEN_FAILURE, ""}};
  std::string buf(64, '\0');
  DWORD n = 0;
  // Called directly, because ReadPortReply would follow the partial data with re-reads. The error
  // and the four bytes are both reported, so a caller must look at the count even on failure.
  EXPECT_EQ(ReadPortChunked(port_, reinterpret_cast<BYTE*>(buf.data()), 64, &n), DWORD(ERROR_GEN_FAILURE));
  EXPECT_EQ(n, 4u);
}

TEST_F(PjlPortRead, UsbAsksWhetherDataWaits) {
  port_->dwPortSubtype = LM_SUBTYPE_USB;
  // This answer counts as nothing waiting: the reply queued next is not touched, and the result is
  // empty without an error.
  fake_.Answer(IOCTL_USBPRINT_VENDOR_GET_COMMAND, {0, 0, 0, 0});
  fake_.Reply("never read");
  DWORD error = 1;
  EXPECT_EQ(Read(65536, &error), "");
  EXPECT_EQ(error, 0u);
  EXPECT_TRUE(fake_.readSizes.empty());
  // The printer gone: every read fails as not connected.
  fake_.Refuse(IOCTL_USBPRINT_VENDOR_GET_COMMAND, ERROR_CRC);
  EXPECT_EQ(Read(65536, &error), "");
  // The refusal's own code, ERROR_CRC, does not reach the caller; it is turned into the error for
  // a missing printer.
  EXPECT_EQ(error, DWORD(ERROR_DEVICE_NOT_CONNECTED));
  EXPECT_TRUE(fake_.readSizes.empty());
}

TEST_F(PjlPortRead, LptSilenceOfAPrinterOffIsNotConnected) {
  port_->dwPortKind = LM_PORT_LPT;
  port_->dwPortSubtype = LM_SUBTYPE_LPT;
  // No reply is scripted in this test, so both reads come back empty. Only the answer to this
  // query decides between an error and plain silence.
  fake_.Answer(IOCTL_PAR_QUERY_INFORMATION, {0x10});
  DWORD error = 0;
  EXPECT_EQ(Read(65536, &error), "");
  EXPECT_EQ(error, DWORD(ERROR_DEVICE_NOT_CONNECTED));
  // Selected and silent: no data, no error.
  fake_.Answer(IOCTL_PAR_QUERY_INFORMATION, {0x08});
  EXPECT_EQ(Read(65536, &error), "");
  EXPECT_EQ(error, 0u);
}

TEST_F(PjlPortRead, WithTimeoutWaitsForDataOrTheTimeOut) {
  std::string buf(256, '\0');
  // Starts at 7 so that the 0 below proves the count is set on a time-out too.
  DWORD n = 7;
  const double start = plat::ClockNowMs();
  // A time-out is a success with no bytes, so callers have to test the count as well as the
  // result.
  EXPECT_TRUE(ReadReplyWithTimeout(port_, reinterpret_cast<BYTE*>(buf.data()), 256, &n, 50));
  EXPECT_EQ(n, 0u);
  EXPECT_GE(plat::ClockNowMs() - start, 49.0);  // ticks are whole milliseconds
  fake_.Reply("x\f");
  EXPECT_TRUE(ReadReplyWithTimeout(port_, reinterpret_cast<BYTE*>(buf.data()), 256, &n, 50));
  EXPECT_EQ(n, 2u);
  fake_.readScript = {{FALSE, ERROR_GEN_FAILURE, ""}};
  EXPECT_FALSE(ReadReplyWithTimeout(port_, reinterpret_cast<BYTE*>(buf.data()), 256, &n, 50));
  // The error comes through GetLastError here, while ReadPortReply returns it directly.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
  PortClearFlags(port_, LMF_PORT_OPEN);
  EXPECT_FALSE(ReadReplyWithTimeout(port_, reinterpret_cast<BYTE*>(buf.data()), 256, &n, 50));
}

}  // namespace
