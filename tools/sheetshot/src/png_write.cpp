// Pictures written as 8-bit RGB PNG files with libpng.
#include <png.h>

#include <cstdio>
#include <memory>

#include "sheetshot/sheetshot.h"

namespace sheetshot {

bool WritePng(const Picture& p, const std::string& path, std::string* error) {
  // Picture::At does not check its index, so the pixel count must match the size before the loops
  // below rely on it.
  if (p.cx <= 0 || p.cy <= 0 || p.pixels.size() != size_t(p.cx) * size_t(p.cy)) {
    if (error) *error = "empty picture";
    return false;
  }
  // Closes the file on each return below, the failure paths included.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) {
    if (error) *error = "cannot create " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    if (error) *error = "libpng refused";
    return false;
  }
  std::vector<png_byte> row(size_t(p.cx) * 3);
  // libpng reports an error by jumping back here, where setjmp then returns nonzero. file and row
  // are made before this point because the jump runs no destructors; the return below releases
  // them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (error) *error = "write failed: " + path;
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, png_uint_32(p.cx), png_uint_32(p.cy), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (LONG y = 0; y < p.cy; ++y) {
    for (LONG x = 0; x < p.cx; ++x) {
      COLORREF c = p.At(x, y);
      // COLORREF keeps red in its lowest byte; PNG wants red, green and blue in that order,
      // whatever the machine's byte order.
      row[size_t(x) * 3] = GetRValue(c);
      row[size_t(x) * 3 + 1] = GetGValue(c);
      row[size_t(x) * 3 + 2] = GetBValue(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace sheetshot
