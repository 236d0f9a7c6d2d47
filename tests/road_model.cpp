/*
 * Builds the ink planes a page should print by a second route and compares them with planes
 * decoded from a job. One ModelPage goes two ways: WritePageFiles turns it into a page
 * description, DrawModelPage paints it into a canvas, and both need the same DeviceGeometry to
 * agree. The canvas, scaled, turned or pasted as needed, passes through HalftoneCanvas, OverlayDib
 * adds further bitmaps, and CountDifferences sets the planes against the decoded ones.
 * ColorPath::Load has to succeed and MakeScreens has to run before any halftoning, and the Screens
 * are rephased on each call.
 */
#include "road_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "color_dcs/dcs.h"
#include "color_module/color_module.h"

namespace e2e {

// An offset of zero is valid and passes; a size or resolution that is not positive gives false,
// with g already filled in.
bool QueryGeometry(const std::u16string& printer, const DriverDevmode& dm, DeviceGeometry* g) {
  HDC hdc = CreateDCW(nullptr, printer.c_str(), nullptr, &dm.dm);
  if (!hdc) return false;
  g->cx = GetDeviceCaps(hdc, HORZRES);
  g->cy = GetDeviceCaps(hdc, VERTRES);
  g->dpiX = GetDeviceCaps(hdc, LOGPIXELSX);
  g->dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
  g->offX = GetDeviceCaps(hdc, PHYSICALOFFSETX);
  g->offY = GetDeviceCaps(hdc, PHYSICALOFFSETY);
  DeleteDC(hdc);
  return g->cx > 0 && g->cy > 0 && g->dpiX > 0 && g->dpiY > 0;
}

ModelPage::Picture MakePicture(int x, int y, int w, int h, uint32_t seed) {
  ModelPage::Picture pic{x, y, w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
  uint32_t state = seed * 2654435761u + 1;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      state = state * 1664525u + 1013904223u;
      const int noise = int(state >> 28) - 8;
      uint8_t* p = &pic.rgb[(size_t(row) * w + col) * 3];
      // The clamp comes before the narrowing, which would wrap: at the right edge 255 + 7 = 262
      // becomes 255, not 6. max(1, w - 1) keeps a picture one pixel wide from dividing by zero.
      p[0] = uint8_t(std::clamp(255 * col / std::max(1, w - 1) + noise, 0, 255));
      p[1] = uint8_t(std::clamp(255 * row / std::max(1, h - 1) + noise, 0, 255));
      p[2] = uint8_t(std::clamp(255 - 255 * (col + row) / std::max(1, w + h - 2) + noise, 0, 255));
    }
  return pic;
}

namespace {

// The page description's mapping of points to device pixels, rounded as the
// page player rounds it.
LONG MapX(double x, const DeviceGeometry& g) {
  // At 600 dpi and an offset of 100, x = 72 points is pixel 600 of the paper and 500 of the
  // printable area. Left of that area the result is negative, which Fill cuts off.
  return LONG(std::lround(x * (g.dpiX / 72.0))) - g.offX;
}
LONG MapY(double y, double heightPt, const DeviceGeometry& g) {
  return LONG(std::lround((heightPt - y) * (g.dpiY / 72.0))) - g.offY;
}

void Fill(Canvas& c, LONG left, LONG top, LONG right, LONG bottom, const uint8_t rgb[3]) {
  left = std::max<LONG>(left, 0), top = std::max<LONG>(top, 0);
  right = std::min<LONG>(right, c.cx), bottom = std::min<LONG>(bottom, c.cy);
  for (LONG y = top; y < bottom; ++y)
    for (LONG x = left; x < right; ++x) {
      uint8_t* p = &c.bgr[size_t(y) * c.stride + size_t(x) * 3];
      p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0];
    }
}

}  // namespace

