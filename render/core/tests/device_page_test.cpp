// A plane-mode page going out: the planes it writes and in which order, the
// blank-sheet skip, the set-aside black plane and two-bit block lines.
#include <algorithm>
#include <string>

#include "page_records_fixture.h"
#include "render_core/page_planes.h"
#include "render_core/pdev_enable.h"
#include "render_core/plane_mode.h"

namespace {

using records_test::Bytes;
using records_test::PageRecordsTest;
using records_test::Record;

constexpr DWORD kPlaneHeader = 0, kRasterBlock = 1, kEnd = 0xFF;
constexpr DWORD kInkC = 0x02, kInkM = 0x04, kInkY = 0x08, kInkK = 0x10;

class DevicePageTest : public PageRecordsTest {
 protected:
  // A plane-mode page of cx x cy dots with its four page planes.
  void DevicePage(LONG cx, LONG cy, bool colour, bool twoBit = false) {
    Page(cx, cy, colour, false);
    DriverPdev& p = *pdev_;
    p.dwSignature = p.dwSignature2 = DRIVER_PDEV_TAG;
    if (twoBit) {
      p.wResMode = RESMODE_2BPP;
      p.n2bppScreens = 3;
      p.cbPlaneLine *= 2;
      p.cPageLinesRounded = DWORD(cy * 4 + 255) / 256 * 256;
      AllocateBlocks(2 * 257 * p.cbPlaneLine);
    }
    ASSERT_TRUE(AllocatePagePlanes(pdev_.get(), FALSE));
  }
  void TearDown() override {
    if (pdev_) FreeDevicePlanes(pdev_.get());
    PageRecordsTest::TearDown();
  }
  BYTE* Plane(int p) {
    BYTE* planes[4] = {pdev_->pPlaneC, pdev_->pPlaneM, pdev_->pPlaneY, pdev_->pPlaneK};
    return planes[p];
  }
  // Line y of plane p filled with LineByte(p, y).
  void FillPlanes(DWORD lines) {
    for (int p = 0; p < 4; ++p)
      if (Plane(p))
        for (DWORD y = 0; y < lines; ++y)
          std::memset(Plane(p) + size_t(y) * pdev_->cbPlaneLine, LineByte(p, y), pdev_->cbPlaneLine);
  }
  static BYTE LineByte(int plane, DWORD y) { return BYTE(1 + plane * 61 + y * 7); }
};

std::vector<DWORD> Types(const std::vector<Record>& r) {
  std::vector<DWORD> t;
  for (const Record& x : r) t.push_back(x.type);
  return t;
}

TEST_F(DevicePageTest, RawColourPageWritesAllFourPlanesBlockByBlock) {
  DevicePage(64, 300, true);  // 8 bytes a line; 300 lines = a block and 44 lines
  FillPlanes(300);
  pdev_->fInkPlanes = kInkC | kInkK;
  ASSERT_TRUE(OutputDevicePage(pdev_.get()));

  std::vector<Record> r = Records();
  std::vector<DWORD> expected(4, kPlaneHeader);
  expected.insert(expected.end(), 8, kRasterBlock);
  expected.push_back(kEnd);
  ASSERT_EQ(Types(r), expected);
  for (int i = 0; i < 8; ++i) {
    const Record& b = r[4 + i];
    const int plane = i % 4, block = i / 4;
    SCOPED_TRACE("block " + std::to_string(block) + " plane " + std::to_string(plane));
    EXPECT_EQ(b.Plane(), DWORD(plane));
    ASSERT_EQ(b.bytes.size(), 20u + 256 * 8) << "the short last piece still goes as a whole block";
    const Bytes data = b.Data();
    for (DWORD line = 0; line < 256; ++line) {
      const DWORD y = DWORD(block) * 256 + line;
      ASSERT_EQ(data[line * 8 + 5], y < 300 ? LineByte(plane, y) : 0) << "line " << y;
    }
  }
  for (int p = 0; p < 4; ++p) EXPECT_EQ(Bytes(Plane(p), Plane(p) + 300 * 8), Bytes(300 * 8, 0)) << p;
  EXPECT_EQ(pdev_->cPagesOut, 1);
  EXPECT_EQ(pdev_->fInkPlanes, 0u);
}

// A colour job writes four planes only for a page with cyan, magenta or
// yellow ink; a mono job always writes black alone.
TEST_F(DevicePageTest, PlanesWrittenFollowTheInk) {
  const struct {
    const char* name;
    bool colour;
    DWORD ink;
    std::vector<DWORD> planes;
  } cases[] = {
      {"ColourBlackTextOnly", true, kInkK, {3}},
      {"ColourNothingDrawn", true, 0, {3}},
      {"ColourMagenta", true, kInkM, {0, 1, 2, 3}},
      {"ColourYellowAndBlack", true, kInkY | kInkK, {0, 1, 2, 3}},
      {"MonoWithStrayColourBits", false, kInkC | kInkK, {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshPdev();
    seen_ = Stream().size();
    DevicePage(32, 10, c.colour);
    FillPlanes(10);
    pdev_->fInkPlanes = c.ink;
    ASSERT_TRUE(OutputDevicePage(pdev_.get()));
    std::vector<Record> r = NewRecords();
    ASSERT_EQ(r.size(), 2 * c.planes.size() + 1);
    for (size_t i = 0; i < c.planes.size(); ++i) {
      EXPECT_EQ(r[i].type, kPlaneHeader);
      EXPECT_EQ(r[i].Word(3) >> 24, c.planes.size());
      const Record& b = r[c.planes.size() + i];
      EXPECT_EQ(b.type, kRasterBlock);
      EXPECT_EQ(b.Plane(), c.planes[i]);
      EXPECT_EQ(b.Data()[4 * 9], LineByte(int(c.planes[i]), 9));
    }
    FreeDevicePlanes(pdev_.get());
  }
}

// Only a simplex, non-booklet N-up sheet with blank paper skipped, and no
// ink in any plane whose ink bit is set, is dropped; then nothing at all
// reaches the stream.
TEST_F(DevicePageTest, BlankSheetSkippedOnlyWhenEveryConditionHolds) {
  const struct {
    const char* name;
    LONG nup, finishing;
    SHORT duplex, skip;
    DWORD ink;
    int inkedPlane;  // plane given a dot, or -1
    bool written;
  } cases[] = {
      {"BlankFourUp", 4, 0, 1, 1, 0, -1, false},
      {"InkBitButNoDot", 4, 0, 1, 1, kInkC | kInkK, -1, false},
      {"DotInPlaneWithoutInkBitNotLooked", 4, 0, 1, 1, kInkK, 1, false},
      {"DotInInkedPlane", 4, 0, 1, 1, kInkM, 1, true},
      {"OneUp", 1, 0, 1, 1, 0, -1, true},
      {"SkipOff", 4, 0, 1, 0, 0, -1, true},
      {"Duplex", 4, 0, 2, 1, 0, -1, true},
      {"Booklet", 4, 1, 1, 1, 0, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshPdev();
    seen_ = Stream().size();
    DevicePage(32, 20, true);
    DriverDevmode& dm = pdev_->devmode;
    dm.dwNupPages = c.nup;
    dm.UDdwFinishingMode = c.finishing;
    dm.dm.dmDuplex = c.duplex;
    dm.UDBlankPaper_Skip = c.skip;
    pdev_->fInkPlanes = c.ink;
    // The last byte of the last output line.
    if (c.inkedPlane >= 0) Plane(c.inkedPlane)[20 * 4 - 1] = 0x01;
    ASSERT_TRUE(OutputDevicePage(pdev_.get()));
    EXPECT_EQ(!NewBytes().empty(), c.written);
    EXPECT_EQ(pdev_->cPagesOut, c.written ? 1 : 0);
    FreeDevicePlanes(pdev_.get());
  }
}

TEST_F(DevicePageTest, SetAsideBlackPlanePrintsInsteadOfTheDrawnOne) {
  DevicePage(32, 4, false);
  BYTE* spare = static_cast<BYTE*>(GlobalAlloc(GPTR, 5 * 4));
  std::memset(spare, 0x81, 4 * 4);
  std::memset(pdev_->pPlaneK, 0x3C, 4 * 4);
  pdev_->pSparePlaneK = spare;
  pdev_->fInkPlanes = kInkK;
  ASSERT_TRUE(OutputDevicePage(pdev_.get()));
  EXPECT_EQ(pdev_->pPlaneK, spare);
  EXPECT_EQ(pdev_->pSparePlaneK, nullptr);
  std::vector<Record> r = Records();
  ASSERT_EQ(Types(r), (std::vector<DWORD>{kPlaneHeader, kRasterBlock, kEnd}));
  const Bytes data = r[1].Data();
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 16), Bytes(16, 0x81));
  EXPECT_EQ(Bytes(spare, spare + 16), Bytes(16, 0)) << "the planes are cleared after the page";
}

// Two-bit pixels 3, 2, 1, 0 (0xE4) in every byte: each raster line goes out
// as its low bits (1010...), its high bits (1100...) and two empty lines,
// 64 raster lines to a block.
// A raw two-bit block holds 256 block lines of the plane pitch (the block
// size the job header announces, 256 x cbPlaneLine): for each raster line
// its low bits, its high bits, each in the first half of its line, and two
// empty lines.
TEST_F(DevicePageTest, TwoBitRawLinesSplitIntoLowHighAndTwoEmptyLines) {
  DevicePage(32, 70, false, true);            // 8 bytes a 2-bit line, 4 a 1-bit line
  std::memset(pdev_->pPlaneK, 0xE4, 70 * 8);  // levels 3, 2, 1, 0
  pdev_->fInkPlanes = kInkK;
  ASSERT_TRUE(OutputDevicePage(pdev_.get()));
  std::vector<Record> r = Records();
  ASSERT_EQ(Types(r), (std::vector<DWORD>{kPlaneHeader, kRasterBlock, kRasterBlock, kEnd}));
  for (int block = 0; block < 2; ++block) {
    SCOPED_TRACE("block " + std::to_string(block));
    const Bytes data = r[1 + block].Data();
    ASSERT_EQ(data.size(), 256u * 8);
    for (DWORD line = 0; line < 256; ++line) {
      const DWORD y = DWORD(block) * 64 + line / 4;
      Bytes want(8, 0);
      if (y < 70 && line % 4 == 0) std::fill(want.begin(), want.begin() + 4, BYTE(0xAA));
      if (y < 70 && line % 4 == 1) std::fill(want.begin(), want.begin() + 4, BYTE(0xCC));
      ASSERT_EQ(Bytes(data.begin() + line * 8, data.begin() + line * 8 + 8), want) << "line " << line;
    }
  }
}

}  // namespace
