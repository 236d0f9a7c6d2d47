// Merging incoming DEVMODEs into the printer's default, in both variants.
#include <cstring>
#include <functional>
#include <string>

#include "devmode_fixture.h"

namespace dmtest {
namespace {

// UD offsets the rows change.
constexpr int kUdDuplexUnit = 302, kUdFinisher = 308, kUdPrintQuality = 418, kUdUiQuality = 2400,
              kUdIcmMethod = 2402, kUdIcmIntent = 2404, kUdIgnoreDmColor = 2406;

// A row is one case of the table: rule goes into the failure trace, prepare alters the inputs
// before the merge, and check sees nothing but the merged result.
struct MergeRow {
  const char* rule;
  // It may change three things: the default data through the fixture, the model record, and the
  // incoming DEVMODE. The last arrives with dmFields 0, so a row must mark the fields it wants
  // honoured. MergeRules is not declared yet here, hence the base type; rows cast it back to reach
  // SetUd16 and SetUd32, which holds because Run passes a MergeRules.
  std::function<void(DevmodeTest&, ModelRecord&, DriverDevmode&)> prepare;
  std::function<void(const DriverDevmode&)> check;
};

// Runs the table rows that must give the same result in both driver variants. Rules where the
// variants part ways belong to MergeVariantDifferences below.
class MergeRules : public DevmodeBothVariants {
 public:
  // An incoming record: the printer's default as an application echoes it,
  // with only the fields a row names marked.
  DriverDevmode Incoming(DWORD fields) {
    // Default() reflects the default data and model as they are at this moment. A row that changes
    // the default data afterwards has an incoming record with the old state, and has to call
    // Incoming again if the two should agree.
    DriverDevmode in = Default();
    in.dm.dmFields = fields;
    return in;
  }
  void Run(const MergeRow& row) {
    SCOPED_TRACE(row.rule);
    // The incoming record is built before prepare runs, so a SetUd16 call in a row changes the
    // default that the merge starts from but not this record. The copies row relies on it: the
    // default becomes 4 while the record still echoes the old one.
    DriverDevmode in = Incoming(0);
    row.prepare(*this, *model_, in);
    DriverDevmode out = Merge(in);
    row.check(out);
  }
  using DevmodeTest::SetUd16;
  using DevmodeTest::SetUd32;
};

// Replaces the model's source list from entry 0 and sets the count to match. Entries past the new
// count keep their old values, so nSources alone decides how many are in use. The list passed in
// must fit in aSourceList.
void SetSources(ModelRecord& m, std::initializer_list<LONG> rows) {
  int i = 0;
  for (LONG r : rows) m.cap.aSourceList[i++] = r;
  m.cap.nSources = SHORT(i);
}

// Rows do not depend on their order, because the fixture is rebuilt before each one. A row that
// leaves dmFields at 0 tests either a private field or a public field the merge reads without its
// flag.
const MergeRow kRows[] = {
    {"copies below 1 become 1",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_COPIES;
       in.dm.dmCopies = 0;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmCopies, 1); }},
    {"copies above 999 become 999",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_COPIES;
       // Copies are limited to the nearest bound, so 5000 gives 999 and 0 gives 1; other fields
       // below fall back to the default or a fixed value instead.
       in.dm.dmCopies = 5000;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmCopies, 999); }},
    {"copies without DM_COPIES keep the default",
     [](DevmodeTest& t, ModelRecord&, DriverDevmode& in) {
       // Offset 286 holds the default copies. A default of 4 differs from both the ignored 77 and
       // the lower limit 1, so the result shows where the value came from.
       static_cast<MergeRules&>(t).SetUd16(286, 4);
       in.dm.dmCopies = 77;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmCopies, 4); }},
    {"orientation other than 1 or 2 becomes portrait",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_ORIENTATION;
       in.dm.dmOrientation = 3;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmOrientation, 1); }},
    {"scale below 25 is limited and is a free scale",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_SCALE;
       in.dm.dmScale = 10;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmScale, 25);
       // UDExpand is the index of the preset, and 6 stands for a scale that is not a preset: the
       // limited 25 gives 6, while 141 gives 1 and 100 gives 0.
       EXPECT_EQ(o.UDExpand, 6);
       EXPECT_TRUE(o.dm.dmFields & DM_SCALE);
     }},
    {"scale of a preset selects its index",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_SCALE;
       in.dm.dmScale = 141;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmScale, 141);
       EXPECT_EQ(o.UDExpand, 1);
     }},
    {"scale 0 keeps the default scale",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_SCALE;
       // Zero counts as no request. It is not raised to 25 as the 10 of the row above is, so the
       // default 100 stays.
       in.dm.dmScale = 0;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmScale, 100);
       EXPECT_EQ(o.UDExpand, 0);
     }},
    {"scale lock with ignored application scale gives 100 and clears DM_SCALE",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_SCALE;
       in.dm.dmScale = 200;
       // The lock and the ignore flag are set together here. The requested 200 is dropped, and the
       // DM_SCALE flag goes with it, so that the result does not claim a scale chosen by the
       // application.
       in.UDbIgnoreAPScale = 1;
       in.wScaleLock = 1;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmScale, 100);
       EXPECT_EQ(o.UDExpand, 0);
       EXPECT_FALSE(o.dm.dmFields & DM_SCALE);
     }},
    {"custom size above the maximum takes the default paper's size",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_PAPERSIZE;
       in.dm.dmPaperSize = 256;
       // One side over the limit is enough to discard the pair. Lengths are in tenths of a
       // millimetre, so 3500 is 350 mm; both sides then come from A4, 2100 by 2970, though the id
       // stays 256.
       in.dm.dmPaperWidth = 3500;
       in.dm.dmPaperLength = 3000;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmPaperSize, 256);
       EXPECT_EQ(o.dm.dmPaperWidth, 2100);
       EXPECT_EQ(o.dm.dmPaperLength, 2970);
       // The incoming record marked only DM_PAPERSIZE. For a custom paper the merge adds both size
       // flags, whereas a listed paper loses them.
       EXPECT_EQ(o.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH));
     }},
    {"custom size is stored with the shorter side as width",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_PAPERSIZE;
       in.dm.dmPaperSize = 256;
       // The public fields keep the sides as the application gave them, 2970 by 2100, while the
       // private pair is sorted to 2100 by 2970. Code that reads one pair cannot assume the order
       // of the other.
       in.dm.dmPaperWidth = 2970;
       in.dm.dmPaperLength = 2100;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.wCustomWidth, 2100);
       EXPECT_EQ(o.wCustomLength, 2970);
       EXPECT_EQ(o.dm.dmPaperWidth, 2970);
       EXPECT_EQ(o.dm.dmPaperLength, 2100);
     }},
    {"custom size keeps its sides on a WideUserDefinePaper model",
     [](DevmodeTest&, ModelRecord& m, DriverDevmode& in) {
       // The capability is set after the incoming record was built and still takes effect, because
       // the merge reads the model record when it runs. It turns off the sorting of the row above,
       // so 2900 by 2000 is stored unsorted.
       m.cap.dwCapabilities |= kCapWideUserPaper;
       in.dm.dmFields = DM_PAPERSIZE;
       in.dm.dmPaperSize = 256;
       in.dm.dmPaperWidth = 2900;
       in.dm.dmPaperLength = 2000;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.wCustomWidth, 2900);
       EXPECT_EQ(o.wCustomLength, 2000);
     }},
    {"size flags without a paper size change a custom size",
     [](DevmodeTest& t, ModelRecord& m, DriverDevmode& in) {
       // The default paper has to be custom already, since size flags without DM_PAPERSIZE act on
       // the paper in force. Both the model's PaperOrder and the default id at offset 260 are
       // switched; the incoming record still echoes the earlier paper, but without its flag that
       // id does not count.
       m.cap.PaperOrder = IDX_CUSTOM;
       static_cast<MergeRules&>(t).SetUd32(260, 256);
       in.dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
       in.dm.dmPaperWidth = 1500;
       in.dm.dmPaperLength = 2500;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmPaperSize, 256);
       EXPECT_EQ(o.dm.dmPaperWidth, 1500);
       EXPECT_EQ(o.dm.dmPaperLength, 2500);
     }},
    {"listed paper takes its own size and drops the size flags",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
       in.dm.dmPaperSize = 8;
       // These sides contradict paper 8 on purpose. A listed id wins over marked sizes, so the
       // result is A3, 2970 by 4200, and the flags are cleared because the sides now follow from
       // the id.
       in.dm.dmPaperWidth = 1234;
       in.dm.dmPaperLength = 2345;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmPaperSize, 8);
       EXPECT_EQ(o.dm.dmPaperWidth, 2970);
       EXPECT_EQ(o.dm.dmPaperLength, 4200);
       EXPECT_EQ(o.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
     }},
    {"unknown paper below the user ids gives the default paper",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_PAPERSIZE;
       // Id 77 is not in the model's list and is too low to be a user paper, so the id and both
       // sides go back to A4 together.
       in.dm.dmPaperSize = 77;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmPaperSize, 9);
       EXPECT_EQ(o.dm.dmPaperWidth, 2100);
       EXPECT_EQ(o.dm.dmPaperLength, 2970);
     }},
    {"manual feed becomes source 257 when the model has it",
     [](DevmodeTest&, ModelRecord& m, DriverDevmode& in) {
       // This list leaves out 4, the standard id for manual feed, so the request is translated to
       // 257. The next row keeps the fixture's own list and gets 4 back unchanged.
       SetSources(m, {1, 2, 8});
       in.dm.dmFields = DM_DEFAULTSOURCE;
       in.dm.dmDefaultSource = 4;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmDefaultSource, 257); }},
    {"listed source is taken",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_DEFAULTSOURCE;
       in.dm.dmDefaultSource = 4;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmDefaultSource, 4); }},
    {"paper type id is a valid source",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_DEFAULTSOURCE;
       // Sources in this range name a paper type instead of a tray, so 513 passes without being an
       // entry of the source list.
       in.dm.dmDefaultSource = 513;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmDefaultSource, 513); }},
    {"unknown source gives the model's default source",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_DEFAULTSOURCE;
       in.dm.dmDefaultSource = 999;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmDefaultSource, 1); }},
    {"duplex is taken with a duplex unit",
     [](DevmodeTest& t, ModelRecord&, DriverDevmode& in) {
       // The unit is put into the default data first and the incoming record is then rebuilt. The
       // record Run made earlier still describes a printer without a duplex unit, and its private
       // part would carry that state into the merge.
       static_cast<MergeRules&>(t).SetUd16(kUdDuplexUnit, 1);
       in = static_cast<MergeRules&>(t).Incoming(DM_DUPLEX);
       in.dm.dmDuplex = 3;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmDuplex, 3);
       EXPECT_TRUE(o.dm.dmFields & DM_DUPLEX);
     }},
    {"duplex without a duplex unit is simplex",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_DUPLEX;
       in.dm.dmDuplex = 2;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmDuplex, 1);
       // The flag is cleared along with the value, so a caller that looks only at dmFields also
       // sees that duplex is not in effect.
       EXPECT_FALSE(o.dm.dmFields & DM_DUPLEX);
     }},
    {"duplex on a paper whose mask lacks duplex is simplex",
     [](DevmodeTest& t, ModelRecord& m, DriverDevmode& in) {
       static_cast<MergeRules&>(t).SetUd16(kUdDuplexUnit, 1);
       // The duplex unit is present here, so only the mask of the requested paper, id 1 for
       // Letter, can force simplex. The masks are indexed by the position in the paper table and
       // not by the paper id.
       m.adwPaperMasks[IDX_LETTER] &= ~kDuplex;
       in = static_cast<MergeRules&>(t).Incoming(DM_DUPLEX | DM_PAPERSIZE);
       in.dm.dmDuplex = 2;
       in.dm.dmPaperSize = 1;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmDuplex, 1); }},
    {"band widths outside 0..300 become 0",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       // The value -5 is below the range and 400 above it; both become 0 and are not moved to the
       // nearest bound. The 300 checks that the upper bound itself is allowed.
       in.wBandWidth = -5;
       in.UDBandWidth_Nup = 400;
       in.UDBandWidth_BookLet = 300;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.wBandWidth, 0);
       EXPECT_EQ(o.UDBandWidth_Nup, 0);
       EXPECT_EQ(o.UDBandWidth_BookLet, 300);
     }},
    {"private part of another model is ignored",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       const char16_t other[] = u"Other Model";
       // The copy includes the terminator. The new name has 11 characters and the one it
       // overwrites has 12, so without it the last old letter would stay and be read as part of
       // the name.
       std::memcpy(in.szModelName, other, sizeof other);
       in.DeviceOption = DEVOPT_DUPLEX | DEVOPT_FINISHER;
       in.UDmultipage = 2;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.DeviceOption, 0);
       // The values stay at the default since the whole private part is dropped when the names
       // differ. The result also carries the printer's own model name, never the incoming one.
       EXPECT_EQ(o.UDmultipage, 0);
       EXPECT_EQ(std::u16string(o.szModelName), kModelName);
     }},
    {"private part of the same model in another case is taken",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       const char16_t lower[] = u"kalto-c TEST";
       std::memcpy(in.szModelName, lower, sizeof lower);
       // A private value that differs from the default shows that the private part was accepted:
       // had the names not matched, this would come out as 0.
       in.UDmultipage = 2;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.UDmultipage, 2); }},
    {"N-up grid from the page code",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) { in.UDmultipage = 3; },
     [](const DriverDevmode& o) {
       // Page code 3 stands for 6 pages, laid out as 2 columns by 3 rows on an upright sheet. The
       // code is not the number of pages, and code 0 means one page.
       EXPECT_EQ(o.dwNupPages, 6);
       EXPECT_EQ(o.dwNupColumns, 2);
       EXPECT_EQ(o.dwNupRows, 3);
     }},
    {"N-up grid is swapped on paper 69",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_PAPERSIZE;
       // With the same code 3, this paper turns the grid from 2 by 3 into 3 by 2; the page count
       // does not change.
       in.dm.dmPaperSize = 69;
       in.UDmultipage = 3;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dwNupColumns, 3);
       EXPECT_EQ(o.dwNupRows, 2);
     }},
    {"N-up grid is swapped on a wide custom paper",
     [](DevmodeTest&, ModelRecord& m, DriverDevmode& in) {
       // Without this capability the stored sides would be sorted and the paper would no longer
       // count as wide. With 2900 by 2000, two pages lie side by side: 2 columns, 1 row.
       m.cap.dwCapabilities |= kCapWideUserPaper;
       in.dm.dmFields = DM_PAPERSIZE;
       in.dm.dmPaperSize = 256;
       in.dm.dmPaperWidth = 2900;
       in.dm.dmPaperLength = 2000;
       in.UDmultipage = 1;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dwNupPages, 2);
       EXPECT_EQ(o.dwNupColumns, 2);
       EXPECT_EQ(o.dwNupRows, 1);
     }},
    {"N-up page code outside 0..6 becomes 0",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) { in.UDmultipage = 9; },
     [](const DriverDevmode& o) {
       // An unknown code switches N-up off altogether, and the derived page count follows the
       // corrected code, so the two agree.
       EXPECT_EQ(o.UDmultipage, 0);
       EXPECT_EQ(o.dwNupPages, 1);
     }},
    {"N-up order index: two pages portrait with code 4",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.UDmultipage = 1;
       // The value packs two codes, 2 in the high word and 4 in the low word. For two pages the
       // low word counts, and in portrait the 4 is used as the index directly.
       in.dwNupOrder = 0x20004;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.wNupOrderIndex, 4); }},
    {"N-up order index: four pages landscape with code 2",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_ORIENTATION;
       // Four pages take the high word of the same value, which is 2. In landscape the index is
       // not the code itself: here 2 gives 3.
       in.dm.dmOrientation = 2;
       in.UDmultipage = 2;
       in.dwNupOrder = 0x20004;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.wNupOrderIndex, 3); }},
    {"N-up order with foreign bits is reset",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) { in.dwNupOrder = 0x100; },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dwNupOrder, 0x20001u); }},
    {"source missing from the paper's mask becomes 257",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_PAPERSIZE | DM_DEFAULTSOURCE;
       in.dm.dmPaperSize = 13;  // B5 lacks tray 2
       // Source 259 exists in the model, as the next row shows, but the mask of paper 13 does not
       // allow it. The paper is kept and the source gives way, to 257.
       in.dm.dmDefaultSource = 259;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmDefaultSource, 257); }},
    {"media type missing the source's bit becomes media 0",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_DEFAULTSOURCE;
       in.dm.dmDefaultSource = 259;
       // Between source and media the source wins: 259 is kept, and media type 1 is replaced by 0.
       in.wMediaType = 1;  // lacks tray 2
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmDefaultSource, 259);
       EXPECT_EQ(o.wMediaType, 0);
     }},
    {"finisher bin the media cannot use falls to the face-down bin",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.DeviceOption = DEVOPT_FINISHER;
       in.UDOutputBin = 17;
       // DeviceOption says a finisher is there, so it is the media that rules out bin 17. The
       // replacement is bin 0.
       in.wMediaType = 2;  // lacks finisher up
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.UDOutputBin, 0); }},
    {"finisher bin without a finisher falls to bin 1",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       // The same bin and media as above, but DeviceOption has no finisher. The replacement then
       // is bin 1, so the state of the finisher decides which bin is used and not just whether 17
       // is allowed.
       in.UDOutputBin = 17;
       in.wMediaType = 2;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.UDOutputBin, 1); }},
    {"output bin outside 0, 1, 17, 18 becomes 0",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) { in.UDOutputBin = 5; },
     [](const DriverDevmode& o) { EXPECT_EQ(o.UDOutputBin, 0); }},
    {"finishing on the finisher bin is kept when the masks allow it",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.DeviceOption = DEVOPT_FINISHER;
       in.UDOutputBin = 17;
       // Finishing 0x10000 depends on several things at once: the finisher in DeviceOption, a bin
       // that belongs to it, and the bits in the paper and media masks. The following rows take
       // some of these away.
       in.dwFinishing = 0x10000;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dwFinishing, 0x10000u); }},
    {"finishing on the paper without that capability is cleared",
     [](DevmodeTest&, ModelRecord& m, DriverDevmode& in) {
       // Removes one bit from the mask of A4, which is the paper in force because the row does not
       // mark DM_PAPERSIZE. Everything else equals the row above, so this bit alone clears the
       // finishing.
       m.adwPaperMasks[IDX_A4] &= ~DWORD(0x2000000);
       in.DeviceOption = DEVOPT_FINISHER;
       in.UDOutputBin = 17;
       in.dwFinishing = 0x10000;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dwFinishing, 0u); }},
    {"finishing on a stacker bin is cleared",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       // Bin 1 does not finish, so the finishing value is cleared while it would be valid on bin
       // 17 with a finisher.
       in.UDOutputBin = 1;
       in.dwFinishing = 0x10000;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dwFinishing, 0u); }},
    {"finishing with foreign bits is cleared",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.DeviceOption = DEVOPT_FINISHER;
       in.UDOutputBin = 18;
       // Finisher and bin are valid here; the bit 0x4 is no finishing option, so the value is
       // reset to 0.
       in.dwFinishing = 0x4;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dwFinishing, 0u); }},
    {"ICM fields set in colour matching through ICM",
     [](DevmodeTest& t, ModelRecord&, DriverDevmode& in) {
       // Method 3 and intent 2 are put only into the default data. The incoming record was built
       // earlier and marks no ICM field, so finding these numbers in the result shows that they
       // come from the default.
       static_cast<MergeRules&>(t).SetUd16(kUdIcmMethod, 3);
       static_cast<MergeRules&>(t).SetUd16(kUdIcmIntent, 2);
       in.wColorMatchMode = 1;
       // Colour match mode 1 together with adjustment 2 makes the merge set the ICM flags by
       // itself. The next row keeps mode 1 and changes only the adjustment to 1, which clears
       // them.
       in.UDcoloradjust = 2;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmFields & DM_ICM_FIELDS, DWORD(DM_ICM_FIELDS));
       EXPECT_EQ(o.dm.dmICMMethod, 3u);
       EXPECT_EQ(o.dm.dmICMIntent, 2u);
     }},
    {"ICM fields cleared otherwise",
     [](DevmodeTest& t, ModelRecord&, DriverDevmode& in) {
       static_cast<MergeRules&>(t).SetUd16(kUdIcmMethod, 3);
       // The application marks the ICM fields and the default has a method too. Neither helps:
       // outside ICM matching the flags are removed and both values become 0.
       in.dm.dmFields = DM_ICM_FIELDS;
       in.dm.dmICMMethod = 3;
       in.dm.dmICMIntent = 2;
       in.wColorMatchMode = 1;
       in.UDcoloradjust = 1;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmFields & DM_ICM_FIELDS, 0u);
       EXPECT_EQ(o.dm.dmICMMethod, 0u);
       EXPECT_EQ(o.dm.dmICMIntent, 0u);
     }},
    {"monochrome request switches colour mode off",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_COLOR;
       in.dm.dmColor = 1;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmColor, 1);
       EXPECT_EQ(o.wColorMode, 0);
       EXPECT_EQ(o.wColorSelect, 0);
       // The effective selection is derived and not a copy of wColorSelect: a selection of 0 in
       // monochrome gives 3 here.
       EXPECT_EQ(o.wColorSelectEffective, 3);
     }},
    {"colour request on a monochrome model stays monochrome",
     [](DevmodeTest&, ModelRecord& m, DriverDevmode& in) {
       // The incoming record was built before the capability was set, so it still echoes colour.
       // The model overrides both that and the explicit request for dmColor 2.
       m.cap.dwCapabilities |= kCapMonochrome;
       in.dm.dmFields = DM_COLOR;
       in.dm.dmColor = 2;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmColor, 1);
       EXPECT_EQ(o.wColorMode, 0);
     }},
    {"colour value outside 1..2 changes nothing",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_COLOR;
       // An invalid colour is treated as if it had not been requested, so the default of 2 and
       // colour mode 1 remain. It is not read as monochrome.
       in.dm.dmColor = 7;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmColor, 2);
       EXPECT_EQ(o.wColorMode, 1);
     }},
    {"colour flag ignored by the application counts as set",
     [](DevmodeTest& t, ModelRecord&, DriverDevmode& in) {
       // The incoming dmFields stays 0. This switch in the default data makes the merge read
       // dmColor all the same, for applications that fill the field but do not mark it.
       static_cast<MergeRules&>(t).SetUd16(kUdIgnoreDmColor, 1);
       in.dm.dmColor = 1;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmColor, 1); }},
    {"collate keeps 1 unless the application decides collation",
     [](DevmodeTest& t, ModelRecord&, DriverDevmode& in) {
       // Offset 290 is the default collation. The record is rebuilt after this change so that its
       // private wCollate is also 1 and only the public dmCollate asks for 0; the request is then
       // ignored.
       static_cast<MergeRules&>(t).SetUd16(290, 1);
       in = static_cast<MergeRules&>(t).Incoming(DM_COLLATE);
       in.dm.dmCollate = 0;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmCollate, 1);
       EXPECT_EQ(o.wCollate, 1);
     }},
    {"collate follows the application with UDAP_Collate",
     [](DevmodeTest& t, ModelRecord&, DriverDevmode& in) {
       static_cast<MergeRules&>(t).SetUd16(290, 1);
       // This is the one change from the row above. It lets the public 0 through, and the private
       // wCollate follows it, so the two never disagree in the result.
       static_cast<MergeRules&>(t).SetUd16(436, 1);
       in = static_cast<MergeRules&>(t).Incoming(DM_COLLATE);
       in.dm.dmCollate = 0;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmCollate, 0);
       EXPECT_EQ(o.wCollate, 0);
     }},
    {"quality 300 on a resolution model shows quality -1",
     [](DevmodeTest& t, ModelRecord&, DriverDevmode& in) {
       // The default quality decides how the merge reads quality values. A positive default such
       // as 600 makes this a resolution model, where quality is given in dpi; a negative default
       // such as -2 makes it an index model.
       static_cast<MergeRules&>(t).SetUd16(kUdPrintQuality, 600);
       in.dm.dmPrintQuality = 300;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmPrintQuality, 300);
       EXPECT_EQ(o.UDUiQuality, -1);
     }},
    {"quality 1200 on a resolution model takes the default",
     [](DevmodeTest& t, ModelRecord&, DriverDevmode& in) {
       static_cast<MergeRules&>(t).SetUd16(kUdPrintQuality, 600);
       in.dm.dmPrintQuality = 1200;
       // The incoming -1 is the display value that belongs to 300 dpi. It must be replaced,
       // because UDUiQuality is derived from the resolution finally chosen: 1200 is refused, 600
       // is used, and 600 shows as -2.
       in.UDUiQuality = -1;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmPrintQuality, 600);
       EXPECT_EQ(o.UDUiQuality, -2);
     }},
    {"quality -4 on a high-only resolution model gives 600 shown as -3",
     [](DevmodeTest& t, ModelRecord& m, DriverDevmode& in) {
       static_cast<MergeRules&>(t).SetUd16(kUdPrintQuality, 600);
       // On such a model 600 dpi is shown as -3 where it would otherwise be -2, so the same
       // resolution has two display values depending on this field.
       m.cap.UiResHighOnly = 1;
       in.dm.dmPrintQuality = -4;
       in.UDUiQuality = -2;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmPrintQuality, 600);
       EXPECT_EQ(o.UDUiQuality, -3);
     }},
    {"quality -1 on a resolution model gives 300",
     [](DevmodeTest& t, ModelRecord&, DriverDevmode& in) {
       static_cast<MergeRules&>(t).SetUd16(kUdPrintQuality, 600);
       // A negative quality is accepted on a resolution model as well and turned into dpi: -1
       // gives 300, and the display value stays -1.
       in.dm.dmPrintQuality = -1;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dm.dmPrintQuality, 300);
       EXPECT_EQ(o.UDUiQuality, -1);
     }},
    {"quality index is taken on an index model",
     [](DevmodeTest& t, ModelRecord&, DriverDevmode& in) {
       static_cast<MergeRules&>(t).SetUd16(kUdPrintQuality, -2);
       in.dm.dmPrintQuality = -4;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmPrintQuality, -4); }},
    {"quality index of an unused entry takes the default",
     [](DevmodeTest& t, ModelRecord& m, DriverDevmode& in) {
       static_cast<MergeRules&>(t).SetUd16(kUdPrintQuality, -2);
       // Quality -4 belongs to entry 0 of this array, and -1 marks the entry as unused. The
       // default -2 is taken in its place.
       m.cap.aQualityType[0] = -1;
       in.dm.dmPrintQuality = -4;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmPrintQuality, -2); }},
    {"quality -4 on a high-only index model becomes -3",
     [](DevmodeTest& t, ModelRecord& m, DriverDevmode& in) {
       static_cast<MergeRules&>(t).SetUd16(kUdPrintQuality, -2);
       static_cast<MergeRules&>(t).SetUd16(kUdUiQuality, -2);
       // The highest index -4 is replaced by -3 here. The result stays an index, unlike on the
       // resolution model above, where the same request gave 600.
       m.cap.UiResHighOnly = 1;
       in.dm.dmPrintQuality = -4;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmPrintQuality, -3); }},
    {"private ranges are enforced",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       // All of these go through one merge and belong to the private part, so they count only
       // because the record still has the printer's model name.
       in.UDDarkness = 300;
       in.UDContrast = -2;
       in.wReserved426 = 5;
       in.wCustomWidth = 100;
       in.UDPrDensity = 0;
       in.UDdwSignature = 0;
       in.UDEnlarge = 3;
       in.UDCstmX = 7;
       in.dwPosterFlags = 0x10;
       in.UDdwRegistColor = 0x12345678;
       in.UDOverlapWidth = 300;
       in.UDfHbrMode = 5;
       in.wNoLandDirect = 4;
       in.UDPrintMode = 3;
       in.UDhalftone = 3;
       in.UDColorDarkness = 101;
       in.wColorSelect = 4;
       in.wDetailFlags = 0x0004;
       in.UDImageThinOut = 20;
       in.wPageTurn = 0x7F;
     },
     [](const DriverDevmode& o) {
       // Darkness and contrast go to 128 from either side: 300 and -2 give the same result, so
       // this is a reset and not a limit to the nearest bound.
       EXPECT_EQ(o.UDDarkness, 128);
       EXPECT_EQ(o.UDContrast, 128);
       EXPECT_EQ(o.wReserved426, 1);
       // Only the width was out of range, at 100, but width and length are replaced as a pair by
       // the A4 sides.
       EXPECT_EQ(o.wCustomWidth, 2100);
       EXPECT_EQ(o.wCustomLength, 2970);
       EXPECT_EQ(o.UDPrDensity, -3);
       EXPECT_EQ(o.UDdwSignature, -1);
       EXPECT_EQ(o.dwPosterPages, -1);
       EXPECT_EQ(o.UDCstmX, 2);
       // This value is masked and not reset: the top byte 0x12 is dropped and the lower three
       // bytes 0x345678 stay.
       EXPECT_EQ(o.UDdwRegistColor, 0x345678u);
       EXPECT_EQ(o.UDOverlapWidth, 0);
       EXPECT_EQ(o.UDfHbrMode, 0);
       EXPECT_EQ(o.wNoLandDirect, 1);
       EXPECT_EQ(o.UDPrintMode, 1);
       EXPECT_EQ(o.UDhalftone, 0);
       EXPECT_EQ(o.UDColorDarkness, 0);
       // The foreign bit 0x4 causes the whole word to be replaced by a fixed value, in contrast to
       // wPageTurn below, where only the excess bits of 0x7F are removed and 0x7 remains.
       EXPECT_EQ(o.wDetailFlags, 0x8018);
       EXPECT_EQ(o.UDImageThinOut, 100);
       EXPECT_EQ(o.wPageTurn, 0x7);
     }},
    {"poster flags with foreign bits become all four",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) { in.dwPosterFlags = 0x12; },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dwPosterFlags & ~DWORD(0x2), 0x8000000Du); }},
    {"colour flags with foreign bits reset to MKK's single finish",
     [](DevmodeTest&, ModelRecord& m, DriverDevmode& in) {
       m.cap.dwCapabilities |= kCapMkk;
       in.wColorFlags = 0x0008;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.wColorFlags, 1);
       // The black finish fields follow the corrected colour flags and not the incoming 0x0008, so
       // the reset has to come before they are derived.
       EXPECT_EQ(o.wBlackFinish, 1);
       EXPECT_EQ(o.wBlackFinishMode, 1);
     }},
    {"booklet moves the output paper to one that allows duplex",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_PAPERSIZE;
       in.dm.dmPaperSize = 70;  // no duplex
       in.UDdwFinishingMode = 1;
       in.dwFitFlags = 0x10;
       // Layout mode 1 prints on both sides, so the printed paper must allow duplex. Paper 70 does
       // not, and A4, id 9, replaces it as the output paper.
       in.dwOutputPaper = 70;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dwFitFlags, FIT_TO_OUTPUT_PAPER);
       EXPECT_EQ(o.dwOutputPaper, 9);
     }},
    {"layout mode outside 0..2 and fit flags outside 0x13 are reset",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.UDdwFinishingMode = 7;
       // Bit 0x1 is allowed and 0x20 is not. One foreign bit resets the whole word to 0, whereas
       // DeviceOption in the same row is masked: 0xFFFF keeps the known bits 0x2B.
       in.dwFitFlags = 0x21;
       in.DeviceOption = 0xFFFF;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.UDdwFinishingMode, 0);
       EXPECT_EQ(o.dwFitFlags, 0u);
       EXPECT_EQ(o.DeviceOption, 0x2B);
     }},
    {"manual feed of a small paper to the stacker sets long-edge feed",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_PAPERSIZE | DM_DEFAULTSOURCE;
       in.dm.dmPaperSize = 9;
       in.dm.dmDefaultSource = 4;
       in.DeviceOption = DEVOPT_FINISHER;
       in.UDOutputBin = 18;
       // Starting from 0 makes sure that bit 0x2 in the result was set by the merge and not taken
       // over from the input.
       in.wPaperCheckFlags = 0;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.wPaperCheckFlags & 0x2, 0x2); }},
    {"manual feed of a small paper with stapling clears long-edge feed",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_PAPERSIZE | DM_DEFAULTSOURCE;
       in.dm.dmPaperSize = 9;
       in.dm.dmDefaultSource = 4;
       in.DeviceOption = DEVOPT_FINISHER;
       in.UDOutputBin = 17;
       in.dwFinishing = 0x20000;
       // Both low bits start out set. Only 0x2 may be cleared because of the stapling; bit 0x1 has
       // to survive, so the result is 0x1.
       in.wPaperCheckFlags = 0x3;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.dwFinishing, 0x20000u);
       EXPECT_EQ(o.wPaperCheckFlags, 0x1);
     }},
    {"public display fields are taken whatever dmFields says",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       const char16_t form[] = u"Letterhead";
       // The record has dmFields 0, so no flag covers the form name or the five display values
       // below, and they are copied all the same. The terminator is part of the copy and ends the
       // name whatever the array held before.
       std::memcpy(in.dm.dmFormName, form, sizeof form);
       in.dm.dmLogPixels = 96;
       in.dm.dmBitsPerPel = 24;
       in.dm.dmPelsWidth = 800;
       in.dm.dmPelsHeight = 600;
       in.dm.dmDisplayFrequency = 60;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(std::u16string(o.dm.dmFormName), u"Letterhead");
       EXPECT_EQ(o.dm.dmLogPixels, 96);
       EXPECT_EQ(o.dm.dmBitsPerPel, 24u);
       EXPECT_EQ(o.dm.dmPelsWidth, 800u);
       EXPECT_EQ(o.dm.dmPelsHeight, 600u);
       EXPECT_EQ(o.dm.dmDisplayFrequency, 60u);
     }},
    {"TrueType option outside 1..4 becomes 2",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_TTOPTION;
       // An out-of-range option becomes the fixed value 2, even though the field is marked; it is
       // not limited to 4.
       in.dm.dmTTOption = 9;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmTTOption, 2); }},
    {"TrueType option in range is taken",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_TTOPTION;
       in.dm.dmTTOption = 3;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmTTOption, 3); }},
    {"y resolution is taken as it is",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.dm.dmFields = DM_YRESOLUTION;
       // The odd negative number shows that no range check is applied to this field once it is
       // marked.
       in.dm.dmYResolution = -17;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dm.dmYResolution, -17); }},
    {"job and option words are limited",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) {
       in.UDBlankPaper_Skip = 2;
       in.wReserved454 = 3;
       // Only the low bits of 0xF6 that are known survive, giving 0x6. Other words in this row are
       // limited or reset: 1000 becomes 2, for example, and 4 in UDfOverPrint becomes 0.
       in.UDdwJobTypeOption = 0xF6;
       in.wReserved1052 = 3;
       in.wReserved1068 = 1000;
       in.UDfOverPrint = 4;
       in.UDColorDensity = 2;
       in.UDSuperColor = -1;
       in.UDwJobType = 3;
       in.UDColorProcessMode = 4;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.UDBlankPaper_Skip, 0);
       EXPECT_EQ(o.wReserved454, 1);
       EXPECT_EQ(o.UDdwJobTypeOption, 0x6u);
       EXPECT_EQ(o.wReserved1052, 0);
       EXPECT_EQ(o.wReserved1068, 2);
       EXPECT_EQ(o.UDfOverPrint, 0);
       EXPECT_EQ(o.UDColorDensity, 0);
       EXPECT_EQ(o.UDSuperColor, 0);
       EXPECT_EQ(o.UDwJobType, 0);
       EXPECT_EQ(o.UDColorProcessMode, 0);
     }},
    {"offset 452 is cleared at 600 dpi and more",
     [](DevmodeTest& t, ModelRecord&, DriverDevmode& in) {
       static_cast<MergeRules&>(t).SetUd16(kUdPrintQuality, 600);
       in.dm.dmPrintQuality = 600;
       // Whether this word may stay 1 depends on the resolution after the merge. At 600 dpi it is
       // cleared; the next row differs only in asking for 300 dpi and keeps it.
       in.wReserved452 = 1;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.wReserved452, 0); }},
    {"offset 452 keeps 1 below 600 dpi",
     [](DevmodeTest& t, ModelRecord&, DriverDevmode& in) {
       static_cast<MergeRules&>(t).SetUd16(kUdPrintQuality, 600);
       in.dm.dmPrintQuality = 300;
       in.wReserved452 = 1;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.wReserved452, 1); }},
    {"automatic poster direction on portrait A4 is portrait",
     [](DevmodeTest&, ModelRecord&, DriverDevmode& in) { in.dwPosterFlags = 0x1; },
     [](const DriverDevmode& o) { EXPECT_EQ(o.dwPosterFlags, 0x3u); }},
    {"user paper flag needs paper 264 in the model",
     [](DevmodeTest&, ModelRecord& m, DriverDevmode& in) {
       // Overwriting this slot takes the custom envelope, paper 264, out of the model's list. A4
       // is then listed twice, which does no harm here, and the flag cannot stay set.
       m.cap.aPaperList[IDX_CUSTOM_ENV] = IDX_A4;
       in.UDfUserDefPaper = 1;
     },
     [](const DriverDevmode& o) { EXPECT_EQ(o.UDfUserDefPaper, 0); }},
    {"port direction outside 0..1 follows ReversePortrait",
     [](DevmodeTest&, ModelRecord& m, DriverDevmode& in) {
       m.cap.dwCapabilities |= kCapReversePortrait;
       // The value 2 is invalid, and the replacement is taken from the capability set just above,
       // which gives 1.
       in.wPortDirect = 2;
       in.wFontSubstitution = 5;
     },
     [](const DriverDevmode& o) {
       EXPECT_EQ(o.wPortDirect, 1);
       EXPECT_EQ(o.wFontSubstitution, 1);
     }},
};