std::string WritePageFiles(const ModelPage& page, const DeviceGeometry& g, const std::string& dir,
                           const std::string& name) {
  std::string json = "{\"page\": {\"width_pt\": " + std::to_string(page.widthPt) +
                     ", \"height_pt\": " + std::to_string(page.heightPt) + "}, \"ops\": [";
  bool first = true;
  auto num = [](double v) {
    char buf[64];
    // Seventeen significant digits carry a double through text unchanged, so the reader of the
    // page can round the same coordinates as MapX and MapY.
    snprintf(buf, sizeof buf, "%.17g", v);
    return std::string(buf);
  };
  for (const ModelPage::Rect& r : page.rects) {
    json += first ? "\n" : ",\n";
    first = false;
    json += "{\"op\": \"fill_rect\", \"x\": " + num(r.x) + ", \"y\": " + num(r.y) + ", \"w\": " + num(r.w) +
            ", \"h\": " + num(r.h) + ", \"rgb\": [" + num(r.rgb[0] / 255.0) + ", " + num(r.rgb[1] / 255.0) +
            ", " + num(r.rgb[2] / 255.0) + "]}";
  }
  for (size_t i = 0; i < page.pictures.size(); ++i) {
    const ModelPage::Picture& p = page.pictures[i];
    const std::string file = name + "-" + std::to_string(i) + ".ppm";
    std::ofstream out(dir + "/" + file, std::ios::binary);
    out << "P6\n" << p.w << " " << p.h << "\n255\n";
    out.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    // Whole pixels: the picture's corners land exactly on (x, y) and
    // (x + w, y + h) of the device.
    const double x = (p.x + g.offX) * 72.0 / g.dpiX;
    // The reverse of MapY for the bottom edge: with y = 500, h = 200, offset 100 and 600 dpi, 800
    // pixels are 96 points from the top, and 841.89 - 96 = 745.89. MapY takes that back to 700,
    // which is y + h.
    const double yBottom = page.heightPt - (p.y + p.h + g.offY) * 72.0 / g.dpiY;
    json += first ? "\n" : ",\n";
    first = false;
    json += "{\"op\": \"image\", \"x\": " + num(x) + ", \"y\": " + num(yBottom) +
            ", \"w\": " + num(p.w * 72.0 / g.dpiX) + ", \"h\": " + num(p.h * 72.0 / g.dpiY) +
            ", \"file\": \"" + file + "\"}";
  }
  json += "\n]}\n";
  const std::string path = dir + "/" + name + ".json";
  std::ofstream(path) << json;
  return path;
}

Canvas DrawModelPage(const ModelPage& page, const DeviceGeometry& g) {
  Canvas c;
  c.cx = g.cx, c.cy = g.cy;
  c.stride = (size_t(g.cx) * 3 + 3) & ~size_t(3);
  c.bgr.assign(c.stride * g.cy, 0xFF);
  // Rectangles go first and pictures over them, in the order WritePageFiles lists them. Each edge
  // is rounded by itself, so rectangles that share an edge in points meet without gap or overlap,
  // and one whose edges round to the same pixel leaves no mark.
  for (const ModelPage::Rect& r : page.rects)
    Fill(c, MapX(r.x, g), MapY(r.y + r.h, page.heightPt, g), MapX(r.x + r.w, g), MapY(r.y, page.heightPt, g),
         r.rgb);
  for (const ModelPage::Picture& p : page.pictures)
    for (int row = 0; row < p.h; ++row)
      for (int col = 0; col < p.w; ++col) {
        const int x = p.x + col, y = p.y + row;
        if (x < 0 || y < 0 || x >= c.cx || y >= c.cy) continue;
        Fill(c, x, y, x + 1, y + 1, &p.rgb[(size_t(row) * p.w + col) * 3]);
      }
  return c;
}

Canvas BlankCanvas(int cx, int cy) {
  Canvas c;
  c.cx = cx, c.cy = cy;
  c.stride = (size_t(cx) * 3 + 3) & ~size_t(3);
  c.bgr.assign(c.stride * size_t(cy), 0xFF);
  return c;
}

Canvas ScaleCanvas(const Canvas& in, int cx, int cy) {
  Canvas out = BlankCanvas(cx, cy);
  for (int y = 0; y < cy; ++y) {
    // The half puts the sample at the pixel's centre: from 4 rows to 2, rows 0 and 1 read rows 1
    // and 3. The last centre stays below in.cy, so sy needs no clamp.
    const int sy = int(std::floor((y + 0.5) * in.cy / cy));
    for (int x = 0; x < cx; ++x) {
      const int sx = int(std::floor((x + 0.5) * in.cx / cx));
      std::memcpy(&out.bgr[size_t(y) * out.stride + size_t(x) * 3],
                  &in.bgr[size_t(sy) * in.stride + size_t(sx) * 3], 3);
    }
  }
  return out;
}

