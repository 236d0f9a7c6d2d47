// The changes that resolve a conflict: which settings move, given the
// conflict words and the trigger, and how OK writes them.
#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/setting_conflict.h"

namespace {

// A change is proposed unless the trigger is one of `except`: the user's
// own change is never undone.
struct Proposer {
  // The trigger's number, taken from the low word of conflictCode; it is matched against the
  // `except` lists and never against the conflict bits.
  int code;
  DWORD* set;
  // With an empty `except` list the bit is proposed whatever the trigger was. Bits are ORed in, so
  // two conflicts asking for the same change still lead to one write.
  void operator()(DWORD bit, std::initializer_list<int> except = {}) const {
    for (int c : except)
      if (c == code) return;
    *set |= bit;
  }
};

// The exact complement of the `custom` test on v in ChangesOfWord1: 256, 263, 264 and everything
// from 356 up are left out. Change the two together, or a paper could count as both kinds or
// neither.
bool IsOrdinaryPaper(unsigned v) {
  return v <= 255 || (v >= 257 && v <= 262) || (v >= 265 && v <= 355);
}

// Most conflict bits propose a change for both sides, and the trigger's number strikes out the
// side the user has just set. With w1 = 0x20 and c = 2 the 0x4 proposal is skipped and 0x10 stays,
// so the media type is reset and the chosen source survives.
void ChangesOfWord1(DWORD w1, DWORD w2, int c, unsigned v, const Proposer& s1, const Proposer& s2) {
  if (w1 & 0x1) {
    s1(0x1, {1});
    if (c != 2 && c != 14) {
      // Bit 0x200 of the second conflict word forces the custom branch even for an ordinary paper
      // number. Custom leads to source 4, the rest to source 7 with media type 0.
      bool custom = v == 256 || v == 263 || v == 264 || v >= 356 || (w2 & 0x200);
      s1(custom ? 0x4 : 0x8);
    }
  }
  if (w1 & 0x4) s1(0x1, {1}), s1(0x20, {4});
  if (w1 & 0x8) s1(0x1, {1}), s1(0x40, {5});
  if (w1 & 0x10) s1(0x1, {1}), s1(0x80, {6});
  if (w1 & 0x20) s1(0x4, {2}), s1(0x10, {3});
  if (w1 & 0x40) s1(0x8, {2, 14}), s1(0x20, {4});
  if (w1 & 0x80) s1(0x8, {2, 14}), s1(0x40, {5});
  if (w1 & 0x100) s1(0x8, {2, 14}), s1(0x80, {6});
  if (w1 & 0x200) s1(0x10, {3, 15}), s1(0x20, {4});
  if (w1 & 0x400) s1(0x10, {3, 15}), s1(0x40, {5});
  if (w1 & 0x800) s1(0x10, {3, 15}), s1(0x80, {6});
  if (w1 & 0x8000) s1(0x1, {1}), s1(0x1000, {10});
  if (w1 & 0x100000) s1(0x4000, {1}), s1(0x1000, {10});
  if (w1 & 0x10000) s1(0x10, {3, 15}), s1(0x1000, {10});
  if (w1 & 0x20000) s1(0x800, {9}), s1(0x1000, {2, 10, 14});
  if (w1 & 0x80000) s1(0x800, {9}), s1(0x40, {5});
  if (w1 & 0x40000) {
    // Here v picks between two output bin changes: 1 or 2 gives 0x2000, which writes bin 18, and
    // other values give 0x40, which depends on the finisher.
    if (c != 5) s1((v == 1 || v == 2) ? 0x2000 : 0x40);
    s1(0x1000, {10});
  }
  if (w1 & 0x200000) s1(0x80, {6}), s1(0x1000, {10});
  if (w1 & 0x400000) s1(0x1, {1}), s1(0x400, {5});
  if (w1 & 0x800000) s1(0x1, {1}), s1(0x80, {11});
  if (w1 & 0x2000000) s1(0x80, {11}), s1(0x1000, {10});
  if (w1 & 0x8000000) s2(0x4, {12}), s2(0x8, {13});
}

void ChangesOfWord2(const PropertySheetContext* ctx, DWORD w2, int c, unsigned v, const Proposer& s1,
                    const Proposer& s2) {
  if (w2 & 0x1) {
    s1(0x1, {1});
    // Both choices set the cover source to 4; the one for ordinary papers also clears the cover
    // thickness.
    if (c != 14 && c != 16) s2(IsOrdinaryPaper(v) ? 0x80 : 0x40);
  }
  if (w2 & 0x4) s2(0x40, {14, 16}), s2(0x100, {15, 16});
  if (w2 & 0x8) s2(0x80, {14, 16}), s1(0x20, {4});
  if (w2 & 0x10) s2(0x80, {14, 16}), s1(0x80, {6});
  if (w2 & 0x20) s2(0x100, {15, 16}), s1(0x20, {4});
  if (w2 & 0x40) s2(0x100, {15, 16}), s1(0x80, {6});
  if (w2 & 0x100) {
    int model = ctx->modelCaps.wModelID;
    if (model == 24 || model == 25) {
      const DriverDevmode* dm = ctx->pdmWorking;
      // These triggers leave both sources alone, so for them this model branch proposes no more
      // than the 0x20 change below.
      if (c != 1 && c != 2 && c != 3 && c != 14 && c != 15 && c != 16) {
        // Brings both sources to 4 when exactly one of them is there. Paper source 4 with cover
        // source 7 moves the cover; the reverse moves the paper source. If both or neither are 4,
        // nothing is proposed.
        if (dm->dm.dmDefaultSource == 4) {
          if (dm->wCoverSource != 4) s2(0x40);
        } else if (dm->wCoverSource == 4) {
          s1(0x4);
        }
      }
      s2(0x20, {9});
    } else {
      s2(0x10, {16}), s2(0x20, {17});
    }
  }
}

bool FinisherInstalled(const DriverDevmode* dm) {
  return (dm->DeviceOption & DEVOPT_FINISHER) != 0;
}

// Leaves 0 by 0 when the paper can't be found, which SetPaper relies on to detect a missing size.
// User papers are looked up in the user list, the rest in the model's table.
void PaperSize(const PropertySheetContext* ctx, int id, SHORT* w, SHORT* l) {
  *w = *l = 0;
  const ModelCapabilityRecord* cap = &ctx->modelCaps;
  if (id >= USER_PAPER_FIRST_ID) {
    SHORT size[2] = {};
    if (QueryUserPaperList(cap, UPQ_SIZE | UPQ_ALSO_OUTSIDE, size, sizeof size, id,
                           FinisherInstalled(ctx->pdmWorking), ctx->hStringModule) >= 0) {
      *w = size[0];
      *l = size[1];
    }
    return;
  }
  int row = FindPaperIndex(cap, id, FinisherInstalled(ctx->pdmWorking));
  if (row >= 0) GetPaperSizeTenthMm(cap, row, w, l);
}

void SetPaper(PropertySheetContext* ctx, int id) {
  DriverDevmode* dm = ctx->pdmWorking;
  SHORT w = 0, l = 0;
  PaperSize(ctx, id, &w, &l);
  // Paper 8 is A3, so a model without a row for it still gets 297 by 420 mm, in tenths of a
  // millimetre.
  if (id == 8 && w == 0 && l == 0) w = 2970, l = 4200;
  // When fitting to an output paper, the change goes to that paper and the document's own size
  // stays as it was.
  if (dm->dwFitFlags & FIT_TO_OUTPUT_PAPER) {
    dm->dwOutputPaper = id;
    dm->wOutputCustomWidth = w;
    dm->wOutputCustomLength = l;
  } else {
    dm->dm.dmPaperSize = SHORT(id);
    dm->dm.dmPaperWidth = w;
    dm->dm.dmPaperLength = l;
  }
}

}  // namespace

