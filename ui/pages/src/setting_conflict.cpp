// The conflict checks: each pass tests one combination against the model's
// option masks; the cover sheet adds a second pass whose bits are folded
// into the second conflict word.
#include "ui_pages/setting_conflict.h"

#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"

namespace {

// Option mask bits.
constexpr DWORD kTray1 = 0x1, kTray2 = 0x2, kMpt = 0x4, kSource258 = 0x8, kTray3 = 0x10, kTray4 = 0x20,
                kTray5 = 0x40, kAuto = 0x80, kDuplex = 0x100, kStackerU = 0x10000, kStackerD = 0x20000,
                kFinisherU = 0x40000, kFinisherD = 0x80000;

// Reads the working DEVMODE, whereas TestOutputBin looks at the device options of the combination
// under test.
bool FinisherInstalled(const DriverDevmode* dm) {
  return (dm->DeviceOption & DEVOPT_FINISHER) != 0;
}

bool IsCustomOrUserPaper(int id) {
  return id == PAPER_ID_CUSTOM || id == PAPER_ID_CUSTOM_2 || id == PAPER_ID_CUSTOM_3 ||
         id >= USER_PAPER_FIRST_ID;
}

bool OneOf(int v, std::initializer_list<int> values) {
  for (int x : values)
    if (v == x) return true;
  return false;
}

bool IsMptSource(int source) {
  return source == 4 || source == 257;
}

// An unknown source gives 0, which no mask can contain, so TestSource reports both the paper and
// the media as refused.
DWORD SourceBit(int source) {
  switch (source) {
    case 1:
      return kTray1;
    case 259:
      return kTray2;
    case 260:
      return kTray3;
    case 261:
      return kTray4;
    case 262:
      return kTray5;
    case 4:
    case 257:
      return kMpt;
    case 258:
      return kSource258;
    case 7:
      return kAuto;
    default:
      return 0;
  }
}

// The finishing-capability bit of a finishing value for output bins 0 and
// 17; 0 for a value outside the list (no mask allows it).
DWORD FinishingBit(DWORD fin) {
  switch (fin) {
    case 1:
    case 0x10001:
    case 0x100001:
    case 0x1000001:
      return 0x40000000;
    case 0x10000:
      return 0x2000000;
    case 0x20000:
      return 0x1000000;
    case 0x100000:
    case 0x1000000:
      return 0x8000000;
    case 0x200000:
    case 0x2000000:
      return 0x4000000;
    default:
      return 0;
  }
}

// These are the values FinishingBit maps to 0x40000000; the two lists must stay in step.
bool IsStapleValue(DWORD fin) {
  return fin == 1 || fin == 0x10001 || fin == 0x100001 || fin == 0x1000001;
}

// One combination together with what triggered the check: code is the low word of the context's
// conflictCode and value the high word.
struct PassInput {
  const PropertySheetContext* ctx;
  ConflictCombination c;
  int code;
  int value;
};

// h holds bits for the first conflict word, which Fold may move to the second; m already holds
// second-word bits.
struct PassResult {
  DWORD h = 0;
  DWORD m = 0;
};

// P is the mask of the paper, M that of the media and X the bit both must contain. With X equal to
// 0 both tests fail. A refused paper gives 0x100000 for 0x200000 and 0x2000000, and 0x8000 for
// other values.
void FinishingTest(DWORD P, DWORD M, DWORD X, DWORD fin, DWORD* h) {
  if (!(P & X)) *h |= (fin == 0x200000 || fin == 0x2000000) ? 0x100000 : 0x8000;
  if (!(M & X)) *h |= 0x10000;
}

// The layout takes precedence over duplex: with layoutType 1 or 2 the duplex setting is not tested
// here. A paper without kDuplex therefore gives 0x10 under layoutType 1, but 0x4 for plain duplex,
// where duplex 1 means off.
void TestLayout(const PassInput& in, int paperId, DWORD P, DWORD M, DWORD* h) {
  const ConflictCombination& c = in.c;
  if (c.layoutType == 2) {
    if (IsCustomOrUserPaper(paperId)) *h |= 0x800000;
    if (c.finishing) *h |= 0x2000000;
  } else if (c.layoutType == 1) {
    if (!(P & kDuplex) || IsCustomOrUserPaper(paperId)) *h |= 0x10;
    if (!(M & kDuplex)) *h |= 0x800;
    if (c.finishing) *h |= 0x200000;
  } else if (c.duplex != 1) {
    if (!(P & kDuplex)) *h |= 0x4;
    if (!(M & kDuplex)) *h |= 0x200;
  }
}

// pOk and mOk say whether paper and media may go to the bin. The cases may set one to true after
// reporting a more specific bit, which keeps the general bits at the end from being added. An
// unlisted bin leaves both false and is reported for both.
void TestOutputBin(const PassInput& in, int paperId, DWORD P, DWORD M, DWORD* h) {
  const ConflictCombination& c = in.c;
  const DWORD fin = c.finishing;
  bool pOk = false, mOk = false;
  switch (c.outputBin) {
    case 0:
      pOk = P & kStackerD;
      mOk = M & kStackerD;
      if (fin) {
        DWORD X = FinishingBit(fin);
        if ((P & X) && (M & X)) {
          *h |= 0x40000;
          // Finishing that both masks allow overrides the stacker bits, so neither 0x8 nor 0x400
          // follows for the bin.
          pOk = mOk = true;
        }
        FinishingTest(P, M, X, fin, h);
        if (in.code == TRIGGER_FINISHING) *h |= 0x40000;
      }
      break;
    case 1:
      pOk = P & kStackerU;
      mOk = M & kStackerU;
      break;
    case 17:
      mOk = M & kFinisherU;
      if (fin) {
        if (IsStapleValue(fin)) *h |= 0x40000;
        FinishingTest(P, M, FinishingBit(fin), fin, h);
      }
      if (!(P & kFinisherU)) {
        *h |= 0x400000;
        if (!(M & kStackerD)) *h |= 0x400;
        // The media has just been judged by kStackerD, the bin left once the paper rules out
        // kFinisherU. Without this line the missing kFinisherU bit of the media could add 0x400 as
        // well.
        mOk = true;
      }
      pOk = true;
      break;
    case 18: {
      pOk = P & kFinisherD;
      mOk = M & kFinisherD;
      if (fin) {
        DWORD X = 0;
        switch (fin) {
          case 0x10000:
            // 0x2000000 is tested only if the paper has kFinisherU but not kFinisherD; otherwise
            // the bit is 0x10000000.
            X = (pOk || !(P & kFinisherU)) ? 0x10000000 : 0x2000000;
            break;
          case 0x100000:
          case 0x1000000:
            X = 0x10000000;
            break;
          case 0x20000:
            X = 0x1000000, *h |= 0x40000;
            break;
          case 0x200000:
          case 0x2000000:
            X = 0x4000000, *h |= 0x40000;
            break;
          default:
            X = FinishingBit(fin);
            break;
        }
        if (X)
          FinishingTest(P, M, X, fin, h);
        else
          *h |= 0x40000;
      }
      if (!pOk && !(P & kFinisherU)) {
        *h |= 0x400000;
        if (!(M & kStackerD)) *h |= 0x400;
        pOk = mOk = true;
      } else if (pOk && !mOk) {
        *h |= 0x400;
        // 0x400 is already set; leaving mOk false could turn it into 0x400400 below.
        mOk = true;
      } else if (pOk && mOk && IsMptSource(c.sourceId) && !(c.feedFlags & 2)) {
        *h |= 0x80000;
      }
      break;
    }
    default:
      break;
  }
  if (!pOk) *h |= 0x8;
  if (!mOk) {
    if ((c.deviceOptions & DEVOPT_FINISHER) && in.code != TRIGGER_PAPER && OneOf(paperId, {266, 267, 269}))
      *h |= 0x400400;
    else
      *h |= 0x400;
  }
}

// The paper the size limits are checked for: the new paper of a paper
// change, the DEVMODE's paper for every other trigger.
int SizeLimitPaper(const PassInput& in) {
  return in.code == TRIGGER_PAPER ? in.value : in.ctx->pdmWorking->dm.dmPaperSize;
}

// Must run after TestLayout and TestOutputBin, because the multi-purpose tray test reads the bits
// they left in r->h.
void TestSource(const PassInput& in, int paperId, DWORD P, DWORD M, PassResult* r) {
  const ConflictCombination& c = in.c;
  const PropertySheetContext* ctx = in.ctx;
  const int src = c.sourceId;
  DWORD pBit = 0, mBit = 0;
  if (src >= 512 && src <= 525) {
    // For sources 512 to 525 the paper needs only kAuto, and several sources accept fixed media
    // ids instead of asking the mask. Source 514 with media 10 leaves mBit at 0 and gives 0x20,
    // while 515 accepts it.
    pBit = P & kAuto;
    switch (src) {
      case 512:
        mBit = c.mediaId >= 0 && c.mediaId <= 6;
        break;
      case 514:
        mBit = c.mediaId == 0 || c.mediaId == 7;
        break;
      case 515:
        mBit = OneOf(c.mediaId, {0, 10, 11});
        break;
      case 520:
        mBit = c.mediaId == 0 || c.mediaId == 12;
        break;
      default:
        mBit = M & kAuto;
        break;
    }
    if ((src == 514 || src == 515) && (ctx->modelCaps.dwCapabilities & CAP_A3_PRINTER) &&
        (c.outputBin == 0 || c.outputBin == 18))
      r->h |= 0x80;
    if (OneOf(src, {514, 515, 520}) && c.duplex != 1) r->h |= 0x40;
    if (OneOf(paperId, {19, 20, 27, 28, 30, 37, 43, 73, 74, 82, 91, 259, 271, 272, 273, 274})) r->h |= 0x1;
  } else {
    DWORD bit = SourceBit(src);
    pBit = P & bit;
    mBit = M & bit;
    if (IsMptSource(src)) {
      if (!(ctx->modelCaps.dwCapabilities & CAP_MPT_DUPLEX)) {
        if (c.layoutType == 1)
          r->h |= 0x100;
        else if (c.duplex != 1)
          r->h |= 0x40;
      }
      // Papers 1, 9 and 13 are tested every time, other papers only if an earlier test found one
      // of the bits in 0x40801F and the paper is not what changed.
      if (OneOf(paperId, {1, 9, 13}) || (in.code != TRIGGER_PAPER && (r->h & 0x40801F))) {
        bool longEdge = (c.feedFlags & 2) != 0;
        // The two masks split the finishing values by feed direction: 0x10000 conflicts without
        // long edge feed, 0x20000 with it.
        if (((c.finishing & 0x1110001) && !longEdge) || ((c.finishing & 0x2220000) && longEdge))
          r->h |= 0x20000;
      }
    }
  }
  // Only the tray sources are measured here. A size out of range gives the same 0x1 as a paper the
  // source does not take.
  if (OneOf(src, {1, 259, 260, 261, 262}) && !CheckPaperFeedLimits(ctx, SizeLimitPaper(in), src)) r->h |= 0x1;
  if (!pBit) {
    r->h |= 0x1;
    if (!(P & kAuto)) r->m = 0x200;
  }
  if (!mBit) r->h |= 0x20;
}

PassResult TestPass(const PassInput& in) {
  const ModelCapabilityRecord* cap = &in.ctx->modelCaps;
  int paperId = GetPaperIdAt(cap, in.c.paperRow);
  DWORD P = GetPaperSourceMask(cap, in.c.paperRow);
  // Sources from 512 up carry media ids of their own, which TestSource checks, so the mask is
  // taken from the row of media 0.
  int mediaRow = FindMediaTypeIndex(cap, in.c.sourceId >= 512 ? 0 : in.c.mediaId);
  DWORD M = GetMediaTypeMask(cap, mediaRow);
  PassResult r;
  TestLayout(in, paperId, P, M, &r.h);
  TestOutputBin(in, paperId, P, M, &r.h);
  TestSource(in, paperId, P, M, &r);
  return r;
}

// Each bit in kFrom moves to the second word at its index in the array, and the others stay in the
// first. For h = 0x28, 0x20 has index 2 and becomes 0x4 in a2, while 0x8 goes to a1. This keeps
// cover conflicts apart from those of the body. r.m is already in second-word form and is not
// moved.
void Fold(const PassResult& r, DWORD* a1, DWORD* a2) {
  static constexpr DWORD kFrom[] = {0x1, 0x2, 0x20, 0x40, 0x100, 0x200, 0x800, 0x1000000};
  DWORD h = r.h;
  for (int i = 0; i < 8; ++i) {
    if (h & kFrom[i]) {
      *a2 |= DWORD(1) << i;
      h &= ~kFrom[i];
    }
  }
  *a1 |= h;
  *a2 |= r.m;
}

void Add(const PassResult& r, DWORD* a1, DWORD* a2) {
  *a1 |= r.h;
  *a2 |= r.m;
}

bool IsCoverTrigger(int code) {
  return code == TRIGGER_COVER_SOURCE || code == TRIGGER_COVER_MEDIA || code == TRIGGER_COVER_PRINT;
}

// Model 24: cover and body must agree about the multi-purpose tray unless
// the sheets are fed long edge first.
void CoverTrayAgreement(const PassInput& in, const PassResult& first, DWORD* a2) {
  const DriverDevmode* dm = in.ctx->pdmWorking;
  bool longEdge = in.code == TRIGGER_LONG_EDGE ? (in.value & 2) != 0 : (dm->wPaperCheckFlags & 2) != 0;
  // After a cover trigger the combination holds the cover's source, so the other sheet is the
  // body; otherwise it is the cover.
  int other = IsCoverTrigger(in.code) ? dm->dm.dmDefaultSource : dm->wCoverSource;
  if (!longEdge && ((in.c.sourceId == 4) != (other == 4))) *a2 |= 0x100;
  // first must be the result before folding, since Fold moves 0x20 out of the first word.
  if ((first.h & 0x20) && !longEdge && in.code != TRIGGER_SOURCE && in.code != TRIGGER_COVER_SOURCE &&
      other != 4)
    *a2 |= 0x100;
}

// The dialog receives only ctx, so the conflict words must be stored there beforehand. Any result
// other than CONFLICT_KEEP counts as CONFLICT_TAKE_BACK.
int ShowConflictDialog(HWND owner, PropertySheetContext* ctx) {
  INT_PTR r = ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, CONFLICT_DIALOG_TEMPLATE, owner,
                                  ConflictDlgProc, LPARAM(ctx));
  return r == CONFLICT_KEEP ? CONFLICT_KEEP : CONFLICT_TAKE_BACK;
}

}  // namespace

