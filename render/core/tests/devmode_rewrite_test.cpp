/*
 * Runs RewriteJobDevmode on a device record and reads the result back from that same record, since
 * the rewrite works in place. The cases cover job type and colour mode, the booklet and
 * fit-to-paper finishing modes, and the mapping of paper ids. No state passes between calls: the
 * devmode is built or reassigned from one base before each of them. Table rows carry a name that
 * the failure output prints.
 */
#include "render_core/devmode_rewrite.h"

#include <gtest/gtest.h>

namespace {

// A one-copy, one-sided colour job with a 1 x 1 page grid. Fields not set here, the finishing mode
// among them, are zero, so a test must set what triggers a rewrite.
DriverDevmode Base() {
  DriverDevmode dm{};
  dm.dm.dmCopies = 1;
  dm.dm.dmColor = DMCOLOR_COLOR;
  dm.dm.dmOrientation = 1;
  dm.dm.dmPaperSize = 9;
  dm.dm.dmDuplex = 1;
  dm.wColorMode = 1;
  dm.dwNupColumns = dm.dwNupRows = 1;
  dm.dwNupPages = 1;
  return dm;
}

TEST(RewriteJobDevmode, JobTypeAndColourMode) {
  const struct {
    const char* name;
    SHORT jobType, copies, colorMode, dmColor;
    SHORT wantJobType, wantColorMode;
  } cases[] = {
      {"proof of one copy", 1, 1, 1, 2, 0, 1}, {"proof of two", 1, 2, 1, 2, 1, 1},
      {"other job type", 2, 1, 1, 2, 2, 1},    {"monochrome DEVMODE", 0, 1, 1, 1, 0, 8},
      {"monochrome mode", 0, 1, 0, 2, 0, 8},
  };
  for (const auto& c : cases) {
    DriverPdev p{};
    p.devmode = Base();
    p.devmode.UDwJobType = c.jobType;
    p.devmode.dm.dmCopies = c.copies;
    p.devmode.wColorMode = c.colorMode;
    p.devmode.dm.dmColor = c.dmColor;
    // The base leaves dmYResolution at 0, so the 1200 expected below can come only from this
    // field.
    p.wResolution = 1200;
    RewriteJobDevmode(&p);
    EXPECT_EQ(p.devmode.UDwJobType, c.wantJobType) << c.name;
    EXPECT_EQ(p.devmode.wColorMode, c.wantColorMode) << c.name;
    EXPECT_EQ(p.devmode.dm.dmYResolution, 1200) << c.name;
  }
}

// A booklet gets short-edge duplex and its grid whatever the DEVMODE says.
TEST(RewriteJobDevmode, BookletForcesDuplexAndGrid) {
  const struct {
    const char* name;
    DWORD layout;
    SHORT orientation;
    LONG cols, pages;
    DWORD order;
    SHORT noLand, port;
  } cases[] = {
      {"left to right", 0x00, 1, 1, 2, 0x20001, 0, 0},
      {"two per side", 0x20, 1, 2, 4, 0x20001, 0, 0},
      {"right to left portrait", 0x02, 1, 1, 2, 0x20004, 0, 0},
      {"right to left portrait two per side", 0x22, 1, 2, 4, 0x20001, 0, 0},
      {"right to left landscape", 0x02, 2, 1, 2, 0x20004, 1, 1},
  };
  for (const auto& c : cases) {
    DriverPdev p{};
    p.devmode = Base();
    DriverDevmode& dm = p.devmode;
    dm.UDdwFinishingMode = 1;
    dm.dwLayoutFlags = c.layout;
    dm.dm.dmOrientation = c.orientation;
    dm.dm.dmDuplex = 2;
    // The grid of 3 and the direction values of 5 differ from every expected value, so a leftover
    // input cannot pass as a result.
    dm.dwNupColumns = 3;
    dm.dwNupRows = 3;
    dm.UDdwPageBorder = 1;
    dm.wNoLandDirect = 5;
    dm.wPortDirect = 5;
    dm.wBandArea = 0x10;
    dm.dm.dmFields &= ~DWORD(DM_DUPLEX);
    RewriteJobDevmode(&p);
    EXPECT_EQ(dm.dm.dmDuplex, DMDUP_HORIZONTAL) << c.name;
    EXPECT_NE(dm.dm.dmFields & DM_DUPLEX, 0u) << c.name;  // the sides are told apart
    EXPECT_EQ(dm.dwNupRows, 2) << c.name;
    EXPECT_EQ(dm.dwNupColumns, c.cols) << c.name;
    EXPECT_EQ(dm.dwNupPages, c.pages) << c.name;
    EXPECT_EQ(dm.dwNupOrder, c.order) << c.name;
    EXPECT_EQ(dm.wNoLandDirect, c.noLand) << c.name;
    EXPECT_EQ(dm.wPortDirect, c.port) << c.name;
    EXPECT_EQ(dm.UDdwPageBorder, 0) << c.name;
    // The input 0x10 keeps its bit and gains 0x02.
    EXPECT_EQ(dm.wBandArea, 0x12) << c.name;
  }
}

TEST(RewriteJobDevmode, FitToOutputPaper) {
  DriverPdev p{};
  p.devmode = Base();
  DriverDevmode& dm = p.devmode;
  dm.UDdwFinishingMode = 2;
  dm.dm.dmPaperWidth = 1000;
  dm.dm.dmPaperLength = 2000;
  dm.wBandArea = 0x13;
  dm.dwNupColumns = 2;
  dm.dwNupRows = 2;
  RewriteJobDevmode(&p);
  EXPECT_EQ(dm.dwFitFlags & 1, 1u);
  EXPECT_EQ(dm.dwOutputPaper, 9);
  EXPECT_EQ(dm.wOutputCustomWidth, 1000);
  EXPECT_EQ(dm.wOutputCustomLength, 2000);
  // Bit 0x10 goes and the low bits stay: 0x13 becomes 0x03.
  EXPECT_EQ(dm.wBandArea, 0x03);
  EXPECT_EQ(dm.wDetailFlags & 1, 1);
  EXPECT_EQ(dm.dwNupColumns, 1);
  EXPECT_EQ(dm.dwNupRows, 1);

  // An output paper already chosen stays.
  p.devmode = Base();
  // dm still refers to p.devmode, so it sees the values just assigned.
  dm.UDdwFinishingMode = 2;
  dm.dwFitFlags = 1;
  dm.dwOutputPaper = 8;
  RewriteJobDevmode(&p);
  EXPECT_EQ(dm.dwOutputPaper, 8);
}

// An id outside the list becomes 263, or 264 for a user paper. For the output paper, fit bit 0x01
// decides whether it is touched at all, so 300 stays 300 without it, and the row with bit 0x10
// gives 264. An id that is already 263 stays, even with the user flag set.
TEST(RewriteJobDevmode, UnlistedPaperIdsBecomeCustomIds) {
  const struct {
    const char* name;
    SHORT paper;
    SHORT userPaper;
    LONG outputPaper;
    DWORD fitFlags;
    SHORT wantPaper;
    LONG wantOutput;
  } cases[] = {
      {"listed", 9, 0, 9, 0x01, 9, 9},
      {"custom", 256, 0, 256, 0x01, 263, 263},
      {"user paper", 400, 1, 400, 0x11, 264, 264},
      {"355 is listed", 355, 0, 355, 0x01, 355, 355},
      {"356 is not", 356, 0, 356, 0x01, 263, 263},
      {"output untouched without fit", 9, 0, 300, 0x00, 9, 300},
      {"custom 263 stays", 263, 1, 263, 0x01, 263, 263},
  };
  for (const auto& c : cases) {
    DriverPdev p{};
    p.devmode = Base();
    p.devmode.dm.dmPaperSize = c.paper;
    p.devmode.UDfUserDefPaper = c.userPaper;
    p.devmode.dwOutputPaper = c.outputPaper;
    p.devmode.dwFitFlags = c.fitFlags;
    RewriteJobDevmode(&p);
    EXPECT_EQ(p.devmode.dm.dmPaperSize, c.wantPaper) << c.name;
    EXPECT_EQ(p.devmode.dwOutputPaper, c.wantOutput) << c.name;
  }
}

}  // namespace
