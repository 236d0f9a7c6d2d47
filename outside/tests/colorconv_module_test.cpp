// The colour conversion module through its exports, against a plain
// per-pixel model: the source decoded by the documented rules, colours from
// the transform block's own evaluator, ink where the screen's threshold is
// below the level.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "colorconv/colorconv.h"
#include "platform/windows.h"
#include "platform_testing/root.h"
#include "transform_block/transform_block.h"

namespace {

// A two-stage block as the colour management module builds them: a 16-bit
// RGB stage on 17 points, then an 8-bit CMYK stage on 33 points, both bent
// and non-separable.
std::vector<uint64_t> MakeBlock() {
  // The fill loops below write four samples per grid node, even for the stage with three outputs:
  // 17 x 17 x 17 x 4 x 2 = 39304 bytes for the first table and 33 x 33 x 33 x 4 = 143748 for the
  // second. Changing the grid points here means changing the loop bounds as well.
  const int32_t luts[2] = {int32_t(transform_block::LutBytesFor(2, 3, 17)),
                           int32_t(transform_block::LutBytesFor(1, 3, 33))};
  const uint32_t size =
      transform_block::kFixedSize + 2 * transform_block::kStageSize + uint32_t(luts[0] + luts[1]);
  // 64-bit words keep the block aligned for the cast below, and the division rounds up: 1001 bytes
  // would take 126 words. The zero fill matters too, since the fourth sample of each first-stage
  // node is not written.
  std::vector<uint64_t> storage((size + 7) / 8, 0);
  auto* block = reinterpret_cast<TransformBlock*>(storage.data());
  InitTransformBlock(block, 2, size, uint32_t(luts[0] + luts[1]), luts, false, nullptr);
  TransformStage* st = block->stages;
  for (int i = 0; i < 2; ++i) {
    st[i].sampleSize = i == 0 ? 2 : 1;
    st[i].inputChannels = 3;
    st[i].outputChannels = i == 0 ? 3 : 4;
    st[i].gridPoints = i == 0 ? 17 : 33;
    // The offsets depend on the grid size, so gridPoints has to be set first.
    transform_block::ComputeCornerOffsets(st[i].gridPoints, 3, st[i].cornerOffsets);
  }
  auto* a = reinterpret_cast<uint16_t*>(st[0].lutData);
  for (int r = 0; r < 17; ++r)
    for (int g = 0; g < 17; ++g)
      for (int b = 0; b < 17; ++b, a += 4) {
        // The first channel is a square curve: r = 8 gives 16383, a quarter of full scale, and r =
        // 16 gives 65535. The other two mix in a second input, so swapped or separately handled
        // channels give wrong results. The last one needs its cap, as b = 16 alone reaches 65536.
        a[0] = uint16_t(r * r * 65535 / 256);
        a[1] = uint16_t((g * 3 + r) * 65535 / 64);
        a[2] = uint16_t(std::min(65535, b * 4096 + g * 256));
      }
  uint8_t* p = st[1].lutData;
  for (int r = 0; r < 33; ++r)
    for (int g = 0; g < 33; ++g)
      for (int b = 0; b < 33; ++b, p += 4) {
        // Grid position 32 would give 256, so it is capped at 255 before the inversion. For r = g
        // = b = 16 each ink starts at 127 and k is 127, and the node becomes 64, 63, 159, 95.
        const int c = 255 - std::min(255, r * 8), m = 255 - std::min(255, g * 8),
                  y = 255 - std::min(255, b * 8);
        const int k = std::min(c, std::min(m, y));
        // Cannot go below zero, because k is the smallest of the three inks and so at most c.
        p[0] = uint8_t(c - k / 2);
        p[1] = uint8_t((m * m) / 255);
        p[2] = uint8_t(std::min(255, y + (r * g) / 8));
        p[3] = uint8_t(k * 3 / 4);
      }
  block->lutValid = 1;
  return storage;
}

const TransformBlock* AsBlock(const std::vector<uint64_t>& s) {
  // The result points into the vector's own storage: it is valid until the vector is resized or
  // destroyed.
  return reinterpret_cast<const TransformBlock*>(s.data());
}

// The block's evaluator, or the documented plain rule without a block.
void ModelCmyk(const TransformBlock* block, uint32_t rgb, uint8_t cmyk[4]) {
  const uint8_t in[4] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 0};
  if (block != nullptr) {
    // ASSERT_TRUE returns from the function it stands in and needs a void one, which is why the
    // inks come back through the array.
    ASSERT_TRUE(EvaluateBlock(block, in, cmyk, 1));
    return;
  }
  // The black taken as the minimum is not subtracted from the other inks: 0x4080C0 gives C 191, M
  // 127, Y 63 and K 63.
  for (int c = 0; c < 3; ++c) cmyk[c] = uint8_t(255 - in[c]);
  cmyk[3] = std::min(cmyk[0], std::min(cmyk[1], cmyk[2]));
}

// A source bitmap: header, palette or masks, bits, and the colour (0xRRGGBB)
// the model gives each pixel.
struct Source {
  std::vector<uint8_t> info;  // header and what follows it
  std::vector<uint8_t> bits;
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;  // row 0 = top
  // The pointer is worked out on each call, so a copied Source refers to its own header and not to
  // that of the original.
  const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(info.data()); }
  uint32_t At(int x, int y) const { return rgb[size_t(y) * w + x]; }
};

struct FormatCase {
  const char* name;
  int bits;
  DWORD compression;
  // Three zero masks are a case of their own: the header then carries zeros, and the model falls
  // back to the default layout for the bit count.
  uint32_t masks[3];  // BI_BITFIELDS only
  bool topDown;
};