// Without a cover sheet one pass decides. With one, c describes the cover after a cover trigger
// and the body otherwise; the second pass takes source and media of the other sheet from the
// DEVMODE and keeps the rest of c. Cover results are folded and body results added unchanged,
// whichever pass ran first. ctx is only read, and both words are written even when they are 0.
void ComputeSettingConflict(const PropertySheetContext* ctx, const ConflictCombination& c, DWORD* word1,
                            DWORD* word2) {
  const DriverDevmode* dm = ctx->pdmWorking;
  PassInput in{ctx, c, int(ctx->conflictCode & 0xFFFF), int(ctx->conflictCode >> 16)};
  DWORD a1 = 0, a2 = 0;
  bool cover = dm->UDCoverPrint == 1;
  PassResult first = TestPass(in);
  if (!cover) {
    Add(first, &a1, &a2);
  } else {
    PassInput second = in;
    if (IsCoverTrigger(in.code)) {
      Fold(first, &a1, &a2);
      second.c.sourceId = dm->dm.dmDefaultSource;
      second.c.mediaId = dm->wMediaType;
      Add(TestPass(second), &a1, &a2);
    } else {
      Add(first, &a1, &a2);
      second.c.sourceId = dm->wCoverSource;
      second.c.mediaId = dm->UDCoverPrintThick;
      Fold(TestPass(second), &a1, &a2);
    }
    int paperId = GetPaperIdAt(&ctx->modelCaps, c.paperRow);
    if (ctx->modelCaps.wModelID == 24 && (paperId == 1 || paperId == 13)) CoverTrayAgreement(in, first, &a2);
  }
  *word1 = a1;
  *word2 = a2;
}

