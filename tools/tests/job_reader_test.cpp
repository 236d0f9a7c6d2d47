// The job reader on jobs built here byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <jbig85.h>
}

#include "jobreader/job_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each method appends to b, so the order of calls is the order of the stream. Nothing here checks
// that order or the values passed, which lets the damage cases below build jobs the reader must
// refuse.
struct JobBuilder {
  Bytes b;
  void Text(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
  void Word(uint32_t v) {
    // High byte first: 0x01020304 goes in as 01 02 03 04.
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
  }
  void Raw(const Bytes& d) { b.insert(b.end(), d.begin(), d.end()); }
  void Uel() { Text("\x1b%-12345X"); }
  void PageSetup(uint32_t bytesPerLine) {
    Text("@PJL SET RESOLUTION=600\n");
    // The block size is 256 lines plus the 20 bytes that RasterBlock writes before its data: 2
    // bytes a line give 532.
    Text("@PJL SET KALTOCEFFECTIVEBLOCKSIZE=" + std::to_string(256 * bytesPerLine + 20) + "\n");
    Text("@PJL ENTER LANGUAGE=KALTOC\n");
  }
  void MediaName(const std::string& name) {
    // The length counts the whole record, its own word included: four words and the name, so
    // "Plain" gives 21.
    Word(16 + uint32_t(name.size()));
    Word(2);
    Word(1);
    Word(uint32_t(name.size()));
    Text(name);
  }
  void PlaneHeader(uint32_t planes, uint32_t plane, uint32_t mode, uint32_t xd, uint32_t yd) {
    // 52 is the byte count of this record with this word. A field added or dropped below has to
    // change it, or the next record would be looked for in the wrong place.
    Word(52);
    Word(0);
    Word(16);
    // Planes 4, plane 2 and mode 17 give 0x04020011. The tests expect a page to read as JBIG when
    // its mode has bit 0x8000, and as raw without it.
    Word(planes << 24 | plane << 16 | mode);
    Word(xd);
    Word(0);
    // Planes 0 and 1 share a code, so only the plane number in the word above tells them apart.
    // The number also indexes this table and must stay within 0 to 3.
    const uint8_t codes[4] = {0x0D, 0x0D, 0x10, 0x14};
    b.insert(b.end(), {codes[plane], 0, 0, 0});
    Word(20);
    b.insert(b.end(), {0, 0, 1, 0});
    Word(xd);
    Word(yd);
    // The 256 here and the 16 and 0x48 below are what JbigData passes to the encoder. Change them
    // together, or the header no longer describes the stream.
    Word(256);
    b.insert(b.end(), {16, 0, 0, 0x48});
  }
  void RasterBlock(uint32_t plane, const Bytes& data) {
    // The first length covers the record, the last one the data alone: 8 data bytes give 28 and 8.
    Word(20 + uint32_t(data.size()));
    Word(1);
    Word(4);
    Word(plane << 24);
    Word(uint32_t(data.size()));
    Raw(data);
  }
  void EndPage() { b.insert(b.end(), {0, 0, 0, 8, 0, 0, 0, 0xFF}); }
  void CancelPage() { b.insert(b.end(), {0, 0, 0, 8, 0, 0, 0, 0x7F}); }
  void Eoj() {
    Uel();
    Text("@PJL\r\n@PJL EOJ NAME = \"End doc\"\n");
    Uel();
  }
};

// Plane data of 4 lines of 2 bytes, different per plane.
Bytes PlaneBytes(int plane) {
  Bytes d(8);
  // Plane 0 runs from 17 to 220 in steps of 29. Plane 3 starts at 68 and its last sum, 271, wraps
  // to 15.
  for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t((plane + 1) * 17 + i * 29);
  return d;
}

// A colour page (raw, with media name), then a mono page that follows the
// end record directly and is cancelled, then the end of job.
Bytes TwoPageRawJob() {
  JobBuilder j;
  j.Uel();
  j.Text("@PJL\r\n@PJL JOB NAME = \"WindowsNT\"\n@PJL RDYMSG DISPLAY = \"\"\n");
  j.PageSetup(2);
  j.MediaName("Plain");
  for (uint32_t p = 0; p < 4; ++p) j.PlaneHeader(4, p, 17, 16, 4);
  for (uint32_t p = 0; p < 4; ++p) j.RasterBlock(p, PlaneBytes(int(p)));
  j.EndPage();
  // The only plane of a mono page keeps number 3, so it is expected in planes[3] while planes[0]
  // stays absent.
  j.PlaneHeader(1, 3, 17, 16, 4);
  j.RasterBlock(3, PlaneBytes(3));
  j.CancelPage();
  j.Eoj();
  return j.b;
}

bool Bit(const jobreader::Plane& p, uint32_t x, uint32_t y) {
  // The leftmost pixel is the high bit of its byte: x = 10 is in byte 1, shifted down by 5.
  return (p.bits[y * p.stride + x / 8] >> (7 - x % 8)) & 1;
}

TEST(JobReader, ReadsAHandBuiltRawJob) {
  Bytes job = TwoPageRawJob();
  jobreader::Job out;
  std::string error;
  ASSERT_TRUE(jobreader::ReadJob(job.data(), job.size(), out, error)) << error;
  // Decoding works on the planes ReadJob left in out, so it has to come second.
  ASSERT_TRUE(jobreader::DecodePlanes(out, error)) << error;
  ASSERT_EQ(out.pages.size(), 2u);
  EXPECT_EQ(out.pjl.front(), "@PJL");
  EXPECT_EQ(out.pjl.back(), "@PJL EOJ NAME = \"End doc\"");
  const jobreader::Page& first = out.pages[0];
  EXPECT_EQ(first.planeCount, 4u);
  EXPECT_EQ(first.mediaName, "Plain");
  EXPECT_FALSE(first.jbig);
  EXPECT_FALSE(first.cancelled);
  EXPECT_EQ(first.bytesPerLine, 2u);
  for (int p = 0; p < 4; ++p) {
    const jobreader::Plane& plane = first.planes[p];
    ASSERT_TRUE(plane.present);
    // PlaneHeader writes the code as the first of four bytes, and it is expected in the low byte
    // of planeCode.
    EXPECT_EQ(plane.header.planeCode & 0xFF, p < 2 ? 0x0Du : p == 2 ? 0x10u : 0x14u);
    EXPECT_EQ(plane.bits, PlaneBytes(p)) << p;
  }
  const jobreader::Page& second = out.pages[1];
  EXPECT_EQ(second.planeCount, 1u);
  EXPECT_TRUE(second.cancelled);
  EXPECT_TRUE(second.pjl.empty()) << "no page setup before the second page";
  EXPECT_FALSE(second.planes[0].present);
  EXPECT_EQ(second.planes[3].bits, PlaneBytes(3));
  const std::string summary = jobreader::Summarize(out);
  EXPECT_NE(summary.find("2 pages"), std::string::npos);
  EXPECT_NE(summary.find("cancel"), std::string::npos);
}

// The encoder delivers its output in pieces, which are joined here in order of arrival. JbigData's
// lambda drops the result, since the encoder's callback returns nothing.
int CollectBie(Bytes* out, unsigned char* start, size_t len) {
  out->insert(out->end(), start, start + len);
  return 0;
}

// Codes `lines` lines of an image with JBIG-KIT, BIH dropped, with an
// optional lines comment in front.
Bytes JbigData(const std::vector<Bytes>& image, uint32_t xd, bool withLinesComment) {
  Bytes bie;
  jbg85_enc_state s;
  jbg85_enc_init(
      &s, xd, uint32_t(image.size()),
      [](unsigned char* start, size_t len, void* file) { CollectBie(static_cast<Bytes*>(file), start, len); },
      &bie);
  jbg85_enc_options(&s, 0x48, 256, 16);
  Bytes zero(image[0].size(), 0);
  for (size_t y = 0; y < image.size(); ++y) {
    Bytes line = image[y];
    Bytes prev = y >= 1 ? image[y - 1] : zero, prev2 = y >= 2 ? image[y - 2] : zero;
    jbg85_enc_lineout(&s, line.data(), prev.data(), prev2.data());
  }
  Bytes data;
  if (withLinesComment) {
    const uint32_t n = uint32_t(image.size());
    // A comment marker, the length 8, four letters and the line count, high byte first: 300 ends
    // in 01 2C. That makes 14 bytes.
    data = {
        0xFF,      0x07, 0, 0, 0, 8, 'K', 'C', 'Y', 'D', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8),
        uint8_t(n)};
  }
  // The BIH is the first 20 bytes of the encoder's output; the image size travels in the plane
  // header instead.
  data.insert(data.end(), bie.begin() + 20, bie.end());
  return data;
}

