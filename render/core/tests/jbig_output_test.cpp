// JBIG-coded pages through the compression module: every plane decoded with
// JBIG-KIT's decoder equals the plane that was fed, each encoder's output
// carries its own plane, and a cancelled page leaves no encoder behind.
#include <string>

extern "C" {
#include <jbig85.h>
}

#include "page_records_fixture.h"

namespace {

using records_test::Bytes;
using records_test::PageRecordsTest;
using records_test::Record;

constexpr DWORD kPlaneHeader = 0, kRasterBlock = 1, kEnd = 0xFF, kCancel = 0x7F;

std::vector<DWORD> Types(const std::vector<Record>& r) {
  std::vector<DWORD> t;
  for (const Record& x : r) t.push_back(x.type);
  return t;
}

// A plane of cx x cy dots, one bit a dot, ink = 1.
struct Plane {
  DWORD cx = 0, cy = 0, pitch = 0;
  Bytes bits;
  Plane(DWORD x, DWORD y) : cx(x), cy(y), pitch((x + 7) / 8), bits(size_t(pitch) * y, 0) {}
  void Set(DWORD x, DWORD y) { bits[size_t(y) * pitch + x / 8] |= BYTE(0x80 >> (x % 8)); }
  const BYTE* Line(DWORD y) const { return bits.data() + size_t(y) * pitch; }
};

// Distinct pictures per plane; yellow stays white.
Plane Picture(int plane, DWORD cx, DWORD cy) {
  Plane p(cx, cy);
  for (DWORD y = 0; y < cy; ++y)
    for (DWORD x = 0; x < cx; ++x) {
      bool ink = false;
      if (plane == 0) ink = (x + y) % 11 == 0;                                     // diagonals
      if (plane == 1) ink = x >= 40 && x < 120 && y >= 300 && y < 520;             // a box across blocks
      if (plane == 3) ink = ((x * 7919u + y * 104729u) >> 3) % 5 == 0 && y > 100;  // speckle
      if (ink) p.Set(x, y);
    }
  return p;
}

struct Decoded {
  Bytes bits;
  DWORD lines = 0;
};

int OnLine(const jbg85_dec_state*, unsigned char* start, size_t len, unsigned long y, void* file) {
  auto& d = *static_cast<Decoded*>(file);
  std::copy(start, start + len, d.bits.begin() + long(y * len));
  ++d.lines;
  return 0;
}

// The plane's raster block data decoded with JBIG-KIT, as an image of cx x
// yd dots (the header the encoder was given).
::testing::AssertionResult DecodeEquals(const Bytes& data, const Plane& want) {
  Bytes bie(20);
  const DWORD yd = want.cy;
  const Bytes head = {0, 0, 1, 0};
  std::copy(head.begin(), head.end(), bie.begin());
  for (int i = 0; i < 4; ++i) {
    bie[4 + i] = BYTE(want.cx >> (24 - 8 * i));
    bie[8 + i] = BYTE(yd >> (24 - 8 * i));
    bie[12 + i] = BYTE(256 >> (24 - 8 * i));
  }
  bie[16] = 16;
  bie[19] = 0x48;
  bie.insert(bie.end(), data.begin(), data.end());
  Decoded d;
  d.bits.assign(size_t(want.pitch) * yd, 0);
  Bytes lines(size_t(want.pitch) * 3);
  jbg85_dec_state state;
  jbg85_dec_init(&state, lines.data(), lines.size(), OnLine, &d);
  size_t used = 0;
  int rc = jbg85_dec_in(&state, bie.data(), bie.size(), &used);
  if (rc != JBG_EOK) return ::testing::AssertionFailure() << "decoder: " << jbg85_strerror(rc);
  if (d.lines != yd) return ::testing::AssertionFailure() << d.lines << " of " << yd << " lines";
  if (d.bits != want.bits) return ::testing::AssertionFailure() << "decoded bits differ";
  return ::testing::AssertionSuccess();
}

class JbigOutputTest : public PageRecordsTest {
 protected:
  void SetUp() override {
    PageRecordsTest::SetUp();
    LoadJbig();
  }