// Both words are cleared first, so a combination without conflicts leaves none from an earlier
// check. The dialog appears only if at least one bit is set; otherwise the answer is CONFLICT_KEEP
// at once.
int CheckSettingConflict(HWND owner, PropertySheetContext* ctx, int paperRow, int sourceId, int mediaId,
                         int duplex, int outputBin, int layoutType, int deviceOptions, int feedFlags,
                         DWORD finishing) {
  ctx->conflictBits1 = ctx->conflictBits2 = 0;
  ConflictCombination c{paperRow,   sourceId,      mediaId,   duplex,   outputBin,
                        layoutType, deviceOptions, feedFlags, finishing};
  DWORD w1 = 0, w2 = 0;
  ComputeSettingConflict(ctx, c, &w1, &w2);
  if (w1 == 0 && w2 == 0) return CONFLICT_KEEP;
  ctx->conflictBits1 = w1;
  ctx->conflictBits2 = w2;
  return ShowConflictDialog(owner, ctx);
}

// Only the pair 1 and 1 conflicts. The bit is set here directly, without the mask passes.
int CheckColorDensityConflict(HWND owner, PropertySheetContext* ctx, int colorDensity, int superColor) {
  ctx->conflictBits1 = ctx->conflictBits2 = 0;
  if (colorDensity != 1 || superColor != 1) return CONFLICT_KEEP;
  ctx->conflictBits1 = 0x8000000;
  return ShowConflictDialog(owner, ctx);
}

