// Job records of device contexts and the overlay bitmap's size rule.
#include <gtest/gtest.h>

#include "ui_core/document_events.h"

namespace {

struct OverlayCase {
  const char* name;
  LONG width, height;
  WORD bits;
  DWORD expected;
};

TEST(OverlayBitmapBytes, HeaderFullPaletteAndPaddedRows) {
  const OverlayCase cases[] = {
      {"one bit 100 x 50", 100, 50, 1, 40 + 8 + 16 * 50},
      {"top-down counts the absolute height", 100, -50, 1, 40 + 8 + 16 * 50},
      {"four bits, odd width", 3, 2, 4, 40 + 64 + 4 * 2},
      {"eight bits", 5, 1, 8, 40 + 1024 + 8},
      {"24 bits has no palette", 1, 1, 24, 40 + 4},
      {"unknown depth", 10, 10, 3, 0},
      {"size past 2 GB refused", 0x7fffffff, 0x7fffffff, 32, 0},
  };
  for (const OverlayCase& c : cases) {
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(bih);
    bih.biWidth = c.width;
    bih.biHeight = c.height;
    bih.biBitCount = c.bits;
    EXPECT_EQ(OverlayBitmapBytes(&bih), c.expected) << c.name;
  }
}

}  // namespace
