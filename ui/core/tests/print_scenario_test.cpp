// An application prints through client GDI: two pages with a ResetDC
// between them. The document events run in this test's copy of the core,
// the rendering driver records what reaches it, and the job is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "driverdata/devmode.h"
#include "jobreader/job_reader.h"
#include "platform/internal/spooler_jobs.h"
#include "print_scenario_fixture.h"
#include "transform_block/transform_block.h"
#include "ui_core/document_events.h"
#include "ui_core/process_state.h"

namespace scenario {
namespace {

constexpr int kCreatePre = DOCUMENTEVENT_CREATEDCPRE, kCreatePost = DOCUMENTEVENT_CREATEDCPOST,
              kResetPre = DOCUMENTEVENT_RESETDCPRE, kResetPost = DOCUMENTEVENT_RESETDCPOST,
              kStartDoc = DOCUMENTEVENT_STARTDOC, kStartDocPost = DOCUMENTEVENT_STARTDOCPOST,
              kStartPage = DOCUMENTEVENT_STARTPAGE, kEndPage = DOCUMENTEVENT_ENDPAGE,
              kEndDoc = DOCUMENTEVENT_ENDDOC, kEndDocPost = DOCUMENTEVENT_ENDDOCPOST,
              kDeleteDc = DOCUMENTEVENT_DELETEDC;

// Scans the whole capacity rather than recordsInUse entries, because a freed record can leave a
// gap before one in use. An id of 0 marks a free record, so its hdc is not compared.
JobRecord* RecordOf(HDC hdc) {
  for (LONG i = 0; i < JobRecordTable.tableCapacity; ++i)
    if (JobRecordTable.records[i].id != 0 && JobRecordTable.records[i].hdc == hdc)
      return &JobRecordTable.records[i];
  return nullptr;
}

// Gives the first position of the code, or codes.size() when it is absent, which is larger than
// every real position.
size_t IndexOf(const std::vector<ULONG>& codes, ULONG code) {
  return size_t(std::find(codes.begin(), codes.end(), code) - codes.begin());
}

void DrawBox(HDC hdc) {
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(hdc, brush);
  // The box is 1200 by 900 units, so both pages carry a filled area to render.
  Rectangle(hdc, 300, 300, 1500, 1200);
  // The old brush goes back first, since a GDI object should not be deleted while a DC still has
  // it selected.
  SelectObject(hdc, old);
  DeleteObject(brush);
}

using PrintScenario = PrintScenarioTest;

// Follows one DC from creation to deletion and checks the job record after each stage, while the
// record still holds that state. The event and escape logs are drained after DeleteDC, so they
// cover the whole sequence, and the spool file is read last.
TEST_F(PrintScenario, TwoPagesWithAResetBetweenThemReachTheDriverAndPrint) {
  ForwardEvents(true);
  DriverDevmode a4 = DefaultDevmode();
  a4.dm.dmPaperSize = DMPAPER_A4;
  // Later checks compare against this starting count, so records left by other tests in the
  // process do not disturb them.
  LONG inUse = JobRecordTable.recordsInUse;
  const LONG calls = JobRecordTable.callsInProgress;  // other tests may call GetJobRecord directly

  HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, &a4.dm);
  ASSERT_NE(hdc, nullptr);
  JobRecord* record = RecordOf(hdc);
  ASSERT_NE(record, nullptr) << "CREATEDCPOST binds the record made at CREATEDCPRE to the DC";
  const LONG id = record->id;
  EXPECT_NE(id, 0);
  EXPECT_EQ(JobRecordTable.recordsInUse, inUse + 1);
  EXPECT_EQ(JobRecordTable.callsInProgress, calls) << "no call and no PRE/POST pair is pending";
  DcDevmodeNode* node = FindDcDevmode(hdc);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->devmode.dm.dmPaperSize, DMPAPER_A4);

  DOCINFOW doc{sizeof(DOCINFOW), u"Scenario", nullptr, nullptr, 0};
  int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  DrawBox(hdc);
  ASSERT_GT(EndPage(hdc), 0);