  // Feeds the pictures as the band converter does: 256-line blocks, the
  // last one left for the page end to fill.
  void FeedPage(const std::vector<Plane>& planes, bool colour) {
    const DWORD pitch = pdev_->cbPlaneLine, cy = planes[3].cy;
    for (DWORD y = 0; y < cy; ++y) {
      for (int p = colour ? 0 : 3; p < 4; ++p) {
        PlaneBlockBuffer* b = Block(p);
        std::memcpy(b->pWrite, planes[p].Line(y), pitch);
        b->pWrite += pitch;
        b->cbUsed += pitch;
      }
      if (++pdev_->cBlockLinesUsed == 256) {
        for (int p = colour ? 0 : 3; p < 4; ++p)
          ASSERT_TRUE(WriteRasterBlock(pdev_.get(), RASTER_BLOCK_PLANE(p), Block(p), nullptr, 0));
        pdev_->cBlockLinesUsed = 0;
      }
    }
  }

  // Each plane's raster block data, in stream order.
  static std::vector<Bytes> PlaneData(const std::vector<Record>& r) {
    std::vector<Bytes> data(4);
    for (const Record& x : r)
      if (x.type == kRasterBlock) {
        Bytes d = x.Data();
        data[x.Plane()].insert(data[x.Plane()].end(), d.begin(), d.end());
      }
    return data;
  }
};

TEST_F(JbigOutputTest, ColourPageDecodesToTheFedPlanes) {
  Page(200, 600, true);  // 600 lines: two blocks and 88 lines
  pdev_->fCompress = 1;
  std::vector<Plane> planes;
  for (int p = 0; p < 4; ++p) planes.push_back(Picture(p, 200, 600));
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  EXPECT_EQ(liveEncoders_(), 4);
  FeedPage(planes, true);
  ASSERT_TRUE(EndPageOutput(pdev_.get()));
  EXPECT_EQ(liveEncoders_(), 0);
  for (HANDLE h : pdev_->ahJbigEncoder) EXPECT_EQ(h, nullptr);

  std::vector<Record> r = Records();
  ASSERT_GE(r.size(), 5u);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(r[p].type, kPlaneHeader);
    EXPECT_EQ(r[p].Word(3), 0x04008011u | DWORD(p) << 16) << "JBIG bit in the raster mode";
  }
  EXPECT_EQ(r.back().type, kEnd);
  std::vector<Bytes> data = PlaneData(r);
  for (int p : {0, 1, 3}) EXPECT_TRUE(DecodeEquals(data[p], planes[p])) << "plane " << p;
  EXPECT_EQ(data[2], (Bytes{0x00, 0xFF, 0x02})) << "a plane without ink is three bytes";

  // The last encoder finished is black's, given the page's geometry.
  JbigEncoderInfo info{};
  ASSERT_TRUE(lastEncoder_(&info));
  const BYTE bih[20] = {0, 0, 1, 0, 0, 0, 0, 200, 0, 0, 0x02, 0x58, 0, 0, 1, 0, 16, 0, 0, 0x48};
  EXPECT_EQ(Bytes(info.bih, info.bih + 20), Bytes(bih, bih + 20));
  EXPECT_EQ(info.bPlaneCode, 0x14);
  EXPECT_EQ(info.cLinesFed, 768u);
}

// Only the tail of an encoder can follow the last block: each encoder's
// tail must carry its own plane. With planes whose whole stream comes at
// the end (small pictures), a tail written for the wrong plane would break
// the decoding of two planes.
TEST_F(JbigOutputTest, EveryTailCarriesItsOwnPlane) {
  Page(64, 100, true);
  pdev_->fCompress = 1;
  std::vector<Plane> planes;
  for (int p = 0; p < 4; ++p) {
    Plane pl(64, 100);
    for (DWORD y = p * 10; y < 100; y += 4) pl.Set(DWORD(p * 13 + y) % 64, y);
    planes.push_back(pl);
  }
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  FeedPage(planes, true);
  ASSERT_TRUE(EndPageOutput(pdev_.get()));
  std::vector<Record> r = Records();
  std::vector<DWORD> order;
  for (const Record& x : r)
    if (x.type == kRasterBlock) order.push_back(x.Plane());
  EXPECT_EQ(order, (std::vector<DWORD>{0, 1, 2, 3})) << "one delivery per plane, at the page end";
  std::vector<Bytes> data = PlaneData(r);
  for (int p = 0; p < 4; ++p) EXPECT_TRUE(DecodeEquals(data[p], planes[p])) << "plane " << p;
}