TEST(JobReader, DecodesJbigPlanesBlankPlanesAndShortStreams) {
  const uint32_t xd = 40, yd = 512;  // the page header announces 512 lines
  std::vector<Bytes> image(300, Bytes(5, 0));
  for (size_t y = 0; y < image.size(); ++y) image[y][y % 5] = uint8_t(0x80 >> (y % 8));
  JobBuilder j;
  j.Uel();
  j.Text("@PJL\r\n");
  j.PageSetup(5);
  for (uint32_t p = 0; p < 4; ++p) j.PlaneHeader(4, p, 17 | 0x8000, xd, yd);
  // The split at byte 10 falls between the comment's letters and its line count, and a magenta
  // block comes between the pieces. The count can be found only after the cyan blocks are joined.
  Bytes coded = JbigData(image, xd, true);
  // The cyan stream arrives in two pieces, magenta and yellow are blank,
  // black is a full-length stream without the comment.
  j.RasterBlock(0, Bytes(coded.begin(), coded.begin() + 10));
  j.RasterBlock(1, {0x00, 0xFF, 0x02});
  j.RasterBlock(0, Bytes(coded.begin() + 10, coded.end()));
  j.RasterBlock(2, {0x00, 0xFF, 0x02});
  std::vector<Bytes> full(yd, Bytes(5, 0x55));
  j.RasterBlock(3, JbigData(full, xd, false));
  j.EndPage();
  j.Eoj();

  jobreader::Job out;
  std::string error;
  ASSERT_TRUE(jobreader::ReadJob(j.b.data(), j.b.size(), out, error)) << error;
  ASSERT_TRUE(jobreader::DecodePlanes(out, error)) << error;
  const jobreader::Page& page = out.pages.at(0);
  EXPECT_TRUE(page.jbig);
  const jobreader::Plane& c = page.planes[0];
  EXPECT_EQ(c.blocks, 2u);
  EXPECT_EQ(c.linesCoded, 300u);
  for (uint32_t y = 0; y < yd; ++y)
    for (uint32_t x = 0; x < xd; ++x) {
      const bool expected = y < 300 && x / 8 == y % 5 && (x % 8) == y % 8;
      ASSERT_EQ(Bit(c, x, y), expected) << x << "," << y;
    }
  EXPECT_TRUE(page.planes[1].blank);
  EXPECT_TRUE(page.planes[2].blank);
  EXPECT_EQ(page.planes[3].linesCoded, yd);
  EXPECT_EQ(page.planes[3].bits, Bytes(size_t(5) * yd, 0x55));
}

