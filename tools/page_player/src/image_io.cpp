// Pictures: binary PPM (P6, 8 bits) and PNG through libpng.
#include <fcntl.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include "page_player/page_player.h"

namespace page_player {
namespace {

// Pictures are read into one of two forms: tight RGB rows in a Picture, or padded BGR rows in a
// DibPicture. The file name's ending chooses between PNG and PPM. For a DIB, PPM pixels are
// swapped straight from a mapped file and PNG pixels are decoded by libpng into the rows; both
// check sizes before MakeDib allocates. Writing goes through libpng from the RGB form. Failures
// pass through Fail, which stores the message if the caller wants one and returns false.
bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

// Only s is lowered, so tail must be given in lower case; "A.PNG" then matches ".png".
bool EndsWith(const std::string& s, const char* tail) {
  std::string t = tail;
  if (s.size() < t.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i]) return false;
  return true;
}

// The next header number, skipping white space and comments.
bool HeaderNumber(const char* b, size_t n, size_t* at, long* out) {
  while (*at < n) {
    if (b[*at] == '#') {
      while (*at < n && b[*at] != '\n') ++*at;
    } else if (std::isspace(static_cast<unsigned char>(b[*at]))) {
      ++*at;
    } else {
      break;
    }
  }
  long v = 0;
  size_t start = *at;
  // Nine digits at most keep v within a 32-bit long. A tenth digit stays unread and would start
  // the next number.
  while (*at < n && std::isdigit(static_cast<unsigned char>(b[*at])) && *at - start < 9)
    v = v * 10 + (b[(*at)++] - '0');
  *out = v;
  return *at > start;
}

// The sizes are within 1 to 65535 only once ParsePpmHeader has returned true.
struct PpmHeader {
  long width, height;
  size_t end;  // where the header's last number ends
};

bool ParsePpmHeader(const char* b, size_t n, PpmHeader* h, std::string* error) {
  if (n < 2 || b[0] != 'P' || b[1] != '6') return Fail(error, "not a binary PPM (P6)");
  size_t at = 2;
  long max;
  if (!HeaderNumber(b, n, &at, &h->width) || !HeaderNumber(b, n, &at, &h->height) ||
      !HeaderNumber(b, n, &at, &max))
    return Fail(error, "damaged PPM header");
  // The upper limit keeps width * height * 3 below 13 thousand million, far from overflow in a
  // 64-bit size_t.
  if (h->width <= 0 || h->height <= 0 || h->width > 65535 || h->height > 65535 || max != 255)
    return Fail(error, "unsupported PPM size or depth");
  // Stops before the white space that follows the maximum. Skipping more here could swallow
  // pixels, since a pixel byte may look like a space or a "#".
  h->end = at;
  return true;
}

size_t DibStride(int width) {
  // Rounds up to a multiple of four: width 5 needs 15 bytes and gets 16, width 4 stays at 12.
  return (size_t(width) * 3 + 3) & ~size_t(3);
}

// Fresh DIB rows; only the padding is cleared, the caller fills the pixels.
// A page-sized picture is asked for in huge pages: each fresh small page
// would cost a fault on first touch.
bool MakeDib(int width, int height, DibPicture* pic, std::string* error) {
  constexpr size_t kHugePage = size_t(2) << 20;
  pic->width = width;
  pic->height = height;
  pic->stride = DibStride(width);
  const size_t cb = pic->stride * size_t(height);
  void* p = nullptr;
  // The memory must be released with free, which is what DibPicture::Free does.
  if (posix_memalign(&p, cb >= 2 * kHugePage ? kHugePage : 64, cb) != 0)
    return Fail(error, "no memory for the picture");
  // Covers whole huge pages only: of 5 MiB the first 4 are advised. It is a hint, so its result
  // does not matter.
  if (cb >= 2 * kHugePage) madvise(p, cb & ~(kHugePage - 1), MADV_HUGEPAGE);
  pic->bits.reset(static_cast<unsigned char*>(p));
  const size_t used = size_t(width) * 3;
  // Width 5 clears one byte a row; a width divisible by four has no padding.
  if (pic->stride != used)
    for (int y = 0; y < height; ++y) std::memset(&pic->bits[y * pic->stride + used], 0, pic->stride - used);
  return true;
}

// One row of RGB pixels to BGR.
void RowToBgr(const unsigned char* s, unsigned char* d, int width) {
  // The buffers must not overlap: in place, d[0] would overwrite the red byte before it is read.
  for (int x = 0; x < width; ++x, s += 3, d += 3) {
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
  }
}

#if defined(__x86_64__)
// Five pixels a step by one byte shuffle; the sixteenth byte stored is the
// next pixel's first, written again by the next step or the tail.
__attribute__((target("ssse3"))) void RowToBgrSsse3(const unsigned char* s, unsigned char* d, int width) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  int x = 0;
  // A step loads and stores 16 bytes, five pixels and one byte of a sixth, so a sixth pixel must
  // exist or the step would leave the row. Width 12 takes steps at 0 and 5 and leaves two pixels;
  // width 5 takes none.
  for (; x + 6 <= width; x += 5) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * size_t(x)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * size_t(x)), _mm_shuffle_epi8(v, order));
  }
  // One to five pixels remain for any positive width.
  RowToBgr(s + 3 * size_t(x), d + 3 * size_t(x), width - x);
}
#endif

