// Span painters: one clipped line segment into the page planes with the
// pen's brush tiles, by bits a pixel (1 or 2), colour or black only, and
// the pixel rule (the tile copied under the line, or ORed in for the
// mask-pen mix). Each steps along the major axis, works out the minor
// coordinate of every pixel and runs the line style.
#pragma once

#include "render_core/driver_pdev.h"
#include "render_raster/path_stroke.h"

struct RealizedBrush;

// a lies at the smaller major coordinate. vertical (a.x = b.x) and
// horizontal (a.y = b.y) are both false for styled lines; reversed: styled
// and given from b to a.
typedef BOOL (*PFN_PaintSpan)(DriverPdev* pdev, POINTL a, POINTL b, const RealizedBrush* brush, BOOL xMajor,
                              BOOL vertical, BOOL horizontal, BOOL reversed, const LINEATTRS* pla,
                              LineStyleState* pstyle);

BOOL PaintSpan1bppColor(DriverPdev* pdev, POINTL a, POINTL b, const RealizedBrush* brush, BOOL xMajor,
                        BOOL vertical, BOOL horizontal, BOOL reversed, const LINEATTRS* pla,
                        LineStyleState* pstyle);
BOOL PaintSpan1bppMono(DriverPdev* pdev, POINTL a, POINTL b, const RealizedBrush* brush, BOOL xMajor,
                       BOOL vertical, BOOL horizontal, BOOL reversed, const LINEATTRS* pla,
                       LineStyleState* pstyle);
BOOL PaintSpanAnd1bppColor(DriverPdev* pdev, POINTL a, POINTL b, const RealizedBrush* brush, BOOL xMajor,
                           BOOL vertical, BOOL horizontal, BOOL reversed, const LINEATTRS* pla,
                           LineStyleState* pstyle);
BOOL PaintSpanAnd1bppMono(DriverPdev* pdev, POINTL a, POINTL b, const RealizedBrush* brush, BOOL xMajor,
                          BOOL vertical, BOOL horizontal, BOOL reversed, const LINEATTRS* pla,
                          LineStyleState* pstyle);
BOOL PaintSpan2bppColor(DriverPdev* pdev, POINTL a, POINTL b, const RealizedBrush* brush, BOOL xMajor,
                        BOOL vertical, BOOL horizontal, BOOL reversed, const LINEATTRS* pla,
                        LineStyleState* pstyle);
BOOL PaintSpan2bppMono(DriverPdev* pdev, POINTL a, POINTL b, const RealizedBrush* brush, BOOL xMajor,
                       BOOL vertical, BOOL horizontal, BOOL reversed, const LINEATTRS* pla,
                       LineStyleState* pstyle);
BOOL PaintSpanAnd2bppColor(DriverPdev* pdev, POINTL a, POINTL b, const RealizedBrush* brush, BOOL xMajor,
                           BOOL vertical, BOOL horizontal, BOOL reversed, const LINEATTRS* pla,
                           LineStyleState* pstyle);
BOOL PaintSpanAnd2bppMono(DriverPdev* pdev, POINTL a, POINTL b, const RealizedBrush* brush, BOOL xMajor,
                          BOOL vertical, BOOL horizontal, BOOL reversed, const LINEATTRS* pla,
                          LineStyleState* pstyle);

// The painter for the device and the mix, called with the rest.
BOOL SelectSpanPainter(DriverPdev* pdev, POINTL a, POINTL b, const RealizedBrush* brush, BOOL xMajor,
                       BOOL vertical, BOOL horizontal, BOOL reversed, const LINEATTRS* pla,
                       LineStyleState* pstyle, MIX mix);
