// Device raster engine benchmarks: a full A4 page at 600 dpi of a 24-bit
// bitmap blitted with SRCCOPY into the one-bit colour planes, on a portrait
// page (converted straight into the planes) and on a landscape page
// (converted in page orientation, turned and merged); and the landscape
// blit clipped to 1,000 horizontal bands (the clip enumeration and the
// landscape merge of the bands' column runs).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/internal/gdi_engine.h"
#include "render_core/draw_hooks.h"
#include "render_core/driver_pdev.h"

// Each benchmark builds a fake device and a source bitmap once, outside the timed loop, then times
// DeviceBitBlt alone on them. The device's surface carries the pdev pointer in both of its
// handles, and the pdev in turn points at planes and a screen matrix owned by the same object. The
// converter declared here is hooked into the pdev by hand, so the blit can reach it without any
// driver start-up. Fixed random seeds make the input the same in each run.
extern "C" DWORD TranslateStretchRGBBitmapToBinary(HANDLE hTransform, const void* pBits,
                                                   const BITMAPINFOHEADER* pHeader, const RECTL* prclSrc,
                                                   const RECTL* prclDst, const OutputPlaneSet* pPlanes,
                                                   const RECTL* prclClip, const HalftoneSet* pScreens, DWORD);

namespace {

// The width is a multiple of 8, so a one-bit plane line is exactly 620 bytes; another width would
// need rounding up where cbPlaneLine is set.
constexpr LONG kSheetW = 4960, kSheetH = 7016;  // A4 at 600 dpi
constexpr int kBands = 1000;

// A plane-mode device with four page planes and 16 x 16 screens.
class PageDevice {
 public:
  explicit PageDevice(bool landscape) {
    pdev_ = std::make_unique<DriverPdev>();
    DriverPdev* p = pdev_.get();
    p->dwSignature = p->dwSignature2 = DRIVER_PDEV_TAG;
    p->devmode.wColorMode = 1;
    p->devmode.wColorMatchMode = 1;
    p->wResolution = 600;
    // Only the logical size swaps for landscape, to 7016 x 4960. The planes keep the portrait
    // layout of 4960 pixels by 7016 lines, which is why a landscape blit has to be turned.
    p->fLandscapeTurn = landscape ? 1 : 0;
    p->cxLogical = landscape ? kSheetH : kSheetW;
    p->cyLogical = landscape ? kSheetW : kSheetH;
    p->cxPageArea = p->cxLogical;
    p->cyPageArea = p->cyLogical;
    p->cxPlane = DWORD(kSheetW);
    p->cbPlaneLine = DWORD(kSheetW / 8);
    p->cPageLinesRounded = DWORD(kSheetH);
    for (auto& plane : planes_) plane.assign(size_t(p->cbPlaneLine) * kSheetH, 0);
    p->pPlaneC = planes_[0].data();
    p->pPlaneM = planes_[1].data();
    p->pPlaneY = planes_[2].data();
    p->pPlaneK = planes_[3].data();
    std::mt19937 gen(7);
    matrix_.resize(256);
    // The remainder keeps thresholds in 0..254, so 255 never occurs in the matrix.
    for (auto& t : matrix_) t = BYTE(gen() % 255);
    // All screens of both sets share the one matrix of 16 rows of 16 bytes. They only borrow it,
    // so matrix_ must keep its 256 bytes and not be resized after this.
    for (HalftoneSet* set : {&p->htColor, &p->htColorTurned})
      for (HalftoneScreen& s : set->screen) {
        s.cx = s.cy = s.cbStride = 16;
        s.pMatrix = matrix_.data();
      }
    p->dwSolidBrushKey = 0xFFFFFFFFu;
    p->pfnTranslateStretchRGBBitmapToBinary = TranslateStretchRGBBitmapToBinary;
    surface_.iType = STYPE_DEVICE;
    surface_.dhpdev = reinterpret_cast<DHPDEV>(p);
    surface_.dhsurf = reinterpret_cast<DHSURF>(p);
    surface_.sizlBitmap = {p->cxLogical, p->cyLogical};
  }
  SURFOBJ* Surface() { return &surface_; }
  DriverPdev* Pdev() { return pdev_.get(); }