  // This is a copy on purpose: editing the node's own DEVMODE would let the LETTER check below
  // pass without RESETDCPOST doing anything.
  DriverDevmode letter = node->devmode;
  letter.dm.dmPaperSize = DMPAPER_LETTER;
  // GDI accepts a reset only between pages, hence its place after EndPage and before the next
  // StartPage. On success it returns the same handle.
  ASSERT_EQ(ResetDCW(hdc, &letter.dm), hdc);
  EXPECT_EQ(RecordOf(hdc), record) << "a reset keeps the DC's record";
  EXPECT_EQ(record->id, id);
  ASSERT_EQ(FindDcDevmode(hdc), node);
  EXPECT_EQ(node->devmode.dm.dmPaperSize, DMPAPER_LETTER)
      << "RESETDCPOST copies the new DEVMODE into the node";

  ASSERT_GT(StartPage(hdc), 0);
  DrawBox(hdc);
  ASSERT_GT(EndPage(hdc), 0);
  EXPECT_EQ(record->jobId, job);
  EXPECT_EQ(record->jobStartCount, 3) << "the job start at STARTDOCPOST, then two page starts";
  ASSERT_GT(EndDoc(hdc), 0);
  // EndDoc takes the count from 3 back to 0, so a next document on this DC would start counting
  // afresh.
  EXPECT_EQ(record->jobStartCount, 0);
  ASSERT_TRUE(DeleteDC(hdc));
  // The deleted handle serves here only as a search key. The record pointer stays readable because
  // it points into the table, not into memory owned by the DC.
  EXPECT_EQ(RecordOf(hdc), nullptr);
  EXPECT_EQ(record->id, 0) << "DELETEDC zeroes the record";
  EXPECT_EQ(JobRecordTable.recordsInUse, inUse);
  EXPECT_EQ(FindDcDevmode(hdc), nullptr);
  EXPECT_EQ(JobRecordTable.callsInProgress, calls);

  // The events in GDI's order; the DEVMODE handed out at each PRE event is
  // the record's own and comes back at its POST event.
  std::vector<Event> events = TakeEvents();
  std::vector<int> order;
  for (const Event& e : events) order.push_back(e.event);
  EXPECT_EQ(order,
            (std::vector<int>{kCreatePre, kCreatePost, kStartDoc, kStartDocPost, kStartPage, kEndPage,
                              kResetPre, kResetPost, kStartPage, kEndPage, kEndDoc, kEndDocPost, kDeleteDc}));
  for (const Event& e : events) EXPECT_EQ(e.result, DOCUMENTEVENT_SUCCESS) << "event " << e.event;
  // Six pairs and the single DELETEDC make 13. The create pair sits at 0 and 1 and the reset pair
  // at 6 and 7, which is what the indexes below rely on.
  ASSERT_EQ(events.size(), 13u);
  // The record has been zeroed by now, so these checks compare addresses and not contents.
  EXPECT_EQ(events[0].handedOut, &record->devmode);
  EXPECT_EQ(events[1].handedIn, events[0].handedOut);
  EXPECT_EQ(events[6].handedOut, &record->devmode);
  EXPECT_EQ(events[7].handedIn, events[6].handedOut);

  // What the driver received: the job start once, at STARTDOCPOST, and one
  // 11037 per page end.
  std::vector<Escape> escapes = TakeEscapes();
  std::vector<ULONG> codes = Codes(escapes);
  // The datatype escape carries its value in cjIn itself: 1 arrives with an empty buffer.
  ASSERT_EQ(OfCode(escapes, DRVESC_SET_DATATYPE).size(), 1u);
  EXPECT_EQ(OfCode(escapes, DRVESC_SET_DATATYPE)[0].cjIn, 1u) << "an EMF job is not RAW";
  EXPECT_TRUE(OfCode(escapes, DRVESC_SET_DATATYPE)[0].bytes.empty());

  std::vector<Escape> os = OfCode(escapes, DRVESC_SET_OS_VERSION);
  ASSERT_EQ(os.size(), 1u);
  // 148 bytes are five DWORDs, 20 bytes, followed by the 128-character service pack text.
  ASSERT_EQ(os[0].cjIn, 148u);
  DWORD osSize = 0;
  std::memcpy(&osSize, os[0].bytes.data(), 4);
  EXPECT_EQ(osSize, 148u) << "OSVERSIONINFOA starts with its own size";