uint32_t Widen(uint32_t v, int width) {
  // abcde -> abcdeabc, abcdef -> abcdefab, 8 bits unchanged, wider: top 8.
  if (width >= 8) return v >> (width - 8);
  // Repeats the bits until there are at least eight, then drops the surplus: the five bits 10110
  // (22) become 1011010110 and, shifted right by two, 10110101 (181). Full scale stays full scale,
  // 31 giving 255. The width must be at least 1, or the loop would not end.
  uint32_t out = 0;
  int have = 0;
  while (have < 8) out = (out << width) | v, have += width;
  return out >> (have - 8);
}

// Each mask must be non-zero and one unbroken run of bits, since the first loop looks for its
// lowest set bit and the second counts from there. With 5-6-5 masks 0x8410 splits into 16, 32, 16
// and widens to 0x848284. The order of the masks, not their position, decides which channel is
// red.
uint32_t FromMasks(uint32_t v, const uint32_t m[3]) {
  uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c) {
    int shift = 0, width = 0;
    while (!((m[c] >> shift) & 1)) ++shift;
    while ((m[c] >> (shift + width)) & 1) ++width;
    rgb = (rgb << 8) | Widen((v & m[c]) >> shift, width);
  }
  return rgb;
}

// Writes each random pixel twice in one pass, as stored bits and as the colour expected from them,
// so the two cannot drift apart. The same seed and format give the same picture.
Source MakeSource(const FormatCase& f, int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  Source s;
  s.w = w, s.h = h;
  // The header's colour count stays 0, which means a full palette, so all 2, 16 or 256 entries
  // have to be present.
  const int paletteSize = f.bits <= 8 ? (1 << f.bits) : 0;
  const bool fields = f.compression == BI_BITFIELDS;
  s.info.assign(40 + 4 * paletteSize + (fields ? 12 : 0), 0);
  BITMAPINFOHEADER hdr{};
  hdr.biSize = 40;
  hdr.biWidth = w;
  hdr.biHeight = f.topDown ? -h : h;
  hdr.biPlanes = 1;
  hdr.biBitCount = WORD(f.bits);
  hdr.biCompression = f.compression;
  std::memcpy(s.info.data(), &hdr, 40);
  std::vector<uint32_t> palette(static_cast<size_t>(paletteSize));
  for (int i = 0; i < paletteSize; ++i) {
    palette[size_t(i)] = rng() & 0xFFFFFF;
    const uint32_t q = palette[size_t(i)];  // B, G, R, 0 in memory
    s.info[40 + 4 * i] = uint8_t(q), s.info[41 + 4 * i] = uint8_t(q >> 8),
                    s.info[42 + 4 * i] = uint8_t(q >> 16);
  }
  uint32_t masks[3] = {f.masks[0], f.masks[1], f.masks[2]};
  // The masks go into the header before the defaults replace zeros below: the module has to see
  // the zeros, while the model needs usable masks.
  if (fields) std::memcpy(s.info.data() + 40, masks, 12);
  if (!fields || (masks[0] | masks[1] | masks[2]) == 0) {
    if (f.bits == 16)
      masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    else
      masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  // Rows are padded to 32 bits: 15 pixels at 24 bits are 45 bytes and get a stride of 48.
  const size_t stride = ((size_t(w) * f.bits + 31) / 32) * 4;
  s.bits.assign(stride * h, 0);
  s.rgb.resize(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    // The model counts rows from the top; a bottom-up bitmap stores row 0 last.
    uint8_t* row = s.bits.data() + stride * size_t(f.topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const uint32_t v = rng();
      uint32_t rgb = 0;
      switch (f.bits) {
        case 1:
        case 4:
        case 8: {
          // The palette size is a power of two, so the mask keeps the index in range.
          const uint32_t i = v & uint32_t(paletteSize - 1);
          const int per = 8 / f.bits;
          // The leftmost pixel takes the highest bits: at 4 bits x = 0 shifts by 4 and x = 1 by 0.
          // Combining with OR relies on the buffer having been zeroed.
          row[x / per] |= uint8_t(i << (8 - f.bits * (x % per + 1)));
          rgb = palette[i];
          break;
        }
        case 16:
          // All 16 bits are stored, so under 5-5-5 the unused top bit is random and must not
          // influence the result. The spare byte of the 32-bit formats is random in the same way.
          row[2 * x] = uint8_t(v), row[2 * x + 1] = uint8_t(v >> 8);
          rgb = FromMasks(v & 0xFFFF, masks);
          break;
        case 24:
          row[3 * x] = uint8_t(v), row[3 * x + 1] = uint8_t(v >> 8), row[3 * x + 2] = uint8_t(v >> 16);
          rgb = v & 0xFFFFFF;
          break;
        default:
          std::memcpy(row + 4 * x, &v, 4);
          rgb = FromMasks(v, masks);
      }
      s.rgb[size_t(y) * w + x] = rgb;
    }
  }
  return s;
}

// Screens of distinct sizes and phases, thresholds 0..254 at random.
struct Screens {
  // The set holds raw pointers into the vectors below. A copied Screens would still point into the
  // original, so each test builds its own in place.
  HalftoneSet set{};
  std::vector<uint8_t> matrix[4];
  std::vector<uint8_t> levels[4];
  Screens(int bpp, uint32_t seed) {
    std::mt19937 rng(seed);
    // A different size for each plane, together with the phases below, shows up a screen applied
    // to the wrong plane or a swapped row and column.
    const DWORD sizes[4][2] = {{5, 3}, {7, 4}, {4, 4}, {9, 2}};
    set.dwKind = 1;
    for (int k = 0; k < 4; ++k) {
      HalftoneScreen& s = set.screen[k];
      s.cx = sizes[k][0], s.cy = sizes[k][1], s.cbStride = s.cx;
      s.xPhase = DWORD(k + 1) % s.cx, s.yPhase = DWORD(k) % s.cy;
      s.nLevels = bpp == 2 ? 6 : 0;
      matrix[k].resize(size_t(s.cx) * s.cy);
      // Ink falls where the level is above the threshold, so with thresholds up to 254 level 0
      // prints nowhere and level 255 everywhere. At two bits the value is instead a column number,
      // 0 to 5, of the level table.
      for (auto& t : matrix[k]) t = uint8_t(bpp == 2 ? rng() % 6 : rng() % 255);
      s.pMatrix = matrix[k].data();
      if (bpp == 2) {
        // One row of six entries per ink level: level 10 with matrix value 3 reads entry 10 x 6 +
        // 3 = 63. The entries are plane values from 0 to 3.
        levels[k].resize(256 * 6);
        for (auto& l : levels[k]) l = uint8_t(rng() % 4);
        s.pLevelTable = levels[k].data();
        s.dwLevelBits = 8;
      }
    }
  }
};

// Planes with a known background pattern.
struct Planes {
  // A copied Planes gets its own data, but its pPlane pointers still lead to the original's. The
  // tests rely on this kind of snapshot: Pixel reads data, so the copy keeps the background while
  // the module writes to the original.
  OutputPlaneSet set{};
  std::vector<uint8_t> data[4];
  Planes(DWORD cx, DWORD lines, DWORD bpp, DWORD count = 4) {
    // Lines are rounded up to whole bytes: 37 pixels at one bit take 5 bytes, 27 pixels at two
    // bits take 7.
    set.cx = cx, set.cLines = lines, set.cbLine = (cx * bpp + 7) / 8, set.cPlanes = count,
    set.cBitsPerPixel = bpp;
    for (int k = 0; k < 4; ++k) {
      data[k].resize(size_t(set.cbLine) * lines);
      // The pattern varies with the byte and the plane, so a stray write shows up where an
      // all-zero background could hide it.
      for (size_t i = 0; i < data[k].size(); ++i) data[k][i] = uint8_t(0x5A ^ (i * 37) ^ (k * 91));
      set.pPlane[k] = data[k].data();
    }
  }
  int Pixel(int k, int x, int y) const {
    const DWORD bpp = set.cBitsPerPixel;
    // The leftmost pixel sits in the highest bits. At one bit x = 10 is bit 5 of byte 1; at two
    // bits x = 5 is bits 5 and 4 of byte 1.
    const uint8_t byte = data[k][size_t(y) * set.cbLine + x * bpp / 8];
    return bpp == 1 ? (byte >> (7 - x % 8)) & 1 : (byte >> (6 - 2 * (x % 4))) & 3;
  }
};

// The model: every plane pixel, inside the written area or not.
void ExpectModel(const Planes& before, const Planes& after, const Source& src, const RECTL& s,
                 const RECTL& given, const RECTL* clip, const Screens& sc, const TransformBlock* block,
                 bool gray) {
  const OutputPlaneSet& o = after.set;
  // A destination given right to left mirrors the picture.
  const bool mirror = given.right < given.left;
  const RECTL d{std::min(given.left, given.right), given.top, std::max(given.left, given.right),
                given.bottom};
  for (int k = 0; k < 4; ++k) {
    if (after.set.pPlane[k] == nullptr || (gray && k != 3)) {
      // Compares whole vectors, so the padding bits at the line ends are covered as well.
      EXPECT_EQ(after.data[k], before.data[k]) << "plane " << k << " must be left alone";
      continue;
    }
    const HalftoneScreen& hs = sc.set.screen[k];
    for (int y = 0; y < int(o.cLines); ++y)
      for (int x = 0; x < int(o.cx); ++x) {
        // Both rectangles leave out their right and bottom edges. A pixel counts as inside only if
        // the destination has a width and a height, so the divisions below cannot be by zero.
        const bool inside =
            x >= d.left && x < d.right && y >= d.top && y < d.bottom &&
            (clip == nullptr || (x >= clip->left && x < clip->right && y >= clip->top && y < clip->bottom));
        int expect = before.Pixel(k, x, y);
        if (inside) {
          // Maps the centre of the destination pixel to a source column. Enlarging 13 columns to
          // 29, offset 0 gives 13 / 58 = 0, offset 14 gives 377 / 58 = 6 and offset 28 gives 741 /
          // 58 = 12. The result stays below the source width because 2 x offset + 1 is below twice
          // the destination width.
          const int k0 = ((2 * (x - d.left) + 1) * (s.right - s.left)) / (2 * (d.right - d.left));
          // Mirroring counts from the right end: with source columns 1 to 11, the leftmost
          // destination pixel takes column 11.
          const int sx = s.left + (mirror ? s.right - s.left - 1 - k0 : k0);
          const int sy = s.top + ((2 * (y - d.top) + 1) * (s.bottom - s.top)) / (2 * (d.bottom - d.top));
          uint32_t rgb = src.At(sx, sy);
          uint8_t cmyk[4];
          if (gray) {
            // The weights add up to 256, so white stays exactly 255. The multiplication below
            // copies the brightness into all three channels, which sends a neutral colour through
            // the block.
            const uint32_t lum = (77 * (rgb >> 16) + 151 * (rgb >> 8 & 255) + 28 * (rgb & 255)) >> 8;
            ModelCmyk(block, lum * 0x010101, cmyk);
            if (block == nullptr) cmyk[3] = uint8_t(255 - lum);
            // Three-ink blocks: black is the mean of the three colorants.
            if (block != nullptr && block->outputChannels == 3)
              cmyk[3] = uint8_t((cmyk[0] + cmyk[1] + cmyk[2] + 1) / 3);
          } else {
            ModelCmyk(block, rgb, cmyk);
          }
          // The screen is anchored at the destination's top left corner, not at the plane's or the
          // clip's, so clipping must not shift the pattern. With phase 2 and width 7, the pixel 6
          // to the right of the edge takes column 8 % 7 = 1.
          const int tx = (int(hs.xPhase) + x - d.left) % int(hs.cx),
                    ty = (int(hs.yPhase) + y - d.top) % int(hs.cy);
          const uint8_t t = hs.pMatrix[ty * hs.cbStride + tx];
          expect = o.cBitsPerPixel == 1 ? int(cmyk[k] > t) : hs.pLevelTable[cmyk[k] * hs.nLevels + t];
        }
        // Stops at the first wrong pixel, since one mistake would otherwise be reported for
        // thousands. It leaves this helper, not the calling test.
        ASSERT_EQ(after.Pixel(k, x, y), expect) << "plane " << k << " at " << x << "," << y;
      }
  }
}

class ColorConv : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories(root_.Host(u"C:\\drv"));
    // The module is loaded from a copy inside the test's own root directory, so the file has to be
    // in place before LoadLibraryA runs.
    fs::copy_file(plat_testing::BinaryDir() + "/bin/VRDXCMSU.DLL", root_.Host(u"C:\\drv\\VRDXCMSU.DLL"));
    module_ = LoadLibraryA("C:\\drv\\VRDXCMSU.DLL");
    ASSERT_NE(module_, nullptr);
    copy_ = Bind<PFN_CopyColorTransformMToH>("CopyColorTransformMToH");
    free_ = Bind<PFN_FreeColorTransform>("FreeColorTransform");
    colors_ = Bind<PFN_TranslateColors>("TranslateColors");
    stretch_ = Bind<PFN_TranslateStretchRGBBitmapToBinary>("TranslateStretchRGBBitmapToBinary");
    gray_ = Bind<PFN_TranslateStretchRGBBitmapToGrayBinary>("TranslateStretchRGBBitmapToGrayBinary");
    stretchSC_ = Bind<PFN_TranslateStretchRGBBitmapToBinarySC>("TranslateStretchRGBBitmapToBinarySC");
    ASSERT_TRUE(copy_ && free_ && colors_ && stretch_ && gray_ && stretchSC_);
    block_ = MakeBlock();
    // Checking the block first separates a mistake in MakeBlock from a refusal by the module.
    ASSERT_EQ(ValidateTransformBlock(block_.data(), AsBlock(block_)->totalSize), BlockCheck::kOk);
    transform_ = copy_(block_.data());
    ASSERT_NE(transform_, nullptr);
  }
  void TearDown() override {
    // The handle must be released while the module is still loaded, because free_ is code inside
    // it. The checks are needed because TearDown also runs after SetUp has stopped at a failed
    // assertion.
    if (transform_ && free_) EXPECT_EQ(free_(transform_), nullptr);
    if (module_) FreeLibrary(module_);
  }
  template <typename F>
  F Bind(const char* name) {
    // The cast checks nothing: the type given must match the export's real signature. A name that
    // is not exported gives null, which the callers assert on.
    return reinterpret_cast<F>(GetProcAddress(module_, name));
  }
  HMODULE module_ = nullptr;
  PFN_CopyColorTransformMToH copy_ = nullptr;
  PFN_FreeColorTransform free_ = nullptr;
  PFN_TranslateColors colors_ = nullptr;
  PFN_TranslateStretchRGBBitmapToBinary stretch_ = nullptr;
  PFN_TranslateStretchRGBBitmapToGrayBinary gray_ = nullptr;
  PFN_TranslateStretchRGBBitmapToBinarySC stretchSC_ = nullptr;
  // Stays alive beside the handle made from it, because the model evaluates this block while the
  // module uses its copy.
  std::vector<uint64_t> block_;
  HANDLE transform_ = nullptr;
};