TEST(JobReader, EveryTruncationIsRefusedWithAMessage) {
  const Bytes job = TwoPageRawJob();
  // Cut anywhere before the second page's cancel record ends, the job holds
  // at most one whole page.
  const Bytes cancel = {0, 0, 0, 8, 0, 0, 0, 0x7F};
  const size_t complete =
      size_t(std::search(job.begin(), job.end(), cancel.begin(), cancel.end()) - job.begin()) + 8;
  // The longest cut lacks just the last byte of the cancel record. A cut may still read well, for
  // instance right after the first page's end record, and then fewer than two pages must come out.
  for (size_t n = 0; n < complete; ++n) {
    jobreader::Job out;
    std::string error;
    const bool ok = jobreader::ReadJob(job.data(), n, out, error) && jobreader::DecodePlanes(out, error);
    if (ok) {
      EXPECT_LT(out.pages.size(), 2u) << n;
    } else {
      EXPECT_FALSE(error.empty()) << n;
    }
  }
}

struct DamageCase {
  const char* name;
  Bytes (*make)();
  const char* message;
};

Bytes NoUel() {
  Bytes j = TwoPageRawJob();
  j[0] = 'X';
  return j;
}

// Offsets inside the first page's records of TwoPageRawJob.
size_t FirstRecord(const Bytes& j) {
  // The newline keeps the search from stopping at the block size line, where KALTOC is followed by
  // more letters.
  const std::string marker = "KALTOC\n";
  auto it = std::search(j.begin(), j.end(), marker.begin(), marker.end());
  return size_t(it - j.begin()) + marker.size();
}

