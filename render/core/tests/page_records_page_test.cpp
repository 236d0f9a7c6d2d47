// A page in the stream: the order of its records, the last block, blank
// pages, the page setup it asks for and what follows its end.
#include <string>

#include "page_records_fixture.h"
#include "render_core/escape.h"
#include "render_core/halftone.h"

namespace {

using records_test::Bytes;
using records_test::PageRecordsTest;
using records_test::Record;

// These are the values of a record's type word. A page closes with either kEnd or kCancel. The
// tests below write type 2, the media name, and type 3, the option record, as plain numbers.
constexpr DWORD kPlaneHeader = 0, kRasterBlock = 1, kEnd = 0xFF, kCancel = 0x7F;

// Plays the band converter between BeginPageOutput and EndPageOutput, so the tests need no
// drawing. The block buffers and the line count belong to the pdev, and the renderer reads both
// when the page ends.
class PageOutputTest : public PageRecordsTest {
 protected:
  // Lines of a plane as the band converter leaves them in the blocks: line
  // y of plane p is filled with LineByte(p, y); full blocks are written.
  void ConvertLines(DWORD lines, bool colour) {
    const DWORD pitch = pdev_->cbPlaneLine;
    for (DWORD n = 0; n < lines; ++n) {
      // Mono fills plane 3 alone, the black plane; the other three buffers stay untouched.
      for (int p = colour ? 0 : 3; p < 4; ++p) {
        PlaneBlockBuffer* b = Block(p);
        std::memset(b->pWrite, LineByte(p, y_), pitch);
        b->pWrite += pitch;
        b->cbUsed += pitch;
      }
      ++y_;
      // One count serves all the planes, so it goes up once a line, after each plane has its
      // bytes. A rest below 256 lines stays in the buffers for EndPageOutput: of 600 lines, 88
      // remain.
      if (++pdev_->cBlockLinesUsed == 256) {
        for (int p = colour ? 0 : 3; p < 4; ++p)
          ASSERT_TRUE(WriteRasterBlock(pdev_.get(), RASTER_BLOCK_PLANE(p), Block(p), nullptr, 0));
        // Only the count is reset here. The next line goes to pWrite again, so the tests rely on
        // WriteRasterBlock to rewind the buffer it has written.
        pdev_->cBlockLinesUsed = 0;
      }
    }
  }
  static BYTE LineByte(int plane, DWORD y) { return BYTE(1 + plane * 61 + y * 7); }

