// The overlay bitmap as outside input: files and stored DIBs checked,
// laid out plainly, and turned by 180 degrees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "overlay_test_support.h"
#include "platform_testing/root.h"
#include "render_core/overlay.h"

namespace {

using namespace overlay_test;

// Offset of the pixel bits from the start of a DIB with a 40-byte header: three masks for
// bitfields, otherwise the palette, where a zero count means the full 2^bits entries up to 8 bits.
// A 4-bit DIB with 5 colours gives 40 + 20 = 60, an 8-bit one with count 0 gives 1064.
size_t BeforeBits(const std::vector<BYTE>& dib) {
  // Only the low bytes of the fields are read, enough for the small counts these tests use.
  const uint32_t bits = dib[14], clr = dib[32] | dib[33] << 8;
  const bool bf = dib[16] == 3;
  return 40 + 4 * (bf ? 3 : (bits <= 8 ? (clr ? clr : 1u << bits) : clr));
}

// Frees a GlobalAlloc block at the end of the scope, also when an assertion returns early. Each
// block belongs to one Freed; a copy would free it twice.
struct Freed {
  BYTE* p;
  ~Freed() {
    if (p) GlobalFree(p);
  }
};

// Every accepted format: the plain DIB has a 40-byte header with no colour
// count, a full palette (missing entries black), and the same bits.
TEST(OverlayFile, AcceptedFormatsBecomePlainDibs) {
  struct {
    int bits;
    uint32_t clrUsed;
    bool topDown, bitfields;
    // Four bytes for each of the 2^bits entries, whatever count the source gives: 64 at 4 bits,
    // 1024 at 8. The three masks take 12, and a palette attached to a 24-bit DIB is dropped.
    uint32_t wantColorBytes;
  } cases[] = {
      {1, 0, false, false, 8},  {1, 1, false, false, 8},    {4, 0, true, false, 64},
      {4, 5, false, false, 64}, {8, 0, false, false, 1024}, {8, 16, true, false, 1024},
      {24, 0, false, false, 0}, {24, 2, false, false, 0},   {32, 0, true, false, 0},
      {32, 0, false, true, 12},
  };
  for (const auto& c : cases) {
    // A width of 11 leaves padding in every row except at 32 bits: 24-bit rows hold 33 bytes in a
    // stride of 36.
    std::vector<BYTE> dib = MakeDib(c.bits, 11, 3, {}, c.clrUsed, c.topDown, c.bitfields);
    const size_t before = BeforeBits(dib);
    std::vector<BYTE> file = MakeBmp(dib, before);
    OverlayDibLayout l{};
    ASSERT_TRUE(CheckOverlayFile(file.data(), file.size(), &l)) << c.bits << " " << c.clrUsed;
    EXPECT_EQ(l.cx, 11);
    // The layout carries the height without its sign; the direction of the rows survives only in
    // the header, checked below.
    EXPECT_EQ(l.cy, 3);
    Freed plain{MakePlainOverlayDib(&l)};
    ASSERT_NE(plain.p, nullptr);
    BITMAPINFOHEADER h;
    memcpy(&h, plain.p, 40);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biHeight, c.topDown ? -3 : 3);
    const uint32_t cbBits = StrideOf(11, c.bits) * 3;
    EXPECT_EQ(h.biSizeImage, cbBits);
    // The block has no slack: at 4 bits, 40 + 64 + 3 rows of 8 make 128 bytes.
    EXPECT_EQ(GlobalSize(plain.p), 40 + c.wantColorBytes + cbBits);
    // Colour bytes present in the source. With 16 colours at 8 bits that is 64, and the remaining
    // 960 of the plain palette have to be zero.
    const size_t given = before - 40;
    if (c.wantColorBytes > 0) {
      EXPECT_EQ(0,
                memcmp(plain.p + 40, dib.data() + 40, given < c.wantColorBytes ? given : c.wantColorBytes));
      for (size_t i = given; i < c.wantColorBytes; ++i) ASSERT_EQ(plain.p[40 + i], 0) << i;
    }
    EXPECT_EQ(0, memcmp(plain.p + 40 + c.wantColorBytes, dib.data() + before, cbBits));
  }
}

