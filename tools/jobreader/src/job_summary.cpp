// A short text account of a job for a person.
#include <cstdio>
#include <sstream>

#include "jobreader/job_reader.h"

namespace jobreader {

namespace {

// Summarize writes the account from top to bottom: job totals, PJL lines, each page with its
// present planes, then the warnings from JobWarnings. It works before or after decoding, but ink
// figures appear only for planes whose bits have been unpacked. Coverage supplies those figures by
// counting set bits.
const char* const kPlaneNames[4] = {"C", "M", "Y", "K"};

double Coverage(const Plane& plane) {
  // Also keeps the division below away from a zero size.
  if (!plane.present || plane.blank || plane.bits.empty() || plane.width == 0 || plane.lines == 0) return 0;
  uint64_t ink = 0;
  for (uint8_t b : plane.bits) ink += __builtin_popcount(b);
  // Two-bit pixels count their level in bits: 3 is full ink.
  const double full = double(plane.width) * plane.lines * plane.bitsPerPixel;
  // Four two-bit pixels with levels 3, 1, 0, 0 have 3 set bits of 8, which gives 37.5. Levels 1
  // and 2 have one set bit each and weigh the same.
  return 100.0 * double(ink) / full;
}

std::string Percent(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", v);
  return text;
}

}  // namespace

// An empty list means the end of job was seen.
std::vector<std::string> JobWarnings(const Job& job) {
  std::vector<std::string> warnings;
  if (!job.endOfJob)
    warnings.push_back("no PJL end of job (@PJL EOJ) after the last page: the job was cut short or its end was lost");
  return warnings;
}

std::string Summarize(const Job& job) {
  std::ostringstream out;
  out << job.size << " bytes, " << job.pages.size() << (job.pages.size() == 1 ? " page\n" : " pages\n");
  out << "PJL:\n";
  for (const std::string& line : job.pjl) out << "  " << line << "\n";
  for (size_t p = 0; p < job.pages.size(); ++p) {
    const Page& page = job.pages[p];
    out << "page " << p + 1 << ": " << page.planeCount << (page.planeCount == 1 ? " plane" : " planes")
        << ", mode " << page.rasterMode << (page.jbig ? ", JBIG" : ", raw");
    if (!page.mediaName.empty()) out << ", media \"" << page.mediaName << "\"";
    if (page.optionRecord) out << ", option record";
    out << (page.cancelled ? ", ends with the cancel record\n" : "\n");
    for (int i = 0; i < 4; ++i) {
      const Plane& plane = page.planes[i];
      if (!plane.present) continue;
      // These are the header's sizes, not the decoded ones: a two-bit plane with yd 400 folds to
      // 100 rows but still shows 400 here.
      out << "  " << kPlaneNames[i] << ": " << plane.header.xd << " x " << plane.header.yd << ", "
          << plane.bitsPerPixel << "-bit, " << plane.data.size() << " bytes in " << plane.blocks << " blocks";
      // Tested before bits, because a blank plane can have bits allocated and would otherwise be
      // listed with its line count.
      if (plane.blank)
        out << ", blank";
      else if (!plane.bits.empty())
        out << ", " << plane.linesCoded << " lines, ink " << Percent(Coverage(plane));
      out << "\n";
    }
  }
  for (const std::string& warning : JobWarnings(job)) out << "warning: " << warning << "\n";
  return out.str();
}

}  // namespace jobreader