Canvas TurnCanvas(const Canvas& in, int quarterTurns) {
  quarterTurns &= 3;
  const bool quarter = (quarterTurns & 1) != 0;
  Canvas out = BlankCanvas(quarter ? in.cy : in.cx, quarter ? in.cx : in.cy);
  for (int y = 0; y < in.cy; ++y)
    for (int x = 0; x < in.cx; ++x) {
      // Each source pixel is sent to its place, and the mapping is one to one, so no white gaps
      // stay. With one turn of a 3 x 2 canvas the top right pixel (2, 0) lands at (0, 0), the top
      // left.
      int u = x, v = y;  // where (x, y) lands
      if (quarterTurns == 1) u = y, v = in.cx - 1 - x;
      if (quarterTurns == 2) u = in.cx - 1 - x, v = in.cy - 1 - y;
      if (quarterTurns == 3) u = in.cy - 1 - y, v = x;
      std::memcpy(&out.bgr[size_t(v) * out.stride + size_t(u) * 3],
                  &in.bgr[size_t(y) * in.stride + size_t(x) * 3], 3);
    }
  return out;
}

void PasteCanvas(const Canvas& page, int x, int y, Canvas* into) {
  for (int row = 0; row < page.cy; ++row) {
    const int ty = y + row;
    if (ty < 0 || ty >= into->cy) continue;
    for (int col = 0; col < page.cx; ++col) {
      const int tx = x + col;
      if (tx < 0 || tx >= into->cx) continue;
      std::memcpy(&into->bgr[size_t(ty) * into->stride + size_t(tx) * 3],
                  &page.bgr[size_t(row) * page.stride + size_t(col) * 3], 3);
    }
  }
}

ColorPath::~ColorPath() {
  // The transform has to go before the libraries, because free_ points into cmsu_. After a Load
  // that stopped half way the members not reached are still null and are passed over.
  if (transform && free_) free_(transform);
  if (cmsu_) FreeLibrary(cmsu_);
  if (cmsc_) FreeLibrary(cmsc_);
}

bool ColorPath::Load(const std::u16string& driverFolder, const JobColor& job, std::string* error) {
  using PfnCreate =
      HGLOBAL(WINAPI*)(const CCMTransformParams*, const ColorAdjustment*, DWORD, int, const char*);
  using PfnDelete = BOOL(WINAPI*)(HGLOBAL);
  using PfnCopy = BOOL(WINAPI*)(HGLOBAL, void*, DWORD*);
  using PfnGamma = int(WINAPI*)(const DCSGammaParams*, const char*, uint8_t*);
  cmsc_ = LoadLibraryW((driverFolder + u"\\VRDXCMSC.DLL").c_str());
  cmsu_ = LoadLibraryW((driverFolder + u"\\VRDXCMSU.DLL").c_str());
  if (!cmsc_ || !cmsu_) {
    *error = "the colour modules do not load";
    return false;
  }
  auto create = reinterpret_cast<PfnCreate>(GetProcAddress(cmsc_, "CreateColorTransformCCMCache"));
  auto destroy = reinterpret_cast<PfnDelete>(GetProcAddress(cmsc_, "DeleteColorTransform"));
  auto copy = reinterpret_cast<PfnCopy>(GetProcAddress(cmsc_, "CopyColorTransformHToM"));
  auto gamma = reinterpret_cast<PfnGamma>(GetProcAddress(cmsc_, "DCS_GetGammaResource2"));
  auto take = reinterpret_cast<PFN_CopyColorTransformMToH>(GetProcAddress(cmsu_, "CopyColorTransformMToH"));
  free_ = reinterpret_cast<PFN_FreeColorTransform>(GetProcAddress(cmsu_, "FreeColorTransform"));
  toBinary = reinterpret_cast<PFN_TranslateStretchRGBBitmapToBinary>(
      GetProcAddress(cmsu_, "TranslateStretchRGBBitmapToBinary"));
  toGray = reinterpret_cast<PFN_TranslateStretchRGBBitmapToGrayBinary>(
      GetProcAddress(cmsu_, "TranslateStretchRGBBitmapToGrayBinary"));
  translateColors = reinterpret_cast<PFN_TranslateColors>(GetProcAddress(cmsu_, "TranslateColors"));
  if (!create || !destroy || !copy || !gamma || !take || !free_ || !toBinary || !toGray || !translateColors) {
    *error = "an export of the colour modules is missing";
    return false;
  }
  // The transform and the tone table for the job: 600 dpi across, 1200
  // down for fine lines; two-bit output takes the second table type; the
  // brushes take the second parameter set; brushes and black-and-white jobs
  // take the lookup table in place of the colour correction.
  CCMTransformParams params{};
  params.ccmEnabled = 1;
  params.lutKind = 1;
  params.inkMode = 3;
  params.paramSet = job.brush ? 1 : 0;
  params.lutFlag = job.mono || job.brush ? 1 : 0;
  params.xResolution = 600;
  params.yResolution = job.fineLines ? 1200 : 600;
  DCSGammaParams toneParams{};
  toneParams.kind = 1;
  toneParams.curveSet = 1;
  toneParams.xResolution = 600;
  toneParams.yResolution = uint16_t(params.yResolution);
  if (job.twoBit) params.tableType2 = toneParams.tableType2 = 2;
  ColorAdjustment adjustment{};
  HGLOBAL block = create(&params, &adjustment, 3, 1, nullptr);
  DWORD size = 0;
  if (!block || !copy(block, nullptr, &size) || size == 0) {
    *error = "no transform block";
    return false;
  }
  std::vector<uint8_t> bytes(size);
  const bool copied = copy(block, bytes.data(), &size);
  // Released before the result is looked at, so a failed copy does not leak it. transform then
  // stays null and the one test below covers both failures.
  destroy(block);
  if (copied) transform = take(bytes.data());
  if (!transform) {
    *error = "the colour module refuses the transform block";
    return false;
  }
  gamma(&toneParams, nullptr, tone);
  return true;
}