// Splits conflictCode into trigger and value: 0x01000002 gives c = 2 and v = 256. The DEVMODE is
// only read here; the writes wait for ApplyConflictChanges.
ConflictChanges ComputeConflictChanges(const PropertySheetContext* ctx) {
  ConflictChanges changes{0, 0};
  int c = int(ctx->conflictCode & 0xFFFF);
  unsigned v = unsigned(ctx->conflictCode >> 16);
  Proposer s1{c, &changes.set1}, s2{c, &changes.set2};
  ChangesOfWord1(ctx->conflictBits1, ctx->conflictBits2, c, v, s1, s2);
  ChangesOfWord2(ctx, ctx->conflictBits2, c, v, s1, s2);
  return changes;
}

// The writes run in a fixed order, so a later one wins where two touch the same field. With 0x1
// and 0x4000 both set paper 8 remains, and with 0x4 and 0x8 the source ends as 7.
void ApplyConflictChanges(PropertySheetContext* ctx, const ConflictChanges& changes) {
  DriverDevmode* dm = ctx->pdmWorking;
  const DWORD s1 = changes.set1, s2 = changes.set2;
  if (s1 & 0x1) SetPaper(ctx, ConflictDefaultPaperId(ctx));
  if (s1 & 0x4000) SetPaper(ctx, 8);
  if (s1 & 0x4) dm->dm.dmDefaultSource = 4;
  if (s1 & 0x8) {
    dm->dm.dmDefaultSource = 7;
    dm->wMediaType = 0;
  }
  if (s1 & 0x10) dm->wMediaType = 0;
  if (s1 & 0x20) dm->dm.dmDuplex = 1;
  // With a finisher this is a toggle: bin 17 becomes 0 and any other bin becomes 17. Applying the
  // same changes twice would therefore not give the same result as once.
  if (s1 & 0x40) {
    if (FinisherInstalled(dm))
      dm->UDOutputBin = dm->UDOutputBin == 17 ? 0 : 17;
    else
      dm->UDOutputBin = 1;
  }
  if (s1 & 0x2000) dm->UDOutputBin = 18;
  if (s1 & 0x400) dm->UDOutputBin = 0;
  // Clearing the layout takes the N-up grid back to one page per sheet and also turns duplex off,
  // since dmDuplex 1 is one-sided printing.
  if (s1 & 0x80) {
    dm->UDdwFinishingMode = 0;
    dm->dwNupPages = dm->dwNupRows = dm->dwNupColumns = 1;
    dm->UDmultipage = 0;
    dm->dm.dmDuplex = 1;
  }
  // Flips the bit, whereas 0x20 of the second set turns it on. That one runs later, so the bit
  // ends set when both are proposed.
  if (s1 & 0x800) dm->wPaperCheckFlags ^= 2;
  if (s1 & 0x1000) dm->dwFinishing = 0;
  if (s2 & 0x4) dm->UDColorDensity = 0;
  if (s2 & 0x8) dm->UDSuperColor = 0;
  if (s2 & 0x10) dm->UDCoverPrint = 0;
  if (s2 & 0x20) dm->wPaperCheckFlags |= 2;
  if (s2 & 0x40) dm->wCoverSource = 4;
  if (s2 & 0x80) {
    dm->wCoverSource = 4;
    dm->UDCoverPrintThick = 0;
  }
  if (s2 & 0x100) dm->UDCoverPrintThick = 0;
}
