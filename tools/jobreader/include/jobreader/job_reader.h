// Reads a job as the rendering driver writes it: PJL text, then Kalto-C page
// records (plane headers with their JBIG header, raster blocks, media name,
// option, end and cancel records), back into pages of planes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace jobreader {

struct PlaneHeader {
  uint32_t selector = 0;   // planes << 24 | plane << 16 | raster mode
  uint32_t pageWidth = 0;  // the page width word
  uint32_t planeCode = 0;  // plane code word, as stored (least significant byte first)
  std::array<uint8_t, 20> bih{};
  uint32_t xd = 0, yd = 0, l0 = 0;
  uint8_t mx = 0, options = 0;
};

struct Plane {
  bool present = false;
  PlaneHeader header;
  std::vector<uint8_t> data;  // the raster blocks' bytes, in order
  uint32_t blocks = 0;
  // After decoding: lines of `stride` bytes, `lines` of them, ink = 1.
  uint32_t lines = 0, stride = 0, bitsPerPixel = 1, width = 0;
  uint32_t linesCoded = 0;  // JBIG: lines in the stream; raw: lines carried
  bool blank = false;       // a JBIG plane delivered in the three-byte form
  std::vector<uint8_t> bits;
};

struct Page {
  std::vector<std::string> pjl;  // the page setup before it, if any
  std::string mediaName;
  bool optionRecord = false;
  uint32_t planeCount = 0;  // 4 or 1
  bool jbig = false;
  uint32_t rasterMode = 0;
  std::array<Plane, 4> planes;  // C, M, Y, K
  bool cancelled = false;       // ended by the cancel record
  uint32_t bytesPerLine = 0;    // uncompressed lines, from the block-size setting
};

struct Job {
  std::vector<std::string> pjl;  // every PJL line, in order
  std::vector<Page> pages;
  uint64_t size = 0;
  bool endOfJob = false;  // a PJL EOJ follows the last page
};

// Parses the whole job and checks its structure; on failure `error` says
// what is wrong and where (byte offset).
bool ReadJob(const uint8_t* data, size_t size, Job& job, std::string& error);

// Turns each plane's data into lines of pixels (JBIG through JBIG-KIT's
// decoder, the three-byte form as white, raw blocks as they are).
// A plane larger than maxPlaneBytes is refused.
bool DecodePlanes(Job& job, std::string& error);
bool DecodePlanes(Job& job, std::string& error, size_t maxPlaneBytes);

// One PNG per plane (ink black on white) and a colour preview per page,
// named <prefix>-p<page>-<C|M|Y|K>.png and <prefix>-p<page>.png.
// `scale` > 1 averages scale x scale pixels into one, for a smaller picture.
bool WritePictures(const Job& job, const std::string& prefix, int scale, std::vector<std::string>& written,
                   std::string& error);

// What a job that reads whole can still lack, one sentence each; empty for
// a complete job. A job without its PJL end of job is one the printer never
// sees finish: cut short, or its end lost on the way.
std::vector<std::string> JobWarnings(const Job& job);

// A short text summary: PJL commands, pages, planes, sizes, and a line for
// each of JobWarnings.
std::string Summarize(const Job& job);

// Reads a file whole.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error);

}  // namespace jobreader