void MakeScreens(const HalftoneSet& builtIn, const BYTE* toneTable, Screens* out) {
  // This copies the pointers only; the loop then directs them to the vectors in out. A copied
  // Screens would for that reason still point into the vectors of the first.
  out->set = builtIn;
  for (int p = 0; p < 4; ++p) {
    HalftoneScreen& s = out->set.screen[p];
    if (s.cx == 0 || s.pMatrix == nullptr) continue;
    out->matrix[p].assign(s.pMatrix, s.pMatrix + size_t(s.cbStride) * s.cy);
    if (s.pLevelTable != nullptr && s.nLevels != 0) {
      const size_t n = s.nLevels;
      std::vector<BYTE>& lv = out->levels[p];
      lv.assign(s.pLevelTable, s.pLevelTable + 256 * n);
      // s.pLevelTable still names the built-in table here, so it can be read while lv is
      // overwritten; it is switched only afterwards. A curve value of 30 at level 10 puts built-in
      // row 30 into row 10.
      if (toneTable)
        for (int v = 0; v < 256; ++v) std::memcpy(&lv[v * n], &s.pLevelTable[toneTable[p * 256 + v] * n], n);
      s.pLevelTable = lv.data();
    } else {
      for (BYTE& t : out->matrix[p]) {
        if (!toneTable) {
          t = t == 0 ? 0 : BYTE(t - 1);
          continue;
        }
        // Puts the tone curve into the threshold, since the halftoning call gets no tone table. If
        // the curve first reaches t = 100 at level 80, the threshold becomes 79; if it never does,
        // k ends at 256 and gives 255.
        int k = 0;
        while (k < 256 && toneTable[p * 256 + k] < t) ++k;
        t = BYTE(k == 0 ? 0 : k - 1);
      }
    }
    s.pMatrix = out->matrix[p].data();
    s.xPhase = s.yPhase = 0;
  }
}

namespace {

// Zeroed planes of the given size.
void ResetPlanes(bool mono, DWORD bits, DWORD cxPlane, DWORD lines, ModelPlanes* out, OutputPlaneSet* set) {
  out->cx = cxPlane;
  out->lines = lines;
  out->bits = bits;
  out->stride = (cxPlane * bits + 7) / 8;
  *set = OutputPlaneSet{};
  set->cx = cxPlane;
  set->cLines = lines;
  set->cbLine = out->stride;
  set->cPlanes = mono ? 1 : 4;
  set->cBitsPerPixel = bits;
  for (int p = 0; p < 4; ++p) {
    out->plane[p].clear();
    // A black-and-white job has K alone, at index 3; the other vectors stay empty, which later
    // loops over plane sizes rely on.
    if (p < 3 && mono) continue;
    out->plane[p].assign(size_t(out->stride) * lines, 0);
    set->pPlane[p] = out->plane[p].data();
  }
}

// The module's call for the source into dst, with the thresholds anchored
// at the raster's top left.
DWORD Halftone(const ColorPath& color, const void* bits, const BITMAPINFOHEADER* bih, const RECTL& src,
               const RECTL& dst, Screens& screens, bool mono, const OutputPlaneSet& set) {
  for (HalftoneScreen& s : screens.set.screen)
    if (s.cx && s.cy) {
      // FloorModulo keeps the phase in 0..cx-1 for a destination left of the raster too: -3 with a
      // width of 8 gives 5.
      s.xPhase = FloorModulo(dst.left, s.cx);
      s.yPhase = FloorModulo(dst.top, s.cy);
    }
  auto fn = mono ? color.toGray : color.toBinary;
  return fn(color.transform, bits, bih, &src, &dst, &set, &dst, &screens.set, 0);
}

}  // namespace