// The bits are taken at the file header's offset, past a gap.
TEST(OverlayFile, BitsAtTheFileOffset) {
  // Four colours put the end of the palette at 40 + 16 = 56 in the DIB; with the file header and a
  // gap of 6 the bits begin at byte 76 of the file.
  std::vector<BYTE> dib = MakeDib(8, 5, 2, {}, 4);
  std::vector<BYTE> file = MakeBmp(dib, 56, 6);
  OverlayDibLayout l{};
  ASSERT_TRUE(CheckOverlayFile(file.data(), file.size(), &l));
  // The layout points into the caller's buffer, so that buffer must outlive it.
  EXPECT_EQ(l.pBits, file.data() + 14 + 56 + 6);
}

// One change to an otherwise good file. Offsets count from the start of the file, so header fields
// lie 14 bytes further on than in a bare DIB.
struct Mutation {
  const char* name;
  void (*apply)(std::vector<BYTE>& file);
};

// Files refused: nothing of them is used.
TEST(OverlayFile, RefusesMalformedFiles) {
  // Several entries sit just past a limit: 53 bytes is one short of the two headers, 257 colours
  // is one more than 8 bits can index, and offset 14 + 40 + 1020 falls on the last palette entry.
  // The offset near 2^32 catches a sum that wraps in 32 bits.
  const Mutation cases[] = {
      {"not BM", [](std::vector<BYTE>& f) { f[1] = 'A'; }},
      {"short file", [](std::vector<BYTE>& f) { f.resize(53); }},
      {"header 12", [](std::vector<BYTE>& f) { Put32(f, 14, 12); }},
      {"header 39", [](std::vector<BYTE>& f) { Put32(f, 14, 39); }},
      {"header 200", [](std::vector<BYTE>& f) { Put32(f, 14, 200); }},
      {"width 0", [](std::vector<BYTE>& f) { Put32(f, 18, 0); }},
      {"width negative", [](std::vector<BYTE>& f) { Put32(f, 18, uint32_t(-4)); }},
      {"width 65536", [](std::vector<BYTE>& f) { Put32(f, 18, 65536); }},
      {"height 0", [](std::vector<BYTE>& f) { Put32(f, 22, 0); }},
      {"height min", [](std::vector<BYTE>& f) { Put32(f, 22, 0x80000000u); }},
      {"height huge", [](std::vector<BYTE>& f) { Put32(f, 22, 60000); }},
      {"16 bits", [](std::vector<BYTE>& f) { Put16(f, 28, 16); }},
      {"2 bits", [](std::vector<BYTE>& f) { Put16(f, 28, 2); }},
      {"0 bits", [](std::vector<BYTE>& f) { Put16(f, 28, 0); }},
      {"RLE8", [](std::vector<BYTE>& f) { Put32(f, 30, 1); }},
      {"bitfields at 8 bits", [](std::vector<BYTE>& f) { Put32(f, 30, 3); }},
      {"more colours than 2^bits", [](std::vector<BYTE>& f) { Put32(f, 46, 257); }},
      {"palette past the end", [](std::vector<BYTE>& f) { f.resize(14 + 40 + 1000); }},
      {"bits cut by one byte", [](std::vector<BYTE>& f) { f.pop_back(); }},
      {"offset inside the palette", [](std::vector<BYTE>& f) { Put32(f, 10, 14 + 40 + 1020); }},
      {"offset past the end", [](std::vector<BYTE>& f) { Put32(f, 10, uint32_t(f.size())); }},
      {"offset wraps", [](std::vector<BYTE>& f) { Put32(f, 10, 0xFFFFFFF0u); }},
  };
  const std::vector<BYTE> dib = MakeDib(8, 7, 3, {});
  const std::vector<BYTE> good = MakeBmp(dib, BeforeBits(dib));
  OverlayDibLayout l{};
  // The unchanged file has to pass first, otherwise the refusals below would prove nothing about
  // the mutations.
  ASSERT_TRUE(CheckOverlayFile(good.data(), good.size(), &l));
  for (const Mutation& m : cases) {
    std::vector<BYTE> f = good;
    m.apply(f);
    EXPECT_FALSE(CheckOverlayFile(f.data(), f.size(), &l)) << m.name;
  }
}

