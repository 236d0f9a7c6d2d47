// Pages drawn with client GDI calls of the test's own, printed as one
// document each and read back from the spooled job.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/internal/host.h"
#include "print_fixture.h"
#include "print_setup/print_setup.h"
#include "road_model.h"

namespace e2e {

// A way a page is printed: the banding mode, or the plane mode at one or
// two bits a pixel (GdiPagePrintTest::Devmode's arguments).
struct Road {
  const char* name;
  bool planes;
  SHORT quality;
};

inline constexpr Road kRoads[] = {
    {"banding", false, -2},
    {"plane, one bit", true, -2},
    {"plane, two bits", true, -4},
};

class GdiPagePrintTest : public PrintTest {
 protected:
  using DrawFn = std::function<void(HDC)>;

  // One document of the pages drawn by draw (one call a page); false
  // when no job was spooled. EndPage's results go to *endPage.
  bool PrintDrawn(const DriverDevmode& dm, const std::vector<DrawFn>& draw, jobreader::Job* job,
                  std::vector<int>* endPage = nullptr) {
    HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, &dm.dm);
    EXPECT_NE(hdc, nullptr);
    if (hdc == nullptr) return false;
    DOCINFOW di{sizeof(DOCINFOW), u"gdi page", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(hdc, &di), 0);
    for (const DrawFn& page : draw) {
      EXPECT_GT(StartPage(hdc), 0);
      page(hdc);
      const int ended = EndPage(hdc);
      if (endPage != nullptr) endPage->push_back(ended);
    }
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    DWORD id = 0;
    std::u16string spool;
    if (!print_setup::NewestJob(kPrinterName, &nextJob_, &id, &spool) || id == 0) return false;
    std::string host, error;
    EXPECT_TRUE(plat::MapPath(spool, host));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(jobreader::ReadFileBytes(host, bytes, error)) << error;
    *job = Read(bytes);
    return true;
  }

  // The default DEVMODE in the banding mode, or with the engine drawing
  // into the page planes; quality -2 one bit, -4 two bits a pixel.
  DriverDevmode Devmode(bool planes, SHORT quality) {
    DriverDevmode dm = BandingDevmode();
    if (planes) dm.wColorFlags &= WORD(~COLORFLAG_MULTI_COLOR_ROP);
    dm.dm.dmFields |= DM_PRINTQUALITY;
    dm.dm.dmPrintQuality = quality;
    dm.UDUiQuality = quality;
    return dm;
  }
};

// Mean ink level (0..1) of a decoded plane over a box of plane pixels.
inline double PlaneCoverage(const jobreader::Plane& plane, const RECTL& box) {
  double sum = 0, n = 0;
  const double top = plane.bitsPerPixel == 1 ? 1 : 3;
  for (LONG y = box.top; y < box.bottom; ++y)
    for (LONG x = box.left; x < box.right; ++x, ++n) sum += Level(plane, uint32_t(x), uint32_t(y));
  return n == 0 ? 0 : sum / (n * top);
}

}  // namespace e2e