DWORD HalftoneCanvas(const ColorPath& color, const Canvas& canvas, Screens& screens, bool mono, DWORD bits,
                     DWORD cxPlane, DWORD lines, LONG xShift, LONG yShift, DWORD lineScale,
                     ModelPlanes* out) {
  OutputPlaneSet set;
  // Clears whatever out held, unlike OverlayDib, which adds to its planes.
  ResetPlanes(mono, bits, cxPlane, lines, out, &set);
  BITMAPINFOHEADER bih{};
  bih.biSize = sizeof bih;
  bih.biWidth = canvas.cx;
  bih.biHeight = -canvas.cy;
  bih.biPlanes = 1;
  bih.biBitCount = 24;
  bih.biCompression = COLORCONV_BI_DRIVER;
  bih.biSizeImage = DWORD(canvas.stride * canvas.cy);
  const RECTL src{0, 0, canvas.cx, canvas.cy};
  const RECTL dst{xShift, yShift, xShift + canvas.cx, yShift + LONG(canvas.cy * lineScale)};
  return Halftone(color, canvas.bgr.data(), &bih, src, dst, screens, mono, set);
}

DWORD OverlayDib(const ColorPath& color, const BITMAPINFOHEADER* bih, const void* bits, LONG x, LONG y,
                 Screens& screens, bool mono, ModelPlanes* into) {
  // The bitmap goes into zeroed planes of its own, so the ink already on the page survives and the
  // two are joined bit by bit.
  ModelPlanes own;
  OutputPlaneSet set;
  ResetPlanes(mono, into->bits, into->cx, into->lines, &own, &set);
  const LONG h = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
  const RECTL src{0, 0, bih->biWidth, h};
  const RECTL dst{x, y, x + bih->biWidth, y + h};
  const DWORD r = Halftone(color, bits, bih, src, dst, screens, mono, set);
  for (int p = 0; p < 4; ++p)
    for (size_t i = 0; i < own.plane[p].size() && i < into->plane[p].size(); ++i)
      into->plane[p][i] |= own.plane[p][i];
  return r;
}