Bytes LengthPastEnd() {
  Bytes j = TwoPageRawJob();
  // Only the high byte changes: 21 becomes 0x7F000015.
  j[FirstRecord(j)] = 0x7F;  // media name record claims ~2 GB
  return j;
}

Bytes UnknownType() {
  Bytes j = TwoPageRawJob();
  // Offset 7 is the low byte of the type word, so type 2 becomes 9 while the length stays right.
  j[FirstRecord(j) + 7] = 9;
  return j;
}

Bytes PlanesOutOfOrder() {
  JobBuilder j;
  j.Uel();
  j.PageSetup(2);
  j.PlaneHeader(4, 0, 17, 16, 4);
  // Plane 2 follows plane 0 with plane 1 left out.
  j.PlaneHeader(4, 2, 17, 16, 4);
  return j.b;
}

Bytes BlockWithoutHeader() {
  JobBuilder j;
  j.Uel();
  j.PageSetup(2);
  j.PlaneHeader(1, 3, 17, 16, 4);
  j.RasterBlock(0, PlaneBytes(0));
  return j.b;
}

Bytes MissingEndRecord() {
  JobBuilder j;
  j.Uel();
  j.PageSetup(2);
  j.PlaneHeader(1, 3, 17, 16, 4);
  j.RasterBlock(3, PlaneBytes(3));
  // The escape that opens the end of job comes where the page's end record is due.
  j.Eoj();
  return j.b;
}

Bytes RawNotWholeLines() {
  JobBuilder j;
  j.Uel();
  j.PageSetup(2);
  j.PlaneHeader(1, 3, 17, 16, 4);
  // Three bytes at 2 bytes a line leave half a line over.
  j.RasterBlock(3, {1, 2, 3});
  j.EndPage();
  return j.b;
}

Bytes BrokenJbig() {
  JobBuilder j;
  j.Uel();
  j.PageSetup(2);
  j.PlaneHeader(1, 3, 17 | 0x8000, 16, 4);
  j.RasterBlock(3, {0x12, 0x34, 0xFF, 0x04});  // the abort marker
  j.EndPage();
  return j.b;
}

Bytes JbigCutShort() {
  JobBuilder j;
  j.Uel();
  j.PageSetup(2);
  j.PlaneHeader(1, 3, 17 | 0x8000, 16, 4);
  j.RasterBlock(3, {0x12, 0x34});  // no end of stripe
  j.EndPage();
  return j.b;
}

Bytes LongMediaName() {
  JobBuilder j;
  j.Uel();
  j.PageSetup(2);
  // The record's own length is right, 16 + 24 = 40, so the name's length is what gets refused.
  j.MediaName(std::string(24, 'x'));
  return j.b;
}

// XD of 2^32 - 7 bits and more: rounded up to bytes in 32 bits, a line
// would hold no bytes at all.
Bytes WidthPast32Bits(uint32_t mode, bool blockSize) {
  JobBuilder j;
  j.Uel();
  if (blockSize) {
    j.PageSetup(2);
  } else {
    j.Text("@PJL ENTER LANGUAGE=KALTOC\n");
  }
  // 0xFFFFFFF9 + 7 is 2^32, which wraps to 0 in 32 bits. Without PageSetup the job states no line
  // size besides this width; with it, the block size suggests 2 bytes.
  j.PlaneHeader(1, 3, mode, 0xFFFFFFF9u, 4);
  j.RasterBlock(3, {1, 2, 3, 4});
  j.EndPage();
  return j.b;
}
Bytes RawWidthPast32Bits() { return WidthPast32Bits(17, false); }
Bytes JbigWidthPast32Bits() { return WidthPast32Bits(17 | 0x8000, true); }

