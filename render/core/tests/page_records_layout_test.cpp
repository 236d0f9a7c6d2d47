// Byte layout of the page records, written out by hand from the record
// definitions.
#include <string>

#include "page_records_fixture.h"

namespace {

using records_test::Bytes;
using records_test::PageRecordsTest;
using records_test::Record;

using PageRecordLayoutTest = PageRecordsTest;

TEST_F(PageRecordLayoutTest, PlaneHeaderBytes) {
  Page(4800, 7000, true);
  pdev_->dwDuplexSide = DUPLEX_SIDE_FRONT;
  // The two words go out in different byte order. The selector is written high byte first, as 04
  // 00 00 11, but the plane code word low byte first: 0x0D, its lowest byte, leads, and the front
  // side shows up in the third byte.
  ASSERT_TRUE(WritePlaneHeader(pdev_.get(), 0x04000011, 0x0D | DUPLEX_SIDE_FRONT));
  const Bytes expected = {
      0x00, 0x00, 0x00, 0x34,  // length 52
      0x00, 0x00, 0x00, 0x00,  // type 0
      0x00, 0x00, 0x00, 0x10,  // 16 bytes of plane information
      0x04, 0x00, 0x00, 0x11,  // four planes, cyan, 600 dpi
      0x00, 0x00, 0x12, 0xC0,  // page width 4800
      0x00, 0x00, 0x00, 0x00,  //
      0x0D, 0x00, 0x01, 0x00,  // plane code, front side
      0x00, 0x00, 0x00, 0x14,  // 20 bytes of image header
      0x00, 0x00, 0x01, 0x00,  // DL 0, D 0, P 1
      0x00, 0x00, 0x12, 0xC0,  // XD 4800
      0x00, 0x00, 0x1C, 0x00,  // YD 7168: the lines rounded to 256
      0x00, 0x00, 0x01, 0x00,  // L0 256
      0x10, 0x00, 0x00, 0x48,  // MX 16, MY 0, order 0, LRLTWO | TPBON
  };
  EXPECT_EQ(Stream(), expected);
}

// Selector and plane code of the headers a page starts with, by resolution
// and mode; codes from the plane code table (C, M, Y, K, one-plane K).
struct RasterModeCase {
  const char* name;
  WORD resolution;
  WORD resMode;
  DWORD n2bppScreens;
  // The low part of the selector word; the test adds the plane count and plane number to it.
  DWORD mode;
  BYTE codes[5];
};

// At 300 dpi the two-bit and fine bits of resMode have no effect, and only 0x10 changes the mode.
// At 600 dpi two-bit (0x02) goes before fine (0x01). Without built screens the mode falls from
// 0x31 to 0x01, yet the codes stay those of two-bit, so they follow resMode and not n2bppScreens.
const RasterModeCase kRasterModes[] = {
    {"300", 300, 0x00, 0, 0x00, {0x0D, 0x0D, 0x10, 0x14, 0x10}},
    {"300Doubled", 300, 0x10, 0, 0x11, {0x0D, 0x0D, 0x10, 0x14, 0x10}},
    {"300IgnoresTwoBitAndFine", 300, 0x03, 3, 0x00, {0x0D, 0x0D, 0x10, 0x14, 0x10}},
    {"600", 600, 0x00, 0, 0x11, {0x0D, 0x0D, 0x10, 0x14, 0x10}},
    {"600Fine", 600, 0x01, 0, 0x21, {0x14, 0x14, 0x0C, 0x14, 0x0C}},
    {"600TwoBit", 600, 0x02, 3, 0x31, {0x0D, 0x0D, 0x10, 0x14, 0x0C}},
    {"TwoBitBeforeFine", 600, 0x03, 3, 0x31, {0x0D, 0x0D, 0x10, 0x14, 0x0C}},
    {"TwoBitScreensNotBuilt", 600, 0x02, 0, 0x01, {0x0D, 0x0D, 0x10, 0x14, 0x0C}},
    {"1200", 1200, 0x00, 0, 0x11, {0x0D, 0x0D, 0x10, 0x14, 0x10}},
};

TEST_F(PageRecordLayoutTest, PlaneSelectorsAndCodesByRasterMode) {
  Page(64, 256, true);
  for (const RasterModeCase& c : kRasterModes) {
    SCOPED_TRACE(c.name);
    pdev_->wResolution = c.resolution;
    pdev_->wResMode = c.resMode;
    pdev_->n2bppScreens = c.n2bppScreens;
    for (bool colour : {true, false}) {
      pdev_->devmode.wColorMode = colour ? 1 : 0;
      ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
      // NewRecords returns only what arrived since its last call and skips any page setup text, so
      // each page start is judged alone although all of them share one job.
      std::vector<Record> r = NewRecords();
      ASSERT_EQ(r.size(), colour ? 4u : 1u);
      for (size_t i = 0; i < r.size(); ++i) {
        const DWORD plane = colour ? DWORD(i) : 3;
        EXPECT_EQ(r[i].type, 0u);
        // K is plane 3 in both modes; only the count in the top byte differs. At plain 600 dpi
        // magenta gives 0x04010011 and monochrome K gives 0x01030011.
        EXPECT_EQ(r[i].Word(3), (colour ? 0x04000000u : 0x01000000u) | plane << 16 | c.mode);
        const BYTE code = c.codes[colour ? plane : 4];
        EXPECT_EQ(Bytes(r[i].bytes.begin() + 24, r[i].bytes.begin() + 28), (Bytes{code, 0, 0, 0}));
      }
    }
  }
}

// The side changes only the third byte of the code word, on the first and the last plane alike;
// with no side set it stays zero.
TEST_F(PageRecordLayoutTest, PlaneCodeWordCarriesTheDuplexSide) {
  Page(64, 256, true);
  const struct {
    DWORD side;
    BYTE third;
  } sides[] = {{0, 0}, {DUPLEX_SIDE_FRONT, 1}, {DUPLEX_SIDE_BACK, 2}};
  for (const auto& s : sides) {
    pdev_->dwDuplexSide = s.side;
    ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
    std::vector<Record> r = NewRecords();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(Bytes(r[0].bytes.begin() + 24, r[0].bytes.begin() + 28), (Bytes{0x0D, 0x00, s.third, 0x00}));
    EXPECT_EQ(Bytes(r[3].bytes.begin() + 24, r[3].bytes.begin() + 28), (Bytes{0x14, 0x00, s.third, 0x00}));
  }
}

struct WidthCase {
  const char* name;
  WORD resolution;
  WORD resMode;
  DWORD flag40, flag80;
  SHORT pageTurn;
  LONG cxRaster;
  DWORD expected;
};

// At 300 dpi flag40 adds 307 dots, and flag80 takes off 35, or adds 35 when the page turn is 3; a
// turn of 1 still counts as upright. Both apply together there: 2400 + 307 + 35 = 2742. Doubling
// comes last: (2400 + 307 - 35) * 2 = 5344. At 600 dpi the steps are 614 and 70, and flag40 shuts
// out flag80. At 1200 dpi the flag80 step is still 70.
const WidthCase kWidths[] = {
    {"300Plain", 300, 0, 0, 0, 0, 2400, 2400},
    {"300Flag40", 300, 0, 1, 0, 0, 2400, 2707},
    {"300Flag80Upright", 300, 0, 0, 1, 0, 2400, 2365},
    {"300Flag80OneTurnBit", 300, 0, 0, 1, 1, 2400, 2365},
    {"300Flag80Turned", 300, 0, 0, 1, 3, 2400, 2435},
    {"300BothFlagsAdd", 300, 0, 1, 1, 3, 2400, 2742},
    {"300DoubledAfterAdjusting", 300, 0x10, 1, 1, 0, 2400, 5344},
    {"600Flag40", 600, 0, 1, 0, 0, 4800, 5414},
    {"600Flag40WinsOverFlag80", 600, 0, 1, 1, 3, 4800, 5414},
    {"600Flag80Upright", 600, 0, 0, 1, 0, 4800, 4730},
    {"600Flag80Turned", 600, 0, 0, 1, 3, 4800, 4870},
    {"600FineNotDoubled", 600, 0x01, 0, 0, 0, 4800, 4800},
    {"1200Flag80Turned", 1200, 0, 0, 1, 3, 9600, 9670},
};

TEST_F(PageRecordLayoutTest, PageWidthWordByPaperFlags) {
  for (const WidthCase& c : kWidths) {
    SCOPED_TRACE(c.name);
    pdev_->wResolution = c.resolution;
    pdev_->wResMode = c.resMode;
    pdev_->fPaperFlag40 = c.flag40;
    pdev_->fPaperFlag80 = c.flag80;
    pdev_->devmode.wPageTurn = c.pageTurn;
    pdev_->cxRaster = c.cxRaster;
    EXPECT_EQ(PageWidthWord(pdev_.get()), c.expected);
  }
}

// An empty, null or 24-character name still returns success but writes nothing, so the stream
// holds just the first and last records. The length is 16 bytes of header plus the characters
// without a terminator: 17 for "A" and 39 for the longest name.
TEST_F(PageRecordLayoutTest, MediaNameRecordOnlyForOneToTwentyThreeCharacters) {
  const std::string name23(23, 'x');
  ASSERT_TRUE(WriteMediaNameRecord(pdev_.get(), "A"));
  ASSERT_TRUE(WriteMediaNameRecord(pdev_.get(), ""));
  ASSERT_TRUE(WriteMediaNameRecord(pdev_.get(), std::string(24, 'y').c_str()));
  ASSERT_TRUE(WriteMediaNameRecord(pdev_.get(), nullptr));
  ASSERT_TRUE(WriteMediaNameRecord(pdev_.get(), name23.c_str()));
  Bytes expected = {0, 0, 0, 17, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 'A'};
  const Bytes second = {0, 0, 0, 39, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 23};
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), name23.begin(), name23.end());
  EXPECT_EQ(Stream(), expected);
}