namespace {

uint32_t Word(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The composite-black bits of the word at byte `at` of the original planes.
uint32_t CompositeAt(const std::vector<uint8_t>* planes, size_t at) {
  return Word(&planes[0][at]) & Word(&planes[1][at]) & Word(&planes[2][at]) & Word(&planes[3][at]);
}

// The composite-black bits of word i.
uint32_t Composite(const std::vector<uint8_t>* planes, size_t i) {
  return CompositeAt(planes, 4 * i);
}

bool Bit(uint32_t w, int p) {
  return ((w >> p) & 1u) != 0;
}

}  // namespace

void ThinCompositeBlack(uint8_t* c, uint8_t* m, uint8_t* y, const uint8_t* k, size_t cb, size_t pitch) {
  // Every decision reads these copies, so what is already cleared in the planes has no influence.
  // Only C, M and Y are changed; K keeps the dots black.
  const std::vector<uint8_t> orig[4] = {{c, c + cb}, {m, m + cb}, {y, y + cb}, {k, k + cb}};
  uint8_t* cmy[3] = {c, m, y};
  const size_t words = cb / 4;
  for (size_t i = 0; i < words; ++i) {
    uint32_t remove = Composite(orig, i);
    if (remove == 0) continue;
    // The word one line pitch further on, whatever the pitch's alignment.
    const uint32_t below = 4 * i + pitch + 4 <= cb ? remove & CompositeAt(orig, 4 * i + pitch) : 0;
    bool pairs = false;
    // Without two neighbouring dots in the word nothing is thinned along the line; only the dots
    // with black below them still lose their colours.
    for (int p = 1; p < 32; ++p) pairs = pairs || (Bit(remove, p) && Bit(remove, p - 1));
    if (!pairs) {
      remove = 0;
    } else {
      // Runs of one or two keep their first dot.
      const uint32_t comp = remove;
      int run = 0;
      for (int p = 31; p >= 0; --p) {
        if (Bit(comp, p)) {
          ++run;
          continue;
        }
        // At the gap at p the run's first dot is bit p + run. For bits 10 and 9, the gap at 8
        // takes bit 10 out of remove, so it keeps its colours and bit 9 loses them. Runs of three
        // or more stay in remove whole.
        if (run == 1 || run == 2) remove &= ~(1u << (p + run));
        run = 0;
      }
      // A run touching bit 0 may go on in the next word. A single dot keeps its colours unless two
      // more follow, a pair its first dot unless one more follows, as either would make a run of
      // three. In the last word such a run is cleared in full.
      if ((run == 1 || run == 2) && i + 1 < words) {
        const uint32_t next = Composite(orig, i + 1);
        if (run == 1 && !(Bit(next, 31) && Bit(next, 30))) remove &= ~1u;
        if (run == 2 && !Bit(next, 31)) remove &= ~2u;
      }
    }
    const uint32_t clear = remove | below;
    for (uint8_t* plane : cmy)
      for (int b = 0; b < 4; ++b) plane[4 * i + b] &= uint8_t(~(clear >> (8 * b)));
  }
  // Bytes beyond the last whole word get no run test: with cb = 10, bytes 8 and 9 lose colour
  // under all composite black.
  for (size_t i = words * 4; i < cb; ++i) {
    const uint8_t comp = uint8_t(orig[0][i] & orig[1][i] & orig[2][i] & orig[3][i]);
    for (uint8_t* plane : cmy) plane[i] &= uint8_t(~comp);
  }
}

size_t CountDifferences(const jobreader::Plane& printed, const ModelPlanes& model, int plane,
                        std::string* first) {
  size_t n = 0;
  const uint32_t lines = std::max<uint32_t>(printed.lines, model.lines);
  const uint32_t width = std::max<uint32_t>(printed.width, model.cx);
  const std::vector<uint8_t>& bits = model.plane[plane];
  for (uint32_t y = 0; y < lines; ++y) {
    // Whole equal rows are passed over at once.
    if (!bits.empty() && y < model.lines && y < printed.lines && !printed.blank && printed.present &&
        printed.stride == model.stride && printed.width == model.cx &&
        std::memcmp(printed.bits.data() + size_t(y) * printed.stride, bits.data() + size_t(y) * model.stride,
                    model.stride) == 0)
      continue;
    for (uint32_t x = 0; x < width; ++x) {
      unsigned want = 0;
      if (!bits.empty() && y < model.lines && x < model.cx) {
        // The leftmost pixel sits in the highest bits: at two bits, x = 5 is in byte 1, shifted by
        // 4.
        const uint8_t b = bits[size_t(y) * model.stride + (x * model.bits) / 8];
        want = model.bits == 1 ? (b >> (7 - (x & 7))) & 1u : (b >> (6 - 2 * (x & 3))) & 3u;
      }
      const unsigned got = Level(printed, x, y);
      if (got != want && n++ == 0 && first)
        *first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): printed " + std::to_string(got) +
                 ", model " + std::to_string(want);
    }
  }
  return n;
}

std::vector<uint8_t> BmpFile(const ModelPage::Picture& pic) {
  const uint32_t stride = (uint32_t(pic.w) * 3 + 3) & ~3u;
  const uint32_t bitsSize = stride * uint32_t(pic.h);
  // The 54 bytes are the 14-byte file header and the 40-byte info header. Zero filling also sets
  // the fields not written below, among them compression (none), and the row padding.
  std::vector<uint8_t> f(54 + bitsSize, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put32(2, uint32_t(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(pic.w));
  put32(22, uint32_t(pic.h));
  f[26] = 1;
  f[28] = 24;
  put32(34, bitsSize);
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) {
      const uint8_t* s = &pic.rgb[(size_t(y) * pic.w + x) * 3];
      // A positive height means bottom-up rows: with h = 3, picture row 0 goes to file row 2.
      uint8_t* d = &f[54 + size_t(pic.h - 1 - y) * stride + size_t(x) * 3];
      d[0] = s[2], d[1] = s[1], d[2] = s[0];
    }
  return f;
}

}  // namespace e2e