// The names become test names, so they must be unique and made of letters, digits or underscores.
const DamageCase kDamage[] = {
    {"NoUel", NoUel, "PJL escape"},
    {"LengthPastEnd", LengthPastEnd, "runs past the end"},
    {"UnknownType", UnknownType, "unknown record type"},
    {"PlanesOutOfOrder", PlanesOutOfOrder, "out of order"},
    {"BlockWithoutHeader", BlockWithoutHeader, "without a header"},
    {"MissingEndRecord", MissingEndRecord, "no end record"},
    {"RawNotWholeLines", RawNotWholeLines, "not whole lines"},
    {"BrokenJbig", BrokenJbig, "decodes to"},
    {"JbigCutShort", JbigCutShort, "decodes to"},
    {"LongMediaName", LongMediaName, "media name"},
    {"RawWidthPast32Bits", RawWidthPast32Bits, "4294967289 x 4 is too large"},
    {"JbigWidthPast32Bits", JbigWidthPast32Bits, "4294967289 x 4 is too large"},
};

class JobReaderDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(JobReaderDamage, IsRefusedWithAClearMessage) {
  const Bytes job = GetParam().make();
  jobreader::Job out;
  std::string error;
  // The second call runs only if the first succeeds, so error holds the message of the stage that
  // refused the job.
  const bool ok =
      jobreader::ReadJob(job.data(), job.size(), out, error) && jobreader::DecodePlanes(out, error);
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Jobs, JobReaderDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// ---- The end of the job ------------------------------------------------------------------

// TwoPageRawJob cut where its end of job starts: every page whole.
Bytes WithoutEndOfJob() {
  Bytes j = TwoPageRawJob();
  // The job also opens with the escape and "@PJL", so the pattern has to reach as far as EOJ to
  // match the closing one alone.
  const std::string eoj = "\x1b%-12345X@PJL\r\n@PJL EOJ";
  j.erase(std::search(j.begin(), j.end(), eoj.begin(), eoj.end()), j.end());
  return j;
}

// An end of job before the pages, none after them.
Bytes EndOfJobBeforeThePages() {
  JobBuilder j;
  j.Uel();
  // This line must not count as the end: endOfJob is expected to be false when pages follow it.
  j.Text("@PJL EOJ NAME = \"Earlier\"\n");
  j.PageSetup(2);
  j.PlaneHeader(1, 3, 17, 16, 4);
  j.RasterBlock(3, PlaneBytes(3));
  j.EndPage();
  return j.b;
}

TEST(JobReader, AJobWithoutItsEndOfJobReadsWithAWarning) {
  const struct {
    const char* name;
    Bytes (*make)();
    bool whole;
  } cases[] = {
      {"whole", TwoPageRawJob, true},
      {"no end of job", WithoutEndOfJob, false},
      {"end of job before the pages", EndOfJobBeforeThePages, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.make();
    jobreader::Job job;
    std::string error;
    // The pages are all there: the job reads and its pictures can be made.
    ASSERT_TRUE(jobreader::ReadJob(bytes.data(), bytes.size(), job, error)) << error;
    ASSERT_TRUE(jobreader::DecodePlanes(job, error)) << error;
    EXPECT_FALSE(job.pages.empty());
    EXPECT_EQ(job.endOfJob, c.whole);
    const std::vector<std::string> warnings = jobreader::JobWarnings(job);
    const std::string summary = jobreader::Summarize(job);
    if (c.whole) {
      EXPECT_TRUE(warnings.empty());
      EXPECT_EQ(summary.find("warning"), std::string::npos) << summary;
    } else {
      // Stops the case before warnings[0] is read from an empty list.
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find("@PJL EOJ"), std::string::npos) << warnings[0];
      EXPECT_NE(summary.find("warning: " + warnings[0]), std::string::npos) << summary;
    }
  }
}
