/*
 * Checks how FillDevInfo turns a pdev and its devmode into the DEVINFO given to GDI: capability
 * bits, dither size, palette and default font. Each test sets pdev fields, calls Fill and compares
 * the result, except the last, which calls FillDevInfo directly to limit the byte count. The
 * palette handle is shared state: it is stored in the pdev as well as returned, and a new fill
 * replaces it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "render_core/page_geometry.h"

namespace {

class FillDevInfoTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The pdev keeps the handle of the latest fill, so that one is left to delete here.
    if (pdev_->hpalDefault) EngDeletePalette(pdev_->hpalDefault);
  }
  DEVINFO Fill() {
    DEVINFO di;
    // Junk first, so a field expected to be zero must have been written or cleared by the fill.
    memset(&di, 0xCD, sizeof di);
    EXPECT_TRUE(FillDevInfo(pdev_.get(), sizeof di, &di));
    return di;
  }
  std::unique_ptr<DriverPdev> pdev_ = std::make_unique<DriverPdev>();
};

TEST_F(FillDevInfoTest, GraphicsCapabilities) {
  const struct {
    const char* name;
    void (*set)(DriverDevmode&);
    // The two expected values differ only in bit 0x2000, which each listed condition removes by
    // itself.
    ULONG want;
  } cases[] = {
      {"plain job", [](DriverDevmode&) {}, 0x00202430},
      {"booklet", [](DriverDevmode& d) { d.UDdwFinishingMode = 1; }, 0x00200430},
      {"fit to output", [](DriverDevmode& d) { d.UDdwFinishingMode = 2; }, 0x00200430},
      {"device info word", [](DriverDevmode& d) { d.lDeviceInfo400 = 1; }, 0x00200430},
      {"byte 472 bit 0", [](DriverDevmode& d) { d.wReserved472 = 1; }, 0x00200430},
      {"byte 472 other bits", [](DriverDevmode& d) { d.wReserved472 = 0xFFFE; }, 0x00202430},
      {"detail bit 15", [](DriverDevmode& d) { d.wDetailFlags = 0x8000; }, 0x00200430},
      {"other detail bits", [](DriverDevmode& d) { d.wDetailFlags = 0x7FFF; }, 0x00202430},
  };
  for (const auto& c : cases) {
    // The pdev is shared by all rows, so without this reset one row's setting would carry into the
    // next.
    pdev_->devmode = DriverDevmode{};
    c.set(pdev_->devmode);
    EXPECT_EQ(Fill().flGraphicsCaps, c.want) << c.name;
  }
}

TEST_F(FillDevInfoTest, FixedFieldsAndPalette) {
  pdev_->cxDither = 32;
  pdev_->cyDither = 16;
  DEVINFO di = Fill();
  EXPECT_EQ(di.iDitherFormat, ULONG(BMF_24BPP));
  EXPECT_EQ(di.cxDither, 32);
  EXPECT_EQ(di.cyDither, 16);
  EXPECT_EQ(di.cFonts, 0u);
  EXPECT_EQ(di.flGraphicsCaps2, 0u);
  EXPECT_EQ(di.lfAnsiVarFont.lfFaceName[0], 0);
  EXPECT_EQ(di.lfDefaultFont.lfFaceName[0], 0);
  EXPECT_EQ(di.lfDefaultFont.lfCharSet, 0);
  ASSERT_NE(di.hpalDefault, nullptr);
  EXPECT_EQ(di.hpalDefault, pdev_->hpalDefault);
  ULONG mode = 0;
  // Asking for zero colours with a null buffer fetches the mode alone.
  EngQueryPalette(di.hpalDefault, &mode, 0, nullptr);
  EXPECT_EQ(mode, ULONG(PAL_BGR));

  // A second fill replaces the palette; the old one is gone.
  HPALETTE first = di.hpalDefault;
  DEVINFO again = Fill();
  EXPECT_NE(again.hpalDefault, nullptr);
  EXPECT_EQ(again.hpalDefault, pdev_->hpalDefault);
  // The system may hand out the same handle value again; deleting it then would destroy the live
  // palette.
  if (first != again.hpalDefault) {
    EXPECT_FALSE(EngDeletePalette(first));
  }
}

TEST_F(FillDevInfoTest, DefaultFontFitsTheFaceName) {
  std::u16string arial = u"Arial";
  memcpy(pdev_->wszDefaultFont, arial.c_str(), (arial.size() + 1) * 2);
  // Counted in bytes with the terminator: (5 + 1) x 2 = 12. The longer name below gives (32 + 1) x
  // 2 = 66.
  pdev_->cbDefaultFont = 12;
  DEVINFO di = Fill();
  EXPECT_EQ(std::u16string(di.lfDefaultFont.lfFaceName), u"Arial");
  EXPECT_EQ(di.lfDefaultFont.lfCharSet, DEFAULT_CHARSET);

  // 32 characters in the 33-unit field: 31 of them and a terminator.
  std::u16string longName(32, u'F');
  memcpy(pdev_->wszDefaultFont, longName.c_str(), (longName.size() + 1) * 2);
  pdev_->cbDefaultFont = 66;
  di = Fill();
  EXPECT_EQ(di.lfDefaultFont.lfFaceName[31], 0);
  EXPECT_EQ(std::u16string(di.lfDefaultFont.lfFaceName), std::u16string(31, u'F'));
  // The neighbouring font is untouched.
  EXPECT_EQ(di.lfAnsiVarFont.lfHeight, 0);
}

TEST_F(FillDevInfoTest, CopiesNoMoreThanAsked) {
  BYTE buf[sizeof(DEVINFO)];
  memset(buf, 0xCD, sizeof buf);
  // Four bytes cover just flGraphicsCaps, the first field; everything from offset 4 on must keep
  // the filler.
  ASSERT_TRUE(FillDevInfo(pdev_.get(), 4, reinterpret_cast<DEVINFO*>(buf)));
  ULONG caps;
  memcpy(&caps, buf, 4);
  EXPECT_EQ(caps, 0x00202430u);
  for (size_t i = 4; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0xCD) << i;
}

}  // namespace
