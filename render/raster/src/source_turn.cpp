// Turning source bitmaps of every GDI format to sheet orientation.
#include "render_raster/source_turn.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render_core/driver_pdev.h"

namespace {

// Source pixel (x0 + xi i + xj j, y0 + yi i + yj j) for output row i, pixel j.
struct Walk {
  // Source pixel of output row 0, pixel 0.
  LONG x0, y0;
  // Source step from one output row to the next; in a quarter turn it moves along x, in a half
  // turn along y.
  LONG xi, yi;
  // Source step from one output pixel to the next, along the other axis.
  LONG xj, yj;
  LONG cRows;    // output rows
  LONG cPixels;  // pixels per output row
};

// Right and bottom are exclusive. Empty or mirrored rectangles are refused, so the walks can index
// the bitmap without checking each pixel.
bool RectInside(const SURFOBJ* pso, const RECTL* prcl) {
  return pso != nullptr && prcl != nullptr && pso->pvScan0 != nullptr && prcl->left >= 0 && prcl->top >= 0 &&
         prcl->left < prcl->right && prcl->top < prcl->bottom && prcl->right <= pso->sizlBitmap.cx &&
         prcl->bottom <= pso->sizlBitmap.cy;
}

// For a rectangle 3 wide and 2 high at the origin, TURN_CW90 gives 3 rows of 2 pixels, row 0
// reading (0,1), (0,0). TURN_CCW90 starts row 0 at (2,0) and goes down to (2,1). TURN_HALF keeps 2
// rows of 3 and starts at (2,1), going left.
bool MakeWalk(const RECTL& r, TurnKind kind, Walk* w) {
  const LONG cx = r.right - r.left, cy = r.bottom - r.top;
  switch (kind) {
    case TURN_CW90:
      *w = {r.left, r.bottom - 1, 1, 0, 0, -1, cx, cy};
      return true;
    case TURN_HALF:
      *w = {r.right - 1, r.bottom - 1, 0, -1, -1, 0, cy, cx};
      return true;
    case TURN_CCW90:
      *w = {r.right - 1, r.top, -1, 0, 0, 1, cx, cy};
      return true;
    default:
      return false;
  }
}

// The work buffer when it is large enough (cleared unless the caller
// writes every byte), else a new zeroed block.
BYTE* TurnBuffer(DriverPdev* pdev, uint64_t cb, bool clear) {
  if (cb == 0 || cb > 0x7FFFFFFFu) return nullptr;
  // The result may be pWork itself, so a caller must compare the pointer before freeing it, and
  // the next turn into the buffer overwrites the picture.
  if (pdev != nullptr && pdev->pWork != nullptr && pdev->cbWork >= cb) {
    if (clear) memset(pdev->pWork, 0, size_t(cb));
    return pdev->pWork;
  }
  return static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(cb)));
}

// Checks, plans and allocates; the caller fills the rows.
BYTE* BeginTurn(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind, ULONG iFormat,
                Walk* w, LONG* plStride, bool clear = true) {
  // The rectangle is checked first because MakeWalk takes its corners as valid pixels.
  if (!RectInside(pso, prcl) || !MakeWalk(*prcl, kind, w)) return nullptr;
  const LONG stride = PackedStride(iFormat, w->cPixels);
  if (stride <= 0) return nullptr;
  *plStride = stride;
  return TurnBuffer(pdev, uint64_t(stride) * uint64_t(w->cRows), clear);
}

// y counts from pvScan0 in steps of the signed lDelta, so row 0 is the top row of bottom-up
// bitmaps as well.
const BYTE* ScanLine(const SURFOBJ* pso, LONG y) {
  return static_cast<const BYTE*>(pso->pvScan0) + ptrdiff_t(y) * pso->lDelta;
}

// Whole-byte pixels, in square tiles so that the source rows a turn walks
// across stay in cache; every pixel byte is written, the row pads cleared.
template <int B>
BYTE* TurnBytes(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind, ULONG iFormat,
                LONG* plStride) {
  Walk w;
  LONG stride = 0;
  // No clearing here: the loops below write each pixel byte and each row pad, even when the work
  // buffer holds old data.
  BYTE* out = BeginTurn(pdev, pso, prcl, kind, iFormat, &w, &stride, false);
  if (out == nullptr) return nullptr;
  if (plStride != nullptr) *plStride = stride;
  // Source bytes between neighbouring output pixels: minus lDelta for TURN_CW90, plus lDelta for
  // TURN_CCW90, minus B for a half turn.
  const ptrdiff_t step = ptrdiff_t(w.yj) * pso->lDelta + ptrdiff_t(w.xj) * B;
  const size_t used = size_t(w.cPixels) * B;
  constexpr LONG kTile = 32;
  for (LONG i0 = 0; i0 < w.cRows; i0 += kTile) {
    const LONG i1 = i0 + kTile < w.cRows ? i0 + kTile : w.cRows;
    // Pads are cleared once per band of rows, outside the column tiles. A 24-bit row of 5 pixels
    // uses 15 of its 16 bytes, so one byte is cleared.
    for (LONG i = i0; i < i1; ++i) memset(out + ptrdiff_t(i) * stride + used, 0, size_t(stride) - used);
    for (LONG j0 = 0; j0 < w.cPixels; j0 += kTile) {
      const LONG j1 = j0 + kTile < w.cPixels ? j0 + kTile : w.cPixels;
      for (LONG i = i0; i < i1; ++i) {
        // Each tile row finds its first source pixel afresh from the walk; after that, adding step
        // is enough.
        const BYTE* p =
            ScanLine(pso, w.y0 + w.yi * i + w.yj * j0) + ptrdiff_t(w.x0 + w.xi * i + w.xj * j0) * B;
        BYTE* q = out + ptrdiff_t(i) * stride + ptrdiff_t(j0) * B;
        for (LONG j = j0; j < j1; ++j, p += step, q += B) memcpy(q, p, B);
      }
    }
  }
  return out;
}

}  // namespace