  // Runs on across calls of ConvertLines, since it is the line within the page and not within the
  // block. A test that converts several pages sets it back to 0 for each.
  DWORD y_ = 0;
};

// Reduces the records to their types, so that one comparison checks both the order and the number
// of records.
std::vector<DWORD> Types(const std::vector<Record>& r) {
  std::vector<DWORD> t;
  for (const Record& x : r) t.push_back(x.type);
  return t;
}

TEST_F(PageOutputTest, ColourPageRecordOrderAndLastBlockFilledWithWhite) {
  Page(64, 600, true);  // 8 bytes a line; 600 lines = 2 blocks + 88 lines
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  ConvertLines(600, true);
  ASSERT_TRUE(EndPageOutput(pdev_.get()));

  std::vector<Record> r = Records();
  // Blocks are interleaved: all four planes of one block come before the next block. With the
  // headers and the end record that makes 4 + 12 + 1 = 17 records.
  std::vector<DWORD> expected(4, kPlaneHeader);
  for (int block = 0; block < 3; ++block) expected.insert(expected.end(), 4, kRasterBlock);
  expected.push_back(kEnd);
  ASSERT_EQ(Types(r), expected);
  for (int i = 0; i < 12; ++i) {
    // Skips the four plane headers. For example, i = 5 is record 9: block 1, plane 1.
    const Record& b = r[4 + i];
    const int plane = i % 4, block = i / 4;
    SCOPED_TRACE("block " + std::to_string(block) + " plane " + std::to_string(plane));
    EXPECT_EQ(b.Plane(), DWORD(plane));
    // A raster record has 20 bytes before its data, so each one here is 2068 bytes long, the last
    // block included.
    ASSERT_EQ(b.bytes.size(), 20u + 256 * 8) << "every block holds 256 lines";
    Bytes data = b.Data();
    for (DWORD line = 0; line < 256; ++line) {
      const DWORD y = block * 256 + line;
      const BYTE want = y < 600 ? LineByte(plane, y) : 0;
      ASSERT_EQ(data[line * 8], want) << "line " << y;
      ASSERT_EQ(data[line * 8 + 7], want) << "line " << y;
    }
  }
  EXPECT_EQ(pdev_->cPagesOut, 1);
  // The count has to be 0 again, or the next page would start in the middle of a block.
  EXPECT_EQ(pdev_->cBlockLinesUsed, 0u);
}

TEST_F(PageOutputTest, HeightInWholeBlocksWritesNoFillingBlock) {
  // 512 lines are exactly two blocks, so no lines are pending at the page end and only the end
  // record follows the eight blocks.
  Page(64, 512, true);
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  ConvertLines(512, true);
  ASSERT_TRUE(EndPageOutput(pdev_.get()));
  std::vector<DWORD> expected(4, kPlaneHeader);
  expected.insert(expected.end(), 8, kRasterBlock);
  expected.push_back(kEnd);
  EXPECT_EQ(Types(Records()), expected);
}

TEST_F(PageOutputTest, MonoPageHasOneBlackPlane) {
  Page(64, 300, false);
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  ConvertLines(300, false);
  ASSERT_TRUE(EndPageOutput(pdev_.get()));
  std::vector<Record> r = Records();
  ASSERT_EQ(Types(r), (std::vector<DWORD>{kPlaneHeader, kRasterBlock, kRasterBlock, kEnd}));
  // The top byte of this word is the number of planes, 1 here.
  EXPECT_EQ(r[0].Word(3), 0x01030011u);
  EXPECT_EQ(r[0].bytes[24], 0x10);
  EXPECT_EQ(r[1].Plane(), 3u);
  EXPECT_EQ(r[2].Plane(), 3u);
}

TEST_F(PageOutputTest, DrawnColourPageWithoutColourInkIsOnePlane) {
  const struct {
    const char* name;
    DWORD ink;
    size_t headers;
  } cases[] = {
      {"BlackOnly", COLORCONV_INK_K, 1}, {"Nothing", 0, 1},
      {"Cyan", COLORCONV_INK_C, 4},      {"Magenta", COLORCONV_INK_M, 4},
      {"Yellow", COLORCONV_INK_Y, 4},
  };
  // One page setup serves all the cases. The ink flags are replaced before each begin, because
  // BeginPageOutput chooses the number of headers from them: black alone or no ink gives one, and
  // any of C, M and Y gives all four.
  Page(64, 256, true, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pdev_->fInkPlanes = c.ink;
    ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
    std::vector<Record> r = NewRecords();
    ASSERT_EQ(r.size(), c.headers);
    EXPECT_EQ(r[0].Word(3) >> 24, c.headers);
  }
}

// The page ends with the cancel record only when it is blank, simplex, not a
// booklet and blank paper is skipped.
TEST_F(PageOutputTest, BlankPageCancelledOnlyWhenSkipped) {
  // Each case after the first changes one setting of the cancelled page. Finishing mode 1 is the
  // booklet and keeps the page; mode 2 does not.
  const struct {
    const char* name;
    SHORT skip, duplex;
    LONG finishing;
    BYTE ink;
    DWORD last;
  } cases[] = {
      {"BlankSkipped", 1, 1, 0, 0, kCancel}, {"Ink", 1, 1, 0, 0x40, kEnd},
      {"SkipOff", 0, 1, 0, 0, kEnd},         {"Duplex", 1, 2, 0, 0, kEnd},
      {"Booklet", 1, 1, 1, 0, kEnd},         {"OtherFinishing", 1, 1, 2, 0, kCancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with a new pdev, so that no page count or setting carries over from the
    // case before.
    FreshPdev();
    Page(64, 300, false);
    pdev_->devmode.UDBlankPaper_Skip = c.skip;
    pdev_->devmode.dm.dmDuplex = c.duplex;
    pdev_->devmode.UDdwFinishingMode = c.finishing;
    ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
    Block(3)->pBase[9] = c.ink;
    Block(3)->cbUsed = 10 * 8;
    pdev_->cBlockLinesUsed = 10;
    ASSERT_TRUE(EndPageOutput(pdev_.get()));
    std::vector<Record> r = NewRecords();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().type, c.last);
  }
}

// Page setup before the page: after the job header, on request, and for the
// page that follows a cover page (the cover's two pages in a booklet).
TEST_F(PageOutputTest, PageSetupWhenDue) {
  // pagesOut counts the pages already finished, so 1 means that the second page is beginning. A
  // plain cover is one page and the setup is due again at 1; a booklet cover takes two, which
  // moves it to 2.
  const struct {
    const char* name;
    BOOL headerJustWritten;
    DWORD jobFlags;
    LONG pagesOut;
    SHORT cover;
    LONG finishing;
    bool due;
  } cases[] = {
      {"AfterJobHeader", TRUE, 0, 0, 0, 0, true},
      {"ResendFlag", FALSE, JOB_RESEND_PAGE_SETUP, 3, 0, 0, true},
      {"LaterPage", FALSE, 0, 1, 0, 0, false},
      {"CoverPageItself", FALSE, 0, 0, 1, 0, true},
      {"PageAfterCover", FALSE, 0, 1, 1, 0, true},
      {"ThirdPageOfCoverJob", FALSE, 0, 2, 1, 0, false},
      {"BookletSecondPage", FALSE, 0, 1, 1, 1, false},
      {"BookletPageAfterCover", FALSE, 0, 2, 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshPdev();
    Page(64, 256, false);
    pdev_->dwJobFlags = c.jobFlags;
    pdev_->cPagesOut = c.pagesOut;
    pdev_->devmode.UDCoverPrint = c.cover;
    pdev_->devmode.UDdwFinishingMode = c.finishing;
    ASSERT_TRUE(BeginPageOutput(pdev_.get(), c.headerJustWritten));
    Bytes s = NewBytes();
    // The result is the offset of the first record behind the setup text, and 0 when the stream
    // starts with records. A nonzero value therefore shows that the setup was written.
    const size_t records = records_test::AfterEnterLanguage(s);
    EXPECT_EQ(records != 0, c.due);
    // The request is good for one page: the flag must be clear once the page has begun, or each
    // later page would repeat the setup.
    EXPECT_EQ(pdev_->dwJobFlags & JOB_RESEND_PAGE_SETUP, 0u);
    std::vector<Record> r = records_test::SplitRecords(s, records);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, kPlaneHeader);
  }
}

TEST_F(PageOutputTest, CoverPageTakesTheCoverSourcesMediaName) {
  Page(64, 256, false);
  pdev_->devmode.UDCoverPrint = 1;
  // The two sources differ, so the name found below shows which of them was used.
  pdev_->devmode.wCoverSource = 514;  // a transparency source
  pdev_->devmode.dm.dmDefaultSource = 1;
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  std::vector<Record> r = Records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].type, 2u);
  // The name starts after four words of 4 bytes and runs to the end of the record, with no
  // terminating zero.
  EXPECT_EQ(std::string(r[0].bytes.begin() + 16, r[0].bytes.end()), "Transparency");
}