int CheckCoverFeedConflict(HWND owner, PropertySheetContext* ctx, int coverPrint, int longEdgeBit) {
  // These models return before the words are cleared, so the words keep their earlier values. For
  // model 24, CoverTrayAgreement can raise the same 0x100 during the mask passes.
  if (ctx->modelCaps.wModelID == 24 || ctx->modelCaps.wModelID == 25) return CONFLICT_KEEP;
  ctx->conflictBits1 = ctx->conflictBits2 = 0;
  if (coverPrint != 1 || longEdgeBit != 0) return CONFLICT_KEEP;
  ctx->conflictBits2 = 0x100;
  return ShowConflictDialog(owner, ctx);
}

int ConflictDefaultPaperId(const PropertySheetContext* ctx) {
  return GetDefaultPaperId(&ctx->modelCaps, FinisherInstalled(ctx->pdmWorking));
}

// User papers are looked up through the row of PAPER_ID_CUSTOM. If the default paper has no row
// either, row 0 is returned, so the result is never negative.
int ConflictDefaultPaperRow(const PropertySheetContext* ctx) {
  const ModelCapabilityRecord* cap = &ctx->modelCaps;
  BOOL fin = FinisherInstalled(ctx->pdmWorking);
  int id = ConflictDefaultPaperId(ctx);
  int row = FindPaperIndex(cap, id >= USER_PAPER_FIRST_ID ? PAPER_ID_CUSTOM : id, fin);
  return row >= 0 ? row : 0;
}