TEST_F(JbigOutputTest, BlankCodedPageIsCancelledWhenSkipped) {
  for (SHORT skip : {1, 0}) {
    SCOPED_TRACE(skip);
    DiscardJbigEncoders(pdev_.get());
    FreeLibrary(pdev_->hCompressModule);
    FreshPdev();
    LoadJbig();
    Page(64, 300, false);
    pdev_->devmode.UDBlankPaper_Skip = skip;
    ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
    FeedPage({Plane(64, 300), Plane(64, 300), Plane(64, 300), Plane(64, 300)}, false);
    ASSERT_TRUE(EndPageOutput(pdev_.get()));
    EXPECT_EQ(pdev_->fPageBlank, 1u);
    std::vector<Record> r = NewRecords();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].Data(), (Bytes{0x00, 0xFF, 0x02}));
    EXPECT_EQ(r[2].type, skip ? kCancel : kEnd);
  }
}

TEST_F(JbigOutputTest, CancelInMidPageDropsWhatTheEncodersStillHold) {
  Page(64, 600, true);
  pdev_->fCompress = 1;
  std::vector<Plane> planes;
  for (int p = 0; p < 4; ++p) planes.push_back(Picture(p, 64, 600));
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  FeedPage({Picture(0, 64, 300), Picture(1, 64, 300), Picture(2, 64, 300), Picture(3, 64, 300)}, true);
  ASSERT_EQ(liveEncoders_(), 4);
  ASSERT_TRUE(WriteAbortRecord(pdev_.get()));
  EXPECT_EQ(liveEncoders_(), 0);
  for (HANDLE h : pdev_->ahJbigEncoder) EXPECT_EQ(h, nullptr);
  // The small pictures gave no output before the cancel; what the encoders
  // held is not written, before the cancel record or after it.
  Bytes s = Stream();
  EXPECT_EQ(Types(records_test::SplitRecords(s)),
            (std::vector<DWORD>{kPlaneHeader, kPlaneHeader, kPlaneHeader, kPlaneHeader, kCancel}));

  // The next page codes with encoders of its own.
  pdev_->cBlockLinesUsed = 0;
  for (int p = 0; p < 4; ++p) {
    std::fill(storage_[p].begin(), storage_[p].end(), 0);
    Block(p)->pWrite = Block(p)->pBase;
    Block(p)->cbUsed = 0;
  }
  const size_t before = s.size();
  ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
  FeedPage(planes, true);
  ASSERT_TRUE(EndPageOutput(pdev_.get()));
  s = Stream();
  std::vector<Record> r = records_test::SplitRecords(s, before);
  std::vector<Bytes> data = PlaneData(r);
  for (int p : {0, 1, 3}) EXPECT_TRUE(DecodeEquals(data[p], planes[p])) << "plane " << p;
  EXPECT_EQ(data[2], (Bytes{0x00, 0xFF, 0x02}));
}

TEST_F(JbigOutputTest, EncoderThatCannotOpenFailsThePageStart) {
  Page(64, 256, true);
  failInitAfter_(2);
  EXPECT_FALSE(BeginPageOutput(pdev_.get(), FALSE));
  failInitAfter_(-1);
  EXPECT_EQ(liveEncoders_(), 2);
  DiscardJbigEncoders(pdev_.get());
  EXPECT_EQ(liveEncoders_(), 0);
}

TEST_F(JbigOutputTest, PlaneWithoutEncoderFailsTheJob) {
  Page(64, 256, true);
  const BYTE line[8] = {0xFF};
  pdev_->cBlockLinesUsed = 1;
  EXPECT_FALSE(WriteRasterBlock(pdev_.get(), RASTER_BLOCK_PLANE(1), nullptr, line, 8));
  EXPECT_TRUE(pdev_->dwJobFlags & JOB_WRITE_FAILED);
}