// After ENTER LANGUAGE: the option record, the media name, the headers.
TEST_F(PageOutputTest, OptionRecordAndMediaNameBeforeThePlaneHeaders) {
  Page(64, 256, true);
  pdev_->fOptionRecord = 1;
  pdev_->devmode.dm.dmDefaultSource = 516;  // names its media "Bond"
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), TRUE));
  std::vector<Record> r = Records();
  ASSERT_EQ(Types(r), (std::vector<DWORD>{3, 2, kPlaneHeader, kPlaneHeader, kPlaneHeader, kPlaneHeader}));
  // Words are stored high byte first. The first one counts the whole record, itself included: 16
  // bytes here, and 16 + 4 letters = 20 for the media name below.
  EXPECT_EQ(r[0].bytes, (Bytes{0, 0, 0, 16, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0}));
  EXPECT_EQ(r[1].bytes, (Bytes{0, 0, 0, 20, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 4, 'B', 'o', 'n', 'd'}));
}

TEST_F(PageOutputTest, DuplexCoverPageRestartsTheSides) {
  const struct {
    const char* name;
    LONG pagesOut;
    LONG finishing;
    DWORD sideAfter;
  } cases[] = {
      {"CoverPage", 0, 0, 0},
      {"BodyPage", 1, 0, DUPLEX_SIDE_BACK},
      {"BookletCover", 0, 1, DUPLEX_SIDE_BACK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshPdev();
    Page(64, 256, false);
    pdev_->devmode.UDCoverPrint = 1;
    pdev_->devmode.dm.dmFields |= DM_DUPLEX;
    pdev_->devmode.dm.dmDuplex = 2;
    pdev_->devmode.UDdwFinishingMode = c.finishing;
    pdev_->cPagesOut = c.pagesOut;
    // Every case starts on the back side, so a side of 0 afterwards can only come from the
    // restart.
    pdev_->dwDuplexSide = DUPLEX_SIDE_BACK;
    ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
    EXPECT_EQ(pdev_->dwDuplexSide, c.sideAfter);
    // The headers were written with the side the page was drawn for.
    std::vector<Record> r = NewRecords();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().bytes[26], 2);
  }
}