// The whole table runs within one test per variant. The rows use expectations that do not stop the
// test, so one failing rule does not hide those after it, and the trace names the rule.
TEST_P(MergeRules, EachRuleOfTheMerge) {
  for (const auto& row : kRows) {
    // Every row starts from the fixture model.
    TearDown();
    // Rows change the model record and the default data. Without a fresh setup, a cleared duplex
    // bit or the monochrome capability would leak into later rows. The calls stay paired: the
    // first TearDown ends the framework's own SetUp, and the framework's TearDown ends the last
    // SetUp made here.
    SetUp();
    Run(row);
  }
}

// Each variant becomes a test of its own with the same expectations, so a rule that holds in just
// one variant fails here and has to move to the tests below.
INSTANTIATE_TEST_SUITE_P(Variants, MergeRules,
                         ::testing::Values(DriverVariantInterface, DriverVariantRenderer), VariantName);

// Differences of the rendering driver, each beside the printer interface.
class MergeVariantDifferences : public DevmodeTest {
 protected:
  // Selects the variant and then merges. The selection stays in force after the call, so a later
  // plain Merge in the same test would run under it.
  DriverDevmode MergeAs(DriverVariant v, const DriverDevmode& in) {
    UseVariant(v);
    return Merge(in);
  }
};

TEST_F(MergeVariantDifferences, ModelNameFoldsOnlyAsciiLettersInRenderer) {
  // The private part (here UDmultipage 2) is kept only for the same model.
  const struct {
    // The last two members are the UDmultipage values expected from each variant: 2 when the
    // incoming name is accepted as the same model, 0 when the private part is dropped.
    const char16_t* printerModel;
    const char16_t* incomingModel;
    SHORT interfaceResult;
    SHORT rendererResult;
  } cases[] = {
      {u"Kalto-C Test", u"Kalto-C Test2", 0, 0},
      {u"Kalto-C Test", u"KALTO-C test", 2, 2},
      // Letters beyond a..z: the same name to the interface, another to the
      // renderer.
      {u"Kalto-C Tést Über", u"KALTO-C TÉST über", 2, 0},
      {u"Kalto-C Tést Über", u"Kalto-C Tést Über", 2, 2},
  };
  // The first case checks that the longer name is not accepted merely because it starts with the
  // printer's name. The last one has accented letters on both sides in the same case, so it
  // matches without any folding and the renderer takes it too.
  for (const auto& c : cases) {
    // The printer's model is the loaded one of that name.
    const size_t nameBytes = (std::char_traits<char16_t>::length(c.printerModel) + 1) * 2;
    // The model name is held both in the capabilities and in the default DEVMODE, and both get the
    // name of the case. Clearing first removes the tail of a longer earlier name; the byte count
    // includes the terminator, so 12 characters make 26 bytes.
    std::memset(model_->cap.szModelName, 0, sizeof model_->cap.szModelName);
    std::memcpy(model_->cap.szModelName, c.printerModel, nameBytes);
    std::memset(model_->defaults.szModelName, 0, sizeof model_->defaults.szModelName);
    std::memcpy(model_->defaults.szModelName, c.printerModel, nameBytes);
    for (DriverVariant v : {DriverVariantInterface, DriverVariantRenderer}) {
      UseVariant(v);
      DriverDevmode out;
      ASSERT_TRUE(BuildDefaultDevmode(&out, cap(), reinterpret_cast<LPCWSTR>(kDeviceName), c.printerModel));
      // From here on out is both the printer's default and the target of the merge, while in is
      // the application's copy. Only the copy gets UDmultipage 2, so a 2 in out after the merge
      // must have come from the private part.
      DriverDevmode in = out;
      in.UDmultipage = 2;
      std::memset(in.szModelName, 0, sizeof in.szModelName);
      // The terminator is not copied here; the array cleared just before provides it.
      std::memcpy(in.szModelName, c.incomingModel, std::char_traits<char16_t>::length(c.incomingModel) * 2);
      ASSERT_TRUE(MergeDevmode(&out, &in.dm));
      // The message gives the length of the incoming name and the variant, which together with the
      // trace of expected values leads to the failing case.
      EXPECT_EQ(out.UDmultipage, v == DriverVariantInterface ? c.interfaceResult : c.rendererResult)
          << std::u16string(c.incomingModel).size()
          << (v == DriverVariantInterface ? " interface" : " renderer");
    }
  }
}