// Stored DIBs: the same rules within the bytes held; longer headers keep
// their masks at byte 40 and their palette after the header.
TEST(OverlayDib, StoredDibsCheckedWithinTheirBytes) {
  // Nine 4-bit pixels need 5 bytes, padded to 8, so the DIB is 40 + 12 + 4 * 8 = 84 bytes; 83 is
  // refused. The layout reports the 3 colours given, and filling up to 16 is left to
  // MakePlainOverlayDib.
  std::vector<BYTE> dib = MakeDib(4, 9, 4, {}, 3);
  OverlayDibLayout l{};
  ASSERT_TRUE(CheckOverlayDib(dib.data(), dib.size(), &l));
  EXPECT_EQ(l.pColors, dib.data() + 40);
  EXPECT_EQ(l.cbColors, 12u);
  EXPECT_EQ(l.pBits, dib.data() + 52);
  EXPECT_FALSE(CheckOverlayDib(dib.data(), dib.size() - 1, &l));
  EXPECT_FALSE(CheckOverlayDib(dib.data(), 39, &l));

  // A 108-byte header with bitfields: masks inside it, bits right after.
  std::vector<BYTE> v4(108 + 4 * 2 * 3, 0);
  // Size, width 2, height 3, 32 bits and compression 3 (bitfields), at their offsets in a DIB
  // without a file header.
  Put32(v4, 0, 108);
  Put32(v4, 4, 2);
  Put32(v4, 8, 3);
  Put16(v4, 14, 32);
  Put32(v4, 16, 3);
  ASSERT_TRUE(CheckOverlayDib(v4.data(), v4.size(), &l));
  EXPECT_EQ(l.pColors, v4.data() + 40);
  EXPECT_EQ(l.pBits, v4.data() + 108);
  Put32(v4, 0, 48);  // too short to hold its masks
  EXPECT_FALSE(CheckOverlayDib(v4.data(), v4.size(), &l));
}