// Covers both sources of a raster block: loose bytes with a count, or a plane's block buffer,
// which is emptied once written. The record length is 20 bytes of header plus the data, so 23 and
// 22 here.
TEST_F(PageRecordLayoutTest, RawRasterBlockFromDataAndFromBlock) {
  Page(16, 256, true);  // two bytes a line
  const BYTE data[3] = {0x00, 0x80, 0x01};
  pdev_->fPageBlank = 1;
  ASSERT_TRUE(WriteRasterBlock(pdev_.get(), RASTER_BLOCK_PLANE(2), nullptr, data, 3));
  EXPECT_EQ(pdev_->fPageBlank, 0u) << "raw data with ink";

  PlaneBlockBuffer* block = Block(3);
  block->pBase[0] = 0xAA;
  block->pBase[1] = 0x55;
  block->pBase[300] = 0x77;  // beyond the bytes used: not written, but cleared
  // cbUsed and pWrite describe the same fill level and have to be set together. Only these two
  // bytes are sent, though the clearing afterwards covers the full capacity of 257 * 2 = 514
  // bytes.
  block->cbUsed = 2;
  block->pWrite = block->pBase + 2;
  ASSERT_TRUE(WriteRasterBlock(pdev_.get(), RASTER_BLOCK_PLANE(3), block, nullptr, 0));
  EXPECT_EQ(block->cbUsed, 0u);
  EXPECT_EQ(block->pWrite, block->pBase);
  EXPECT_EQ(storage_[3], Bytes(storage_[3].size(), 0)) << "the whole block is cleared";

  const Bytes expected = {
      0, 0, 0, 23, 0, 0, 0, 1, 0, 0, 0, 4, 2, 0, 0, 0, 0, 0, 0, 3, 0x00, 0x80, 0x01,
      0, 0, 0, 22, 0, 0, 0, 1, 0, 0, 0, 4, 3, 0, 0, 0, 0, 0, 0, 2, 0xAA, 0x55,
  };
  EXPECT_EQ(Stream(), expected);
}