TEST_F(MergeVariantDifferences, UnknownUserPaperIdKeptWithApplicationSizeOnlyInRenderer) {
  DriverDevmode in = Default();
  in.dm.dmFields = DM_PAPERSIZE;
  // No user paper is registered, so nothing knows id 400. The interface falls back to A4, while
  // the renderer keeps the id provided that the application sent a usable size with it.
  in.dm.dmPaperSize = 400;
  in.dm.dmPaperWidth = 2500;
  in.dm.dmPaperLength = 1600;
  DriverDevmode i = MergeAs(DriverVariantInterface, in);
  EXPECT_EQ(i.dm.dmPaperSize, 9);
  DriverDevmode r = MergeAs(DriverVariantRenderer, in);
  EXPECT_EQ(r.dm.dmPaperSize, 400);
  // The renderer puts the shorter side first, so 2500 by 1600 becomes 1600 by 2500 in the public
  // fields.
  EXPECT_EQ(r.dm.dmPaperWidth, 1600);
  EXPECT_EQ(r.dm.dmPaperLength, 2500);
  // No custom size is stored by the renderer.
  EXPECT_EQ(r.wCustomWidth, 2100);
  EXPECT_EQ(r.wCustomLength, 2970);
}

TEST_F(MergeVariantDifferences, RendererRejectsUnusableSizeOfUnknownUserPaper) {
  // The sizes cover both sides zero, one side zero, a negative side, a length of 900 mm that is
  // too long and a width of 50 mm that is too narrow. Each one costs the id as well as the size,
  // so the result is A4 throughout.
  const struct { SHORT w, l; } rows[] = {{0, 0}, {0, 2000}, {-100, 2000}, {2000, 9000}, {500, 2000}};
  for (const auto& r : rows) {
    DriverDevmode in = Default();
    in.dm.dmFields = DM_PAPERSIZE;
    in.dm.dmPaperSize = 400;
    in.dm.dmPaperWidth = r.w;
    in.dm.dmPaperLength = r.l;
    DriverDevmode out = MergeAs(DriverVariantRenderer, in);
    EXPECT_EQ(out.dm.dmPaperSize, 9) << r.w << "x" << r.l;
    EXPECT_EQ(out.dm.dmPaperWidth, 2100) << r.w << "x" << r.l;
    EXPECT_EQ(out.dm.dmPaperLength, 2970) << r.w << "x" << r.l;
  }
}

