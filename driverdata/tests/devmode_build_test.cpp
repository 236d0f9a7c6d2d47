// The default DEVMODE of a model.
#include <cstring>
#include <string>

#include "devmode_fixture.h"

namespace dmtest {
namespace {

// Writes no terminator and relies on the image being zero behind the name.
void PutName(BYTE* image, size_t off, const char16_t* s) {
  for (size_t i = 0; s[i]; ++i) Put16(image, off + 2 * i, s[i]);
}

// Returns an empty string for equal blocks. Otherwise the message gives the first differing
// offset, which can be looked up directly in the list of expected fields.
std::string FirstDifference(const void* a, const void* b, size_t n) {
  auto* x = static_cast<const BYTE*>(a);
  auto* y = static_cast<const BYTE*>(b);
  for (size_t i = 0; i < n; ++i)
    if (x[i] != y[i])
      return "offset " + std::to_string(i) + ": built " + std::to_string(x[i]) + ", expected " +
             std::to_string(y[i]);
  return "";
}

class BuildDefaultDevmodeTest : public DevmodeTest {};

// A model with a duplex unit, a hard disk, collate, 2-up order codes, a
// scale preset and a black-finish choice: every byte written out.
TEST_F(BuildDefaultDevmodeTest, GoldenRecordOfFixtureModel) {
  // These offsets address the model's default keys, not the DEVMODE. Print quality, for example,
  // is at 418 here and at 90 in the expected image.
  SetUd16(418, 600);  // UDPrintQuality
  SetUd16(286, 3);    // UDCopies
  SetUd16(290, 1);    // UDfCollate
  SetUd16(302, 1);    // UDDuplex
  SetUd16(402, 2);    // UDdmDuplex
  SetUd16(304, 1);    // UDHdd
  SetUd32(328, 2);    // UDmultiPort
  SetUd32(332, 1);    // UDmultiLand
  SetUd16(2370, 2);   // UDExpand
  SetUd16(384, 90);   // UDdmScale
  SetUd16(390, 50);   // UDBandWidth_Nup
  SetUd16(414, 2);    // UDBlackFinish

  // The image starts as zeros, so every offset not written below is expected to be zero as well,
  // gaps between fields included. A new field with a non-zero default must be added to this list.
  BYTE expected[DRIVER_DEVMODE_SIZE] = {};
  PutName(expected, 0, kDeviceName);
  Put16(expected, 64, 0x0401);
  Put16(expected, 66, 0x0500);
  // The public part takes 220 bytes and the driver's own part 1640 behind it, so offsets from 220
  // on belong to the driver.
  Put16(expected, 68, 220);
  Put16(expected, 70, 1640);
  // 0x0F03 stands for orientation, paper size, copies, source, quality and colour. The flags for
  // paper length and width are missing although both fields are filled below, because A4 is not a
  // custom size.
  Put32(expected, 72, 0x0F03 | 0x8000 /*collate*/ | 0x1000 /*duplex*/ | 0x0010 /*scale*/);
  Put16(expected, 76, 1);     // portrait
  Put16(expected, 78, 9);     // A4, row PaperOrder
  Put16(expected, 80, 2970);  // length
  Put16(expected, 82, 2100);  // width
  Put16(expected, 84, 115);   // preset 2
  Put16(expected, 86, 3);
  Put16(expected, 88, 1);  // source at row SourceOrder
  Put16(expected, 90, 600);
  Put16(expected, 92, 2);   // colour
  Put16(expected, 94, 2);   // UDdmDuplex on a Duplex model
  Put16(expected, 98, 2);   // UDOUTorBIT set
  Put16(expected, 100, 1);  // collate
  Put32(expected, 224, 1);
  Put32(expected, 228, 1);
  Put32(expected, 232, 1);
  Put32(expected, 236, 0x20004);  // portrait code 4, landscape bit 17
  Put32(expected, 240, 1);
  Put32(expected, 252, -1);
  Put32(expected, 268, 9);
  Put16(expected, 276, 2100);  // custom size reset to the default paper
  Put16(expected, 278, 2970);
  Put32(expected, 288, 2);
  Put32(expected, 292, 2);
  Put32(expected, 296, 2);
  Put32(expected, 300, 0xF);
  Put32(expected, 304, 0xC0C0C0);
  Put32(expected, 308, 100);
  Put16(expected, 420, 1);
  Put16(expected, 422, 128);
  Put16(expected, 426, 1);
  Put16(expected, 430, 1);
  Put16(expected, 432, 128);
  Put16(expected, 434, 2);
  Put16(expected, 436, 2100);
  Put16(expected, 438, 2970);
  Put16(expected, 440, 2);
  Put16(expected, 446, 1);
  Put16(expected, 448, 1);
  Put16(expected, 454, 1);
  Put16(expected, 456, -3);
  Put16(expected, 462, 1);
  Put16(expected, 466, 1);
  Put16(expected, 804, 1);
  Put16(expected, 808, 1);
  Put16(expected, 810, 1);
  Put16(expected, 816, 1);
  Put16(expected, 818, 2);
  PutName(expected, 820, kModelName);
  Put32(expected, 884, 2996);  // ResidentFont at 600 dpi
  Put16(expected, 896, 50);
  Put16(expected, 898, 50);
  Put16(expected, 902, 1);
  Put16(expected, 908, 1);
  Put16(expected, 934, 0x0A);  // hard disk, duplex unit
  Put16(expected, 936, -3);
  Put16(expected, 940, 3);
  Put32(expected, 1028, 3);
  Put16(expected, 1054, 1);
  Put16(expected, 1056, 1);
  Put16(expected, 1060, -3);
  Put16(expected, 1064, 0x8001);  // driver expand; not an EMF spooler
  Put16(expected, 1068, 2);
  Put16(expected, 1090, 259);
  Put16(expected, 1184, 1);
  Put16(expected, 1704, 0x1);

  DriverDevmode dm = Default();
  EXPECT_EQ(FirstDifference(&dm, expected, sizeof expected), "");
}

// The capability flag overrides the colour keys of the model. Two builds and the byte comparison
// make sure that the override is applied to the result only and is not written back into the
// record that all builds share.
TEST_F(BuildDefaultDevmodeTest, MonochromeModelDefaultsToMonochromeWithoutChangingSharedRecord) {
  cap()->dwCapabilities |= kCapMonochrome;
  const ModelRecord before = *model_;
  for (int pass = 0; pass < 2; ++pass) {
    DriverDevmode dm = Default();
    EXPECT_EQ(dm.dm.dmColor, DMCOLOR_MONOCHROME) << "pass " << pass;
    EXPECT_EQ(dm.wColorMode, 0);
    EXPECT_EQ(dm.wColorSelect, 0);
  }
  EXPECT_EQ(std::memcmp(&before, model_.get(), sizeof before), 0);
}

// The first two values are the keys set in the model, the other three the fields expected in the
// DEVMODE.
struct ColorRow {
  int fColor, colorMode;
  int dmColor, wColorMode, wColorSelect;
};

// Mode 2 gives monochrome even on a model with colour. Modes 0 and 1 both give colour and differ
// in wColorSelect, 3 against 0. In the last row dmColor is monochrome while wColorMode stays 1, so
// one cannot be derived from the other.
TEST_F(BuildDefaultDevmodeTest, ColourFieldsFollowColourKeys) {
  const ColorRow rows[] = {
      {1, 2, 1, 0, 0},
      {1, 0, 2, 1, 3},
      {1, 1, 2, 1, 0},
      {0, 0, 1, 1, 3},
  };
  for (const auto& r : rows) {
    SetUd16(416, r.fColor);
    SetUd16(404, r.colorMode);
    DriverDevmode dm = Default();
    EXPECT_EQ(dm.dm.dmColor, r.dmColor) << r.fColor << "/" << r.colorMode;
    EXPECT_EQ(dm.wColorMode, r.wColorMode) << r.fColor << "/" << r.colorMode;
    EXPECT_EQ(dm.wColorSelect, r.wColorSelect) << r.fColor << "/" << r.colorMode;
  }
}

// The values -2 and 1200 are known qualities and pass through. The unknown key 1 ends as 600 and
// the unknown -7 as -3.
TEST_F(BuildDefaultDevmodeTest, QualityKeyOutsideQualitiesTakesModelDefault) {
  const struct { int key, quality; } rows[] = {{1, 600}, {-7, -3}, {-2, -2}, {1200, 1200}};
  for (const auto& r : rows) {
    SetUd16(418, r.key);
    EXPECT_EQ(Default().dm.dmPrintQuality, r.quality) << r.key;
  }
}

// An index with a preset overrides the model's own scale: 2 gives 115 instead of 90, and 5 gives
// 70 instead of 100. Index 6 is kept but leaves the scale at 90. Index 9 is out of range, so it
// becomes -1 and the own scale is used.
TEST_F(BuildDefaultDevmodeTest, ScaleFollowsPresetIndex) {
  const struct {
    int expand, udScale;
    int dmScale, udExpand;
  } rows[] = {{2, 90, 115, 2}, {6, 90, 90, 6}, {9, 90, 90, -1}, {-1, 77, 77, -1}, {5, 100, 70, 5}};
  for (const auto& r : rows) {
    SetUd16(2370, r.expand);
    SetUd16(384, r.udScale);
    DriverDevmode dm = Default();
    EXPECT_EQ(dm.dm.dmScale, r.dmScale) << r.expand;
    EXPECT_EQ(dm.UDExpand, r.udExpand) << r.expand;
  }
}

// The lock needs both keys: the scale field switched off and the scale of applications ignored. In
// the last step the ignore key is still 1, yet the lock is released because the scale field is
// back.
TEST_F(BuildDefaultDevmodeTest, ScaleFieldKeyDecidesScaleFlagAndLock) {
  SetUd16(2370, 2);
  SetUd16(2384, 0);  // UDScaleField
  DriverDevmode dm = Default();
  EXPECT_EQ(dm.dm.dmFields & DM_SCALE, 0u);
  EXPECT_EQ(dm.wScaleLock, 0);
  SetUd16(2410, 1);  // UDbIgnoreAPScale
  dm = Default();
  EXPECT_EQ(dm.dm.dmFields & DM_SCALE, 0u);
  EXPECT_EQ(dm.wScaleLock, 1);
  SetUd16(2384, 1);
  dm = Default();
  EXPECT_EQ(dm.dm.dmFields & DM_SCALE, DWORD(DM_SCALE));
  EXPECT_EQ(dm.wScaleLock, 0);
}

// Key 302 is the duplex unit. The booklet request survives only when the unit is set and the model
// has the duplex capability. wBandArea follows that outcome: 7 from the booklet key while booklet
// is active, otherwise 3 from the N-up key.
TEST_F(BuildDefaultDevmodeTest, BookletNeedsDuplexCapabilityAndUnit) {
  SetUd32(316, 1);
  SetUd16(388, 7);  // UDBandArea_BookLet
  SetUd16(386, 3);  // UDBandArea_Nup
  SetUd16(302, 0);
  EXPECT_EQ(Default().UDdwFinishingMode, 0);
  SetUd16(302, 1);
  DriverDevmode dm = Default();
  EXPECT_EQ(dm.UDdwFinishingMode, 1);
  EXPECT_EQ(dm.wBandArea, 7);
  // The unit key is still 1 here, so the missing capability alone must switch off booklet and
  // duplex and clear the booklet band area.
  cap()->dwCapabilities &= ~kCapDuplex;
  dm = Default();
  EXPECT_EQ(dm.UDdwFinishingMode, 0);
  EXPECT_EQ(dm.UDBandArea_BookLet, 0);
  EXPECT_EQ(dm.dm.dmDuplex, 0);
  EXPECT_EQ(dm.wBandArea, 3);
}

// A portrait code n sets bit n and a landscape code n sets bit 16 + n. Codes 2 and 1 give 0x4 +
// 0x20000 = 0x20004. Codes outside 0 to 3 set no bit, so -1 and 2 leave only 0x40000.
TEST_F(BuildDefaultDevmodeTest, NupOrderFromPortraitAndLandscapeCodes) {
  const struct {
    long port, land;
    DWORD order;
  } rows[] = {{2, 1, 0x20004}, {0, 0, 0x10001}, {3, 3, 0x80008}, {4, 7, 0}, {-1, 2, 0x40000}};
  for (const auto& r : rows) {
    SetUd32(328, r.port);
    SetUd32(332, r.land);
    EXPECT_EQ(Default().dwNupOrder, r.order) << r.port << "/" << r.land;
  }
}

TEST_F(BuildDefaultDevmodeTest, CustomDefaultPaperGetsSizeFlagsAndDefaultSize) {
  cap()->PaperOrder = 3;  // row of paper 256
  SetUd32(260, 256);
  // The default size is read from the custom row of the global paper table. It differs from A4 on
  // purpose of the check: 2000 x 2800 has to reach the public fields, the custom size and the
  // output size alike.
  g_PaperTable.records[IDX_CUSTOM].widthTenthMm = 2000;
  g_PaperTable.records[IDX_CUSTOM].lengthTenthMm = 2800;
  DriverDevmode dm = Default();
  EXPECT_EQ(dm.dm.dmPaperSize, 256);
  EXPECT_EQ(dm.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH));
  EXPECT_EQ(dm.dm.dmPaperWidth, 2000);
  EXPECT_EQ(dm.dm.dmPaperLength, 2800);
  EXPECT_EQ(dm.wCustomWidth, 2000);
  EXPECT_EQ(dm.wCustomLength, 2800);
  EXPECT_EQ(dm.wOutputCustomWidth, 2000);
  EXPECT_EQ(dm.wOutputCustomLength, 2800);
}

// The size is converted from dots at 300 per inch to tenths of a millimetre: 2550 * 254 / 300 =
// 2159 and 3300 * 254 / 300 = 2794. The size flags stay off, as they belong to the custom paper.
TEST_F(BuildDefaultDevmodeTest, PaperSizeFromDotsWhenNoMetricSize) {
  cap()->PaperOrder = 1;  // Letter, 2550 x 3300 dots
  DriverDevmode dm = Default();
  EXPECT_EQ(dm.dm.dmPaperSize, 1);
  EXPECT_EQ(dm.dm.dmPaperWidth, 2159);
  EXPECT_EQ(dm.dm.dmPaperLength, 2794);
  EXPECT_EQ(dm.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
}

// A PaperOrder of 356 or above names a user-defined paper. The fixture's
// free-size limits are 900..2970 x 1480..4318; A4 (9) is the first paper.
struct UserDefaultPaperCase {
  const char* name;
  DriverVariant variant;
  std::vector<UserPaperRecord> papers;
  SHORT id, width, length;
};

// PaperOrder 357 counts only if a paper with that id is listed, fits the limits and the variant
// knows user papers. A width of 500 is below the minimum of 900, so that case falls back to A4
// like the others.
TEST_F(BuildDefaultDevmodeTest, UserPaperAsDefaultPaperBeforeAndAfterAMerge) {
  const UserDefaultPaperCase cases[] = {
      {"listed user paper", DriverVariantInterface, {MakeUserPaper(357, 1500, 2000, 0)}, 357, 1500, 2000},
      {"not in the list", DriverVariantInterface, {MakeUserPaper(358, 1500, 2000, 0)}, 9, 2100, 2970},
      {"outside the limits", DriverVariantInterface, {MakeUserPaper(357, 500, 2000, 0)}, 9, 2100, 2970},
      {"renderer knows no user papers",
       DriverVariantRenderer,
       {MakeUserPaper(357, 1500, 2000, 0)},
       9,
       2100,
       2970},
  };
  for (const UserDefaultPaperCase& c : cases) {
    UseVariant(c.variant);
    SetUserPapers(c.papers);
    cap()->PaperOrder = 357;
    DriverDevmode dm = Default();
    EXPECT_EQ(dm.dm.dmPaperSize, c.id) << c.name;
    EXPECT_EQ(dm.dm.dmPaperWidth, c.width) << c.name;
    EXPECT_EQ(dm.dm.dmPaperLength, c.length) << c.name;
    EXPECT_EQ(dm.dwOutputPaper, c.id) << c.name;
    // An unknown paper of an application becomes the same default.
    DriverDevmode in = dm;
    // Only the paper-size flag is set, so the merge has to judge the paper by its id 200 and
    // cannot take the size fields as a custom request.
    in.dm.dmFields = DM_PAPERSIZE;
    in.dm.dmPaperSize = 200;
    DriverDevmode merged = Merge(in);
    EXPECT_EQ(merged.dm.dmPaperSize, c.id) << c.name;
    EXPECT_EQ(merged.dm.dmPaperWidth, c.width) << c.name;
    EXPECT_EQ(merged.dm.dmPaperLength, c.length) << c.name;
  }
}

// Two independent amounts show in these rows. The resident font lowers the value by 340, as in
// 3336 against 2996, and the qualities 1200 and -3 lower it by a further 160, as in 2996 against
// 2836.
TEST_F(BuildDefaultDevmodeTest, PrinterMemoryByResidentFontAndResolution) {
  const struct {
    bool resident;
    int quality;
    long memory;
  } rows[] = {
      {true, 600, 2996}, {false, 300, 3336}, {true, 1200, 2836}, {false, -1, 3336}, {false, -3, 3176}};
  for (const auto& r : rows) {
    if (r.resident)
      cap()->dwCapabilities |= kCapResidentFont;
    else
      cap()->dwCapabilities &= ~kCapResidentFont;
    SetUd16(418, r.quality);
    EXPECT_EQ(Default().dwPrinterMemory, r.memory) << r.resident << "/" << r.quality;
  }
}

// Values out of range go to a default and not to the nearest limit: 1000 copies become 1, and
// darkness 300 becomes 128. UDDizaling is checked per byte, giving 1 in the low and -3 (0xFD) in
// the high one. UDfColor is masked instead, so 0x7 keeps its two low bits.
TEST_F(BuildDefaultDevmodeTest, ClampsOutOfRangeDefaults) {
  SetUd16(278, 5);        // UDOrientation
  SetUd16(286, 1000);     // UDCopies
  SetUd16(2366, 0x0907);  // UDDizaling: low 7, high 9
  SetUd16(614, 300);      // UDDarkness
  SetUd16(616, -1);       // UDContrast
  SetUd16(2374, 9);       // UDfHbrMode
  SetUd16(2380, 0);       // UDPrDensity 0 keeps the model's own value
  SetUd16(608, 3);        // UDTonerSave
  SetUd16(416, 0x7);      // UDfColor
  DriverDevmode dm = Default();
  EXPECT_EQ(dm.dm.dmOrientation, 1);
  EXPECT_EQ(dm.dm.dmCopies, 1);
  EXPECT_EQ(dm.UDDizaling, 0xFD01);
  EXPECT_EQ(dm.UDDarkness, 128);
  EXPECT_EQ(dm.UDContrast, 128);
  EXPECT_EQ(dm.UDfHbrMode, 1);
  EXPECT_EQ(dm.wHbrModeCopy, 1);
  EXPECT_EQ(dm.UDTonerSave, 0);
  EXPECT_EQ(dm.UDfColor, 0x3);
}

// The flag is 1 shifted by the black-finish key, so keys 0, 1 and 2 give 0x1, 0x2 and 0x4. In the
// last row the change to 2 affects only the finish, mode and rop; wColorFlags still reads 0x1.
TEST_F(BuildDefaultDevmodeTest, MkkBlackFinishFlagsAndColourRule) {
  cap()->dwCapabilities |= kCapMkk;
  const struct {
    int blackFinish, halftone, colorMode;
    WORD flags;
    int finish, mode, rop;
  } rows[] = {
      // flags 2: finish 1, mode 0.
      {1, 0, 0, 0x2, 1, 0, 0},
      // flags 4: finish 0, mode 3.
      {2, 0, 0, 0x4, 0, 3, 0},
      // flags 1: finish 1, mode 1.
      {0, 0, 0, 0x1, 1, 1, 0},
      // Halftone 2 in manual colour (wColorSelect 0) counts as bit 8: 1 becomes 2.
      {0, 2, 1, 0x1, 1, 0, 1},
  };
  for (const auto& r : rows) {
    SetUd16(414, r.blackFinish);
    SetUd16(406, r.halftone);
    SetUd16(404, r.colorMode);
    DriverDevmode dm = Default();
    EXPECT_EQ(dm.wColorFlags, r.flags) << r.blackFinish << "/" << r.halftone;
    EXPECT_EQ(dm.wBlackFinish, r.finish) << r.blackFinish << "/" << r.halftone;
    EXPECT_EQ(dm.wBlackFinishMode, r.mode) << r.blackFinish << "/" << r.halftone;
    EXPECT_EQ(dm.wMultiColorRop, r.rop) << r.blackFinish << "/" << r.halftone;
  }
}

// Both name fields hold 32 characters, so 31 and the terminator fit. The record is not initialised
// here, which means that the build itself has to write the terminator.
TEST_F(BuildDefaultDevmodeTest, NamesAreCutTo31Characters) {
  DriverDevmode dm;
  const char16_t longName[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  ASSERT_TRUE(BuildDefaultDevmode(&dm, cap(), longName, longName));
  EXPECT_EQ(std::u16string(dm.dm.dmDeviceName), std::u16string(longName, 31));
  EXPECT_EQ(std::u16string(dm.szModelName), std::u16string(longName, 31));
}

// Without user papers the two variants must agree on every byte, since a record built by one can
// be compared with or read by the other.
TEST_F(BuildDefaultDevmodeTest, RendererBuildsSameRecord) {
  DriverDevmode a = Default();
  UseVariant(DriverVariantRenderer);
  DriverDevmode b = Default();
  EXPECT_EQ(FirstDifference(&a, &b, sizeof a), "");
}

// The capability record is a valid copy, but without the loaded model table the build has to
// refuse it. The 0x5A fill shows that the caller's record is left alone on failure: dmSize still
// reads 0x5A5A.
TEST_F(BuildDefaultDevmodeTest, UnloadedModelFails) {
  g_pModelRecordTable = nullptr;
  ModelCapabilityRecord copy = *cap();
  DriverDevmode dm;
  std::memset(&dm, 0x5A, sizeof dm);
  EXPECT_FALSE(BuildDefaultDevmode(&dm, &copy, kDeviceName, kModelName));
  EXPECT_EQ(dm.dm.dmSize, 0x5A5A);
}

}  // namespace
}  // namespace dmtest