  // The number of job id queries is left open, but each one has to be answered with the id
  // StartDocW returned.
  for (const Escape& e : OfCode(escapes, DRVESC_GET_JOB_ID)) EXPECT_EQ(e.out, ULONG(job));

  std::vector<Escape> defer = OfCode(escapes, DRVESC_SET_DEFER_TRANSFORMS);
  ASSERT_EQ(defer.size(), 1u);
  EXPECT_EQ(defer[0].bytes, (std::vector<BYTE>{0, 0, 0, 0})) << "one colour set: nothing deferred";

  for (ULONG code : {11040u, 11041u}) {
    std::vector<Escape> blocks = OfCode(escapes, code);
    ASSERT_EQ(blocks.size(), 1u) << code;
    uint32_t total = 0;
    // The block's first four bytes hold its total size, so a block cut short or sent in pieces
    // would disagree with cjIn.
    std::memcpy(&total, blocks[0].bytes.data(), 4);
    EXPECT_EQ(total, blocks[0].cjIn) << "one whole block, its size as cjIn";
    EXPECT_EQ(ValidateTransformBlock(blocks[0].bytes.data(), blocks[0].bytes.size()), BlockCheck::kOk)
        << code;
  }
  for (ULONG code : {11042u, 11043u, 11070u, 11071u}) EXPECT_EQ(OfCode(escapes, code).size(), 0u) << code;

  for (ULONG code : {11044u, 11045u}) {
    std::vector<Escape> tone = OfCode(escapes, code);
    ASSERT_EQ(tone.size(), 1u) << "tone tables go once per job: " << code;
    EXPECT_EQ(tone[0].cjIn, 1024u);
  }
  ASSERT_EQ(OfCode(escapes, DRVESC_SET_CUSTOM_INCH).size(), 1u);
  EXPECT_EQ(OfCode(escapes, DRVESC_SET_CUSTOM_INCH)[0].cjIn, 0u) << "A4 carries no custom-size unit";
  EXPECT_EQ(OfCode(escapes, DRVESC_CLEAR_JOB_OPTION).size(), 2u);

  // These are first positions. Code 11037 is sent at both page ends, so its position is that of
  // the first page, and the chain below places the whole set-up before it.
  size_t datatype = IndexOf(codes, 11300), os0 = IndexOf(codes, 10200), deferAt = IndexOf(codes, 11046),
         first = IndexOf(codes, 11040), second = IndexOf(codes, 11041), tone0 = IndexOf(codes, 11044),
         tone1 = IndexOf(codes, 11045), inch = IndexOf(codes, 11100), endPage = IndexOf(codes, 11037);
  EXPECT_TRUE(datatype < os0 && os0 < deferAt && deferAt < first && first < second && second < tone0 &&
              tone0 < tone1 && tone1 < inch && inch < endPage);

  // The job prints: two pages, the second on the reset's paper.
  WCHAR spool[MAX_PATH] = {};
  ASSERT_NE(PlatSpoolerGetJobSpoolFile(printer_, DWORD(job), spool, MAX_PATH), 0u);
  std::vector<uint8_t> bytes;
  std::string error;
  // The spooler reports a path on the simulated machine; root_.Host turns it into the real file.
  ASSERT_TRUE(jobreader::ReadFileBytes(root_.Host(spool), bytes, error)) << error;
  jobreader::Job read;
  ASSERT_TRUE(jobreader::ReadJob(bytes.data(), bytes.size(), read, error)) << error;
  ASSERT_TRUE(jobreader::DecodePlanes(read, error)) << error;
  ASSERT_EQ(read.pages.size(), 2u);
  auto paperOf = [](const jobreader::Page& page) {
    for (const std::string& line : page.pjl)
      if (line.rfind("@PJL SET PAPER=", 0) == 0) return line.substr(15);
    return std::string("<none>");
  };
  EXPECT_EQ(paperOf(read.pages[0]), "A4LONGEDGE");
  EXPECT_EQ(paperOf(read.pages[1]), "LETTER") << "the reset's paper prints from the second page on";
}

}  // namespace
}  // namespace scenario