TEST_F(MergeVariantDifferences, UserPaperSizeComesFromListInInterface) {
  // The size is given as 2500 by 1600 in the list only. The incoming record still has the sides of
  // the default paper, so the result shows that the interface looks the size up by id.
  SetUserPapers({MakeUserPaper(357, 2500, 1600, 0)});
  DriverDevmode in = Default();
  in.dm.dmFields = DM_PAPERSIZE;
  in.dm.dmPaperSize = 357;
  DriverDevmode out = MergeAs(DriverVariantInterface, in);
  EXPECT_EQ(out.dm.dmPaperSize, 357);
  EXPECT_EQ(out.dm.dmPaperWidth, 2500);
  EXPECT_EQ(out.dm.dmPaperLength, 1600);
  // The public sides keep the order of the list, but the stored custom pair is sorted with the
  // shorter side as width.
  EXPECT_EQ(out.wCustomWidth, 1600);
  EXPECT_EQ(out.wCustomLength, 2500);
}

// A long user paper that only the finisher limits allow keeps its size when
// the DEVMODE says a finisher is installed.
TEST_F(MergeVariantDifferences, UserPaperWithinFinisherLimitsOnA3Printer) {
  cap()->dwCapabilities |= kCapA3;
  SetUserPapers({MakeUserPaper(357, 2000, 6000, 0)});
  DriverDevmode in = Default();
  in.dm.dmFields = DM_PAPERSIZE;
  in.dm.dmPaperSize = 357;
  // The decision rests on the incoming DeviceOption: with the finisher the 600 mm long paper is
  // accepted. The second merge below takes the option away from the same record, and both id and
  // length fall back to A4.
  in.DeviceOption = DEVOPT_FINISHER;
  DriverDevmode out = MergeAs(DriverVariantInterface, in);
  EXPECT_EQ(out.dm.dmPaperSize, 357);
  EXPECT_EQ(out.dm.dmPaperLength, 6000);
  in.DeviceOption = 0;
  out = MergeAs(DriverVariantInterface, in);
  EXPECT_EQ(out.dm.dmPaperSize, 9);
  EXPECT_EQ(out.dm.dmPaperLength, 2970);
}

