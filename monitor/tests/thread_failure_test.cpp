// A status thread or its wake event that cannot be made: the document goes
// on without status instead of waiting for a thread that never runs, and
// the next document has its status thread again.
#include <gtest/gtest.h>

#include <string>

#include "job_path_fixture.h"
#include "monitor/status_thread.h"
#include "platform/internal/kernel_hooks.h"

namespace {

using montest::JobPathTest;

TEST_F(JobPathTest, ADocumentWhoseStatusThreadCannotStartPrintsWithoutStatus) {
  struct Case {
    const char* name;
    void (*fail)(int n);
    const char16_t* port;
  } cases[] = {
      {"the thread", plat::FailNthThreadCreation, u"USB001"},
      {"its wake event", plat::FailNthEventCreation, u"USB002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenOver(c.port);
    c.fail(1);
    ASSERT_TRUE(StartDoc()) << "the document starts all the same";
    plat::ResetCreationFaults();
    EXPECT_FALSE(PortHasFlags(port_, LMF_STATUS_RUN)) << "run bit cleared";
    EXPECT_FALSE(PortHasFlags(port_, LMF_STATUS_ALIVE));
    const std::string job = "\x1B%-12345X@PJL JOB\r\nDATA";
    ASSERT_TRUE(WriteAll(job));
    EXPECT_FALSE(PortHasFlags(port_, LMF_STATUS_ALIVE)) << "no thread appears at a write";
    ASSERT_TRUE(EndDocPort(port_));
    std::vector<BYTE> bytes = PortBytes();
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(job), std::string::npos) << "the data went out";

    // The next document on the same port has its status thread.
    ASSERT_TRUE(StartDoc(8));
    EXPECT_TRUE(PortHasFlags(port_, LMF_STATUS_ALIVE));
    ASSERT_TRUE(WriteAll(job));
    ASSERT_TRUE(EndDocPort(port_));
    EXPECT_FALSE(PortHasFlags(port_, LMF_STATUS_ALIVE));
    ASSERT_TRUE(ClosePort(port_));
    port_ = nullptr;
  }
}

}  // namespace
