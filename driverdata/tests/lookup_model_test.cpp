// Lookups on a loaded model: searches, row accessors, sizes, qualities,
// limits and the derived decisions.
#include <gtest/gtest.h>

#include <vector>

#include "driverdata/common_tables.h"
#include "driverdata/model_data.h"
#include "driverdata/model_lookups.h"
#include "model_fixture.h"

namespace ddtest {
namespace {

// Loads the golden model afresh for each test. golden_ points at the loaded record itself, so a
// test can change a field in place and see the lookups follow it.
class LookupTest : public ModelDataTest {
 protected:
  void SetUp() override {
    ModelDataTest::SetUp();
    LoadDriverData(kGolden, nullptr, FALSE);
    golden_ = FindModelRecord(kGolden);
    ASSERT_NE(golden_, nullptr);
  }
  // Loads a further model while golden_ stays in use; the memory test reads both records after
  // this call. The result is null for a model that is not found.
  const ModelCapabilityRecord* Cap(const char16_t* model) {
    LoadDriverData(model, nullptr, FALSE);
    return GetModelCapabilities(model);
  }
  // Takes a byte offset into the defaults, so the caller must know the layout: 418 is
  // UDPrintQuality. memcpy avoids assuming that the address is aligned for a SHORT.
  void SetUd(ModelRecord* r, int offset, SHORT v) {
    std::memcpy(reinterpret_cast<BYTE*>(&r->defaults) + offset, &v, 2);
  }
  ModelRecord* golden_ = nullptr;
};

// Golden's paper list rows: 0 A4 (9), 1 Letter (1), 2 Postcard (263),
// 3 A3 (8), 4 Envelope Custom (264), 5 Custom (256), 6 an empty record.
TEST_F(LookupTest, PaperSearchesAndRows) {
  const ModelCapabilityRecord* cap = &golden_->cap;
  struct Case {
    // Id 0 is not found even though row 6 is an empty record, so empty rows never count as a match
    // for it.
    int id, row;
  } finds[] = {{9, 0}, {1, 1}, {8, 3}, {256, 5}, {0, -1}, {999, -1}};
  for (const Case& c : finds) EXPECT_EQ(FindPaperIndex(cap, c.id, FALSE), c.row) << c.id;
  struct RowCase {
    // Rows below zero give the default paper, Letter, while rows past the list give 0. Callers
    // that pass on a failed search result therefore get Letter.
    int row, id;
  } rows[] = {{0, 9}, {3, 8}, {-1, 1}, {-100, 1}, {21, 0}, {22, 0}, {1000, 0}};
  for (const RowCase& c : rows) EXPECT_EQ(GetPaperIdAt(cap, c.row), c.id) << c.row;
}

TEST_F(LookupTest, UserPapersWithinTheLimitsAreReportedAsMinusTwo) {
  // Both papers are in the user list, but a listed id counts only if its size fits the model's
  // custom limits.
  SetUserPapers({UserPaper(357, u"Photo", 1000, 1500), UserPaper(358, u"Banner", 2159, 9000)});
  const ModelCapabilityRecord* cap = &golden_->cap;
  EXPECT_EQ(FindPaperIndex(cap, 357, FALSE), -2);
  EXPECT_EQ(FindPaperIndex(cap, 358, FALSE), -1);  // longer than 4000
  EXPECT_EQ(FindPaperIndex(cap, 359, FALSE), -1);
  EXPECT_EQ(FindPaperIndex(cap, 0, FALSE), -1);
  UseVariant(DriverVariantRenderer);
  EXPECT_EQ(FindPaperIndex(cap, 359, FALSE), -2);  // no user papers: any unknown id
  EXPECT_EQ(FindPaperIndex(cap, 0, FALSE), -1);
}

TEST_F(LookupTest, SourcePaperTypeAndMediaLookups) {
  const ModelCapabilityRecord* cap = &golden_->cap;
  // Source list 0,1,2: table rows 0 (7), 1 (1), 2 (259).
  EXPECT_EQ(FindSourceIndex(cap, 259), 2);
  EXPECT_EQ(FindSourceIndex(cap, 4), -1);
  EXPECT_EQ(GetSourceIdAt(cap, 0), 7);
  EXPECT_EQ(GetSourceIdAt(cap, 2), 259);
  EXPECT_EQ(GetSourceIdAt(cap, 3), 7);      // default row SourceOrder 0
  EXPECT_EQ(GetSourceIdAt(cap, 257), 517);  // paper-type row 1
  EXPECT_EQ(GetPaperTypeIdAt(cap, 1), 517);
  // Paper-type rows may carry an added 256, as they do in a combined source list: 263 means row 7.
  EXPECT_EQ(GetPaperTypeIdAt(cap, 256 + 7), 514);
  EXPECT_EQ(GetPaperTypeIdAt(cap, 8), 512);
  EXPECT_EQ(FindPaperTypeIndex(cap, 517), 1);
  EXPECT_EQ(FindPaperTypeIndex(cap, 520), -1);
  // Media list row 6 is media table row 9: id 10, string 1311.
  EXPECT_EQ(FindMediaTypeIndex(cap, 10), 6);
  EXPECT_EQ(FindMediaTypeIndex(cap, 23), -1);
  EXPECT_EQ(GetMediaTypeIdAt(cap, 6), 10);
  EXPECT_EQ(GetMediaTypeStringId(cap, 6), 1311);
  EXPECT_EQ(GetMediaTypeMask(cap, 6), 0x5F0F01FFu);
  EXPECT_EQ(GetMediaTypeIdAt(cap, 9), 0);  // default row 0
  // A negative row also falls back to the default row instead of failing.
  EXPECT_EQ(GetMediaTypeStringId(cap, -1), 1314);
  // A default source that is a paper type.
  golden_->cap.SourceOrder = -1;
  golden_->cap.PaperTypeOrder = 2;
  EXPECT_EQ(GetSourceIdAt(cap, -1), 513);
}

TEST_F(LookupTest, PaperSizesAndPrintableSizes) {
  const ModelCapabilityRecord* cap = &golden_->cap;
  SHORT w = 0, l = 0;
  EXPECT_TRUE(GetPaperSizeTenthMm(cap, 0, &w, &l));
  EXPECT_EQ(w, 2100);
  EXPECT_EQ(l, 2970);
  // Without a metric size: 2550 x 3300 dots give 2159 x 2794.
  g_PaperTable.records[1].widthTenthMm = g_PaperTable.records[1].lengthTenthMm = 0;
  // The dots count at 300 per inch: 2550 / 300 is 8.5 inches, or 215.9 mm, and 3300 / 300 is 11
  // inches, or 279.4 mm.
  EXPECT_TRUE(GetPaperSizeTenthMm(cap, 1, &w, &l));
  EXPECT_EQ(w, 2159);
  EXPECT_EQ(l, 2794);
  EXPECT_TRUE(GetPaperSizeTenthMm(cap, 77, &w, &l));  // default row: Letter
  EXPECT_EQ(w, 2159);
  EXPECT_TRUE(GetPrintableSize(cap, 0, 1, &w, &l));
  EXPECT_EQ(w, 2380);
  EXPECT_EQ(l, 3408);
  // Orientation 2 swaps width and length; the stored size is for portrait.
  EXPECT_TRUE(GetPrintableSize(cap, 0, 2, &w, &l));
  EXPECT_EQ(w, 3408);
  EXPECT_EQ(l, 2380);
  EXPECT_TRUE(GetPrintableSize(cap, -4, 1, &w, &l));
  EXPECT_EQ(w, 2450);  // Letter, the default row
}

TEST_F(LookupTest, MasksAndNamesWorkOnACopyOfTheCapabilityRecord) {
  // The copy has another address, so these lookups must find the model's tables through the name
  // in the record, not through the pointer.
  ModelCapabilityRecord copy = golden_->cap;
  EXPECT_EQ(GetPaperSourceMask(&copy, 1), 0x99u);
  EXPECT_EQ(GetPaperSourceMask(&copy, 0), 0x5F0F01FFu);
  // A row out of range takes the mask of the default row, Letter, which is the 0x99 of row 1.
  EXPECT_EQ(GetPaperSourceMask(&copy, 99), 0x99u);
  EXPECT_EQ(GetMediaTypeIdAt(&copy, 6), 10);
  ModelCapabilityRecord unknown = golden_->cap;
  // No loaded model has this name, so each lookup has to give its own fallback: no mask bits, a
  // null pointer or quality -3.
  unknown.szModelName[0] = u'X';
  EXPECT_EQ(GetPaperSourceMask(&unknown, 0), 0u);
  EXPECT_EQ(GetCustomSizeLimits(&unknown, FALSE), nullptr);
  EXPECT_EQ(GetModelDefaultQuality(&unknown), -3);
}

TEST_F(LookupTest, QualityLookupsOnAnIndexModel) {
  const ModelCapabilityRecord* cap = &golden_->cap;
  // A quality index q reads entry q + 4, so -4 is entry 0 and -1 is entry 3. Here -2 reads entry
  // 2, which names resolution row 1.
  SetUd(golden_, 418, -2);  // UDPrintQuality; QualityType 3,2,1,0
  EXPECT_EQ(GetModelDefaultQuality(cap), -2);
  // 150 is neither an index nor a known resolution, so the default quality decides.
  EXPECT_EQ(GetQualityDpi(cap, 150), 600);  // entry 2 names resolution row 1
  EXPECT_EQ(GetQualityDpi(cap, -4), 600);
  // A known resolution is passed through without going by way of the entries.
  EXPECT_EQ(GetQualityDpi(cap, 1200), 1200);
  golden_->cap.aQualityType[0] = 0;  // -4 is 300 dpi now
  EXPECT_EQ(GetQualityDpi(cap, -4), 300);
  // Entries 0 and 3 both name the 300 dpi row now, and the first one wins.
  EXPECT_EQ(FindQualityByDpi(cap, 300), -4);
  // -1 means not found here: entry 3, the index -1, is a 300 dpi entry and no match for 1200.
  EXPECT_EQ(FindQualityByDpi(cap, 1200), -1);
  golden_->cap.aQualityType[0] = -1;  // takes the default's entry
  EXPECT_EQ(GetQualityDpi(cap, -4), 600);
  EXPECT_EQ(GetQualityFlags(cap, -4, 0), 0);  // the default -2's entry: row 1
}

TEST_F(LookupTest, QualityFlagsAndPlainQuality) {
  const ModelCapabilityRecord* cap = &golden_->cap;
  SetUd(golden_, 418, -1);                      // default entry 0 -> row 0 (300 dpi, flags 16)
  // -4 reads entry 0, whose value 3 is the row that holds the flags.
  EXPECT_EQ(GetQualityFlags(cap, -4, 0), 2);    // entry 3: row 3
  EXPECT_EQ(GetQualityFlags(cap, 300, -3), 1);  // fallback -3: row 2
  // Neither 600 nor the fallback 0 is an index, so the default -1 leads to row 0 and its flags 16.
  EXPECT_EQ(GetQualityFlags(cap, 600, 0), 16);  // no index: the default's entry
  EXPECT_EQ(GetPlainQuality(cap), -2);          // row 1 has no flags
  const ModelCapabilityRecord* mono = Cap(kMono);
  ASSERT_NE(mono, nullptr);
  // QualityType 0,1,4,-1 and UDPrintQuality 600.
  EXPECT_EQ(GetModelDefaultQuality(mono), 600);
  EXPECT_EQ(GetQualityDpi(mono, -4), 300);
  EXPECT_EQ(GetQualityDpi(mono, 150), 600);
  // Mono answers with a resolution where golden gave the index -2, so callers must accept both
  // forms.
  EXPECT_EQ(GetPlainQuality(mono), 600);  // entry 1: row 1
  EXPECT_EQ(GetQualityFlags(mono, 1200, 0), 0);
}

struct DefaultQualityCase {
  SHORT value;
  int expected;
};

TEST_F(LookupTest, DefaultQualityKeepsIndexesAndResolutions) {
  // Values from -4 to -1 and known resolutions are kept. Anything below -4 becomes -3, and other
  // values, such as 0 or 2400, become 600.
  const DefaultQualityCase cases[] = {{-4, -4}, {-1, -1},   {300, 300}, {1200, 1200},
                                      {-5, -3}, {-100, -3}, {0, 600},   {2400, 600}};
  for (const DefaultQualityCase& c : cases) {
    SetUd(golden_, 418, c.value);
    EXPECT_EQ(GetModelDefaultQuality(&golden_->cap), c.expected) << c.value;
  }
}

TEST_F(LookupTest, CustomSizeLimitsFollowTheFinisherStateGiven) {
  const ModelCapabilityRecord* a3 = Cap(kA3);
  ASSERT_NE(a3, nullptr);
  // The caller states whether the finisher is there: with it, an A3 model accepts 431.8 mm instead
  // of 420.0 mm.
  EXPECT_EQ(GetCustomSizeLimits(a3, TRUE)->maxLength, 4318);
  EXPECT_EQ(GetCustomSizeLimits(a3, FALSE)->maxLength, 4200);
  // Not an A3 printer: the free-size limits whatever the finisher.
  EXPECT_EQ(GetCustomSizeLimits(&golden_->cap, TRUE)->maxLength, 4000);
  // The shared record's finisher bit is not what counts.
  const_cast<ModelCapabilityRecord*>(a3)->wFinisherType = SHORT(0x8303);
  EXPECT_EQ(GetCustomSizeLimits(a3, FALSE)->maxLength, 4200);
}

TEST_F(LookupTest, ModelCapabilitiesClearInfoTypeBitZero) {
  // 7 has bits 0 to 2 set, so clearing bit 0 leaves 6. The change is made in the shared record, as
  // the pointer comparison shows.
  golden_->cap.InfoType = 7;
  // The name differs in case from the loaded model's and must still match.
  const ModelCapabilityRecord* cap = GetModelCapabilities(u"KALTO-C golden");
  ASSERT_EQ(cap, &golden_->cap);
  EXPECT_EQ(cap->InfoType, 6);
  EXPECT_EQ(GetModelCapabilities(u"Nobody"), nullptr);
  EXPECT_EQ(GetModelCapabilities(nullptr), nullptr);
}

TEST(LookupCountryTest, InchCountries) {
  for (int code : {1, 2, 51, 52, 54, 56, 57, 58, 501, 504, 507, 591, 593, 595, 598})
    EXPECT_TRUE(IsInchCountry(code)) << code;
  // Several of these are neighbours of the accepted codes: 500 and 508 lie just outside 501 to
  // 507, and 592 sits between 591 and 593.
  for (int code : {0, 44, 49, 53, 55, 81, 500, 508, 590, 592, 594, 596, 597, 599})
    EXPECT_FALSE(IsInchCountry(code)) << code;
}

TEST_F(LookupTest, UsesInchPaperListByTheUsersCountry) {
  // English (United States), country code 1. The other two are Japanese, code 81, and German, code
  // 49, which are both metric.
  SetUserLocale(0x0409);
  EXPECT_TRUE(UsesInchPaperList());
  SetUserLocale(0x0411);
  EXPECT_FALSE(UsesInchPaperList());
  SetUserLocale(0x0407);
  EXPECT_FALSE(UsesInchPaperList());
}

TEST_F(LookupTest, PrinterMemoryByTierResolutionAndResidentFont) {
  const ModelCapabilityRecord* resident = &golden_->cap;  // ResidentFont built in
  const ModelCapabilityRecord* mono = Cap(kMono);         // ResidentFont=No
  struct Case {
    const ModelCapabilityRecord* cap;
    int tier, dpi;
    LONG expected;
  } cases[] = {
      {resident, 0, 300, 3156},  {resident, 1, 600, 11088}, {resident, 2, 1200, 19120},
      {resident, 3, 600, 35664}, {resident, 7, 600, 2996},  {resident, -1, 300, 3156},
      {mono, 1, 1200, 11108},    {mono, 0, 600, 3176},
  };
  // Tier -1 gives the same 3156 as tier 0 at 300 dpi, so an invalid tier still gets a usable
  // figure.
  for (const Case& c : cases)
    EXPECT_EQ(ComputePrinterMemory(c.cap, c.tier, c.dpi), c.expected) << c.tier << " " << c.dpi;
}

TEST_F(LookupTest, EnvelopePapers) {
  // The envelope flag of the user record decides for these: 357 has it and 358 does not, while 359
  // is not in the list at all.
  SetUserPapers({UserPaper(357, u"Env", 1100, 2200, 1), UserPaper(358, u"Plain", 1000, 1500, 0)});
  const ModelCapabilityRecord* cap = &golden_->cap;
  for (int id : {73, 74, 91, 259, 264, 271, 272, 273, 274, 357})
    EXPECT_TRUE(IsEnvelopePaper(cap, id, FALSE)) << id;
  for (int id : {9, 1, 75, 270, 275, 358, 359}) EXPECT_FALSE(IsEnvelopePaper(cap, id, FALSE)) << id;
  // The custom paper has no envelope property of its own, so the last argument decides.
  EXPECT_FALSE(IsEnvelopePaper(cap, 256, FALSE));
  EXPECT_TRUE(IsEnvelopePaper(cap, 256, TRUE));
}

TEST_F(LookupTest, OutputPaperMustAllowDuplex) {
  const ModelCapabilityRecord* cap = &golden_->cap;
  // The two masks differ in bit 0x100 alone, so that bit makes A4 pass and A3 fall back to the
  // default paper.
  golden_->adwPaperMasks[3] = 0x1;  // A3 without duplex
  golden_->adwPaperMasks[0] = 0x101;
  golden_->cap.PaperOrder = 0;  // default paper A4
  EXPECT_EQ(ResolveOutputPaper(cap, 9), 9);
  EXPECT_EQ(ResolveOutputPaper(cap, 8), 9);
  EXPECT_EQ(ResolveOutputPaper(cap, 300), 9);    // not listed: the default paper
  EXPECT_EQ(ResolveOutputPaper(cap, 400), 256);  // user papers count as custom
}

// A driver DEVMODE: public part and the private fields the poster reads.
std::vector<BYTE> PosterDevmode(SHORT paper, SHORT orientation, DWORD posterFlags, LONG cols, LONG rows,
                                LONG overlap, SHORT paperWidth = 0, SHORT paperLength = 0) {
  // 1860 bytes are the 220 of the public part and the 1640 of the private part. The private fields
  // go in by byte offset: columns at 292, rows at 296, flags at 300 and overlap at 308.
  std::vector<BYTE> dm(1860, 0);
  auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
  pub->dmSize = sizeof(DEVMODEW);
  pub->dmDriverExtra = 1640;
  pub->dmPaperSize = paper;
  pub->dmOrientation = orientation;
  pub->dmPaperWidth = paperWidth;
  pub->dmPaperLength = paperLength;
  std::memcpy(dm.data() + 300, &posterFlags, 4);
  std::memcpy(dm.data() + 292, &cols, 4);
  std::memcpy(dm.data() + 296, &rows, 4);
  std::memcpy(dm.data() + 308, &overlap, 4);
  return dm;
}

// Flag 0x1 compares how far the page can be enlarged. For 2 by 2 portrait sheets the width is 2 *
// 2380 - 118 = 4642 dots, or 195 percent of 2380, and the height allows 196, so 195 counts.
// Landscape sheets give 4642 dots of height, 136 percent of 3408, so portrait wins.
TEST_F(LookupTest, PosterDirection) {
  const ModelCapabilityRecord* cap = &golden_->cap;
  auto dir = [&](const std::vector<BYTE>& dm) {
    return ChoosePosterDirection(reinterpret_cast<const DEVMODEW*>(dm.data()), cap);
  };
  // Without flag 0x1 nothing is compared: 0x2 gives direction 1 and no flag gives 2 for the same
  // sheet.
  EXPECT_EQ(dir(PosterDevmode(9, 1, 0x2, 2, 2, 100)), 1);
  EXPECT_EQ(dir(PosterDevmode(9, 1, 0x0, 2, 2, 100)), 2);
  // A4 portrait, printable 2380 x 3408, overlap 118 dots.
  EXPECT_EQ(dir(PosterDevmode(9, 1, 0x1, 2, 2, 100)), 1);  // 195 against 136
  // One column of portrait sheets is just 2380 dots wide, so 100 percent is the limit; landscape
  // sheets are 3408 wide, which allows 143.
  EXPECT_EQ(dir(PosterDevmode(9, 1, 0x1, 1, 3, 100)), 2);  // 100 against 143
  // A custom sheet without a size has no direction to choose.
  EXPECT_EQ(dir(PosterDevmode(256, 1, 0x1, 2, 2, 100, 0, 0)), 1);
  // A negative length counts as no size, and the result is 1 even though the orientation is 2.
  EXPECT_EQ(dir(PosterDevmode(256, 2, 0x1, 2, 2, 100, 2100, -5)), 1);
}

}  // namespace
}  // namespace ddtest