TEST_F(MergeVariantDifferences, RendererSetsFitForPaperKeptOutOfOutputList) {
  DriverDevmode in = Default();
  in.dm.dmFields = DM_PAPERSIZE;
  in.dm.dmPaperSize = 70;  // mask bit 0x200
  EXPECT_EQ(MergeAs(DriverVariantInterface, in).dwFitFlags & FIT_TO_OUTPUT_PAPER, 0u);
  EXPECT_EQ(MergeAs(DriverVariantRenderer, in).dwFitFlags & FIT_TO_OUTPUT_PAPER, DWORD(FIT_TO_OUTPUT_PAPER));
  // The capability is changed between two merges of the same record. On an A3 printer the renderer
  // no longer sets the fit flag, so the flag depends on the model as well as on the paper's mask.
  cap()->dwCapabilities |= kCapA3;
  EXPECT_EQ(MergeAs(DriverVariantRenderer, in).dwFitFlags & FIT_TO_OUTPUT_PAPER, 0u);
}

TEST_F(MergeVariantDifferences, RendererForcesSimplexInLayoutMode2) {
  // The unit must be in the default data before Default() is called, so that the incoming record
  // knows of it too. Otherwise both variants would give simplex for lack of a unit and the layout
  // mode would not be tested.
  SetUd16(kUdDuplexUnit, 1);
  DriverDevmode in = Default();
  in.dm.dmFields = DM_DUPLEX;
  in.dm.dmDuplex = 2;
  in.UDdwFinishingMode = 2;
  EXPECT_EQ(MergeAs(DriverVariantInterface, in).dm.dmDuplex, 2);
  EXPECT_EQ(MergeAs(DriverVariantRenderer, in).dm.dmDuplex, 1);
}