TEST_F(PageOutputTest, LongEdgeA4FromTrayGoesAsCustomPaper) {
  Page(64, 256, false);
  pdev_->fPaperFlag80 = 1;
  pdev_->devmode.dm.dmPaperSize = 9;
  pdev_->devmode.dm.dmDefaultSource = 1;
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), TRUE));
  // The stream mixes text with binary records. Copying it byte by byte keeps the zeros, and find
  // searches past them.
  std::string text;
  for (BYTE b : Stream()) text.push_back(char(b));
  EXPECT_NE(text.find("@PJL SET PAPER=CUSTOM\n"), std::string::npos) << text;
  EXPECT_NE(text.find("@PJL SET ZEBUNITOFMEASURE="), std::string::npos) << text;
}

TEST_F(PageOutputTest, InchCustomPapersSetTheInchFlag) {
  for (SHORT id : {275, 276, 277}) {
    // Cleared for each id, so that a 1 left by the id before cannot pass the check.
    pdev_->wCustomInch = 0;
    pdev_->devmode.dm.dmPaperSize = id;
    Page(64, 256, false);
    ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
    EXPECT_EQ(pdev_->wCustomInch, 1) << id;
  }
  pdev_->wCustomInch = 0;
  pdev_->devmode.dm.dmPaperSize = 263;
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  EXPECT_EQ(pdev_->wCustomInch, 0);
}

// Counts the colour module's transform calls.
int g_copies = 0, g_frees = 0;
// Hands the blob back as the handle, so the test can tell which blob filled which slot.
HANDLE FakeCopy(const void* blob) {
  ++g_copies;
  return const_cast<void*>(blob);
}
HANDLE FakeFree(HANDLE) {
  ++g_frees;
  return nullptr;
}

TEST_F(PageOutputTest, DeferredTransformsRemadeAfterTheFirstPageOnly) {
  Page(64, 256, false);
  BYTE blob11040[4] = {}, blob11071[4] = {};
  pdev_->fDeferTransforms = 1;
  pdev_->pfnCopyColorTransformMToH = FakeCopy;
  pdev_->pfnFreeColorTransform = FakeFree;
  pdev_->apColorData[0] = blob11040;
  pdev_->apColorData2[1] = blob11071;
  // This slot holds a transform but has no blob to remake it from. It accounts for the one free
  // and is null afterwards, while the two blobs fill slots 0 and 4.
  pdev_->ahTransform[2] = reinterpret_cast<HANDLE>(blob11071);
  g_copies = g_frees = 0;
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  ASSERT_TRUE(EndPageOutput(pdev_.get()));
  EXPECT_EQ(g_frees, 1);
  EXPECT_EQ(g_copies, 2);
  EXPECT_EQ(pdev_->ahTransform[0], reinterpret_cast<HANDLE>(blob11040));
  EXPECT_EQ(pdev_->ahTransform[2], nullptr);
  EXPECT_EQ(pdev_->ahTransform[4], reinterpret_cast<HANDLE>(blob11071));

  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  ASSERT_TRUE(EndPageOutput(pdev_.get()));
  EXPECT_EQ(g_copies, 2) << "the second page keeps the transforms";
  // The blobs are local arrays, so the pdev must not keep pointers to them after the test returns.
  pdev_->apColorData[0] = pdev_->apColorData2[1] = nullptr;
  pdev_->ahTransform[0] = pdev_->ahTransform[4] = nullptr;
  for (HalftoneSet* set : {&pdev_->htColor, &pdev_->htColorTurned, &pdev_->htMono, &pdev_->htMonoTurned})
    FreeHalftoneMatrices(set);
}

TEST_F(PageOutputTest, PageEndCountsThePageAndClearsItsState) {
  Page(64, 256, true);
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  // Set after the page has begun, so that the clearing checked below is the work of EndPageOutput.
  pdev_->nCellIndex = 3;
  pdev_->fInkPlanes = COLORCONV_INK_C | COLORCONV_INK_K;
  pdev_->cPagesOut = 4;
  ASSERT_TRUE(EndPageOutput(pdev_.get()));
  EXPECT_EQ(pdev_->cPagesOut, 5);
  EXPECT_EQ(pdev_->nCellIndex, 0);
  EXPECT_EQ(pdev_->fInkPlanes, 0u);
}

