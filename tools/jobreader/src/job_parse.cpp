// Splits a job into its PJL lines and Kalto-C records and checks the order
// the driver writes them in.
#include <cstring>
#include <string_view>

#include "jobreader/job_reader.h"

namespace jobreader {

namespace {

constexpr std::string_view kUel = "\x1b%-12345X";
constexpr std::string_view kEnterLanguage = "@PJL ENTER LANGUAGE=KALTOC";
constexpr std::string_view kBlockSize = "@PJL SET KALTOCEFFECTIVEBLOCKSIZE=";
constexpr std::string_view kEndOfJob = "@PJL EOJ";
constexpr size_t kMaxPjlLine = 64 * 1024;

const char* const kPlaneNames[4] = {"C", "M", "Y", "K"};

uint32_t BE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
// Record fields are big-endian; the plane code word alone is stored the other way round.
uint32_t LE32(const uint8_t* p) {
  return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Walks the job with one cursor, pos, which ReadPjl and ReadRecords move in turn; each stops where
// the other has to go on. job and error belong to the caller, so pages read before a failure stay
// in job.
struct Reader {
  Reader(const uint8_t* d, size_t n, Job& j, std::string& e) : data(d), size(n), job(j), error(e) {}

  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  Job& job;
  std::string& error;

  // The page being read: open from its first record to its end record.
  bool pageOpen = false;
  Page page;
  // PJL lines since the last page was opened; OpenPage hands them to the next one, while job.pjl
  // keeps all of them.
  std::vector<std::string> pendingPjl;
  uint32_t blockSize = 0;  // last KALTOCEFFECTIVEBLOCKSIZE
  int nextRawPlane = 0;

  bool Fail(const std::string& what, size_t at) {
    error = what + " (at byte " + std::to_string(at) + ")";
    return false;
  }

  // pos never exceeds size, so the subtraction does not wrap, and the length test keeps memcmp
  // inside the data.
  bool AtUel() const {
    return size - pos >= kUel.size() && std::memcmp(data + pos, kUel.data(), kUel.size()) == 0;
  }

  // PJL text up to ENTER LANGUAGE or the end of the job.
  bool ReadPjl(bool& enteredLanguage) {
    enteredLanguage = false;
    while (pos < size) {
      if (AtUel()) {
        pos += kUel.size();
        continue;
      }
      const size_t start = pos;
      // Looks one byte past the limit, so a line of exactly kMaxPjlLine bytes still finds its line
      // feed.
      const void* lf = std::memchr(data + pos, '\n', std::min(size - pos, kMaxPjlLine + 1));
      if (!lf) {
        if (size - pos > kMaxPjlLine)
          return Fail("PJL line longer than " + std::to_string(kMaxPjlLine) + " bytes", start);
        return Fail("PJL text ends without a line feed", start);
      }
      size_t end = static_cast<const uint8_t*>(lf) - data;
      std::string line(reinterpret_cast<const char*>(data + start), end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pos = end + 1;
      job.pjl.push_back(line);
      pendingPjl.push_back(line);
      if (line.rfind(kBlockSize, 0) == 0)
        blockSize = uint32_t(std::strtoul(line.c_str() + kBlockSize.size(), nullptr, 10));
      if (line.rfind(kEndOfJob, 0) == 0) job.endOfJob = true;
      if (line == kEnterLanguage) {
        // Pages follow: only an end of job after them ends the job.
        job.endOfJob = false;
        enteredLanguage = true;
        return true;
      }
    }
    return true;
  }

  void OpenPage() {
    page = Page{};
    page.pjl = std::move(pendingPjl);
    pendingPjl.clear();
    // A block is a 20-byte record header and 256 lines: 307220 gives (307220 - 20) / 256 = 1200
    // bytes a line. Other sizes leave 0.
    if (blockSize > 20 && (blockSize - 20) % 256 == 0) page.bytesPerLine = (blockSize - 20) / 256;
    pageOpen = true;
    nextRawPlane = 0;
  }

  bool ClosePage(bool cancelled, size_t at) {
    if (!pageOpen || page.planeCount == 0) return Fail("end record without plane headers", at);
    uint32_t expected = page.planeCount == 4 ? 0 : 3;
    for (; expected < 4; ++expected)
      if (!page.planes[expected].present)
        return Fail("page " + std::to_string(job.pages.size() + 1) + " lacks the header of plane " +
                        kPlaneNames[expected],
                    at);
    page.cancelled = cancelled;
    job.pages.push_back(std::move(page));
    pageOpen = false;
    return true;
  }

  bool PlaneHeaderRecord(const uint8_t* r, size_t at) {
    // The length is tested first: ReadRecords has made sure that the record lies inside the job,
    // so 52 bytes may be read.
    if (BE32(r) != 52 || BE32(r + 8) != 16 || BE32(r + 20) != 0 || BE32(r + 28) != 20)
      return Fail("malformed plane header record", at);
    if (!pageOpen) OpenPage();
    PlaneHeader h;
    h.selector = BE32(r + 12);
    h.pageWidth = BE32(r + 16);
    h.planeCode = LE32(r + 24);
    // The 20 bytes are kept raw and also read as fields: r + 36 is byte 4 of the same header.
    std::memcpy(h.bih.data(), r + 32, 20);
    h.xd = BE32(r + 36);
    h.yd = BE32(r + 40);
    h.l0 = BE32(r + 44);
    h.mx = r[48];
    h.options = r[51];
    // 0x04028000 reads as four planes, plane 2 (Y), the JBIG bit set and raster mode 0.
    const uint32_t planes = h.selector >> 24, index = (h.selector >> 16) & 0xFF, mode = h.selector & 0xFFFF;
    if (planes != 4 && planes != 1)
      return Fail("plane header names " + std::to_string(planes) + " planes", at);
    if (index > 3 || (planes == 1 && index != 3))
      return Fail("plane header names plane " + std::to_string(index), at);
    if (h.bih[0] != 0 || h.bih[1] != 0 || h.bih[2] != 1 || h.xd == 0 || h.yd == 0 || h.l0 == 0)
      return Fail("plane header carries an image header this reader cannot take", at);
    if (page.planeCount == 0) {
      page.planeCount = planes;
      page.rasterMode = mode & 0x7FFF;
      page.jbig = (mode & 0x8000) != 0;
      if (planes == 4 && index != 0) return Fail("the first of four plane headers is not plane C", at);
    } else {
      if (planes != page.planeCount || (mode & 0x7FFF) != page.rasterMode ||
          page.jbig != ((mode & 0x8000) != 0))
        return Fail("plane headers of one page disagree", at);
      // index - 1 is never reached with index 0: plane C came first on a four-plane page, so it is
      // already present and the test ends there. On a one-plane page a second header stops the
      // same way.
      if (page.planes[index].present || !page.planes[index - 1].present)
        return Fail(std::string("plane header of ") + kPlaneNames[index] + " out of order", at);
    }
    Plane& plane = page.planes[index];
    plane.present = true;
    plane.header = h;
    return true;
  }

  bool RasterBlockRecord(const uint8_t* r, uint32_t length, size_t at) {
    // The plane number is the first of the four bytes at 12 and the other three must be zero. The
    // length test comes first, so length - 20 cannot wrap.
    if (length < 20 || BE32(r + 8) != 4 || (BE32(r + 12) & 0xFFFFFF) != 0 || BE32(r + 16) != length - 20)
      return Fail("malformed raster block record", at);
    const uint32_t index = r[12];
    if (!pageOpen || index > 3 || !page.planes[index].present)
      return Fail("raster block for a plane without a header", at);
    if (!page.jbig) {
      // Uncompressed blocks come plane by plane: C, M, Y, K, C, ...
      const int expected = page.planeCount == 4 ? nextRawPlane : 3;
      if (int(index) != expected)
        return Fail(std::string("raster block of plane ") + kPlaneNames[index] + " out of order", at);
      // Only uncompressed pages keep this turn; JBIG blocks may come in any plane order.
      nextRawPlane = (nextRawPlane + 1) % 4;
    }
    Plane& plane = page.planes[index];
    plane.data.insert(plane.data.end(), r + 20, r + length);
    ++plane.blocks;
    return true;
  }

  bool MediaNameRecord(const uint8_t* r, uint32_t length, size_t at) {
    // The name takes 1 to 23 bytes. Like the option record it may open a page but has to precede
    // the plane headers; a second name replaces the first.
    if (length < 16 || BE32(r + 8) != 1 || BE32(r + 12) != length - 16 || length - 16 < 1 || length - 16 > 23)
      return Fail("malformed media name record", at);
    if (!pageOpen) OpenPage();
    if (page.planeCount) return Fail("media name after the plane headers", at);
    page.mediaName.assign(reinterpret_cast<const char*>(r + 16), length - 16);
    return true;
  }

  bool OptionRecord(const uint8_t* r, uint32_t length, size_t at) {
    if (length != 16 || BE32(r + 8) != 4 || BE32(r + 12) != 0) return Fail("malformed option record", at);
    if (!pageOpen) OpenPage();
    if (page.planeCount) return Fail("option record after the plane headers", at);
    page.optionRecord = true;
    return true;
  }

  // Records up to the next UEL or the end of the job.
  bool ReadRecords() {
    while (pos < size) {
      // A record starts with its big-endian length, so 0x1B here would mean more than 450 million
      // bytes; it is taken as the start of an escape and left for ReadPjl.
      if (data[pos] == 0x1B) {
        if (pageOpen) return Fail("page " + std::to_string(job.pages.size() + 1) + " has no end record", pos);
        return true;
      }
      const size_t at = pos;
      if (size - pos < 8) return Fail("truncated record", at);
      const uint8_t* r = data + pos;
      const uint32_t length = BE32(r), type = BE32(r + 4);
      // A length under 8 would not even cover the record's own head. Comparing with size - pos
      // instead of adding to pos avoids an overflow.
      if (length < 8 || length > size - pos)
        return Fail("record of " + std::to_string(length) + " bytes runs past the end of the job", at);
      bool ok;
      // The end records are known by length and type together; with another length they fall
      // through to the unknown type.
      if (length == 8 && type == 0xFF)
        ok = ClosePage(false, at);
      else if (length == 8 && type == 0x7F)
        ok = ClosePage(true, at);
      else if (type == 0)
        ok = PlaneHeaderRecord(r, at);
      else if (type == 1)
        ok = RasterBlockRecord(r, length, at);
      else if (type == 2)
        ok = MediaNameRecord(r, length, at);
      else if (type == 3)
        ok = OptionRecord(r, length, at);
      else
        return Fail("unknown record type " + std::to_string(type), at);
      if (!ok) return false;
      pos += length;
    }
    if (pageOpen) return Fail("the job ends inside page " + std::to_string(job.pages.size() + 1), pos);
    return true;
  }
};

}  // namespace

bool ReadJob(const uint8_t* data, size_t size, Job& job, std::string& error) {
  job = Job{};
  job.size = size;
  error.clear();
  Reader reader(data, size, job, error);
  if (!reader.AtUel()) return reader.Fail("the job does not start with the PJL escape", 0);
  // Each switch into the page language gets its own pass, so a job may hold several runs of pages.
  // A missing end of job is no failure here; endOfJob just stays false.
  while (reader.pos < size) {
    bool entered;
    if (!reader.ReadPjl(entered)) return false;
    if (entered && !reader.ReadRecords()) return false;
  }
  if (job.pages.empty()) {
    error = "the job holds no page";
    return false;
  }
  return true;
}

}  // namespace jobreader
