// Pictures: binary PPM (P6, 8 bits) and PNG through libpng.
#include <png.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "page_player/page_player.h"

namespace page_player {
namespace {

bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

bool EndsWith(const std::string& s, const char* tail) {
  std::string t = tail;
  if (s.size() < t.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i]) return false;
  return true;
}

// The next header number, skipping white space and comments.
bool HeaderNumber(const std::string& b, size_t* at, long* out) {
  while (*at < b.size()) {
    if (b[*at] == '#') {
      while (*at < b.size() && b[*at] != '\n') ++*at;
    } else if (std::isspace(static_cast<unsigned char>(b[*at]))) {
      ++*at;
    } else {
      break;
    }
  }
  long v = 0;
  size_t start = *at;
  while (*at < b.size() && std::isdigit(static_cast<unsigned char>(b[*at])) && *at - start < 9)
    v = v * 10 + (b[(*at)++] - '0');
  *out = v;
  return *at > start;
}

}  // namespace

bool ParsePpm(const std::string& b, Picture* pic, std::string* error) {
  if (b.size() < 2 || b[0] != 'P' || b[1] != '6') return Fail(error, "not a binary PPM (P6)");
  size_t at = 2;
  long w, h, max;
  if (!HeaderNumber(b, &at, &w) || !HeaderNumber(b, &at, &h) || !HeaderNumber(b, &at, &max))
    return Fail(error, "damaged PPM header");
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || max != 255)
    return Fail(error, "unsupported PPM size or depth");
  ++at;  // the one white space after the maximum
  size_t need = size_t(w) * size_t(h) * 3;
  if (b.size() < at || b.size() - at < need) return Fail(error, "PPM pixels cut short");
  pic->width = int(w);
  pic->height = int(h);
  pic->rgb.assign(b.begin() + long(at), b.begin() + long(at + need));
  return true;
}

bool ReadPpm(const std::string& path, Picture* pic, std::string* error) {
  // Read whole in one go: a page-sized photo is tens of megabytes.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Fail(error, "cannot read " + path);
  std::string bytes(size_t(in.tellg()), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), std::streamsize(bytes.size()))) return Fail(error, "cannot read " + path);
  return ParsePpm(bytes, pic, error);
}

bool ReadPng(const std::string& path, Picture* pic, std::string* error) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return Fail(error, "cannot read PNG " + path);
  img.format = PNG_FORMAT_RGB;
  if (img.width > 65535 || img.height > 65535) {
    png_image_free(&img);
    return Fail(error, "PNG too large");
  }
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&img);
    return Fail(error, std::string("damaged PNG: ") + img.message);
  }
  pic->width = int(img.width);
  pic->height = int(img.height);
  pic->rgb = std::move(rgb);
  return true;
}

bool WritePng(const std::string& path, const Picture& pic, std::string* error) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(pic.width);
  img.height = png_uint_32(pic.height);
  img.format = PNG_FORMAT_RGB;
  if (pic.rgb.size() < size_t(pic.width) * pic.height * 3) return Fail(error, "picture too short");
  if (!png_image_write_to_file(&img, path.c_str(), 0, pic.rgb.data(), 0, nullptr))
    return Fail(error, "cannot write PNG " + path);
  return true;
}

bool ReadPicture(const std::string& path, Picture* pic, std::string* error) {
  return EndsWith(path, ".png") ? ReadPng(path, pic, error) : ReadPpm(path, pic, error);
}

}  // namespace page_player
