// An independent model of a printed page: the page's rectangles and
// pictures put by hand into a 24-bit canvas of the device size, then through
// the colour module's own evaluator and thresholds with the transform block
// and the screens the driver is given, phased from the raster's top left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "colorconv/colorconv.h"
#include "driverdata/devmode.h"
#include "jobreader/job_reader.h"
#include "platform/windows.h"

namespace e2e {

// What a printer DC reports for a DEVMODE: the printable area in pixels,
// the resolution and the printable area's offset on the paper.
struct DeviceGeometry {
  int cx = 0, cy = 0;
  int dpiX = 0, dpiY = 0;
  int offX = 0, offY = 0;
};
bool QueryGeometry(const std::u16string& printer, const DriverDevmode& dm, DeviceGeometry* g);

// A page of flat rectangles (points, origin bottom left, as page
// descriptions give them) and pictures placed on whole device pixels.
struct ModelPage {
  struct Rect {
    double x, y, w, h;
    uint8_t rgb[3];
  };
  struct Picture {
    int x, y, w, h;            // device pixels
    std::vector<uint8_t> rgb;  // rows top to bottom
  };
  double widthPt = 595.276, heightPt = 841.89;
  std::vector<Rect> rects;
  std::vector<Picture> pictures;
};

// A deterministic photo-like picture: smooth ramps with a little texture.
ModelPage::Picture MakePicture(int x, int y, int w, int h, uint32_t seed);

// A 24-bit bottom-up BMP file of the picture.
std::vector<uint8_t> BmpFile(const ModelPage::Picture& pic);

// The page description of the page; pictures are written as PPM files
// beside it. Returns the page's path.
std::string WritePageFiles(const ModelPage& page, const DeviceGeometry& g, const std::string& dir,
                           const std::string& name);

// Top-down 24-bit rows (B, G, R), DWORD-aligned, white paper.
struct Canvas {
  int cx = 0, cy = 0;
  size_t stride = 0;
  std::vector<uint8_t> bgr;
};
Canvas DrawModelPage(const ModelPage& page, const DeviceGeometry& g);

// The canvas resampled to cx x cy: each new pixel takes the old pixel under
// its centre.
Canvas ScaleCanvas(const Canvas& in, int cx, int cy);
// The canvas turned by quarter turns counter-clockwise (0..3).
Canvas TurnCanvas(const Canvas& in, int quarterTurns);
// A white canvas.
Canvas BlankCanvas(int cx, int cy);
// Copies the canvas into `into` with its top left at (x, y), cut to `into`.
void PasteCanvas(const Canvas& page, int x, int y, Canvas* into);

// What sets a job's transforms and tone tables apart, as the printer
// interface chooses them from the job's settings: lines at 1200 dpi down the
// page, two bits a pixel, black and white; and which of the job's
// transforms: the bands' (pictures, and everything drawn into a band) or
// the brushes' (flat fills drawn by the engine into the page planes).
struct JobColor {
  bool fineLines = false;
  bool twoBit = false;
  bool mono = false;
  bool brush = false;
};

// The colour module with a transform block and the tone tables the printer
// interface sends for the job.
class ColorPath {
 public:
  ~ColorPath();
  bool Load(const std::u16string& driverFolder, const JobColor& job, std::string* error);

  HANDLE transform = nullptr;
  BYTE tone[1024] = {};
  PFN_TranslateStretchRGBBitmapToBinary toBinary = nullptr;
  PFN_TranslateStretchRGBBitmapToGrayBinary toGray = nullptr;
  PFN_TranslateColors translateColors = nullptr;

 private:
  HMODULE cmsc_ = nullptr;
  HMODULE cmsu_ = nullptr;
  PFN_FreeColorTransform free_ = nullptr;
};

// Owned copies of a built-in screen set. One bit: each threshold t becomes
// k - 1 with k the first level whose tone curve reaches t (255 when none
// does); without a tone table t - 1. Two bits: row v of each level table is
// the built-in row curve[v] (unchanged without a tone table).
struct Screens {
  HalftoneSet set{};
  std::vector<BYTE> matrix[4], levels[4];
};
void MakeScreens(const HalftoneSet& builtIn, const BYTE* toneTable, Screens* out);

// Planes of the model: cx pixels, lines, bits a pixel, ink = 1.
struct ModelPlanes {
  DWORD cx = 0, lines = 0, stride = 0, bits = 1;
  std::vector<uint8_t> plane[4];  // C, M, Y, K (mono: K only)
};
// Halftones the canvas into planes: the destination is the canvas at
// (xShift, yShift) with lineScale output lines a canvas row.
DWORD HalftoneCanvas(const ColorPath& color, const Canvas& canvas, Screens& screens, bool mono, DWORD bits,
                     DWORD cxPlane, DWORD lines, LONG xShift, LONG yShift, DWORD lineScale, ModelPlanes* out);

// ORs into the planes a DIB (header, palette, bits as the colour module
// reads them) halftoned 1:1 at (x, y) of the raster.
DWORD OverlayDib(const ColorPath& color, const BITMAPINFOHEADER* bih, const void* bits, LONG x, LONG y,
                 Screens& screens, bool mono, ModelPlanes* into);

inline DWORD FloorModulo(LONG a, DWORD m) {
  const int64_t r = int64_t(a) % int64_t(m);
  return DWORD(r < 0 ? r + m : r);
}

// Four-colour black of one-bit planes thinned as the plane mode does
// before writing a page: cb bytes of each plane (lines one pitch apart),
// read as little-endian 32-bit words, bit 31 first; composite black left
// under cyan, magenta and yellow only in single dots and the first dot of
// a pair, where the line below is not composite black too.
void ThinCompositeBlack(uint8_t* c, uint8_t* m, uint8_t* y, const uint8_t* k, size_t cb, size_t pitch);

// Pixels where a decoded plane and the model differ, over the larger of
// the two (missing lines are paper); `first` names the first difference.
size_t CountDifferences(const jobreader::Plane& printed, const ModelPlanes& model, int plane,
                        std::string* first);

// The level (0..3, 0..1 at one bit) of a decoded plane's pixel.
inline unsigned Level(const jobreader::Plane& p, uint32_t x, uint32_t y) {
  if (!p.present || p.blank || y >= p.lines || x >= p.width) return 0;
  const uint8_t* row = p.bits.data() + size_t(y) * p.stride;
  if (p.bitsPerPixel == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1u;
  return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
}

}  // namespace e2e