// The back side counts as turned only when both low bits of wPageTurn are set. In landscape that
// reverses the quarter turn; in portrait it makes a half turn.
TurnKind SourceTurnKind(const DriverPdev* pdev) {
  if (pdev == nullptr) return TURN_NONE;
  const bool backTurned = (pdev->devmode.wPageTurn & 3) == 3;
  if (pdev->fLandscapeTurn != 0) return backTurned ? TURN_CW90 : TURN_CCW90;
  return backTurned ? TURN_HALF : TURN_NONE;
}

LONG PackedStride(ULONG iFormat, LONG cx) {
  // The upper limit keeps the products below in 32 bits: 4 * 0x10000000 is 0x40000000. Zero means
  // no usable stride, and BeginTurn then gives up.
  if (cx < 1 || cx > 0x10000000) return 0;
  switch (iFormat) {
    case BMF_1BPP:
      // Rounds up to whole 32-bit words: 33 pixels give 64 >> 3 = 8 bytes.
      return ((cx + 31) >> 3) & ~3;
    case BMF_4BPP:
      return ((cx + 7) >> 1) & ~3;
    case BMF_8BPP:
      return (cx + 3) & ~3;
    case BMF_16BPP:
      // Adding 2 is enough because 2 * cx is even: 3 pixels give 8 bytes.
      return (2 * cx + 2) & ~3;
    case BMF_24BPP:
      return (3 * cx + 3) & ~3;
    case BMF_32BPP:
      return 4 * cx;
    default:
      return 0;
  }
}

BYTE* TurnSource1bpp(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind, LONG* plStride) {
  Walk w;
  LONG stride = 0;
  // The buffer must come back cleared, since the loop only sets one bits and leaves zeros
  // untouched.
  BYTE* out = BeginTurn(pdev, pso, prcl, kind, BMF_1BPP, &w, &stride);
  if (out == nullptr) return nullptr;
  if (plStride != nullptr) *plStride = stride;
  for (LONG i = 0; i < w.cRows; ++i) {
    LONG x = w.x0 + w.xi * i, y = w.y0 + w.yi * i;
    BYTE* q = out + ptrdiff_t(i) * stride;
    for (LONG j = 0; j < w.cPixels; ++j, x += w.xj, y += w.yj) {
      // The leftmost pixel is the top bit: x = 10 tests byte 1 with mask 0x20.
      if (ScanLine(pso, y)[x >> 3] & (0x80 >> (x & 7))) q[j >> 3] |= BYTE(0x80 >> (j & 7));
    }
  }
  return out;
}

BYTE* TurnSource4bpp(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind, LONG* plStride) {
  Walk w;
  LONG stride = 0;
  BYTE* out = BeginTurn(pdev, pso, prcl, kind, BMF_4BPP, &w, &stride);
  if (out == nullptr) return nullptr;
  if (plStride != nullptr) *plStride = stride;
  for (LONG i = 0; i < w.cRows; ++i) {
    LONG x = w.x0 + w.xi * i, y = w.y0 + w.yi * i;
    BYTE* q = out + ptrdiff_t(i) * stride;
    for (LONG j = 0; j < w.cPixels; ++j, x += w.xj, y += w.yj) {
      const BYTE b = ScanLine(pso, y)[x >> 1];
      const BYTE nibble = (x & 1) ? (b & 0x0F) : (b >> 4);
      // Even pixels go to the high nibble and odd ones to the low. OR keeps the neighbour's
      // nibble, which again needs the cleared buffer.
      q[j >> 1] |= (j & 1) ? nibble : BYTE(nibble << 4);
    }
  }
  return out;
}

BYTE* TurnSource8bpp(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind, LONG* plStride) {
  return TurnBytes<1>(pdev, pso, prcl, kind, BMF_8BPP, plStride);
}

BYTE* TurnSource16bpp(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind,
                      LONG* plStride) {
  return TurnBytes<2>(pdev, pso, prcl, kind, BMF_16BPP, plStride);
}

BYTE* TurnSource24bpp(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind,
                      LONG* plStride) {
  return TurnBytes<3>(pdev, pso, prcl, kind, BMF_24BPP, plStride);
}

BYTE* TurnSource32bpp(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind,
                      LONG* plStride) {
  return TurnBytes<4>(pdev, pso, prcl, kind, BMF_32BPP, plStride);
}

// Null means either that no turn applies or that the turn failed, so a caller cannot tell the two
// apart. On success the rows are top-down, *plStride bytes apart.
BYTE* RotateSourceBitmap(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, LONG* plStride) {
  // Indexed by format minus BMF_1BPP, so the order must follow the BMF_ values from 1 to 32 bits.
  static const PFN_TurnSource kTurners[] = {TurnSource1bpp,  TurnSource4bpp,  TurnSource8bpp,
                                            TurnSource16bpp, TurnSource24bpp, TurnSource32bpp};
  const TurnKind kind = SourceTurnKind(pdev);
  if (kind == TURN_NONE || pso == nullptr) return nullptr;
  // Keeps the index inside the table; the compressed formats have higher values and end here.
  if (pso->iBitmapFormat < BMF_1BPP || pso->iBitmapFormat > BMF_32BPP) return nullptr;
  return kTurners[pso->iBitmapFormat - BMF_1BPP](pdev, pso, prcl, kind, plStride);
}
