// What a document on the port is kept safe from: the printer-data
// questions that write to the printer add no byte to a document whose data
// has begun, and a port closed in the middle of a document leaves no job
// behind in the shared block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job_path_fixture.h"

namespace {

using montest::JobPathTest;

const std::string kUel = "\x1B%-12345X";

std::string Text(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

struct Question {
  const char* name;
  const char16_t* value;
};

const Question kQuestions[] = {
    {"sensor densities", u"ZebXferAdjustDCS"},
    {"installed memory", u"Installed Memory"},
    {"available memory", u"Available Memory"},
};

BOOL Ask(PortContext* port, const char16_t* value, std::vector<BYTE>* out, DWORD* returned) {
  std::u16string name = value;
  out->assign(256, 0);
  *returned = 0;
  return GetPrinterDataFromPort(port, 0, name.data(), nullptr, 0, reinterpret_cast<LPWSTR>(out->data()),
                                DWORD(out->size()), returned);
}

// A document half written (10,000 bytes), then the question: nothing
// reaches the printer for it, and the document arrives whole and alone.
TEST_F(JobPathTest, QuestionsWhileADocumentsDataPassesAddNoBytesToIt) {
  const std::string head = kUel + "@PJL ENTER LANGUAGE=KALTOC\r\n";
  const std::string firstHalf = head + std::string(10000 - head.size(), 'P');
  const std::string secondHalf = std::string(5000, 'Q') + kUel;
  OpenOver(u"USB001");
  for (const Question& q : kQuestions) {
    SCOPED_TRACE(q.name);
    ASSERT_TRUE(StartDoc()) << GetLastError();
    ASSERT_TRUE(WriteAll(firstHalf));
    const std::vector<BYTE> before = PortBytes();
    std::vector<BYTE> out;
    DWORD returned = 0;
    EXPECT_FALSE(Ask(port_, q.value, &out, &returned));
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(PortBytes(), before);
    ASSERT_TRUE(WriteAll(secondHalf));
    ASSERT_TRUE(EndDocPort(port_));
    const auto documents = printer_->Documents();
    ASSERT_FALSE(documents.empty());
    EXPECT_EQ(Text(documents.back()), firstHalf + secondHalf);
  }
  // Once the document has ended the memory questions are answered again
  // (the sensor densities are asked only while a document holds the
  // model's capability values).
  for (const Question& q : kQuestions) {
    if (q.value == std::u16string(u"ZebXferAdjustDCS")) continue;
    SCOPED_TRACE(q.name);
    std::vector<BYTE> out;
    DWORD returned = 0;
    const size_t before = PortBytes().size();
    EXPECT_TRUE(Ask(port_, q.value, &out, &returned));
    EXPECT_GT(returned, 0u);
    EXPECT_GT(PortBytes().size(), before);
  }
}

// Asked after the document started but before its first data, the
// question goes to the printer ahead of the data; the data stays whole.
TEST_F(JobPathTest, QuestionBeforeTheDocumentsFirstDataIsAnsweredAheadOfIt) {
  const std::string job = kUel + "@PJL ENTER LANGUAGE=KALTOC\r\n" + std::string(3000, 'R') + kUel;
  OpenOver(u"USB001");
  ASSERT_TRUE(StartDoc()) << GetLastError();
  std::vector<BYTE> out;
  DWORD returned = 0;
  ASSERT_TRUE(Ask(port_, u"ZebXferAdjustDCS", &out, &returned));
  EXPECT_GT(returned, 0u);
  ASSERT_TRUE(WriteAll(job));
  ASSERT_TRUE(EndDocPort(port_));
  const std::string bytes = Text(PortBytes());
  ASSERT_GE(bytes.size(), job.size());
  EXPECT_EQ(bytes.substr(bytes.size() - job.size()), job);
  EXPECT_LT(bytes.find("@PJL DINQUIRE"), bytes.size() - job.size());
  EXPECT_EQ(Text(printer_->Documents().back()), job);
}

// ClosePort in the middle of a document: the status monitor sees neither
// the port nor a job, before and after the port opens again.
TEST_F(JobPathTest, PortClosedInTheMiddleOfADocumentLeavesNoActiveJob) {
  OpenOver(u"USB001");
  montest::BlockReader block("Global\\DUMARO_MON_SHEARD_INF_USB001");
  ASSERT_TRUE(block.ok());
  ASSERT_TRUE(StartDoc()) << GetLastError();
  ASSERT_TRUE(WriteAll(kUel + std::string(1000, 'S')));
  EXPECT_EQ(block[montest::kOffJobActive], 1u);
  ASSERT_TRUE(ClosePort(port_));
  port_ = nullptr;
  EXPECT_EQ(block[montest::kOffPortOpen], 0u);
  EXPECT_EQ(block[montest::kOffJobActive], 0u);
  OpenOver(u"USB001");
  EXPECT_EQ(block[montest::kOffPortOpen], 1u);
  EXPECT_EQ(block[montest::kOffJobActive], 0u);
}

}  // namespace