// Encoder image heights: the raster lines, doubled in the fine and the
// 300-doubled modes; the rounded page lines in two-bit output.
TEST_F(JbigOutputTest, EncoderImageHeightByMode) {
  const struct {
    const char* name;
    WORD resolution, resMode;
    DWORD yd;
  } cases[] = {
      {"600", 600, 0, 600},
      {"Fine", 600, RESMODE_600_FINE, 1200},
      {"300Doubled", 300, RESMODE_300_DOUBLED, 1200},
      {"300", 300, 0, 600},
      {"TwoBit", 600, RESMODE_2BPP, 2560},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page(64, 600, false);
    pdev_->wResolution = c.resolution;
    pdev_->wResMode = c.resMode;
    pdev_->cPageLinesRounded = 2560;
    ASSERT_TRUE(BeginPageOutput(pdev_.get(), FALSE));
    ASSERT_TRUE(WriteEndOfPage(pdev_.get()));
    JbigEncoderInfo info{};
    ASSERT_TRUE(lastEncoder_(&info));
    const DWORD yd =
        DWORD(info.bih[8]) << 24 | DWORD(info.bih[9]) << 16 | DWORD(info.bih[10]) << 8 | info.bih[11];
    EXPECT_EQ(yd, c.yd);
  }
}

// The callback on chains built by hand.
TEST_F(JbigOutputTest, OutputChainBecomesOneRasterBlock) {
  auto* first = new JbigOutputChunk{};
  auto* second = new JbigOutputChunk{};
  for (int i = 0; i < 2048; ++i) first->data[i] = BYTE(i);
  first->cbData = 2048;
  first->pNext = second;
  second->data[0] = 0xEE;
  second->cbData = 1;
  pdev_->nJbigPlane = 2;
  pdev_->fPageBlank = 1;
  OnJbigOutput(first, 2049, pdev_.get());
  EXPECT_EQ(pdev_->fPageBlank, 0u);
  Bytes s = Stream();
  ASSERT_EQ(s.size(), 20u + 2049);
  EXPECT_EQ(Bytes(s.begin(), s.begin() + 20),
            (Bytes{0, 0, 0x08, 0x15, 0, 0, 0, 1, 0, 0, 0, 4, 2, 0, 0, 0, 0, 0, 0x08, 0x01}));
  EXPECT_EQ(s[20 + 255], 255);
  EXPECT_EQ(s.back(), 0xEE);

  // Three bytes keep the page blank; a chain that does not hold its total,
  // or an encoder being discarded, writes nothing.
  pdev_->fPageBlank = 1;
  second->cbData = 3;
  OnJbigOutput(second, 3, pdev_.get());
  EXPECT_EQ(pdev_->fPageBlank, 1u);
  pdev_->nJbigPlane = JBIG_PLANE_DISCARD;
  OnJbigOutput(second, 3, pdev_.get());
  EXPECT_EQ(Stream().size(), 20u + 2049 + 23);
  pdev_->nJbigPlane = 0;
  OnJbigOutput(first, 2048, pdev_.get());
  EXPECT_TRUE(pdev_->dwJobFlags & JOB_WRITE_FAILED);
  EXPECT_EQ(Stream().size(), 20u + 2049 + 23);
  delete first;
  delete second;
}

TEST_F(JbigOutputTest, FailedDirectWriteFailsTheJob) {
  auto* chunk = new JbigOutputChunk{};
  chunk->cbData = 10;
  PlatSpoolerFailWritesFrom(1, ERROR_NOT_READY);
  OnJbigOutput(chunk, 10, pdev_.get());
  EXPECT_TRUE(pdev_->dwJobFlags & JOB_WRITE_FAILED);
  PlatSpoolerFailWritesFrom(0, 0);
  OnJbigOutput(chunk, 10, pdev_.get());
  EXPECT_TRUE(Stream().empty());
  delete chunk;
}

}  // namespace
