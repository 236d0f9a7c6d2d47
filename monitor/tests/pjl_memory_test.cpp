// The memory answers: found behind the echo line, unsigned, refused when
// they cannot be told from the failure value; the queries on the port.
#include "monitor/pjl_memory.h"

#include <gtest/gtest.h>

#include <string>

#include "monitor/pjl_requests.h"
#include "platform/internal/clock.h"
#include "port_controls_fixture.h"

namespace {

const std::string kConfig = "@PJL INFO CONFIG\r\n";
const std::string kMemory = "@PJL INFO MEMORY\r\n";

TEST(FindPjlMemoryAnswer, Answers) {
  // The DWORD at the end of a row is compared only when found is TRUE, so the 0 in the refused
  // rows is mere filler. In "carriage return right behind the key" it counts: no digits at all is
  // an answer of 0.
  struct Case {
    const char* name;
    std::string data;
    const char* echo;
    const char* key;
    BOOL found;
    DWORD value;
  } cases[] = {
      {"installed", kConfig + "IN TRAYS [1 ENUMERATED]\r\n\tINTRAY1 MP\r\nMEMORY=262144\r\n\f",
       PJL_INFO_CONFIG, "MEMORY=", TRUE, 262144},
      {"available", kMemory + "TOTAL=201326592\r\nLARGEST=1\r\n\f", PJL_INFO_MEMORY, "TOTAL=", TRUE,
       201326592},
      {"noise and a status block first", "xx@PJL INFO STATUS\r\nCODE=10001\r\n\f" + kConfig + "MEMORY=5\r\n",
       PJL_INFO_CONFIG, "MEMORY=", TRUE, 5},
      {"carriage return right behind the key", kConfig + "MEMORY=\r\n", PJL_INFO_CONFIG, "MEMORY=", TRUE, 0},
      {"largest value", kConfig + "MEMORY=4294967294\r\n", PJL_INFO_CONFIG, "MEMORY=", TRUE, 4294967294u},
      {"the failure value itself", kConfig + "MEMORY=4294967295\r\n", PJL_INFO_CONFIG, "MEMORY=", FALSE, 0},
      {"eleven digits", kConfig + "MEMORY=00000000001\r\n", PJL_INFO_CONFIG, "MEMORY=", FALSE, 0},
      {"far too large", kConfig + "MEMORY=99999999999999999999\r\n", PJL_INFO_CONFIG, "MEMORY=", FALSE, 0},
      {"a letter among the digits", kConfig + "MEMORY=12a4\r\n", PJL_INFO_CONFIG, "MEMORY=", FALSE, 0},
      {"a blank before the digits", kConfig + "MEMORY= 12\r\n", PJL_INFO_CONFIG, "MEMORY=", FALSE, 0},
      {"data ends before the carriage return", kConfig + "MEMORY=12", PJL_INFO_CONFIG, "MEMORY=", FALSE, 0},
      {"key not at the start of a line", kConfig + "\tMEMORY=12\r\n", PJL_INFO_CONFIG, "MEMORY=", FALSE, 0},
      {"key before the echo", "MEMORY=12\r\n" + kConfig, PJL_INFO_CONFIG, "MEMORY=", FALSE, 0},
      {"no echo", "@PJL INFO STATUS\r\nMEMORY=12\r\n", PJL_INFO_CONFIG, "MEMORY=", FALSE, 0},
      {"echo cut short", "@PJL INFO CONFIG\r", PJL_INFO_CONFIG, "MEMORY=", FALSE, 0},
      {"the other query's echo", kMemory + "MEMORY=12\r\n", PJL_INFO_CONFIG, "MEMORY=", FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No row expects 0xABCD (43981), so a search that reports success without storing a value
    // fails the comparison below.
    DWORD value = 0xABCD;
    EXPECT_EQ(FindPjlMemoryAnswer(reinterpret_cast<const BYTE*>(c.data.data()), DWORD(c.data.size()), c.echo,
                                  c.key, &value),
              c.found);
    if (c.found) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// A USB port on the fake device: a test queues replies with fake_.Reply, runs a query on port_ and
// compares what the fake was sent in fake_.written.
class PjlMemory : public monb_test::PortTest {
 protected:
  void SetUp() override {
    monb_test::PortTest::SetUp();
    MakeUsb();
    // The port read tests use this subtype for a port that is read without first being asked
    // whether data waits, so the replies here need no scripted IOCTL answer beside them.
    port_->dwPortSubtype = LM_SUBTYPE_QX1USB;
    port_->dwLanguages = 0x2;
  }
  void TearDown() override {
    // The clock scale is not part of the port, so it would carry over into the next test. Setting
    // it back here covers tests that stop early as well.
    plat::SetClockScale(1);
    monb_test::PortTest::TearDown();
  }
};

TEST_F(PjlMemory, InstalledMemoryAskedInTwoWrites) {
  fake_.Reply(kConfig + "MEMORY=262144\r\n\f");
  EXPECT_EQ(QueryInstalledMemory(port_), 262144u);
  // The fake gathers everything sent in one string, so this fixes content and order: the reset
  // comes directly before the INFO line, and nothing follows the question.
  EXPECT_EQ(fake_.written, std::string("\x1B%-12345X") + "@PJL INFO CONFIG\r\n");
}

// The reset and the INFO line would end a document whose data has begun;
// before its data, or with no document, the printer is asked.
TEST_F(PjlMemory, AskedOnlyWhereTheQuestionJoinsNoDocumentData) {
  // The two flags together mean a started document that has sent nothing yet. LMF_DOC_STARTED
  // alone means its data is under way, and that is the one state where the query must stay silent.
  struct Case {
    const char* name;
    DWORD flags;
    bool asked;
  } cases[] = {
      {"no document", 0, true},
      {"document before its data", LMF_DOC_STARTED | LMF_NO_DATA_YET, true},
      {"document whose data has begun", LMF_DOC_STARTED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one port. Without this, LMF_NO_DATA_YET from the second row would still be
    // set in the third, and the question would be asked there too.
    PortClearFlags(port_, LMF_DOC_STARTED | LMF_NO_DATA_YET);
    PortSetFlags(port_, c.flags);
    fake_.written.clear();
    fake_.readScript.clear();
    // The answer is queued for the refused row as well, so PJL_MEMORY_UNKNOWN there cannot come
    // from a printer that said nothing.
    fake_.Reply(kConfig + "MEMORY=64\r\n\f");
    EXPECT_EQ(QueryInstalledMemory(port_), c.asked ? 64u : PJL_MEMORY_UNKNOWN);
    EXPECT_EQ(fake_.written, c.asked ? std::string("\x1B%-12345X") + "@PJL INFO CONFIG\r\n" : "");
  }
}

TEST_F(PjlMemory, StatusThatCameWithTheAnswerIsApplied) {
  PortSetFlags(port_, LMF_STATUS_CAPABLE);
  // One read brings a device status block and the memory answer together. The query has to pick
  // TOTAL=1000 out of the second part without dropping the code 10006 in the first.
  fake_.Reply("@PJL USTATUS DEVICE\r\nCODE=10006\r\nONLINE=TRUE\r\n\f" + kMemory + "TOTAL=1000\r\n\f");
  EXPECT_EQ(QueryAvailableMemory(port_), 1000u);
  EXPECT_EQ(port_->dwMainCode, 10006u);
  // The code must reach both the port's own field and the word at kOffMain.
  EXPECT_EQ(Word(monb_test::kOffMain), 10006u);
}

TEST_F(PjlMemory, ReadsOnUntilTheAnswerComes) {
  // The first reply holds only a status, so the query has to wait and read again. A clock running
  // 20 times faster keeps that wait short in real time.
  plat::SetClockScale(20);
  fake_.Reply("@PJL USTATUS DEVICE\r\nCODE=10001\r\n\f");
  fake_.Reply(kConfig + "MEMORY=77\r\n\f");
  EXPECT_EQ(QueryInstalledMemory(port_), 77u);
}

TEST_F(PjlMemory, FailuresGiveTheFailureValue) {
  // At this scale the 20 s limit passes in about 0.2 s of real time. The start and end below are
  // taken from the same scaled clock, so the bound is still written as 20000 ms.
  plat::SetClockScale(100);
  // A bad value is no answer: the query runs out after 20 s.
  fake_.Reply(kConfig + "MEMORY=12a4\r\n\f");
  const double start = plat::ClockNowMs();
  EXPECT_EQ(QueryInstalledMemory(port_), PJL_MEMORY_UNKNOWN);
  EXPECT_GE(plat::ClockNowMs() - start, 20000.0);
  // The question cannot be written.
  fake_.writeScript = {{FALSE, ERROR_TIMEOUT, 0}};
  // A good answer stands ready, so only the failed write can explain the failure value.
  fake_.Reply(kConfig + "MEMORY=1\r\n\f");
  EXPECT_EQ(QueryInstalledMemory(port_), PJL_MEMORY_UNKNOWN);
  fake_.readScript.clear();
  // A read error ends the query.
  fake_.readScript = {{FALSE, ERROR_GEN_FAILURE, ""}};
  // Here the very first read fails. That differs from a failed re-read after a partial reply,
  // which the port read tests expect to be ignored.
  EXPECT_EQ(QueryInstalledMemory(port_), PJL_MEMORY_UNKNOWN);
}

}  // namespace