// When fitting to an output paper, that paper decides, as it is the one fed. A paper without a row
// falls back to the default row.
int GetConflictPaperRow(const PropertySheetContext* ctx, int paperId, int outputPaperId) {
  const DriverDevmode* dm = ctx->pdmWorking;
  int id = (dm->dwFitFlags & FIT_TO_OUTPUT_PAPER) ? outputPaperId : paperId;
  if (id >= USER_PAPER_FIRST_ID) id = PAPER_ID_CUSTOM;
  int row = FindPaperIndex(&ctx->modelCaps, id, FinisherInstalled(dm));
  return row >= 0 ? row : ConflictDefaultPaperRow(ctx);
}

// Returns nonzero when the size may be fed. Only custom and user papers are measured; other papers
// pass, and so does a user paper whose record cannot be read. When fitting, the output custom size
// replaces the paper's own.
int CheckPaperFeedLimits(const PropertySheetContext* ctx, int paperId, int sourceId) {
  const DriverDevmode* dm = ctx->pdmWorking;
  bool fit = (dm->dwFitFlags & FIT_TO_OUTPUT_PAPER) != 0;
  if (paperId == PAPER_ID_CUSTOM || paperId == PAPER_ID_CUSTOM_2 || paperId == PAPER_ID_CUSTOM_3) {
    int w = fit ? dm->wOutputCustomWidth : dm->wCustomWidth;
    int l = fit ? dm->wOutputCustomLength : dm->wCustomLength;
    return CheckCustomSizeFeedLimits(ctx, w, l, sourceId, dm->UDDispType);
  }
  if (paperId >= USER_PAPER_FIRST_ID) {
    UserPaperRecord record{};
    if (QueryUserPaperList(&ctx->modelCaps, UPQ_RECORD | UPQ_ALSO_OUTSIDE, &record, sizeof record, paperId,
                           FinisherInstalled(dm), ctx->hStringModule) < 0)
      return 1;
    int w = fit ? dm->wOutputCustomWidth : record.width;
    int l = fit ? dm->wOutputCustomLength : record.length;
    return CheckCustomSizeFeedLimits(ctx, w, l, sourceId, record.inchUnit);
  }
  return 1;
}