TEST_F(MergeVariantDifferences, RendererClearsColourAdjustmentsInAutomaticColour) {
  DriverDevmode in = Default();
  // Selection 3 is automatic colour. The adjustments 40 and -30 are valid in themselves, as the
  // interface result shows, so it is the selection that makes the renderer set them to 0.
  in.wColorSelect = 3;
  in.UDColorDarkness = 40;
  in.UDColorContrast = -30;
  DriverDevmode i = MergeAs(DriverVariantInterface, in);
  EXPECT_EQ(i.UDColorDarkness, 40);
  EXPECT_EQ(i.UDColorContrast, -30);
  DriverDevmode r = MergeAs(DriverVariantRenderer, in);
  EXPECT_EQ(r.UDColorDarkness, 0);
  EXPECT_EQ(r.UDColorContrast, 0);
}

TEST_F(MergeVariantDifferences, RendererPrintsLongPaperAtPlainQuality) {
  SetUd16(kUdPrintQuality, -3);  // entry of resolution row 2: 600 dpi, flags 1
  // The limit is lowered so that it falls between the two papers used: A3 at 4200 exceeds 4000 and
  // A4 at 2970 does not. That way the paper alone decides whether the renderer changes the
  // quality.
  model_->aSizeLimits[SIZE_LIMIT_DPI_CHANGE_PORTRAIT].maxLength = 4000;
  DriverDevmode in = Default();
  in.dm.dmFields = DM_PAPERSIZE;
  in.dm.dmPaperSize = 8;  // A3, 4200 long
  in.dm.dmPrintQuality = -3;
  EXPECT_EQ(MergeAs(DriverVariantInterface, in).dm.dmPrintQuality, -3);
  // -2 names resolution row 1, the first without flags.
  EXPECT_EQ(MergeAs(DriverVariantRenderer, in).dm.dmPrintQuality, -2);
  // The control case: the same record with the shorter paper keeps -3 in the renderer.
  in.dm.dmPaperSize = 9;
  EXPECT_EQ(MergeAs(DriverVariantRenderer, in).dm.dmPrintQuality, -3);
}