 private:
  std::unique_ptr<DriverPdev> pdev_;
  std::vector<BYTE> planes_[4];
  std::vector<BYTE> matrix_;
  SURFOBJ surface_{};
};

// A photo-like 24-bit bitmap: smooth gradients with noise, top-down.
struct Photo {
  // The surface below points into this buffer, so the vector must not be resized, nor the struct
  // copied and its source destroyed, while the surface is in use.
  std::vector<BYTE> bits;
  SURFOBJ so{};
  Photo(LONG w, LONG h) {
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16.
    const LONG stride = (3 * w + 3) & ~3;
    bits.resize(size_t(stride) * size_t(h));
    std::mt19937 gen(11);
    for (LONG y = 0; y < h; ++y) {
      BYTE* row = bits.data() + size_t(y) * size_t(stride);
      for (LONG x = 0; x < w; ++x) {
        const unsigned n = gen() & 15;
        // The gradient reaches 254 and the noise 15, so bright pixels can wrap: 254 + 15 = 269 is
        // stored as 13.
        row[3 * x] = BYTE((x * 255 / w + n) & 0xFF);
        row[3 * x + 1] = BYTE((y * 255 / h + n) & 0xFF);
        row[3 * x + 2] = BYTE(((x + y) * 127 / (w + h) + n) & 0xFF);
      }
    }
    so.sizlBitmap = {w, h};
    so.iBitmapFormat = BMF_24BPP;
    so.lDelta = stride;
    so.pvBits = so.pvScan0 = bits.data();
    so.cjBits = ULONG(bits.size());
    so.fjBitmap = BMF_TOPDOWN;
  }
};

void FullPageSrcCopy(benchmark::State& state, bool landscape) {
  PageDevice dev(landscape);
  const LONG w = dev.Pdev()->cxLogical, h = dev.Pdev()->cyLogical;
  Photo photo(w, h);
  for (auto _ : state) {
    // The rectangle and origin go in by non-const pointer, so they are set afresh for each pass.
    RECTL trg{0, 0, w, h};
    POINTL org{0, 0};
    if (!DeviceBitBlt(dev.Surface(), &photo.so, nullptr, nullptr, nullptr, &trg, &org, nullptr, nullptr,
                      nullptr, 0xCCCC))
      state.SkipWithError("blit failed");
  }
  // Items are pixels, 34,799,360 a pass in either orientation, so the two rates compare directly.
  state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}

void BM_FullPageSrcCopyPortrait(benchmark::State& state) {
  FullPageSrcCopy(state, false);
}
void BM_FullPageSrcCopyLandscape(benchmark::State& state) {
  FullPageSrcCopy(state, true);
}

BENCHMARK(BM_FullPageSrcCopyPortrait)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullPageSrcCopyLandscape)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThousandClipBandsLandscape(benchmark::State& state) {
  PageDevice dev(true);
  const LONG w = dev.Pdev()->cxLogical, h = dev.Pdev()->cyLogical;
  Photo photo(w, h);
  // Bands of 3 lines at an even pitch over the page's height.
  std::vector<RECTL> bands;
  // The landscape height of 4960 gives a pitch of 4, so 3-line bands leave one line between them.
  // A pitch of 3 or less would make neighbours touch or overlap.
  const LONG pitch = h / kBands;
  for (int i = 0; i < kBands; ++i) bands.push_back({0, i * pitch, w, i * pitch + 3});
  const RECTL page{0, 0, w, h};
  // The clip is made once before the loop, so its construction is not timed, and it is deleted
  // after the last blit.
  CLIPOBJ* clip = plat::gdi::CreateClip(bands.data(), ULONG(bands.size()), &page);
  for (auto _ : state) {
    RECTL trg = page;
    POINTL org{0, 0};
    if (!DeviceBitBlt(dev.Surface(), &photo.so, nullptr, clip, nullptr, &trg, &org, nullptr, nullptr, nullptr,
                      0xCCCC))
      state.SkipWithError("blit failed");
  }
  plat::gdi::DeleteClip(clip);
  // Items are bands here, not pixels, so this rate can't be set against the full-page ones.
  state.SetItemsProcessed(state.iterations() * int64_t(kBands));
}
BENCHMARK(BM_ThousandClipBandsLandscape)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