// Pixel (x, y) of the turned bits is pixel (w - 1 - x, h - 1 - y) of the
// source, for every format; row padding stays zero.
TEST(TurnOverlay180, EveryFormatTurnsPixelByPixel) {
  // Reads one pixel by the DIB packing rules: the leftmost pixel is in the high bit or high
  // nibble, and wider pixels are assembled low byte first. At 1 bit, x = 10 is bit 5 of byte 1.
  auto pixel = [](const BYTE* bits, int bpp, uint32_t stride, int x, int y) -> uint32_t {
    const BYTE* row = bits + size_t(stride) * size_t(y);
    if (bpp == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
    if (bpp == 4) return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
    uint32_t v = 0;
    for (int k = 0; k < bpp / 8; ++k) v |= uint32_t(row[x * (bpp / 8) + k]) << (8 * k);
    return v;
  };
  for (int bpp : {1, 4, 8, 24, 32}) {
    // These widths end inside a byte at 1 bit, and 1 and 3 do so at 4 bits, where a turn has to
    // shift pixels and not just reverse bytes.
    for (int w : {1, 3, 10}) {
      const int h = 3;
      std::vector<uint32_t> pix;
      // Keeping the top bpp bits of the product (31 of them for 32-bit pixels) makes each value
      // fit its format.
      for (int i = 0; i < w * h; ++i)
        pix.push_back(uint32_t(i * 2654435761u) >> (32 - (bpp == 32 ? 31 : bpp)));
      std::vector<BYTE> dib = MakeDib(bpp, w, h, pix);
      OverlayDibLayout l{};
      ASSERT_TRUE(CheckOverlayDib(dib.data(), dib.size(), &l));
      Freed plain{MakePlainOverlayDib(&l)};
      // The plain form has a full palette, so the bits follow 40 + (4 << bpp) bytes: 104 at 4
      // bits.
      const BYTE* bits = plain.p + 40 + (bpp <= 8 ? 4u << bpp : 0);
      // The result is bits alone, with no header or palette before them.
      Freed turned{TurnOverlay180(reinterpret_cast<const BITMAPINFOHEADER*>(plain.p), bits)};
      ASSERT_NE(turned.p, nullptr);
      const uint32_t stride = StrideOf(w, bpp);
      // Rows are compared in memory order. Turning reverses that order whether the DIB is
      // bottom-up or top-down, so the height's sign plays no part.
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(pixel(turned.p, bpp, stride, x, y), pixel(bits, bpp, stride, w - 1 - x, h - 1 - y))
              << bpp << " w " << w << " at " << x << "," << y;
        const BYTE* row = turned.p + size_t(stride) * size_t(y);
        // First the whole padding bytes, then the unused low bits of the last pixel byte: 10
        // pixels at 1 bit leave bytes 2 and 3, and the mask 0x3F in byte 1.
        for (uint32_t b = uint32_t((w * bpp + 7) / 8); b < stride; ++b) ASSERT_EQ(row[b], 0);
        if (w * bpp % 8) ASSERT_EQ(row[w * bpp / 8] & (0xFF >> (w * bpp % 8)), 0);
      }
    }
  }
}

// A small 1-bit picture turned by hand: rows 1100000000 / 0000000001.
TEST(TurnOverlay180, OneBitByHand) {
  std::vector<uint32_t> pix(20, 0);
  pix[0] = pix[1] = pix[19] = 1;
  std::vector<BYTE> dib = MakeDib(1, 10, 2, pix, 0, true);
  OverlayDibLayout l{};
  ASSERT_TRUE(CheckOverlayDib(dib.data(), dib.size(), &l));
  // The layout of the source is passed directly, without making a plain DIB first.
  Freed turned{TurnOverlay180(l.pHeader, l.pBits)};
  // The source's second row reversed comes first, its lone last pixel now leading as 0x80. The
  // first row follows with its two leading pixels moved to columns 8 and 9, the top bits of byte
  // 1, 0xC0.
  const BYTE want[8] = {0x80, 0x00, 0, 0, 0x00, 0xC0, 0, 0};
  EXPECT_EQ(0, memcmp(turned.p, want, 8));
}

// The fixture supplies root_, which maps a Windows path to the host file that the test writes.
class OverlayFileLoad : public plat_testing::PlatformTest {};

TEST_F(OverlayFileLoad, ReadsTheFileOrNothing) {
  EXPECT_EQ(LoadOverlayFile(OVERLAY_FILE_PATH), nullptr);  // no file
  const std::string host = root_.Host(u"C:\\_OVERLAY.BMP");
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::vector<BYTE> dib = MakeDib(24, 4, 2, {});
  std::vector<BYTE> file = MakeBmp(dib, 40);
  {
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the load.
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  Freed plain{LoadOverlayFile(OVERLAY_FILE_PATH)};
  ASSERT_NE(plain.p, nullptr);
  // A 24-bit DIB without palette has nothing to fill in, so everything after the header is
  // unchanged.
  EXPECT_EQ(0, memcmp(plain.p + 40, dib.data() + 40, dib.size() - 40));
  // One byte short of its last row, the file is refused as a whole and not loaded in part.
  file.pop_back();
  {
    std::ofstream(host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  EXPECT_EQ(LoadOverlayFile(OVERLAY_FILE_PATH), nullptr);
}

}  // namespace