TEST_F(MergeVariantDifferences, RendererChecksPrintedPaperInLayoutMode2) {
  SetUd16(kUdPrintQuality, -3);
  model_->aSizeLimits[SIZE_LIMIT_DPI_CHANGE_PORTRAIT].maxLength = 4000;
  DriverDevmode in = Default();
  in.UDdwFinishingMode = 2;
  // With this flag the sheet that is printed is dwOutputPaper and not dmPaperSize. The document
  // paper stays at the default, so only a check of the output paper can find the 4200 length.
  in.dwFitFlags = FIT_TO_OUTPUT_PAPER;
  in.dwOutputPaper = 8;  // A3, 4200 long
  in.dm.dmPrintQuality = -3;
  EXPECT_EQ(MergeAs(DriverVariantInterface, in).dm.dmPrintQuality, -3);
  // No quality has 0 dpi: the index becomes -1.
  EXPECT_EQ(MergeAs(DriverVariantRenderer, in).dm.dmPrintQuality, -1);
  in.dwOutputPaper = 9;
  EXPECT_EQ(MergeAs(DriverVariantRenderer, in).dm.dmPrintQuality, -3);
}

// The envelope flag comes from the paper that is printed; an id the user
// list does not know counts as no envelope.
TEST_F(MergeVariantDifferences, EnvelopeFlagOfPrintedUserPaper) {
  // The last argument marks an envelope: 357 is one, 358 is not. The test then swaps the two
  // between document paper and output paper.
  SetUserPapers({MakeUserPaper(357, 1100, 2200, 1), MakeUserPaper(358, 2000, 2500, 0)});
  DriverDevmode in = Default();
  in.dm.dmFields = DM_PAPERSIZE;
  in.dm.dmPaperSize = 358;
  in.dwFitFlags = FIT_TO_OUTPUT_PAPER;
  in.dwOutputPaper = 357;
  EXPECT_EQ(MergeAs(DriverVariantInterface, in).UDfUserDefPaper, 1);
  in.dwOutputPaper = 358;
  in.dm.dmPaperSize = 357;
  // The flag starts at 1 to show that the merge works it out again from the output paper, which is
  // now 358, and does not keep what the application sent.
  in.UDfUserDefPaper = 1;
  EXPECT_EQ(MergeAs(DriverVariantInterface, in).UDfUserDefPaper, 0);
  in.dwOutputPaper = 999;
  EXPECT_EQ(MergeAs(DriverVariantInterface, in).UDfUserDefPaper, 0);
}