// A zero bit is white, so writing a block is not enough to mark the page as used; only data with a
// set bit does, as in the test before.
TEST_F(PageRecordLayoutTest, RawRasterBlockOfWhiteKeepsThePageBlank) {
  Page(16, 256, false);
  const BYTE white[4] = {};
  pdev_->fPageBlank = 1;
  ASSERT_TRUE(WriteRasterBlock(pdev_.get(), RASTER_BLOCK_PLANE(3), nullptr, white, 4));
  EXPECT_EQ(pdev_->fPageBlank, 1u);
}

// Planes end at 3. The raster block asks for plane 4 directly, and the header carries it in the
// second byte of its selector, 0x01040011. The empty stream shows that both are refused before a
// single byte is written.
TEST_F(PageRecordLayoutTest, RasterBlockForNoPlaneIsRefused) {
  const BYTE data[1] = {1};
  EXPECT_FALSE(WriteRasterBlock(pdev_.get(), RASTER_BLOCK_PLANE(4), nullptr, data, 1));
  EXPECT_FALSE(WritePlaneHeader(pdev_.get(), 0x01040011, 0x10));
  EXPECT_TRUE(Stream().empty());
}

// Both records consist of length and type alone. The length counts its own word, so 8 is the
// smallest a record can have, which SplitRecords relies on too.
TEST_F(PageRecordLayoutTest, EndAndCancelRecords) {
  Page(16, 256, false);
  pdev_->cPagesOut = 1;
  ASSERT_TRUE(WriteEndOfPage(pdev_.get()));
  ASSERT_TRUE(WriteAbortRecord(pdev_.get()));
  EXPECT_EQ(Stream(), (Bytes{0, 0, 0, 8, 0, 0, 0, 0xFF, 0, 0, 0, 8, 0, 0, 0, 0x7F}));
}

}  // namespace
