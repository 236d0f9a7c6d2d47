// Pictures of decoded pages: one grey PNG per plane and a colour preview.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "jobreader/job_reader.h"

namespace jobreader {

namespace {

// Each page is drawn cell by cell: CellInk averages the ink of all four planes over a block of
// pixels, and WritePictures turns the averages into one grey pixel per present plane and one RGB
// pixel of the preview. All pictures of a page share one size, taken from its largest planes.
// WritePng then encodes them, the planes first and the preview last. The planes must be decoded
// beforehand, since Ink reads their unpacked bits.
const char* const kPlaneNames[4] = {"C", "M", "Y", "K"};

// Ink of pixel (x, y) from 0 (paper) to 1 (full ink).
float Ink(const Plane& plane, uint32_t x, uint32_t y) {
  // Anything outside the plane counts as paper, so planes smaller than the page can be sampled at
  // the page's full size without reading past their bits.
  if (!plane.present || plane.blank || y >= plane.lines || x >= plane.width) return 0;
  const uint8_t* row = plane.bits.data() + size_t(y) * plane.stride;
  // The leftmost pixel sits in the top bit: x = 10 reads byte 1 shifted right by 5.
  if (plane.bitsPerPixel == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
  // Four pixels share a byte: x = 5 reads byte 1 shifted right by 4, and level 2 of 3 gives about
  // 0.67.
  return float((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) / 3.0f;
}

struct Picture {
  uint32_t width = 0, height = 0, channels = 1;
  std::vector<uint8_t> pixels;
};

bool WritePng(const Picture& pic, const std::string& path, std::string& error) {
  // Closes the file on every return below.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory for " + path;
    return false;
  }
  // With no error handler given, libpng reports a failure in any later call by jumping back here,
  // where the structures are freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "cannot encode " + path;
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, pic.width, pic.height, 8,
               pic.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (uint32_t y = 0; y < pic.height; ++y)
    png_write_row(png, pic.pixels.data() + size_t(y) * pic.width * pic.channels);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Planes may differ in width, so the widest present one counts; a page without planes gives 0.
uint32_t PageWidth(const Page& page) {
  uint32_t w = 0;
  for (const Plane& p : page.planes)
    if (p.present) w = std::max(w, p.width);
  return w;
}

uint32_t PageLines(const Page& page) {
  uint32_t h = 0;
  for (const Plane& p : page.planes)
    if (p.present) h = std::max(h, p.lines);
  return h;
}

// Lines a dot of the page takes: the fine mode prints every line twice as
// dense, so its pictures take two lines for each pixel row.
int LinesPerDot(const Page& page) {
  // The top bit of the 16-bit mode is masked off, so 33 and 0x8021 both give 2.
  return (page.rasterMode & 0x7FFFu) == 33 ? 2 : 1;
}

// Mean ink of each plane over a cell of sx pixels by sy lines.
void CellInk(const Page& page, uint32_t x0, uint32_t y0, int sx, int sy, float ink[4]) {
  for (int i = 0; i < 4; ++i) {
    float sum = 0;
    for (int dy = 0; dy < sy; ++dy)
      for (int dx = 0; dx < sx; ++dx) sum += Ink(page.planes[i], x0 + dx, y0 + dy);
    // The divisor is the whole cell, even where it hangs over a plane's edge: one full pixel in a
    // 2 by 2 cell gives 0.25.
    ink[i] = sum / float(sx * sy);
  }
}

uint8_t ToByte(float v) {
  return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// Stops at the first picture that fails; written then still names those finished before it.
bool WritePictures(const Job& job, const std::string& prefix, int scale, std::vector<std::string>& written,
                   std::string& error) {
  // The sizes below are divided by scale, so it must not be zero.
  if (scale < 1) scale = 1;
  for (size_t p = 0; p < job.pages.size(); ++p) {
    const Page& page = job.pages[p];
    Picture colour;
    // Division drops a partial cell at the right edge: 4961 pixels at scale 4 give 1240. At least
    // one pixel is kept because PNG has no zero-sized pictures.
    colour.width = std::max<uint32_t>(1, PageWidth(page) / scale);
    const int sy = scale * LinesPerDot(page);
    colour.height = std::max<uint32_t>(1, PageLines(page) / sy);
    colour.channels = 3;
    colour.pixels.resize(size_t(colour.width) * colour.height * 3);
    std::array<Picture, 4> planes;
    for (int i = 0; i < 4; ++i) {
      // An absent plane keeps an empty picture, which the loops below must skip as well.
      if (!page.planes[i].present) continue;
      planes[i].width = colour.width;
      planes[i].height = colour.height;
      planes[i].pixels.resize(size_t(colour.width) * colour.height);
    }
    float ink[4];
    for (uint32_t y = 0; y < colour.height; ++y)
      for (uint32_t x = 0; x < colour.width; ++x) {
        CellInk(page, x * scale, y * sy, scale, sy, ink);
        const size_t at = size_t(y) * colour.width + x;
        for (int i = 0; i < 4; ++i)
          if (page.planes[i].present) planes[i].pixels[at] = ToByte(1.0f - ink[i]);
        // A plain subtractive preview: each ink takes away its complement.
        const float paper = 1.0f - ink[3];
        // Cyan 0.5 with black 0.2 leaves 0.5 * 0.8 = 0.4 of the red, stored as 102.
        colour.pixels[at * 3 + 0] = ToByte((1.0f - ink[0]) * paper);
        colour.pixels[at * 3 + 1] = ToByte((1.0f - ink[1]) * paper);
        colour.pixels[at * 3 + 2] = ToByte((1.0f - ink[2]) * paper);
      }
    const std::string stem = prefix + "-p" + std::to_string(p + 1);
    for (int i = 0; i < 4; ++i) {
      if (!page.planes[i].present) continue;
      const std::string path = stem + "-" + kPlaneNames[i] + ".png";
      if (!WritePng(planes[i], path, error)) return false;
      written.push_back(path);
    }
    if (!WritePng(colour, stem + ".png", error)) return false;
    written.push_back(stem + ".png");
  }
  return true;
}

}  // namespace jobreader
