// Turns the raster blocks of each plane back into lines of pixels.
#include <cstring>

extern "C" {
#include <jbig85.h>
}

#include "jbigmod/jbigmod.h"
#include "jobreader/job_reader.h"

namespace jobreader {

namespace {

const char* const kPlaneNames[4] = {"C", "M", "Y", "K"};

// Raster modes 0 (300 dpi), 17 (600 dpi) and 33 (fine) carry one bit a
// pixel; 16 n + 1 for larger n is two-bit output.
uint32_t BitsPerPixel(uint32_t rasterMode) {
  if (rasterMode == 0 || rasterMode == 17 || rasterMode == 33) return 1;
  return (rasterMode % 16 == 1) ? 2 : 1;
}

struct LineSink {
  Plane* plane;
  uint32_t lines = 0;
};

int OnLine(const jbg85_dec_state*, unsigned char* start, size_t len, unsigned long y, void* file) {
  auto& sink = *static_cast<LineSink*>(file);
  if (y < sink.plane->lines && len <= sink.plane->stride)
    std::memcpy(sink.plane->bits.data() + size_t(y) * sink.plane->stride, start, len);
  ++sink.lines;
  return 0;
}

std::string Where(size_t page, int plane) {
  return "page " + std::to_string(page + 1) + " plane " + kPlaneNames[plane];
}

bool DecodeJbig(Plane& plane, const std::string& where, std::string& error) {
  const PlaneHeader& h = plane.header;
  if (plane.data.size() == JBIGMOD_BLANK_SIZE && std::memcmp(plane.data.data(), kJbigBlankPlane, 3) == 0) {
    plane.blank = true;
    plane.linesCoded = 0;
    return true;
  }
  // The stream may code fewer lines than the page header announces; the
  // rest of the plane is white.
  uint32_t coded = JbigLinesCoded(plane.data.data(), plane.data.size());
  if (coded == 0) coded = h.yd;
  if (coded > h.yd) {
    error = where + ": JBIG data codes " + std::to_string(coded) + " lines, the header allows " +
            std::to_string(h.yd);
    return false;
  }
  std::vector<uint8_t> bie(h.bih.begin(), h.bih.end());
  bie[8] = uint8_t(coded >> 24);
  bie[9] = uint8_t(coded >> 16);
  bie[10] = uint8_t(coded >> 8);
  bie[11] = uint8_t(coded);
  bie.insert(bie.end(), plane.data.begin(), plane.data.end());
  std::vector<uint8_t> lineBuffer(size_t(plane.stride) * 3);
  LineSink sink{&plane};
  jbg85_dec_state state;
  jbg85_dec_init(&state, lineBuffer.data(), lineBuffer.size(), OnLine, &sink);
  size_t used = 0;
  int rc = jbg85_dec_in(&state, bie.data(), bie.size(), &used);
  if (rc != JBG_EOK || sink.lines != coded) {
    error = where + ": JBIG data decodes to " + std::to_string(sink.lines) + " of " + std::to_string(coded) +
            " lines (" + jbg85_strerror(rc) + ")";
    return false;
  }
  plane.linesCoded = coded;
  return true;
}

bool TakeRaw(Plane& plane, uint32_t bytesPerLine, const std::string& where, std::string& error) {
  if (plane.data.size() % bytesPerLine) {
    error = where + ": " + std::to_string(plane.data.size()) + " bytes of raster are not whole lines of " +
            std::to_string(bytesPerLine) + " bytes";
    return false;
  }
  const size_t carried = plane.data.size() / bytesPerLine;
  plane.linesCoded = uint32_t(std::min<size_t>(carried, plane.lines));
  for (size_t y = 0; y < plane.linesCoded; ++y)
    std::memcpy(plane.bits.data() + y * plane.stride, plane.data.data() + y * bytesPerLine,
                std::min<size_t>(bytesPerLine, plane.stride));
  return true;
}

// Two-bit output travels as four 1-bit lines a pixel row: the low bits,
// the high bits and two spare lines. Folds them into 2-bit pixels (4 a
// byte, the first pixel in the top two bits).
void FoldTwoBitLines(Plane& plane) {
  const uint32_t rows = plane.lines / 4;
  const uint32_t stride2 = (plane.width * 2 + 7) / 8;
  std::vector<uint8_t> bits(size_t(stride2) * rows, 0);
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* low = plane.bits.data() + size_t(4 * r) * plane.stride;
    const uint8_t* high = low + plane.stride;
    uint8_t* out = bits.data() + size_t(r) * stride2;
    for (uint32_t x = 0; x < plane.width; ++x) {
      const uint32_t bit = 7 - (x & 7);
      const uint32_t v = ((low[x >> 3] >> bit) & 1u) | (((high[x >> 3] >> bit) & 1u) << 1);
      out[x >> 2] |= uint8_t(v << (6 - 2 * (x & 3)));
    }
  }
  plane.bits = std::move(bits);
  plane.stride = stride2;
  plane.lines = rows;
  plane.linesCoded /= 4;
}

}  // namespace

bool DecodePlanes(Job& job, std::string& error, size_t maxPlaneBytes) {
  for (size_t p = 0; p < job.pages.size(); ++p) {
    Page& page = job.pages[p];
    for (int i = 0; i < 4; ++i) {
      Plane& plane = page.planes[i];
      if (!plane.present) continue;
      const std::string where = Where(p, i);
      const PlaneHeader& h = plane.header;
      const bool twoBit = BitsPerPixel(page.rasterMode) == 2;
      // The stream carries 1-bit lines in every mode (two-bit rows are
      // folded afterwards). JBIG codes XD bits a line; uncompressed lines
      // are as long as the block size setting says, else XD bits rounded
      // up to bytes.
      plane.bitsPerPixel = 1;
      // In 64 bits: XD near 2^32 would round up past 32 bits to a line of
      // no bytes.
      const uint32_t lineBytes = uint32_t((uint64_t(h.xd) + 7) / 8);
      const uint32_t rawLine = page.bytesPerLine ? page.bytesPerLine : lineBytes;
      plane.stride = page.jbig ? lineBytes : rawLine;
      plane.width = page.jbig ? h.xd : uint32_t(std::min<uint64_t>(h.xd, uint64_t(plane.stride) * 8));
      plane.lines = h.yd;
      if (uint64_t(plane.stride) * plane.lines > maxPlaneBytes) {
        error =
            where + ": a plane of " + std::to_string(h.xd) + " x " + std::to_string(h.yd) + " is too large";
        return false;
      }
      plane.bits.assign(size_t(plane.stride) * plane.lines, 0);
      const bool ok = page.jbig ? DecodeJbig(plane, where, error) : TakeRaw(plane, rawLine, where, error);
      if (!ok) return false;
      if (twoBit) {
        FoldTwoBitLines(plane);
        plane.bitsPerPixel = 2;
      }
    }
  }
  return true;
}

bool DecodePlanes(Job& job, std::string& error) {
  return DecodePlanes(job, error, size_t(512) << 20);
}

}  // namespace jobreader
