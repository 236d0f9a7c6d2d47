/*
 * Checks how a solid colour becomes halftone tiles, one block per plane and tile set, both through
 * DrvRealizeBrush and through the driver's internal call. The first fixture fills a device record
 * by hand with tiny screens and a callback that logs each translation, so the length of the log
 * tells a cache hit from fresh work. Expected tiles follow from comparing the screens' thresholds
 * with the levels the callback gives. The log is global and cleared before each test, and the
 * static screens are detached before the record is freed. The second fixture takes the same path
 * with the loaded colour module.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/internal/gdi_engine.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "render_core/brush.h"
#include "render_core/driver_entry.h"
#include "render_core/escape.h"
#include "render_core/outside_modules.h"
#include "render_core/pdev_free.h"
#include "render_core/plane_geometry.h"

namespace {

// A counting colour module: C, M, Y = 255 - R, G, B and K the smallest of
// them (each v * 0x101), or a fixed answer; it logs every call.
struct TranslateCall {
  // The transform handle tells which slot of the record was used, and the output type tells the
  // first tile set from the second.
  HANDLE transform;
  WORD r, g, b;
  COLORTYPE in, out;
};
// These are globals because the callback is a bare function pointer and has no argument for a
// test's own state.
std::vector<TranslateCall> g_calls;
bool g_fixed = false;
CMYKCOLOR g_fixedAnswer = {};
bool g_fail = false;

// The call is logged before it can fail, so refused calls count too. One colour per call is
// accepted; a larger n is refused.
BOOL CountingTranslate(HANDLE h, const COLOR* in, DWORD n, COLORTYPE ctIn, COLOR* out, COLORTYPE ctOut) {
  g_calls.push_back({h, in->rgb.red, in->rgb.green, in->rgb.blue, ctIn, ctOut});
  if (g_fail || n != 1) return FALSE;
  if (g_fixed) {
    out->cmyk = g_fixedAnswer;
    return TRUE;
  }
  // The high byte of each 16-bit channel is used. Colour 0xC08040 has red 0x40, green 0x80 and
  // blue 0xC0, which gives C 191, M 127 and Y 63.
  const WORD c = WORD(255 - (in->rgb.red >> 8)), m = WORD(255 - (in->rgb.green >> 8)),
             y = WORD(255 - (in->rgb.blue >> 8));
  // K is the smallest of the three but is not taken out of them, so that colour gives K 63 and Y
  // stays at 63.
  const WORD k = std::min(c, std::min(m, y));
  out->cmyk = {WORD(c * 0x101), WORD(m * 0x101), WORD(y * 0x101), WORD(k * 0x101)};
  return TRUE;
}

// The handles are mere numbers to compare with the log. Nothing may dereference or release them.
HANDLE Slot(int i) {
  return reinterpret_cast<HANDLE>(ULONG_PTR(0x1000 + i));
}

// Hand-made screens, thresholds already in their final form: ink where the
// threshold is below the level.
BYTE g_cyan[2 * 6] = {0, 64, 128, 192, 9, 9, 32, 96, 160, 224, 9, 9};  // 4 x 2, stride 6
BYTE g_magenta[8] = {0, 32, 64, 96, 128, 160, 192, 224};               // 8 x 1
BYTE g_yellow[16] = {0, 128, 32, 160, 192, 64, 224, 96, 48, 176, 16, 144, 240, 112, 208, 80};
BYTE g_black[16] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240};
// A factor repeats the screen across the tile: cyan is 4 pixels wide and with factor 2 fills 8
// bits, black is 16 wide and with factor 1 fills two bytes.
const DWORD kColorFactors[8] = {2, 1, 2, 1, 2, 1, 2, 1};
const DWORD kMonoFactors[8] = {1, 1, 1, 1, 1, 1, 1, 1};
// Two-bit screen: cell indexes, and a level table giving cell 0 v >> 6 and
// cell 1 v >> 7.
BYTE g_cells[4] = {0, 1, 1, 0};
// Two entries per level, one for each cell index: cell c at level v is read at 2 * v + c. The test
// that uses it fills it.
BYTE g_levels[256 * 2];
const DWORD kTwoBitFactors[8] = {1, 1, 1, 2, 1, 1, 1, 2};

// The screen keeps the pointer it is given and does not own the array. The other fields, the level
// table among them, stay zero.
HalftoneScreen Screen(DWORD w, DWORD h, DWORD stride, BYTE* m) {
  HalftoneScreen s{};
  s.cx = w;
  s.cy = h;
  s.cbStride = stride;
  s.pMatrix = m;
  return s;
}

// Gives a copy, so it can be compared after the brush is gone. A plane without a block gives an
// empty vector.
std::vector<BYTE> Block(const RealizedBrush* b, int i) {
  const BYTE* p = BrushBlock(b, i);
  return p ? std::vector<BYTE>(p, p + BrushBlockSize(b, i)) : std::vector<BYTE>{};
}

// A transform block of one empty stage, as the colour data escapes accept.
std::vector<BYTE> ValidBlob() {
  // The block is 81776 bytes and zero apart from two DWORDs: its own size at offset 0, which has
  // to agree with the buffer's length, and the stage count at 2752.
  constexpr DWORD kOneStageBlock = 4848 + 4 * 19200 + 128;
  std::vector<BYTE> b(kOneStageBlock, 0);
  const DWORD total = kOneStageBlock, stages = 1;
  memcpy(b.data(), &total, 4);
  memcpy(b.data() + 2752, &stages, 4);
  return b;
}
// Each copy gets a new number, so a replaced transform can be told from the one before it and from
// the Slot values.
ULONG_PTR g_nextTransform = 0x2000;
HANDLE FakeCopy(const void*) {
  return reinterpret_cast<HANDLE>(g_nextTransform++);
}
HANDLE FakeFree(HANDLE) {
  return nullptr;
}

class RealizeBrushTest : public ::testing::Test {
 protected:
  // GPTR memory is zeroed, so a setting not named here is 0. The brush key must be set all the
  // same, because 0 is the colour black and would pass for a remembered brush.
  void SetUp() override {
    g_calls.clear();
    g_fixed = g_fail = false;
    pdev_ = static_cast<DriverPdev*>(GlobalAlloc(GPTR, sizeof(DriverPdev)));
    ASSERT_NE(pdev_, nullptr);
    pdev_->dwSignature = pdev_->dwSignature2 = DRIVER_PDEV_TAG;
    pdev_->dwSolidBrushKey = BRUSH_CACHE_NO_KEY;
    pdev_->devmode.wColorMode = 1;
    // 128 is the neutral value for darkness and contrast. With these and no toner saving, a mono
    // job works out its level without asking the module.
    pdev_->devmode.UDDarkness = 128;
    pdev_->devmode.UDContrast = 128;
    pdev_->pBrushCache = CreateBrushCache();
    ASSERT_NE(pdev_->pBrushCache, nullptr);
    pdev_->pfnTranslateColors = CountingTranslate;
    for (int i = 0; i < COLOR_TRANSFORM_SLOTS; ++i) pdev_->ahTransform[i] = Slot(i);
    pdev_->htColor.dwKind = 1;
    // The stride of 6 is wider than the 4 pixels. The two pad bytes hold the low threshold 9, so
    // reading them by mistake would put ink in the tile at nearly any level.
    pdev_->htColor.screen[0] = Screen(4, 2, 6, g_cyan);
    pdev_->htColor.screen[1] = Screen(8, 1, 8, g_magenta);
    pdev_->htColor.screen[2] = Screen(4, 4, 4, g_yellow);
    pdev_->htColor.screen[3] = Screen(16, 1, 16, g_black);
    pdev_->htMono.dwKind = 1;
    pdev_->htMono.screen[3] = Screen(16, 1, 16, g_black);
    pdev_->pColorWidthFactors = kColorFactors;
    pdev_->pMonoWidthFactors = kMonoFactors;
    target_.iType = STYPE_BITMAP;
    target_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
  }
  void TearDown() override {
    // The brush objects go first, while the device record they were realized for still exists.
    for (BRUSHOBJ* pbo : brushes_) plat::gdi::DeleteBrushObject(pbo);
    // The hand-made screens are not the record's to free.
    for (HalftoneSet* set : {&pdev_->htColor, &pdev_->htMono})
      if (set->screen[3].pMatrix == g_black || set->screen[3].pMatrix == g_cells) memset(set, 0, sizeof *set);
    // The slots hold invented handles; zeroed, they leave FreePdev nothing to release.
    memset(pdev_->ahTransform, 0, sizeof pdev_->ahTransform);
    FreePdev(pdev_);
  }

  // Each object is remembered for TearDown, and brushes_.back() is the one made last.
  BRUSHOBJ* NewBrushObject(ULONG iHatch) {
    plat::gdi::BrushDesc d;
    d.iHatch = iHatch;
    BRUSHOBJ* pbo = plat::gdi::CreateBrushObject(d);
    brushes_.push_back(pbo);
    return pbo;
  }
  // DrvRealizeBrush of an RB_DITHERCOLOR colour; the realized brush or null.
  RealizedBrush* Realize(DWORD rgb, SURFOBJ* pattern = nullptr, SURFOBJ* mask = nullptr,
                         XLATEOBJ* pxlo = nullptr) {
    BRUSHOBJ* pbo = NewBrushObject(RB_DITHERCOLOR | rgb);
    if (!DrvRealizeBrush(pbo, &target_, pattern, mask, pxlo, RB_DITHERCOLOR | rgb)) {
      // A refused realization must not leave a half-made brush attached to the object.
      EXPECT_EQ(pbo->pvRbrush, nullptr);
      return nullptr;
    }
    return static_cast<RealizedBrush*>(pbo->pvRbrush);
  }
  // Without a BRUSHOBJ the brush belongs to the device record. The next internal call frees it, so
  // the returned pointer holds just until then.
  RealizedBrush* RealizeInternal(DWORD iHatch) {
    return RealizeBrush(nullptr, &target_, nullptr, nullptr, nullptr, iHatch);
  }

  DriverPdev* pdev_ = nullptr;
  SURFOBJ target_{};
  std::vector<BRUSHOBJ*> brushes_;
};

using Bytes = std::vector<BYTE>;

// Traces one colour through all four planes. A bit is set where the threshold is below the level:
// cyan at 191 passes 0, 64 and 128 but not 192, which gives 1110, and factor 2 repeats it to 0xEE.
TEST_F(RealizeBrushTest, ColourTilesAreTheScreensFilledAtTheModuleLevels) {
  // C 191, M 127, Y 63, K 63.
  RealizedBrush* b = Realize(0xC08040);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].transform, Slot(1));
  EXPECT_EQ(g_calls[0].in, COLOR_RGB);
  EXPECT_EQ(g_calls[0].out, COLOR_CMYK);
  EXPECT_EQ(g_calls[0].r, 0x4040);
  EXPECT_EQ(g_calls[0].g, 0x8080);
  EXPECT_EQ(g_calls[0].b, 0xC0C0);

  EXPECT_EQ(b->dwColor, RB_DITHERCOLOR | 0xC08040u);
  EXPECT_EQ(b->pbo, brushes_.back());
  EXPECT_EQ(b->psoTarget, &target_);
  const BYTE ink[8] = {191, 127, 63, 63, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(b->abInk, ink, 8), 0);
  EXPECT_EQ(b->fPlanes, BRUSH_INK_C | BRUSH_INK_M | BRUSH_INK_Y | BRUSH_INK_K);
  // Rows of width factor x width bits; the stride's pad columns play no part.
  EXPECT_EQ(Block(b, 0), (Bytes{0xEE, 0xEE}));
  // Level 127 is above 0, 32, 64 and 96 and below the other four thresholds.
  EXPECT_EQ(Block(b, 1), (Bytes{0xF0}));
  // Level 63 passes 0 and 32 in the first row and 48 and 16 in the third. The second and fourth
  // rows start at 64 and 80 and stay blank.
  EXPECT_EQ(Block(b, 2), (Bytes{0xAA, 0x00, 0xAA, 0x00}));
  EXPECT_EQ(Block(b, 3), (Bytes{0xF0, 0x00}));
  // One tile set was asked for, so the four blocks of the second set take no room.
  for (int i = 4; i < 8; ++i) EXPECT_EQ(BrushBlockSize(b, i), 0u) << i;
}

// The level of a plane is the low byte of its 16-bit channel; any channel
// that is not 0 marks its plane, even at level 0.
TEST_F(RealizeBrushTest, InkLevelIsTheLowByteOfEachChannel) {
  g_fixed = true;
  // Cyan 0x12FF has level 0xFF, and yellow 0xFF00 has level 0 although the channel is not 0. Black
  // is 0 throughout and leaves its plane unmarked.
  g_fixedAnswer = {0x12FF, 0x0040, 0xFF00, 0x0000};
  RealizedBrush* b = Realize(0x010203);
  ASSERT_NE(b, nullptr);
  const BYTE ink[4] = {0xFF, 0x40, 0x00, 0x00};
  EXPECT_EQ(memcmp(b->abInk, ink, 4), 0);
  EXPECT_EQ(b->fPlanes, BRUSH_INK_C | BRUSH_INK_M | BRUSH_INK_Y);
  // Magenta thresholds 0, 32, 64, ...: two below 0x40.
  EXPECT_EQ(Block(b, 1), (Bytes{0xC0}));
  // Even the threshold 0 is not below level 0, so the yellow tile is blank while its plane is
  // still flagged.
  EXPECT_EQ(Block(b, 2), (Bytes{0x00, 0x00, 0x00, 0x00}));
}

TEST_F(RealizeBrushTest, WhiteHasEmptyTilesAndNoInk) {
  RealizedBrush* b = Realize(0xFFFFFF);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->fPlanes, 0u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b->abInk[i], 0) << i;
    // Level 0 passes no threshold, so each tile is all zero bytes.
    EXPECT_EQ(Block(b, i), Bytes(BrushBlockSize(b, i), 0)) << i;
  }
}

TEST_F(RealizeBrushTest, SecondRealizationOfAColourIsACacheHit) {
  RealizedBrush* first = Realize(0x336699);
  RealizedBrush* second = Realize(0x336699);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The second realization must not reach the callback. The tiles, levels and flags compared below
  // therefore come from the cache.
  EXPECT_EQ(g_calls.size(), 1u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Block(second, i), Block(first, i)) << i;
  EXPECT_EQ(memcmp(second->abInk, first->abInk, 8), 0);
  EXPECT_EQ(second->fPlanes, first->fPlanes);
  // One step less of red makes another key: the whole colour has to match for a hit.
  Realize(0x336698);
  EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(RealizeBrushTest, HundredTwentyNinthColourEvictsTheLeastRecentlyUsed) {
  // Internal calls keep one brush alive at a time, while the cache fills with all 128 colours.
  for (DWORD c = 0; c < 128; ++c) ASSERT_NE(RealizeInternal(RB_DITHERCOLOR | c), nullptr);
  EXPECT_EQ(g_calls.size(), 128u);
  RealizeInternal(RB_DITHERCOLOR | 0);  // hit: colour 1 is now the oldest
  EXPECT_EQ(g_calls.size(), 128u);
  // The cache is full, so colour 128 takes the place of colour 1. Colour 0 must then still be a
  // hit at 129 calls, and colour 1 has to be translated anew as call 130.
  RealizeInternal(RB_DITHERCOLOR | 128);
  EXPECT_EQ(g_calls.size(), 129u);
  RealizeInternal(RB_DITHERCOLOR | 0);
  EXPECT_EQ(g_calls.size(), 129u);
  RealizeInternal(RB_DITHERCOLOR | 1);
  EXPECT_EQ(g_calls.size(), 130u);
  // Colour 1 is red 1, widened to 0x0101, which shows that the extra call was for the evicted
  // colour.
  EXPECT_EQ(g_calls.back().r, 0x0101);
}

// The second tile set needs COLORFLAG_GRAPHICS_BLACK_CMYK and, besides that, either no colour
// matching or black taken from the module. Slots 4 and 5 replace 1 and 2 when the job is an Anoto
// job and the drawing mode is 1; either one alone is not enough.
TEST_F(RealizeBrushTest, TileSetsAndTransformSlotsByMode) {
  const struct Case {
    const char* name;
    WORD colorFlags;
    SHORT matchMode;
    LONG anoto;
    SHORT anotoMode;
    std::vector<int> slots;  // one call per tile set
  } cases[] = {
      {"one set", 0, 0, 0, 0, {1}},
      {"graphics black in CMYK, no matching", COLORFLAG_GRAPHICS_BLACK_CMYK, 0, 0, 0, {1, 2}},
      {"graphics black in CMYK, black from module",
       COLORFLAG_GRAPHICS_BLACK_CMYK | COLORFLAG_BLACK_FROM_MODULE,
       1,
       0,
       0,
       {1, 2}},
      {"graphics black in CMYK under matching", COLORFLAG_GRAPHICS_BLACK_CMYK, 1, 0, 0, {1}},
      {"Anoto drawing", COLORFLAG_GRAPHICS_BLACK_CMYK, 0, 1, 1, {4, 5}},
      {"Anoto job, normal drawing", COLORFLAG_GRAPHICS_BLACK_CMYK, 0, 1, 0, {1, 2}},
      {"Anoto mode without an Anoto job", 0, 0, 0, 1, {1}},
  };
  for (const Case& c : cases) {
    pdev_->devmode.wColorFlags = c.colorFlags;
    pdev_->devmode.wColorMatchMode = c.matchMode;
    pdev_->nAnoto = c.anoto;
    pdev_->wAnotoMode = c.anotoMode;
    // The same colour is used in each case. Without this a later case would be a hit and log no
    // call.
    EmptyBrushCache(pdev_);
    g_calls.clear();
    RealizedBrush* b = Realize(0xC08040);
    ASSERT_NE(b, nullptr) << c.name;
    ASSERT_EQ(g_calls.size(), c.slots.size()) << c.name;
    for (size_t s = 0; s < c.slots.size(); ++s) {
      EXPECT_EQ(g_calls[s].transform, Slot(c.slots[s])) << c.name;
      // The first set is translated to four channels and the second to COLOR_5_CHANNEL. The
      // callback fills the same cmyk fields for both, which is why the two sets have equal levels
      // here.
      EXPECT_EQ(g_calls[s].out, s == 0 ? COLOR_CMYK : COLOR_5_CHANNEL) << c.name;
    }
    // The second set has the first set's sizes and, at the same levels, tiles.
    for (int p = 0; p < 4; ++p) {
      if (c.slots.size() == 2) {
        EXPECT_EQ(Block(b, 4 + p), Block(b, p)) << c.name << " plane " << p;
        EXPECT_EQ(b->abInk[4 + p], b->abInk[p]) << c.name;
      } else {
        EXPECT_EQ(BrushBlockSize(b, 4 + p), 0u) << c.name;
      }
    }
  }
}

// A mono level is 255 minus the grey value: mid grey gives 127 and passes the eight black
// thresholds from 0 to 112, red gives 179 and passes twelve, up to 176. When the module is asked,
// it gets that grey in all three channels, and the low byte of its K is the level: 0xFF40 gives
// 0x40.
TEST_F(RealizeBrushTest, MonoJobMakesOnlyTheBlackTile) {
  const struct Case {
    const char* name;
    DWORD rgb;
    SHORT tonerSave, darkness, contrast;
    WORD moduleBlack;  // answer of the module, when it is asked
    bool asks;
    BYTE level;
    Bytes tile;
  } cases[] = {
      {"mid grey", 0x808080, 0, 128, 128, 0, false, 127, {0xFF, 0x00}},
      {"red: 255 - (77 x 255 >> 8)", 0x0000FF, 0, 128, 128, 0, false, 179, {0xFF, 0xF0}},
      {"white", 0xFFFFFF, 0, 128, 128, 0, false, 0, {0x00, 0x00}},
      {"toner saving asks the module", 0x808080, 1, 128, 128, 0xFF40, true, 0x40, {0xF0, 0x00}},
      {"darkness asks the module", 0x808080, 0, 100, 128, 0x0080, true, 0x80, {0xFF, 0x00}},
      {"contrast asks the module", 0x808080, 0, 128, 200, 0x0000, true, 0, {0x00, 0x00}},
  };
  pdev_->devmode.wColorMode = 0;
  g_fixed = true;
  for (const Case& c : cases) {
    pdev_->devmode.UDTonerSave = c.tonerSave;
    pdev_->devmode.UDDarkness = c.darkness;
    pdev_->devmode.UDContrast = c.contrast;
    // The colour channels are not zero, so any use of them would show in the checks that the first
    // three planes have no block, level or flag.
    g_fixedAnswer = {0x1111, 0x2222, 0x3333, c.moduleBlack};
    g_calls.clear();
    // Colour 0x808080 returns in several cases and the cache is not emptied in between. The module
    // still has to be asked when a setting is off neutral, so a remembered tile must not answer.
    RealizedBrush* b = Realize(c.rgb);
    ASSERT_NE(b, nullptr) << c.name;
    ASSERT_EQ(g_calls.size(), c.asks ? 1u : 0u) << c.name;
    if (c.asks) {
      EXPECT_EQ(g_calls[0].transform, Slot(1)) << c.name;
      EXPECT_EQ(g_calls[0].out, COLOR_CMYK) << c.name;
      EXPECT_EQ(g_calls[0].r, 0x8080) << c.name;  // Y of mid grey is 128
      EXPECT_EQ(g_calls[0].g, 0x8080) << c.name;
      EXPECT_EQ(g_calls[0].b, 0x8080) << c.name;
    }
    EXPECT_EQ(b->abInk[3], c.level) << c.name;
    EXPECT_EQ(b->fPlanes, c.level != 0 ? BRUSH_INK_K : 0u) << c.name;
    EXPECT_EQ(Block(b, 3), c.tile) << c.name;
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(BrushBlockSize(b, p), 0u) << c.name;
      EXPECT_EQ(b->abInk[p], 0) << c.name;
    }
  }
  // An Anoto page drawn in mode 2 uses the mono screens in a colour job too.
  pdev_->devmode.wColorMode = 1;
  // Back to neutral settings, so the level 127 has to come from the grey value with no call
  // logged.
  pdev_->devmode.UDDarkness = pdev_->devmode.UDContrast = 128;
  pdev_->devmode.UDTonerSave = 0;
  pdev_->wAnotoMode = 2;
  g_calls.clear();
  RealizedBrush* b = Realize(0x808080);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(BrushBlockSize(b, 0), 0u);
  EXPECT_EQ(b->abInk[3], 127);
}

TEST_F(RealizeBrushTest, SpecialBlackFillsEveryBlockWithoutTheModule) {
  // This flag brings in the second tile set, so blocks 4 to 7 exist and can be checked as well.
  pdev_->devmode.wColorFlags = COLORFLAG_GRAPHICS_BLACK_CMYK;
  RealizedBrush* b = RealizeInternal(RB_DITHERCOLOR | BRUSH_SPECIAL_BLACK);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(g_calls.empty());
  // The special marker is removed from the stored colour, which leaves plain black, 0.
  EXPECT_EQ(b->dwColor, DWORD(RB_DITHERCOLOR));
  // K alone is flagged, although all eight levels are 255 and all eight blocks are solid.
  EXPECT_EQ(b->fPlanes, BRUSH_INK_K);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(b->abInk[i], 255) << i;
    EXPECT_NE(BrushBlockSize(b, i), 0u) << i;
    EXPECT_EQ(Block(b, i), Bytes(BrushBlockSize(b, i), 0xFF)) << i;
  }
  EXPECT_EQ(pdev_->pSolidBrush, b);
}

TEST_F(RealizeBrushTest, InternalBrushReplacesTheSolidBrush) {
  RealizedBrush* first = RealizeInternal(RB_DITHERCOLOR | 0x102030);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pdev_->pSolidBrush, first);
  EXPECT_EQ(first->pbo, nullptr);
  // Counted with one brush and its cache entry in place, as the base for the two comparisons
  // below.
  const size_t withOne = plat::LiveMemoryBlocks();
  RealizedBrush* second = RealizeInternal(RB_DITHERCOLOR | 0x405060);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(pdev_->pSolidBrush, second);
  // The old brush went; only the new brush's cache entry blocks came.
  EXPECT_EQ(plat::LiveMemoryBlocks(), withOne + 4);
  // A realization that fails leaves no brush behind.
  g_fail = true;
  // The old brush is freed before the new colour is translated. A failure therefore leaves the
  // record without a brush and one block fewer, and adds nothing to the cache.
  EXPECT_EQ(RealizeInternal(RB_DITHERCOLOR | 0x708090), nullptr);
  EXPECT_EQ(pdev_->pSolidBrush, nullptr);
  EXPECT_EQ(plat::LiveMemoryBlocks(), withOne + 4 - 1);
}

TEST_F(RealizeBrushTest, FailedTranslationRealizesNothingAndCachesNothing) {
  g_fail = true;
  EXPECT_EQ(Realize(0x123456), nullptr);
  EXPECT_EQ(pdev_->pBrushCache->cUsed, 0u);
  // A missing callback has to fail in the same way as one that returns FALSE.
  pdev_->pfnTranslateColors = nullptr;
  EXPECT_EQ(Realize(0x123456), nullptr);
}

TEST_F(RealizeBrushTest, FailedBrushAllocationGivesNoBrush) {
  ASSERT_NE(RealizeInternal(RB_DITHERCOLOR | 0x102030), nullptr);
  // The very next allocation fails, which is the one for the new brush. The earlier solid brush is
  // gone by then, so the record must end with null and not with a stale pointer.
  plat::FailNthAllocation(1);
  EXPECT_EQ(RealizeInternal(RB_DITHERCOLOR | 0x405060), nullptr);
  plat::ResetMemoryHooks();
  EXPECT_EQ(pdev_->pSolidBrush, nullptr);

  BRUSHOBJ* pbo = NewBrushObject(RB_DITHERCOLOR | 0x405060);
  // A brush with a BRUSHOBJ takes its memory from the engine, which has its own failure hook.
  plat::gdi::FailEngineAllocation(1);
  EXPECT_FALSE(DrvRealizeBrush(pbo, &target_, nullptr, nullptr, nullptr, RB_DITHERCOLOR | 0x405060));
  plat::gdi::FailEngineAllocation(0);
  EXPECT_EQ(pbo->pvRbrush, nullptr);
  EXPECT_EQ(g_calls.size(), 1u);  // nothing is asked for a brush that has no memory
}

// Level 200 gives 200 >> 6 = 3 for cell 0 and 200 >> 7 = 1 for cell 1. The cells 0, 1, 1, 0 become
// 11 01 01 11, or 0xD7, and factor 2 repeats the four pixels to fill two bytes.
TEST_F(RealizeBrushTest, TwoBitTilesComeFromTheLevelTable) {
  for (int v = 0; v < 256; ++v) {
    g_levels[2 * v] = BYTE(v >> 6);
    g_levels[2 * v + 1] = BYTE(v >> 7);
  }
  pdev_->wResMode = RESMODE_2BPP;
  // With the other screens cleared, the first three planes have no tile and take no room.
  memset(&pdev_->htColor, 0, sizeof pdev_->htColor);
  HalftoneScreen& k = pdev_->htColor.screen[3];
  k = Screen(4, 1, 4, g_cells);
  k.pLevelTable = g_levels;
  // The 8 level bits match the table's 256 levels, and the 2 is its number of entries per level.
  k.dwLevelBits = 8;
  k.nLevels = 2;
  pdev_->pColorWidthFactors = kTwoBitFactors;
  g_fixed = true;
  g_fixedAnswer = {0, 0, 0, 200 * 0x101};
  RealizedBrush* b = Realize(0x000000);
  ASSERT_NE(b, nullptr);
  // Levels 3, 1, 1, 3 twice: 11 01 01 11.
  EXPECT_EQ(Block(b, 3), (Bytes{0xD7, 0xD7}));
  for (int p = 0; p < 3; ++p) EXPECT_EQ(BrushBlockSize(b, p), 0u);
  EXPECT_EQ(b->fPlanes, BRUSH_INK_K);
}

// The parts lie in one allocation in this order: header, pattern rows, palette, tiles, mask bits.
// Each offset checked below is the sum of the parts before it.
TEST_F(RealizeBrushTest, PatternPaletteAndMaskAreCarried) {
  // A 16-bit 3 x 2 pattern whose pixels the translation table turns into colours.
  alignas(4) BYTE pattern[2][8] = {{0, 0, 1, 0, 2, 0, 0, 0}, {2, 0, 1, 0, 0, 0, 0, 0}};
  SURFOBJ pat{};
  // The three pixels of a row become 3 bytes each, and 9 is rounded up to a multiple of four,
  // hence 12 bytes a row and 24 for both.
  pat.sizlBitmap = {3, 2};
  pat.iBitmapFormat = BMF_16BPP;
  pat.pvBits = pat.pvScan0 = pattern;
  pat.lDelta = 8;
  const ULONG table[3] = {0x112233, 0x445566, 0x778899};
  XLATEOBJ* pxlo = plat::gdi::CreateXlateFromTable(table, 3);
  ASSERT_NE(pxlo, nullptr);
  // A bottom-up 10 x 3 mask: pvScan0 is the top row, rows step backwards.
  alignas(4) BYTE maskBits[3][4] = {{0xC0, 0x40, 0, 0}, {0x80, 0x00, 0, 0}, {0xFF, 0xC0, 0, 0}};
  SURFOBJ mask{};
  mask.sizlBitmap = {10, 3};
  mask.iBitmapFormat = BMF_1BPP;
  mask.pvBits = maskBits;
  // Starting at the last row in memory with a negative step makes FF C0 the top row. The copy has
  // to turn the rows round and step by +4.
  mask.pvScan0 = maskBits[2];
  mask.lDelta = -4;

  RealizedBrush* b = Realize(0x000000, &pat, &mask, pxlo);
  ASSERT_NE(b, nullptr);
  const BYTE* base = reinterpret_cast<const BYTE*>(b);
  EXPECT_EQ(b->psoPattern, &pat);
  EXPECT_EQ(b->cxPattern, 3u);
  EXPECT_EQ(b->cyPattern, 2u);
  EXPECT_EQ(b->cbPatternRow, 12u);
  EXPECT_EQ(b->iPatternFormat, DWORD(BMF_24BPP));
  EXPECT_EQ(b->fPatternFlags & BMF_TOPDOWN, DWORD(BMF_TOPDOWN));
  const Bytes rows(base + sizeof(RealizedBrush), base + sizeof(RealizedBrush) + 24);
  // Each pixel index is replaced by its table colour with the low byte first: 0x112233 is stored
  // as 33 22 11. The last three bytes of a row are zero padding.
  EXPECT_EQ(rows, (Bytes{0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 0, 0, 0,  //
                         0x99, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0, 0, 0}));
  ASSERT_EQ(b->cPalette, 3u);
  EXPECT_EQ(b->dwPaletteOffset, sizeof(RealizedBrush) + 24);
  EXPECT_EQ(memcmp(base + b->dwPaletteOffset, table, sizeof table), 0);
  // Three palette entries of 4 bytes lie between the pattern rows and the first tile.
  EXPECT_EQ(b->adwOffset[0], b->dwPaletteOffset + 12);

  ASSERT_NE(b->psoMask, nullptr);
  // The mask's SURFOBJ lies inside the brush's own memory, behind tiles of odd sizes, so its start
  // has to be rounded up for the pointers it holds.
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(b->psoMask) % 8, 0u);
  EXPECT_GE(reinterpret_cast<const BYTE*>(b->psoMask), base + b->dwTilesEnd);
  EXPECT_EQ(b->cbMaskRow, 4u);
  EXPECT_EQ(b->psoMask->lDelta, 4);
  // Ten pixels need 2 bytes, rounded up to 4, and there are three rows.
  EXPECT_EQ(b->psoMask->cjBits, 12u);
  EXPECT_EQ(b->psoMask->sizlBitmap.cx, 10);
  EXPECT_EQ(b->psoMask->fjBitmap & BMF_TOPDOWN, BMF_TOPDOWN);
  EXPECT_EQ(b->psoMask->pvScan0, base + b->adwOffset[8]);
  EXPECT_EQ(b->psoMask->pvBits, b->psoMask->pvScan0);
  const BYTE* m = static_cast<const BYTE*>(b->psoMask->pvScan0);
  EXPECT_EQ(Bytes(m, m + 12), (Bytes{0xFF, 0xC0, 0, 0, 0x80, 0x00, 0, 0, 0xC0, 0x40, 0, 0}));
  // The tiles are still those of the colour.
  EXPECT_EQ(Block(b, 3), (Bytes{0xFF, 0xFF}));
  plat::gdi::DeleteXlate(pxlo);
}

// Without a translation an 8-bit pattern keeps its format. The rows are copied with their pad
// byte, so the 0xEE at the end of each shows up in the brush.
TEST_F(RealizeBrushTest, EightBitPatternRowsAreCopied) {
  alignas(4) BYTE pattern[2][4] = {{1, 2, 3, 0xEE}, {4, 5, 6, 0xEE}};
  SURFOBJ pat{};
  pat.sizlBitmap = {3, 2};
  pat.iBitmapFormat = BMF_8BPP;
  pat.fjBitmap = BMF_DONTCACHE;
  pat.pvBits = pat.pvScan0 = pattern;
  pat.lDelta = 4;
  RealizedBrush* b = Realize(0xFFFFFF, &pat);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->iPatternFormat, DWORD(BMF_8BPP));
  // The source's own flags are carried over, with BMF_TOPDOWN added because the rows are stored
  // from the top.
  EXPECT_EQ(b->fPatternFlags, DWORD(BMF_DONTCACHE | BMF_TOPDOWN));
  EXPECT_EQ(b->cbPatternRow, 4u);
  const BYTE* rows = reinterpret_cast<const BYTE*>(b) + sizeof(RealizedBrush);
  EXPECT_EQ(Bytes(rows, rows + 8), (Bytes{1, 2, 3, 0xEE, 4, 5, 6, 0xEE}));
  EXPECT_EQ(b->psoMask, nullptr);
  // With no mask nothing follows the tiles, so the ninth offset equals their end.
  EXPECT_EQ(b->adwOffset[8], b->dwTilesEnd);
}

// Tiles made with an old transform or old screens are never used again.
TEST_F(RealizeBrushTest, CacheIsEmptiedWhenTransformsOrScreensChange) {
  pdev_->pfnCopyColorTransformMToH = FakeCopy;
  pdev_->pfnFreeColorTransform = FakeFree;
  const std::vector<BYTE> blob = ValidBlob();
  const WORD anotoMode0 = 0;
  std::vector<BYTE> tones(1024);
  for (int i = 0; i < 1024; ++i) tones[i] = BYTE(i);
  const struct Case {
    const char* name;
    ULONG code;
    const void* in;
    ULONG cjIn;
    bool dropScreens;
  } cases[] = {
      {"colour data of slot 1", 11041, blob.data(), ULONG(blob.size()), false},
      {"colour data of slot 5", 11074, blob.data(), ULONG(blob.size()), false},
      {"Anoto drawing mode", DRVESC_SET_ANOTO_MODE, &anotoMode0, 2, false},
      {"tone table while the screens are unbuilt", DRVESC_SET_TONE_TABLE, tones.data(), 1024, true},
  };
  // The job is an Anoto job but the drawing mode stays 0, so colours still go through slot 1, as
  // the last check expects.
  pdev_->nAnoto = 1;
  for (const Case& c : cases) {
    ASSERT_NE(Realize(0x445566), nullptr) << c.name;
    // The first realization may be a hit or a miss, depending on the case before. Clearing the log
    // after it leaves just the second one to be counted.
    g_calls.clear();
    // Set by hand to a real colour, so that the reset to BRUSH_CACHE_NO_KEY can be seen.
    pdev_->dwSolidBrushKey = 0x445566;
    if (c.dropScreens) {
      // The arrays are static, so the screens are forgotten by zeroing and not freed.
      memset(&pdev_->htColor, 0, sizeof pdev_->htColor);
      memset(&pdev_->htMono, 0, sizeof pdev_->htMono);
    }
    DrvEscape(&target_, c.code, c.cjIn, const_cast<void*>(c.in), 0, nullptr);
    EXPECT_EQ(pdev_->pBrushCache->cUsed, 0u) << c.name;
    EXPECT_EQ(pdev_->dwSolidBrushKey, BRUSH_CACHE_NO_KEY) << c.name;
    // The returned brush is not checked, since the last case has no screens left. The log alone
    // shows that the colour was translated again.
    Realize(0x445566);
    EXPECT_EQ(g_calls.size(), 1u) << c.name;
  }
  // Compared with the handle now in the record and not with Slot(1), because new colour data for
  // slot 1 puts another handle there.
  EXPECT_EQ(g_calls.back().transform, pdev_->ahTransform[1]);
}

}  // namespace

namespace {

// The colour module installed with the driver: without a transform it gives
// C, M, Y = 255 - R, G, B and K the smallest of the three, each v * 0x101.
class RealizeBrushWithColorModuleTest : public plat_testing::DriverTest {
 protected:
  // The base class comes first, because the printer and driver folder used below are its work. The
  // path in g_wszDriverPath and the printer handle must be in place before LoadColorModule is
  // called.
  void SetUp() override {
    DriverTest::SetUp();
    std::u16string name = kPrinterName;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &d));
    std::u16string path = installed_.driverFolder + u"\\VRDX_UM.DLL";
    lstrcpynW(g_wszDriverPath, path.c_str(), MAX_PATH);
    pdev_ = static_cast<DriverPdev*>(GlobalAlloc(GPTR, sizeof(DriverPdev)));
    ASSERT_NE(pdev_, nullptr);
    pdev_->hPrinter = printer_;
    pdev_->devmode.wColorMode = 1;
    // The flag asks for the second tile set, so both sets are checked against the real module.
    pdev_->devmode.wColorFlags = COLORFLAG_GRAPHICS_BLACK_CMYK;
    pdev_->pBrushCache = CreateBrushCache();
    ReadPrinterDataSettings(pdev_);
    ASSERT_TRUE(LoadColorModule(pdev_));
    pdev_->htColor.screen[0] = Screen(4, 2, 6, g_cyan);
    pdev_->htColor.screen[1] = Screen(8, 1, 8, g_magenta);
    pdev_->htColor.screen[2] = Screen(4, 4, 4, g_yellow);
    pdev_->htColor.screen[3] = Screen(16, 1, 16, g_black);
    pdev_->pColorWidthFactors = kColorFactors;
    // A device surface carries the record in dhsurf, whereas the bitmap target of the first
    // fixture carries it in dhpdev. Both ways of finding the record are thus used.
    target_.iType = STYPE_DEVICE;
    target_.dhsurf = reinterpret_cast<DHSURF>(pdev_);
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT in SetUp, so the record may not exist yet.
    if (pdev_ != nullptr) {
      memset(&pdev_->htColor, 0, sizeof pdev_->htColor);
      // The module is unloaded while the record that describes it is still there; freeing the
      // record comes after.
      UnloadColorModule(pdev_);
      FreePdev(pdev_);
    }
    // The path is a global and would otherwise stay set for later tests.
    g_wszDriverPath[0] = 0;
    if (printer_) ClosePrinter(printer_);
  }

  HANDLE printer_ = nullptr;
  DriverPdev* pdev_ = nullptr;
  SURFOBJ target_{};
};

TEST_F(RealizeBrushWithColorModuleTest, TilesAtTheLevelsTheModuleGives) {
  RealizedBrush* b = RealizeBrush(nullptr, &target_, nullptr, nullptr, nullptr, RB_DITHERCOLOR | 0xC08040);
  ASSERT_NE(b, nullptr);
  // The second set repeats the levels of the first, as the module's five-channel answer has the
  // same first four values for this colour.
  const BYTE ink[8] = {191, 127, 63, 63, 191, 127, 63, 63};
  EXPECT_EQ(memcmp(b->abInk, ink, 8), 0);
  EXPECT_EQ(b->fPlanes, BRUSH_INK_C | BRUSH_INK_M | BRUSH_INK_Y | BRUSH_INK_K);
  const Bytes want[4] = {{0xEE, 0xEE}, {0xF0}, {0xAA, 0x00, 0xAA, 0x00}, {0xF0, 0x00}};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(Block(b, p), want[p]) << p;
    EXPECT_EQ(Block(b, 4 + p), want[p]) << p;
  }
  // Pure red: no cyan, full magenta and yellow, no black.
  b = RealizeBrush(nullptr, &target_, nullptr, nullptr, nullptr, RB_DITHERCOLOR | 0x0000FF);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->abInk[0], 0);
  EXPECT_EQ(b->abInk[1], 255);
  EXPECT_EQ(b->abInk[2], 255);
  EXPECT_EQ(b->abInk[3], 0);
  EXPECT_EQ(b->fPlanes, BRUSH_INK_M | BRUSH_INK_Y);
  // The second internal call has freed the brush of the first colour, and the record now holds the
  // red one.
  EXPECT_EQ(pdev_->pSolidBrush, b);
}

}  // namespace