namespace {

// A row covers the models from modelLow to modelHigh, both included, and one source or all of
// them.
struct FeedLimit {
  int modelLow, modelHigh;
  int source;  // 0: any
  int wMin, wMax, lMin, lMax;
};

// Bounds in tenths of a millimetre, inclusive; the first row that names
// the model and the source decides.
constexpr FeedLimit kFeedLimits[] = {
    {0, 0, 0, 1000, 2160, 1480, 3560},     {2, 2, 0, 1000, 2160, 1480, 3560},
    {1, 1, 0, 1000, 3280, 1480, 4570},     {16, 20, 1, 1050, 2159, 1480, 3556},
    {26, 26, 1, 1050, 2159, 1480, 3556},   {28, 28, 1, 1050, 2159, 1480, 3556},
    {16, 20, 259, 1480, 2159, 2100, 3556}, {26, 29, 259, 1480, 2159, 2100, 3556},
    {27, 27, 1, 1000, 2159, 1480, 3556},   {29, 29, 1, 1000, 2159, 1480, 3556},
    {32, 32, 258, 900, 2159, 1480, 2970},  {32, 32, 259, 1480, 2159, 2100, 3556},
    {21, 22, 1, 1050, 2970, 1480, 4200},   {23, 23, 1, 1050, 2970, 1480, 4310},
    {21, 23, 258, 640, 2970, 1050, 4200},  {21, 23, 259, 1485, 2970, 1820, 4200},
    {21, 25, 260, 1480, 2970, 1820, 4318}, {24, 25, 1, 1050, 2970, 1480, 4318},
    {24, 25, 259, 1480, 2970, 1820, 4318},
};

}  // namespace

int CheckCustomSizeFeedLimits(const PropertySheetContext* ctx, int width, int length, int sourceId,
                              int inchFlag) {
  // Lifts a length one unit short onto the lower bound of 1480 used by many rows; the next line
  // does the same for inch widths. On model 16, source 1, a width of 1049 passes as 1050 with
  // inchFlag set and fails without it.
  if ((ctx->pdmWorking->dwFitFlags & FIT_TO_OUTPUT_PAPER) && length == 1479) length = 1480;
  if (inchFlag && width == 1049) width = 1050;
  int model = ctx->modelCaps.wModelID;
  for (const FeedLimit& f : kFeedLimits) {
    if (model < f.modelLow || model > f.modelHigh) continue;
    if (f.source != 0 && f.source != sourceId) continue;
    // The first matching row gives the answer even when the size is outside it; later rows are not
    // tried. A model and source without a row, such as model 16 with source 260, have no limit and
    // return 1.
    return width >= f.wMin && width <= f.wMax && length >= f.lMin && length <= f.lMax;
  }
  return 1;
}