TEST_F(PageOutputTest, FailedWriteFailsEveryLaterStep) {
  Page(64, 600, true);
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  PlatSpoolerFailWritesFrom(1, ERROR_NOT_READY);
  EXPECT_FALSE(SpoolFlush(pdev_.get()));
  ASSERT_TRUE(pdev_->dwJobFlags & JOB_WRITE_FAILED);
  // The spooler works again from here on, so the failures below come from the JOB_WRITE_FAILED
  // flag alone.
  PlatSpoolerFailWritesFrom(0, 0);
  const BYTE data[8] = {1};
  EXPECT_FALSE(WriteRasterBlock(pdev_.get(), RASTER_BLOCK_PLANE(0), nullptr, data, 8));
  EXPECT_FALSE(BeginPageOutput(pdev_.get(), FALSE));
  // Pending lines give the page end a block to write, which must fail too.
  pdev_->cBlockLinesUsed = 5;
  EXPECT_FALSE(EndPageOutput(pdev_.get()));
  EXPECT_EQ(pdev_->cPagesOut, 1) << "the page is still closed once";
  EXPECT_TRUE(Stream().empty());
}

// A raw block larger than the output buffer goes to the spooler after what
// the buffer holds: the records keep their order and bytes, whole writes or
// short ones; a failed write of it fails the document's output.
TEST_F(PageOutputTest, BlocksLargerThanTheOutputBufferKeepTheirBytesAndOrder) {
  const DWORD shortWrites[] = {0, 1000, 4096};
  for (DWORD limit : shortWrites) {
    SCOPED_TRACE(limit);
    y_ = 0;
    PlatSpoolerLimitWrites(limit);
    Page(640, 300, true);  // 80 bytes a line: a block of 20480 bytes
    // The stream keeps the pages of the earlier limits, so only the records after this count are
    // compared.
    const size_t before = Records().size();
    ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
    ConvertLines(300, true);
    ASSERT_TRUE(EndPageOutput(pdev_.get()));
    PlatSpoolerLimitWrites(0);
    std::vector<Record> all = Records();
    ASSERT_GE(all.size(), before);
    const std::vector<Record> r(all.begin() + long(before), all.end());
    std::vector<DWORD> expected(4, kPlaneHeader);
    expected.insert(expected.end(), 8, kRasterBlock);
    expected.push_back(kEnd);
    ASSERT_EQ(Types(r), expected);
    for (int p = 0; p < 4; ++p) {
      Bytes lines;
      for (DWORD y = 0; y < 256; ++y) lines.insert(lines.end(), 80, LineByte(p, y));
      EXPECT_EQ(r[4 + p].Data(), lines) << "plane " << p;
    }
  }

  Page(640, 300, true);
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  const Bytes block(20480, 0x5A);
  // The block does not fit the output buffer, so the write reaches the spooler within this call
  // and its failure is returned at once.
  PlatSpoolerFailWritesFrom(1, ERROR_NOT_READY);
  EXPECT_FALSE(
      WriteRasterBlock(pdev_.get(), RASTER_BLOCK_PLANE(0), nullptr, block.data(), DWORD(block.size())));
  PlatSpoolerFailWritesFrom(0, 0);
  EXPECT_NE(pdev_->dwJobFlags & JOB_WRITE_FAILED, 0u);
}

// Two-bit bands are written as blocks of their own, so the last block holds
// only the lines that fill the page to a whole block.
TEST_F(PageOutputTest, TwoBitPageEndsWithTheFillingLinesOnly) {
  Page(64, 600, true);
  pdev_->wResMode = RESMODE_2BPP;
  pdev_->n2bppScreens = 3;
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  // 2400 lines are nine blocks and 96 lines, which leaves 160 to fill. Only the count is set, as
  // the bands themselves are not written here.
  pdev_->cBlockLinesUsed = (600 * 4) % 256;  // 96 lines into the last block
  ASSERT_TRUE(EndPageOutput(pdev_.get()));
  std::vector<Record> r = Records();
  ASSERT_EQ(Types(r), (std::vector<DWORD>{kPlaneHeader, kPlaneHeader, kPlaneHeader, kPlaneHeader,
                                          kRasterBlock, kRasterBlock, kRasterBlock, kRasterBlock, kEnd}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r[4 + i].Data(), Bytes(160 * 8, 0));
}

}  // namespace