// RGB rows to the DIB's BGR rows.
void RowsToBgr(const unsigned char* rgb, DibPicture* pic) {
  auto row = RowToBgr;
#if defined(__x86_64__)
  // Asked at run time, because the shuffle instruction would fault on a processor without it.
  if (__builtin_cpu_supports("ssse3")) row = RowToBgrSsse3;
#endif
  // Source rows are tight while DIB rows are stride bytes apart, so the two offsets differ.
  const size_t used = size_t(pic->width) * 3;
  for (int y = 0; y < pic->height; ++y)
    row(rgb + size_t(y) * used, &pic->bits[size_t(y) * pic->stride], pic->width);
}

// rgb must hold width * height * 3 bytes; they are not checked again here.
bool DibFromPicture(const Picture& rgb, DibPicture* pic, std::string* error) {
  if (!MakeDib(rgb.width, rgb.height, pic, error)) return false;
  RowsToBgr(rgb.rgb.data(), pic);
  return true;
}

// A read-only view of a whole file.
struct Mapping {
  // Stays null when Open fails, so the destructor has nothing to unmap.
  const unsigned char* p = nullptr;
  size_t size = 0;
  ~Mapping() {
    if (p) munmap(const_cast<unsigned char*>(p), size);
  }
  // Meant for one call per object: a second would overwrite p and lose the first mapping.
  bool Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // An empty file cannot be mapped, and a pipe has no size to map.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (m != MAP_FAILED) {
        p = static_cast<const unsigned char*>(m);
        size = size_t(st.st_size);
        madvise(m, size, MADV_SEQUENTIAL);
      }
    }
    // The mapping outlives the descriptor.
    close(fd);
    return p != nullptr;
  }
};

// Pixels straight from the mapped file into the rows; a file that cannot
// be mapped goes the whole-file way.
bool ReadPpmDib(const std::string& path, DibPicture* pic, std::string* error) {
  Mapping file;
  if (!file.Open(path)) {
    Picture rgb;
    return ReadPpm(path, &rgb, error) && DibFromPicture(rgb, pic, error);
  }
  PpmHeader h;
  if (!ParsePpmHeader(reinterpret_cast<const char*>(file.p), file.size, &h, error)) return false;
  const size_t at = h.end + 1;  // the one white space after the maximum
  const size_t need = size_t(h.width) * size_t(h.height) * 3;
  // The first test keeps the subtraction from wrapping below zero. Both come before MakeDib, so a
  // short file with a large header allocates nothing.
  if (file.size < at || file.size - at < need) return Fail(error, "PPM pixels cut short");
  if (!MakeDib(int(h.width), int(h.height), pic, error)) return false;
  RowsToBgr(file.p + at, pic);
  return true;
}

bool ReadPngDib(const std::string& path, DibPicture* pic, std::string* error) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return Fail(error, "cannot read PNG " + path);
  // Set after the header is read, which fills in the file's own format; this asks libpng to
  // convert to 8-bit BGR.
  img.format = PNG_FORMAT_BGR;
  if (img.width > 65535 || img.height > 65535) {
    // An image that has been begun but not finished still holds libpng's memory, so each early
    // return frees it.
    png_image_free(&img);
    return Fail(error, "PNG too large");
  }
  if (!MakeDib(int(img.width), int(img.height), pic, error)) {
    png_image_free(&img);
    return false;
  }
  // The stride counts components, which are single bytes in this format; a positive one puts the
  // top row first.
  if (!png_image_finish_read(&img, nullptr, pic->bits.get(), png_int_32(pic->stride), nullptr)) {
    png_image_free(&img);
    return Fail(error, std::string("damaged PNG: ") + img.message);
  }
  return true;
}

}  // namespace

// pic is left as it was on failure, and bytes after the last pixel are ignored.
bool ParsePpm(const std::string& b, Picture* pic, std::string* error) {
  PpmHeader h;
  if (!ParsePpmHeader(b.data(), b.size(), &h, error)) return false;
  const size_t at = h.end + 1;  // the one white space after the maximum
  size_t need = size_t(h.width) * size_t(h.height) * 3;
  if (b.size() < at || b.size() - at < need) return Fail(error, "PPM pixels cut short");
  pic->width = int(h.width);
  pic->height = int(h.height);
  pic->rgb.assign(b.begin() + long(at), b.begin() + long(at + need));
  return true;
}

bool ReadPpm(const std::string& path, Picture* pic, std::string* error) {
  // Read whole in one go: a page-sized photo is tens of megabytes.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Fail(error, "cannot read " + path);
  // The stream was opened at its end, so its position is the file size.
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
  // The size macro depends on img.format, so the format must be set before this.
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(img));
  // A stride of 0 means rows without padding, as Picture holds them.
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
  // libpng gets only a pointer and would read past a shorter buffer.
  if (pic.rgb.size() < size_t(pic.width) * pic.height * 3) return Fail(error, "picture too short");
  if (!png_image_write_to_file(&img, path.c_str(), 0, pic.rgb.data(), 0, nullptr))
    return Fail(error, "cannot write PNG " + path);
  return true;
}

bool ReadPicture(const std::string& path, Picture* pic, std::string* error) {
  return EndsWith(path, ".png") ? ReadPng(path, pic, error) : ReadPpm(path, pic, error);
}

void DibPicture::Free::operator()(unsigned char* p) const {
  std::free(p);
}

bool ReadPictureDib(const std::string& path, DibPicture* pic, std::string* error) {
  return EndsWith(path, ".png") ? ReadPngDib(path, pic, error) : ReadPpmDib(path, pic, error);
}

}  // namespace page_player