// Empty braces set the masks to zero; MakeSource writes them to the header only for BI_BITFIELDS.
constexpr FormatCase kFormats[] = {
    {"1-bit palette", 1, BI_RGB, {}, false},
    {"4-bit palette top-down", 4, BI_RGB, {}, true},
    {"8-bit palette", 8, BI_RGB, {}, false},
    {"8-bit driver flag", 8, COLORCONV_BI_DRIVER, {}, true},
    {"16-bit 5-5-5", 16, BI_RGB, {}, false},
    {"16-bit fields 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, true},
    {"16-bit fields zero masks", 16, BI_BITFIELDS, {0, 0, 0}, false},
    {"24-bit", 24, BI_RGB, {}, false},
    {"24-bit driver flag top-down", 24, COLORCONV_BI_DRIVER, {}, true},
    {"32-bit", 32, BI_RGB, {}, true},
    {"32-bit fields swapped", 32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, false},
    {"32-bit fields zero masks", 32, BI_BITFIELDS, {0, 0, 0}, false},
};

// Every source format, 1:1 and stretched, with a clip that starts inside a
// byte, through the block and without one.
TEST_F(ColorConv, PlanesMatchThePerPixelModelForEverySourceFormat) {
  struct Geometry {
    const char* name;
    RECTL src, dst, clip;
  };
  // The clip of the reduced case reaches past both the destination and the 37 x 15 planes, so it
  // must not be taken as a permission to write there. The mirrored case is given by a left edge,
  // 33, greater than the right edge, 6.
  const Geometry geometries[] = {
      {"same size", {2, 1, 15, 8}, {3, 2, 16, 9}, {5, 3, 14, 9}},
      {"enlarged", {0, 0, 13, 9}, {1, 0, 30, 14}, {3, 1, 27, 13}},
      {"reduced", {1, 2, 13, 9}, {2, 1, 9, 5}, {3, 0, 40, 40}},
      {"enlarged and mirrored", {1, 0, 12, 10}, {33, 1, 6, 15}, {7, 2, 31, 14}},
  };
  for (const FormatCase& f : kFormats)
    for (const Geometry& g : geometries)
      for (const bool withBlock : {true, false}) {
        SCOPED_TRACE(std::string(f.name) + ", " + g.name + (withBlock ? ", block" : ", no transform"));
        const Source src = MakeSource(f, 15, 10, uint32_t(f.bits * 131 + f.compression));
        const Screens sc(1, 7);
        Planes planes(37, 15, 1);
        const Planes before = planes;
        const DWORD r = stretch_(withBlock ? transform_ : nullptr, src.bits.data(), src.Header(), &g.src,
                                 &g.dst, &planes.set, &g.clip, &sc.set, 0);
        // The ink bits depend on the random picture, so only the success bit is compared here.
        EXPECT_EQ(r & COLORCONV_OK, DWORD(COLORCONV_OK));
        ExpectModel(before, planes, src, g.src, g.dst, &g.clip, sc, withBlock ? AsBlock(block_) : nullptr,
                    false);
      }
}

// Runs of equal pixels along rows and rows equal to the one above, as
// enlarged pictures and flat areas give: byte-sized pixels copied from the
// left neighbour or whole rows from the row above.
Source WithRunsAndRepeats(Source s, const FormatCase& f, uint32_t seed) {
  std::mt19937 rng(seed);
  // Pixels are copied as whole bytes, so this works for 8 bits per pixel and more, not for the
  // packed 1-bit and 4-bit formats.
  const size_t bpp = size_t(f.bits) / 8, stride = ((size_t(s.w) * f.bits + 31) / 32) * 4;
  auto row = [&](int y) { return s.bits.data() + stride * size_t(f.topDown ? y : s.h - 1 - y); };
  for (int y = 0; y < s.h; ++y) {
    // Row 0 has nothing above it and is left out before a random number is drawn. About a third of
    // the other rows become copies, expected colours included.
    if (y > 0 && rng() % 3 == 0) {
      std::memcpy(row(y), row(y - 1), stride);
      std::copy_n(&s.rgb[size_t(y - 1) * s.w], s.w, &s.rgb[size_t(y) * s.w]);
      continue;
    }
    for (int x = 1; x < s.w; ++x)
      if (rng() % 4 != 0) {
        // Going left to right lets copies chain: a pixel copied from its neighbour is itself the
        // source for the next, which makes runs of varying length.
        std::memcpy(row(y) + bpp * x, row(y) + bpp * (x - 1), bpp);
        s.rgb[size_t(y) * s.w + x] = s.rgb[size_t(y) * s.w + x - 1];
      }
  }
  return s;
}

// Equal pixels and repeated rows are converted once: the planes stay those
// of the per-pixel model in every geometry, colour and gray.
TEST_F(ColorConv, RunsAndRepeatedRowsMatchThePerPixelModel) {
  const FormatCase formats[] = {{"8-bit palette", 8, BI_RGB, {}, false},
                                {"24-bit top-down", 24, BI_RGB, {}, true}};
  const struct {
    const char* name;
    RECTL src, dst;
  } geometries[] = {
      {"same size", {0, 0, 40, 12}, {1, 0, 41, 12}},
      {"enlarged", {0, 0, 40, 12}, {0, 0, 90, 25}},
      {"reduced", {0, 0, 40, 12}, {2, 1, 25, 8}},
      {"mirrored", {0, 0, 40, 12}, {60, 0, 5, 24}},
  };
  for (const FormatCase& f : formats)
    for (const auto& g : geometries)
      for (const bool gray : {false, true}) {
        SCOPED_TRACE(std::string(f.name) + ", " + g.name + (gray ? ", gray" : ", colour"));
        // The source is the same for each geometry and for colour and gray, so a failure in just
        // one of them points at that path.
        const Source src = WithRunsAndRepeats(MakeSource(f, 40, 12, uint32_t(f.bits)), f, 17);
        const Screens sc(1, 5);
        Planes planes(93, 26, 1);
        const Planes before = planes;
        const auto call = gray ? gray_ : stretch_;
        const DWORD r =
            call(transform_, src.bits.data(), src.Header(), &g.src, &g.dst, &planes.set, nullptr, &sc.set, 0);
        EXPECT_EQ(r & COLORCONV_OK, DWORD(COLORCONV_OK));
        ExpectModel(before, planes, src, g.src, g.dst, nullptr, sc, AsBlock(block_), gray);
      }
}

// Runs of every length from 1 to 13 along each row, so that runs end at
// every position of a group of four pixels, one row a single run across
// the whole width and one row of two runs meeting near its end: still the
// planes of the per-pixel model.
TEST_F(ColorConv, RunsOfEveryLengthMatchThePerPixelModel) {
  const FormatCase f{"24-bit top-down", 24, BI_RGB, {}, true};
  Source src = MakeSource(f, 61, 6, 29);
  const size_t stride = ((size_t(src.w) * 24 + 31) / 32) * 4;
  // The row offset has no flip because this format is top-down. Bytes and expected colour move
  // together, as the model reads only the colour.
  auto copyPixel = [&](int y, int from, int to) {
    std::memcpy(src.bits.data() + stride * size_t(y) + 3 * size_t(to),
                src.bits.data() + stride * size_t(y) + 3 * size_t(from), 3);
    src.rgb[size_t(y) * src.w + to] = src.rgb[size_t(y) * src.w + from];
  };
  for (int y = 0; y < 4; ++y) {
    int x = 0;
    // Each row starts with another length and then counts up, so the runs begin at different
    // columns: 0, 1, 3, 6, 10 in row 0 and 0, 2, 5, 9, 14 in row 1. The inner loop cuts the last
    // run off at the picture's edge.
    for (int length = 1 + y; x < src.w; length = length % 13 + 1) {
      for (int k = 1; k < length && x + k < src.w; ++k) copyPixel(y, x, x + k);
      x += length;
    }
  }
  for (int x = 1; x < src.w; ++x) copyPixel(4, 0, x);
  // Columns 0 to 57 share one colour and the last three, 58 to 60, another, so the change comes
  // just before the row ends.
  for (int x = 1; x < src.w; ++x) copyPixel(5, x < 58 ? 0 : 58, x);
  // Same size, but shifted by three pixels: a run's position in the source and in the output byte
  // differ.
  const RECTL s{0, 0, src.w, src.h}, d{3, 0, 3 + src.w, src.h};
  for (const bool gray : {false, true}) {
    SCOPED_TRACE(gray ? "gray" : "colour");
    const Screens sc(1, 5);
    Planes planes(70, 6, 1);
    const Planes before = planes;
    const DWORD r = (gray ? gray_ : stretch_)(transform_, src.bits.data(), src.Header(), &s, &d, &planes.set,
                                              nullptr, &sc.set, 0);
    EXPECT_EQ(r & COLORCONV_OK, DWORD(COLORCONV_OK));
    ExpectModel(before, planes, src, s, d, nullptr, sc, AsBlock(block_), gray);
  }
}

TEST_F(ColorConv, TwoBitPlanesTakeTheScreensLevelTables) {
  const FormatCase f{"24-bit", 24, BI_RGB, {}, false};
  const Source src = MakeSource(f, 15, 10, 3);
  const Screens sc(2, 9);
  Planes planes(27, 12, 2);
  const Planes before = planes;
  // Four pixels share a byte at two bits, so the clip starts in the middle of byte 0 and ends
  // inside byte 5, where pixel 23 must keep its old value.
  const RECTL s{0, 0, 15, 10}, d{1, 1, 26, 12}, clip{2, 1, 23, 11};
  EXPECT_NE(stretch_(transform_, src.bits.data(), src.Header(), &s, &d, &planes.set, &clip, &sc.set, 0), 0u);
  ExpectModel(before, planes, src, s, d, &clip, sc, AsBlock(block_), false);
}

TEST_F(ColorConv, GrayFormWritesOnlyTheBlackPlane) {
  const FormatCase f{"8-bit palette", 8, BI_RGB, {}, false};
  const Source src = MakeSource(f, 15, 10, 5);
  const Screens sc(1, 11);
  for (const bool withBlock : {true, false}) {
    SCOPED_TRACE(withBlock ? "block" : "no transform");
    Planes planes(20, 11, 1);
    const Planes before = planes;
    const RECTL s{0, 0, 15, 10}, d{3, 0, 20, 11};
    EXPECT_NE(gray_(withBlock ? transform_ : nullptr, src.bits.data(), src.Header(), &s, &d, &planes.set,
                    nullptr, &sc.set, 0),
              0u);
    // The last argument makes the model demand that the first three planes are byte for byte as
    // before.
    ExpectModel(before, planes, src, s, d, nullptr, sc, withBlock ? AsBlock(block_) : nullptr, true);
  }
}

// A three-ink block (the printer interface's usual kind) has no black; a
// monochrome page must still print its darkness in black.
TEST_F(ColorConv, GrayFormOfAThreeInkBlockPrintsTheNeutralsDarkness) {
  std::vector<uint64_t> three = MakeBlock();
  // Changes the channel count in the block's header alone; the tables stay. It has to happen
  // before copy_, as the handle does not follow later changes.
  reinterpret_cast<TransformBlock*>(three.data())->outputChannels = 3;
  HANDLE h = copy_(three.data());
  ASSERT_NE(h, nullptr);
  const FormatCase f{"24-bit", 24, BI_RGB, {}, false};
  const Source src = MakeSource(f, 15, 10, 7);
  const Screens sc(1, 11);
  Planes planes(15, 10, 1);
  const Planes before = planes;
  const RECTL s{0, 0, 15, 10}, d{0, 0, 15, 10};
  EXPECT_NE(gray_(h, src.bits.data(), src.Header(), &s, &d, &planes.set, nullptr, &sc.set, 0), 0u);
  // For such a block the model expects black to be the rounded mean of the other inks: 100, 101
  // and 101 give 303 / 3 = 101.
  ExpectModel(before, planes, src, s, d, nullptr, sc, AsBlock(three), true);
  EXPECT_NE(planes.data[3], before.data[3]) << "the page must not stay blank";
  free_(h);
}

// A destination larger than the planes and NULL planes: nothing outside the
// planes' width x lines is touched (the vectors are their exact size).
TEST_F(ColorConv, NullPlanesAndPlaneEdgesAreRespected) {
  const FormatCase f{"24-bit", 24, BI_RGB, {}, true};
  const Source src = MakeSource(f, 15, 10, 8);
  const Screens sc(1, 2);
  Planes planes(19, 7, 1);
  // Set before the snapshot is taken. The vector behind the plane still exists, so the comparison
  // can show that it was left alone.
  planes.set.pPlane[1] = nullptr;
  const Planes before = planes;
  const RECTL s{0, 0, 15, 10}, d{4, -3, 40, 20};
  const DWORD r = stretchSC_(transform_, src.bits.data(), src.Header(), &s, &d, &planes.set, nullptr, &sc.set,
                             0, reinterpret_cast<HMODULE>(module_));
  // A plane that is missing must not be reported as inked.
  EXPECT_EQ(r & COLORCONV_INK_M, 0u);
  ExpectModel(before, planes, src, s, d, nullptr, sc, AsBlock(block_), false);
}

// White gives no ink, black (without a transform: full C, M, Y, K) inks all
// four; an empty clip succeeds without ink.
TEST_F(ColorConv, ResultWordNamesThePlanesThatReceivedInk) {
  struct Case {
    const char* name;
    uint8_t value;
    RECTL clip;
    DWORD expect;
  } cases[] = {
      {"white", 0xFF, {0, 0, 16, 4}, COLORCONV_OK},
      {"black",
       0x00,
       {0, 0, 16, 4},
       COLORCONV_OK | COLORCONV_INK_C | COLORCONV_INK_M | COLORCONV_INK_Y | COLORCONV_INK_K},
      {"black, empty clip", 0x00, {5, 1, 5, 3}, COLORCONV_OK},
  };
  const FormatCase f{"24-bit", 24, BI_RGB, {}, false};
  Source src = MakeSource(f, 8, 4, 1);
  const Screens sc(1, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes the stored bytes but not the expected colours in rgb, so this test compares the
    // result word and leaves the per-pixel model out.
    std::fill(src.bits.begin(), src.bits.end(), c.value);
    Planes planes(16, 4, 1);
    const RECTL s{0, 0, 8, 4}, d{0, 0, 16, 4};
    // Compares the whole word, not just the success bit. The planes already hold a pattern, so the
    // ink bits must come from what the call writes and not from what it finds.
    EXPECT_EQ(stretch_(nullptr, src.bits.data(), src.Header(), &s, &d, &planes.set, &c.clip, &sc.set, 0),
              c.expect);
  }
}

TEST_F(ColorConv, BadInputFailsAndWritesNothing) {
  const FormatCase f{"24-bit", 24, BI_RGB, {}, false};
  const Source good = MakeSource(f, 8, 4, 1);
  const Screens sc(1, 4);
  // Each case departs from a valid call in one point, so a failure names its cause.
  struct Case {
    const char* name;
    int bitCount;
    DWORD compression;
    RECTL src;
    DWORD bpp;
  } cases[] = {
      {"bit count 2", 2, BI_RGB, {0, 0, 8, 4}, 1},
      {"run-length compression", 24, 1, {0, 0, 8, 4}, 1},
      {"bit fields at 24 bits", 24, BI_BITFIELDS, {0, 0, 8, 4}, 1},
      {"source rectangle past the bitmap", 24, BI_RGB, {0, 0, 9, 4}, 1},
      {"source rectangle above the bitmap", 24, BI_RGB, {0, -1, 8, 4}, 1},
      {"empty source rectangle", 24, BI_RGB, {2, 0, 2, 4}, 1},
      {"3 bits per plane pixel", 24, BI_RGB, {0, 0, 8, 4}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source src = good;
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(src.info.data());
    h->biBitCount = WORD(c.bitCount);
    h->biCompression = c.compression;
    // The line size is worked out for one bit, and the unsupported depth is put in afterwards, so
    // the buffers themselves stay ordinary.
    Planes planes(16, 4, c.bpp == 3 ? 1 : c.bpp);
    planes.set.cBitsPerPixel = c.bpp;
    const Planes before = planes;
    const RECTL d{0, 0, 16, 4};
    EXPECT_EQ(
        stretch_(transform_, src.bits.data(), src.Header(), &c.src, &d, &planes.set, nullptr, &sc.set, 0),
        0u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(planes.data[k], before.data[k]);
  }
  Planes planes(16, 4, 1);
  const RECTL r{0, 0, 8, 4};
  // The same rectangle serves as source and destination, and what is missing is the screen set;
  // the next call lacks the source bits.
  EXPECT_EQ(stretch_(transform_, good.bits.data(), good.Header(), &r, &r, &planes.set, nullptr, nullptr, 0),
            0u);
  EXPECT_EQ(stretch_(transform_, nullptr, good.Header(), &r, &r, &planes.set, nullptr, &sc.set, 0), 0u);
}

TEST_F(ColorConv, TranslateColorsGivesTheBlocksLevelsTimes0x101) {
  const uint32_t colours[] = {0xFFFFFF, 0x000000, 0x80FF10, 0x123456, 0xC0C0C0};
  for (const uint32_t rgb : colours) {
    SCOPED_TRACE(rgb);
    COLOR in{};
    // Multiplying by 0x101 repeats the byte, so 0x80 becomes 0x8080 and 255 becomes 65535, full
    // scale in both widths.
    in.rgb.red = WORD((rgb >> 16) * 0x101), in.rgb.green = WORD((rgb >> 8 & 255) * 0x101),
    in.rgb.blue = WORD((rgb & 255) * 0x101);
    for (const bool withBlock : {true, false}) {
      uint8_t cmyk[4];
      ModelCmyk(withBlock ? AsBlock(block_) : nullptr, rgb, cmyk);
      // Both output types are read through the cmyk member; a fifth channel is not checked.
      for (const COLORTYPE type : {COLOR_CMYK, COLOR_5_CHANNEL}) {
        COLOR out{};
        ASSERT_TRUE(colors_(withBlock ? transform_ : nullptr, &in, 1, COLOR_RGB, &out, type));
        EXPECT_EQ(out.cmyk.cyan, cmyk[0] * 0x101);
        EXPECT_EQ(out.cmyk.magenta, cmyk[1] * 0x101);
        EXPECT_EQ(out.cmyk.yellow, cmyk[2] * 0x101);
        EXPECT_EQ(out.cmyk.black, cmyk[3] * 0x101);
      }
    }
  }
  // The plain rule by hand: (255, 128, 0) -> C 0, M 127, Y 255, K 0.
  COLOR in{}, out{};
  in.rgb.red = 0xFFFF, in.rgb.green = 0x8080, in.rgb.blue = 0;
  ASSERT_TRUE(colors_(nullptr, &in, 1, COLOR_RGB, &out, COLOR_CMYK));
  EXPECT_EQ(out.cmyk.cyan, 0);
  EXPECT_EQ(out.cmyk.magenta, 0x7F7F);
  EXPECT_EQ(out.cmyk.yellow, 0xFFFF);
  EXPECT_EQ(out.cmyk.black, 0);
  // Refused types: Lab as input, then RGB as output.
  EXPECT_FALSE(colors_(transform_, &in, 1, COLOR_Lab, &out, COLOR_CMYK));
  EXPECT_FALSE(colors_(transform_, &in, 1, COLOR_RGB, &out, COLOR_RGB));
}

// The handle is a private copy: the caller may change or free its block.
TEST_F(ColorConv, TransformIsAPrivateCopyOfAValidBlock) {
  std::vector<uint64_t> mine = MakeBlock();
  HANDLE h = copy_(mine.data());
  ASSERT_NE(h, nullptr);
  const std::vector<uint64_t> reference = MakeBlock();
  // Overwritten before being released, because freed memory often keeps its contents and a handle
  // still pointing there could pass by luck.
  std::fill(mine.begin(), mine.end(), 0xA5A5A5A5A5A5A5A5ull);
  mine.clear();
  mine.shrink_to_fit();
  COLOR in{}, out{};
  in.rgb.red = 0x2020, in.rgb.green = 0x9090, in.rgb.blue = 0xF0F0;
  ASSERT_TRUE(colors_(h, &in, 1, COLOR_RGB, &out, COLOR_CMYK));
  uint8_t cmyk[4];
  // MakeBlock gives the same tables on each call, so the second block can stand for the destroyed
  // one.
  ModelCmyk(AsBlock(reference), 0x2090F0, cmyk);
  EXPECT_EQ(out.cmyk.magenta, cmyk[1] * 0x101);
  EXPECT_EQ(free_(h), nullptr);
}

// The whole-bitmap forms: planes at (0, 0), or C, M, Y, K bytes top-down.
TEST_F(ColorConv, WholeBitmapFormsFollowTheSameModel) {
  const auto binary = Bind<PFN_TranslateRGBBitmapToBinary>("TranslateRGBBitmapToBinary");
  const auto binarySC = Bind<PFN_TranslateRGBBitmapToBinarySC>("TranslateRGBBitmapToBinarySC");
  const PFN_TranslateRGBBitmapBits bits[] = {
      Bind<PFN_TranslateRGBBitmapBits>("TranslateRGBBitmapBits"),
      Bind<PFN_TranslateRGBBitmapBitsToCMYK>("TranslateRGBBitmapBitsToCMYK")};
  const auto bitsSC = Bind<PFN_TranslateRGBBitmapBitsSC>("TranslateRGBBitmapBitsSC");
  ASSERT_TRUE(binary && binarySC && bits[0] && bits[1] && bitsSC);
  const FormatCase f{"4-bit palette", 4, BI_RGB, {}, false};
  const Source src = MakeSource(f, 11, 6, 21);
  const Screens sc(1, 13);
  const RECTL whole{0, 0, 11, 6};
  for (const bool sc1 : {false, true}) {
    // Two columns wider and one line taller than the picture, so the surplus has to keep its
    // background.
    Planes planes(13, 7, 1);
    const Planes before = planes;
    const DWORD r = sc1 ? binarySC(transform_, src.bits.data(), src.Header(), &planes.set, &sc.set, nullptr)
                        : binary(transform_, src.bits.data(), src.Header(), &planes.set, &sc.set);
    EXPECT_EQ(r & COLORCONV_OK, DWORD(COLORCONV_OK));
    ExpectModel(before, planes, src, whole, whole, nullptr, sc, AsBlock(block_), false);
  }
  for (int form = 0; form < 3; ++form) {
    // Four bytes per pixel with no padding between rows: pixel (2, 3) starts at (3 x 11 + 2) x 4 =
    // 140. The 0xEE fill makes a skipped pixel stand out.
    std::vector<uint8_t> out(11 * 6 * 4, 0xEE);
    ASSERT_TRUE(form < 2 ? bits[form](transform_, src.bits.data(), src.Header(), out.data())
                         : bitsSC(transform_, src.bits.data(), src.Header(), out.data(), nullptr));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 11; ++x) {
        uint8_t cmyk[4];
        ModelCmyk(AsBlock(block_), src.At(x, y), cmyk);
        ASSERT_EQ(0, std::memcmp(cmyk, &out[size_t(y * 11 + x) * 4], 4)) << form << " at " << x << "," << y;
      }
  }
}

// One empty stage is a valid block without tables: the plain rule.
TEST_F(ColorConv, BlockWithoutTablesConvertsByThePlainRule) {
  const int32_t none = 0;
  const uint32_t size = transform_block::kFixedSize + transform_block::kStageSize;
  std::vector<uint64_t> b((size + 7) / 8, 0);
  InitTransformBlock(reinterpret_cast<TransformBlock*>(b.data()), 1, size, 0, &none, false, nullptr);
  ASSERT_EQ(ValidateTransformBlock(b.data(), size), BlockCheck::kOk);
  HANDLE h = copy_(b.data());
  ASSERT_NE(h, nullptr);
  COLOR in{}, out{};
  // By the plain rule 64, 192 and 128 give 191, 63 and 127, and black is the smallest, 63; times
  // 0x101 these are the values expected below.
  in.rgb.red = 0x4040, in.rgb.green = 0xC0C0, in.rgb.blue = 0x8080;
  ASSERT_TRUE(colors_(h, &in, 1, COLOR_RGB, &out, COLOR_CMYK));
  EXPECT_EQ(out.cmyk.cyan, 0xBFBF);
  EXPECT_EQ(out.cmyk.magenta, 0x3F3F);
  EXPECT_EQ(out.cmyk.yellow, 0x7F7F);
  EXPECT_EQ(out.cmyk.black, 0x3F3F);
  EXPECT_EQ(free_(h), nullptr);
}

TEST_F(ColorConv, InconsistentBlocksAreRefused) {
  EXPECT_EQ(copy_(nullptr), nullptr);
  std::vector<uint64_t> b = MakeBlock();
  // The stated size no longer fits the stages and tables. Each later case starts from a fresh
  // block, so one defect is tried at a time.
  reinterpret_cast<TransformBlock*>(b.data())->totalSize += 8;
  EXPECT_EQ(copy_(b.data()), nullptr);
  b = MakeBlock();
  // The table was laid out for 17 grid points, so its size contradicts the new number.
  reinterpret_cast<TransformBlock*>(b.data())->stages[0].gridPoints = 5;
  EXPECT_EQ(copy_(b.data()), nullptr);
  b = MakeBlock();
  reinterpret_cast<TransformBlock*>(b.data())->stageCount = 0;
  EXPECT_EQ(copy_(b.data()), nullptr);
}

}  // namespace
