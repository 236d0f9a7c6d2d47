// UI drawing on memory DCs: the DC's selected bitmap as a canvas of real
// pixels, the mixes of SetROP2 and of the ROP3 blits, and brush colours at a
// pixel. Coordinates are device pixels; the canvas clips to its bitmap.
#pragma once

#include <vector>

#include "../client/client.h"
#include "platform/wingdi_ui.h"

namespace plat::gdi::ui {

using client::BrushAttrs;
using client::Dc;
using client::Dib;
using client::PenAttrs;

// A memory DC (window DCs are memory DCs too), else null.
Dc* MemoryDc(HDC hdc);
// The 1x1 monochrome bitmap a new memory DC holds.
HGDIOBJ DefaultBitmap();

// A pixel row span [x0, x1) on row y.
struct Span {
  LONG y, x0, x1;
};

class Canvas {
 public:
  explicit Canvas(Dc* dc);
  bool Valid() const { return dib_ != nullptr; }
  LONG Width() const { return dib_ ? dib_->cx : 0; }
  LONG Height() const { return dib_ ? dib_->cy : 0; }
  bool Inside(LONG x, LONG y) const { return dib_ && x >= 0 && y >= 0 && x < dib_->cx && y < dib_->cy; }
  // The pixel as 0x00BBGGRR (a 1-bit pixel: black or white).
  COLORREF Get(LONG x, LONG y) const;
  void Put(LONG x, LONG y, COLORREF c);
  // Pen pixel through the DC's ROP2.
  void Mix(LONG x, LONG y, COLORREF pen);
  // A brush pixel: the brush's colour at (x, y) through the ROP2; hatch gaps
  // take the background colour when the DC is opaque and stay otherwise.
  void Brush(LONG x, LONG y, const BrushAttrs& b, bool useRop2 = true);
  // The brush's colour at (x, y); false for a hatch gap.
  bool BrushColor(const BrushAttrs& b, LONG x, LONG y, COLORREF* out) const;
  Dc* dc() const { return dc_; }
  const Dib* dib() const { return dib_; }

 private:
  BYTE* Row(LONG y) const;
  Dc* dc_;
  Dib* dib_;
};

// A colour as the DC resolves it: palette indices through the selected palette.
COLORREF Resolve(const Dc* dc, COLORREF c);
// Two colours mixed by an R2_* code, channel by channel.
COLORREF Rop2(int rop2, COLORREF pen, COLORREF dst);
// A ROP3 byte on pattern, source and destination colours.
COLORREF Rop3(BYTE rop, COLORREF pat, COLORREF src, COLORREF dst);

PenAttrs CurrentPen(const Dc* dc);
BrushAttrs CurrentBrush(const Dc* dc);
BrushAttrs BrushOf(HGDIOBJ h);

// Filled spans of a polygon set (vertices in pixels), sampled at the pixel
// points: left and top edges in, right and bottom edges out.
std::vector<Span> PolygonSpans(const std::vector<std::vector<POINT>>& figures, int fillMode);

}  // namespace plat::gdi::ui