// The finisher of one printer's DEVMODE never changes the limits another
// printer of the same model sees.
TEST_F(MergeVariantDifferences, FinisherStateIsNotWrittenIntoSharedRecord) {
  cap()->dwCapabilities |= kCapA3;
  // The copy is made after the A3 capability was added, so any difference found later comes from
  // the merge.
  const ModelRecord before = *model_;
  DriverDevmode in = Default();
  in.DeviceOption = DEVOPT_FINISHER;
  in.dm.dmFields = DM_PAPERSIZE;
  in.dm.dmPaperSize = 256;
  in.dm.dmPaperWidth = 2000;
  in.dm.dmPaperLength = 6000;  // only the finisher limits allow it
  DriverDevmode withFinisher = MergeAs(DriverVariantInterface, in);
  EXPECT_EQ(withFinisher.dm.dmPaperLength, 6000);
  EXPECT_EQ(model_->cap.wFinisherType, before.cap.wFinisherType);
  // The limits are compared byte by byte, because the first merge had to use the finisher limits
  // to accept a length of 6000 and must have done so without storing them in the record.
  EXPECT_EQ(std::memcmp(&before.aSizeLimits, &model_->aSizeLimits, sizeof before.aSizeLimits), 0);
  // The second merge uses the same record without the finisher. If the first had left its limits
  // in the shared model, 6000 would be accepted again; instead the length is that of A4.
  in.DeviceOption = 0;
  DriverDevmode without = MergeAs(DriverVariantInterface, in);
  EXPECT_EQ(without.dm.dmPaperLength, 2970);
}

TEST_F(MergeVariantDifferences, PublicPartOf188BytesKeepsNoPrivateBytes) {
  DriverDevmode in = Default();
  in.dm.dmSize = 188;
  in.dm.dmSpecVersion = 0x0320;
  in.dm.dmDriverExtra = 0;
  in.dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
  in.dm.dmPaperSize = 8;
  in.dm.dmOrientation = 2;
  in.dm.dmCopies = 7;
  in.UDmultipage = 2;
  // Only the first 188 bytes are handed over. UDmultipage was set to 2 at offset 244, beyond that
  // end, so it must stay 0, while paper, orientation and copies lie within the short public part
  // and are taken.
  DriverDevmode out = Merge(&in, 188);
  EXPECT_EQ(out.dm.dmPaperSize, 8);
  EXPECT_EQ(out.dm.dmOrientation, 2);
  EXPECT_EQ(out.dm.dmCopies, 7);
  EXPECT_EQ(out.UDmultipage, 0);
  // The result has the full layout whatever the size of the input: 220 public bytes and 1640
  // private bytes, 1860 in all.
  EXPECT_EQ(out.dm.dmSize, 220);
  EXPECT_EQ(out.dm.dmDriverExtra, 1640);
}

TEST_F(MergeVariantDifferences, PrivatePartNeedsFullPublicPartVersionsAndLength) {
  const struct {
    WORD size, spec, driver, extra;
    // The rows vary one condition or a matching pair around a valid record: 664 private bytes are
    // the least accepted and 663 are too few, an older public size or either version mismatch
    // refuses the part, and more bytes than the driver knows, 2000, are fine.
    bool taken;
  } rows[] = {
      {220, 0x0401, 0x0500, 1640, true},  {220, 0x0401, 0x0500, 664, true},
      {220, 0x0401, 0x0500, 663, false},  {212, 0x0400, 0x0500, 1640, false},
      {220, 0x0400, 0x0500, 1640, false}, {220, 0x0401, 0x0501, 1640, false},
      {220, 0x0401, 0x0500, 2000, true},
  };
  for (const auto& r : rows) {
    // The buffer is larger than the structure because the last row declares 220 + 2000 = 2220
    // bytes. The declared length must lie within the memory passed, so that only the header fields
    // decide the outcome.
    std::vector<BYTE> bytes(4000, 0);
    DriverDevmode d = Default();
    d.UDmultipage = 2;
    std::memcpy(bytes.data(), &d, sizeof d);
    auto* in = reinterpret_cast<DriverDevmode*>(bytes.data());
    in->dm.dmSize = r.size;
    in->dm.dmSpecVersion = r.spec;
    in->dm.dmDriverVersion = r.driver;
    in->dm.dmDriverExtra = r.extra;
    DriverDevmode out = Merge(bytes.data(), bytes.size());
    EXPECT_EQ(out.UDmultipage, r.taken ? 2 : 0) << r.size << "/" << r.extra;
  }
}

// A short private part takes only its own bytes; the rest keeps the default.
TEST_F(MergeVariantDifferences, ShortPrivatePartReplacesOnlyItsBytes) {
  DriverDevmode d = Default();
  d.dm.dmDriverExtra = 700;  // up to offset 920
  d.UDmultipage = 2;         // offset 244, inside
  d.UDColorDarkness = 50;    // offset 922, outside
  d.UDSuperColor = 1;        // offset 1716, outside
  // The length passed matches the header, 220 + 700 = 920. UDmultipage at 244 falls inside it,
  // while the values set at 922 and 1716 lie past the end and the result keeps the default 0 for
  // them.
  DriverDevmode out = Merge(&d, 920);
  EXPECT_EQ(out.UDmultipage, 2);
  EXPECT_EQ(out.UDColorDarkness, 0);
  EXPECT_EQ(out.UDSuperColor, 0);
}

}  // namespace
}  // namespace dmtest
