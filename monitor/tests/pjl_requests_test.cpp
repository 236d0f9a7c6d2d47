// The PJL requests byte for byte, and a job-start request resumed after a
// partial write.
#include "monitor/pjl_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "port_controls_fixture.h"

namespace {

// The hex escape stops at the percent sign, which is no hex digit, so this is one escape byte and
// eight characters: nine bytes, as BytesExactly asserts first.
const std::string UEL = "\x1B%-12345X";
const std::string DINQ = "@PJL DINQUIRE ZEBXFERADJUSTDCS\r\n";

std::string Request(DWORD mode, BOOL dinquire) {
  // PJL_REQUEST_MAX has to hold the longest request. The result is taken by count, since the
  // builder reports a length and the bytes need no terminator.
  BYTE buf[PJL_REQUEST_MAX];
  DWORD n = BuildPjlStatusRequest(mode, dinquire, buf, sizeof buf);
  return std::string(reinterpret_cast<char*>(buf), n);
}

std::string Poll(DWORD mode) {
  BYTE buf[PJL_REQUEST_MAX];
  DWORD n = BuildPjlStatusPoll(mode, buf, sizeof buf);
  return std::string(reinterpret_cast<char*>(buf), n);
}

TEST(PjlRequests, BytesExactly) {
  ASSERT_EQ(UEL.size(), 9u);
  struct Case {
    const char* name;
    std::string got, want;
  } cases[] = {
      {"mode 1", Request(1, FALSE), UEL + "@PJL USTATUS DEVICE=ON\n@PJL INFO STATUS\r\n" + UEL},
      {"mode 1 with DINQUIRE", Request(1, TRUE),
       UEL + "@PJL USTATUS DEVICE=ON\n@PJL INFO STATUS\r\n" + DINQ + UEL},
      {"mode 2", Request(2, FALSE), UEL + "@PJL USTATUS ZEBDEVICE=ON\n@PJL INFO ZEBSTATUS\r\n" + UEL},
      {"mode 2 with DINQUIRE", Request(2, TRUE),
       UEL + "@PJL USTATUS ZEBDEVICE=ON\n@PJL INFO ZEBSTATUS\r\n" + DINQ + UEL},
      {"mode 0", Request(0, FALSE), UEL + UEL},
      {"mode 0 with DINQUIRE", Request(0, TRUE), UEL + DINQ + UEL},
      {"poll mode 1", Poll(1), UEL + "@PJL INFO STATUS\r\n" + UEL},
      {"poll mode 2", Poll(2), UEL + "@PJL INFO ZEBSTATUS\r\n" + UEL},
      {"poll mode 0", Poll(0), UEL + "@PJL INFO ZEBSTATUS\r\n" + UEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
  // The two UELs alone take 18 of these 20 bytes, so the request cannot fit. The builder then
  // reports 0, not the length of a cut request.
  BYTE small[20];
  EXPECT_EQ(BuildPjlStatusRequest(1, TRUE, small, sizeof small), 0u);
}

using PjlSend = monb_test::PortTest;

TEST_F(PjlSend, RequestResumesAfterAPartialWrite) {
  port_->dwStatusRequestMode = 2;
  port_->dwAdjustDCS = 1;
  const std::string want = Request(2, TRUE);
  // The first write takes 10 bytes, the second fails, and the third finds the script empty and
  // takes the rest.
  fake_.writeScript = {{TRUE, 0, 10}, {FALSE, ERROR_TIMEOUT, 0}};
  EXPECT_FALSE(SendPjlStatusRequest(port_));
  EXPECT_EQ(port_->cbRequestWritten, 10u);
  EXPECT_FALSE(SendPjlStatusRequest(port_));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  // A failed write must leave the count at 10, because the next call resumes from there.
  EXPECT_EQ(port_->cbRequestWritten, 10u);
  EXPECT_TRUE(SendPjlStatusRequest(port_));
  EXPECT_EQ(port_->cbRequestWritten, want.size());
  // The fake port joins what the calls took, so equality shows that no byte was lost or sent twice
  // at the seam.
  EXPECT_EQ(fake_.written, want);
  // Complete: nothing more is written.
  EXPECT_TRUE(SendPjlStatusRequest(port_));
  EXPECT_EQ(fake_.written, want);
}

TEST_F(PjlSend, PollIsCompleteOnlyWhenEveryByteWent) {
  EXPECT_TRUE(SendPjlStatusPoll(port_));
  EXPECT_EQ(fake_.written, Poll(1));
  fake_.writeScript = {{TRUE, 0, 3}};
  // Cleared first, so that a nonzero error afterwards must come from the short write of 3 bytes.
  SetLastError(0);
  EXPECT_FALSE(SendPjlStatusPoll(port_));
  EXPECT_NE(GetLastError(), 0u);
}

}  // namespace
