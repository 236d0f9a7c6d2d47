// Merging an incoming DEVMODE into the printer's default and validating
// every field against the model.
#include <algorithm>
#include <cstring>

#include "devmode_internal.h"
#include "driverdata/devmode.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"

using namespace devmode;

namespace {

// The position in this table is the value stored in UDExpand: a scale of 115 gives 2. A scale that
// is not listed gives 6.
const SHORT kScalePresets[6] = {100, 141, 115, 86, 81, 70};

// Model names of the private parts, which need not be terminated.
void BoundedName(const WCHAR* field, WCHAR (&out)[DEVMODE_MODEL_CCH + 1]) {
  std::memcpy(out, field, DEVMODE_MODEL_CCH * sizeof(WCHAR));
  out[DEVMODE_MODEL_CCH] = 0;
}

WCHAR FoldAscii(WCHAR c) {
  return (c >= u'a' && c <= u'z') ? WCHAR(c - u'a' + u'A') : c;
}

// Compares at most DEVMODE_MODEL_CCH characters, on local copies that are terminated, so neither
// record is changed or read past its field.
bool SameModel(const WCHAR* a, const WCHAR* b) {
  WCHAR na[DEVMODE_MODEL_CCH + 1], nb[DEVMODE_MODEL_CCH + 1];
  BoundedName(a, na);
  BoundedName(b, nb);
  if (!IsRenderer()) {
    // Every letter folds, as in the system's case-blind comparison.
    CharUpperBuffW(na, DEVMODE_MODEL_CCH);
    CharUpperBuffW(nb, DEVMODE_MODEL_CCH);
    return lstrcmpW(na, nb) == 0;
  }
  // The renderer folds only a..z and wants equal lengths.
  size_t i = 0;
  for (; na[i] && nb[i]; ++i)
    if (FoldAscii(na[i]) != FoldAscii(nb[i])) return false;
  // The loop stops at the first end of either name; a match needs both to end there, so a name
  // never equals its own prefix.
  return na[i] == 0 && nb[i] == 0;
}

// A SourceOrder of -1 means the default is given as a paper type, so the result can be a paper
// type id instead of a source id.
int DefaultSourceOf(const ModelCapabilityRecord* cap) {
  return cap->SourceOrder == -1 ? GetPaperTypeIdAt(cap, cap->PaperTypeOrder)
                                : GetSourceIdAt(cap, cap->SourceOrder);
}

// Unless the model takes wide custom papers, the shorter side is stored as the width: 2970 x 2100
// becomes 2100 x 2970.
void StoreCustomSize(DriverDevmode* out, const ModelCapabilityRecord* cap, SHORT w, SHORT l) {
  if (HasCap(cap, CAP_WIDE_USER_DEFINE_PAPER)) {
    out->wCustomWidth = w;
    out->wCustomLength = l;
  } else {
    out->wCustomWidth = std::min(w, l);
    out->wCustomLength = std::max(w, l);
  }
}

// The option mask of a paper by id (an unknown id takes the default row's).
DWORD PaperMaskOf(const ModelCapabilityRecord* cap, int paperId, BOOL finisher) {
  return GetPaperSourceMask(cap, FindPaperIndex(cap, paperId, finisher));
}

DWORD MediaMaskOf(const ModelCapabilityRecord* cap, int mediaId) {
  return GetMediaTypeMask(cap, FindMediaTypeIndex(cap, mediaId));
}

// Gives the bit to test in the paper and media masks. Sources 4 and 257 share one bit, and an id
// without a case of its own, such as a paper type, maps to 0x80.
DWORD SourceBit(int source) {
  switch (source) {
    case 1:
      return 0x01;
    case 259:
      return 0x02;
    case 4:
    case 257:
      return 0x04;
    case 258:
      return 0x08;
    case 260:
      return 0x10;
    case 261:
      return 0x20;
    case 262:
      return 0x40;
    default:
      return 0x80;
  }
}

// The output bin's counterpart of SourceBit, tested against the same two masks. Bin 18 has no case
// and takes the default bit.
DWORD BinBit(int bin) {
  switch (bin) {
    case 0:
      return 0x20000;
    case 1:
      return 0x10000;
    case 17:
      return 0x40000;
    default:
      return 0x80000;
  }
}

// The finishing capability that dwFinishing needs on the output bin; 0 when
// none can serve it.
DWORD FinishingRequirement(int bin, DWORD finishing) {
  // Bin 17 accepts one finishing value at a time. A combination such as 0x110000 matches no case
  // and yields 0, which makes the merge clear dwFinishing.
  if (bin == 17) {
    switch (finishing) {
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
  if (bin == 18) {
    // On this bin the 0x1 bit may stand alone or be joined with one of the three other values; all
    // of them need the same capability.
    switch (finishing) {
      case 1:
      case 0x10000:
      case 0x10001:
      case 0x100000:
      case 0x100001:
      case 0x1000000:
      case 0x1000001:
        return 0x10000000;
      default:
        return 0;
    }
  }
  return 0;
}

// Replaces a field that failed its check and leaves a valid one alone. Callers name T explicitly
// because an int literal would otherwise conflict with the field's type.
template <typename T>
void Keep(T& field, bool valid, T replacement) {
  if (!valid) field = replacement;
}

bool In(int v, int lo, int hi) {
  return v >= lo && v <= hi;
}

// Quality of step "quality": returns the new dmPrintQuality and adjusts
// the shown quality; *pHighOnlyCut reports -4 turned into 600 with -3.
int MergeQuality(const ModelCapabilityRecord* cap, int q, SHORT* uiQuality, bool* pHighOnlyCut) {
  // A negative default means the model works with quality indexes from -4 to -1; otherwise the
  // result is a resolution in dpi.
  const int def = GetModelDefaultQuality(cap);
  // Must be worked out before the switch below changes *uiQuality. The limit does not apply when
  // the shown quality is already -4.
  const bool highOnly = cap->UiResHighOnly == 1 && *uiQuality != -4;
  *pHighOnlyCut = false;
  if (def < 0) {
    // Adding 4 turns the indexes -4 to -1 into table positions 0 to 3, where -1 marks a quality
    // the model lacks. In this branch the shown quality is not touched.
    if (In(q, -4, -1) && cap->aQualityType[q + 4] != -1) return (q == -4 && highOnly) ? -3 : q;
    return def;
  }
  // Keeps a shown quality that already goes with 600 dpi (-4 to -2) and moves any other to -2.
  auto uiAtLeastTwo = [uiQuality] {
    if (!In(*uiQuality, -4, -2)) *uiQuality = -2;
  };
  switch (q) {
    case 150:
    case 300:
      *uiQuality = -1;
      return q;
    case 600:
      uiAtLeastTwo();
      return 600;
    // 1200 is answered with the model's default resolution, yet the shown quality is still raised
    // as for 600.
    case 1200:
      uiAtLeastTwo();
      return def;
    case -4:
      if (highOnly) {
        *uiQuality = -3;
        *pHighOnlyCut = true;
      } else {
        *uiQuality = -4;
      }
      return 600;
    case -3:
    case -2:
      *uiQuality = SHORT(q);
      return 600;
    case -1:
      *uiQuality = -1;
      return 300;
    default:
      return def;
  }
}

// The length of the paper that is printed, for the renderer's long paper
// rule.
int PrintedPaperLength(const DriverDevmode* out, const ModelCapabilityRecord* cap, BOOL finisher) {
  // With fitting on, the sheet that comes out is the output paper, not the document's paper.
  const int printed = (out->dwFitFlags & FIT_TO_OUTPUT_PAPER) ? out->dwOutputPaper : out->dm.dmPaperSize;
  // Custom and user-defined papers take their length from the record, where the merge stored it;
  // listed papers are looked up in the model's table.
  if (printed == out->dm.dmPaperSize && (IsCustomPaperId(printed) || printed >= USER_PAPER_FIRST_ID))
    return out->dm.dmPaperLength;
  SHORT w = 0, l = 0;
  GetPaperSizeTenthMm(cap, FindPaperIndex(cap, printed, finisher), &w, &l);
  return l;
}

}  // namespace

// Turns the ICM fields on when the colour mode, matching mode and adjustment all ask for it and
// the model's default method is non-zero; otherwise clears them. It reads the private colour
// fields, so the merge calls it after checking them.
void ApplyIcmDefaults(DriverDevmode* pdm, const DEVMODEW* /*pdmIn*/, const ModelCapabilityRecord* cap) {
  const ModelRecord* record = RecordOfCap(cap);
  if (!pdm || !record) return;
  const ModelUserDefaults* ud = &record->defaults;
  const SHORT method = UserDefaultShort(ud, UD_ICMMethod);
  if (pdm->wColorMode == 1 && pdm->wColorMatchMode == 1 && pdm->UDcoloradjust == 2 && method != 0) {
    pdm->dm.dmFields |= DM_ICM_FIELDS;
    pdm->dm.dmICMMethod = DWORD(method);
    pdm->dm.dmICMIntent = DWORD(UserDefaultShort(ud, UD_ICMIntent));
  } else {
    pdm->dm.dmFields &= ~DWORD(DM_ICM_FIELDS);
    pdm->dm.dmICMMethod = 0;
    pdm->dm.dmICMIntent = 0;
  }
}

// The model is taken from pdmOut, not from the input. An unknown model leaves the record as it was
// and still returns TRUE. The input is trusted to span the sizes it declares.
BOOL MergeDevmode(DriverDevmode* pdmOut, const DEVMODEW* pdmIn) {
  if (!pdmOut) return TRUE;
  const ModelCapabilityRecord* cap = GetModelCapabilities(pdmOut->szModelName);
  if (!cap) return TRUE;
  const size_t declared = pdmIn ? size_t(pdmIn->dmSize) + pdmIn->dmDriverExtra : 0;
  return MergeDevmodeForModel(pdmOut, pdmIn, declared, cap);
}

// On entry pdmOut holds the printer's default, and whatever the input does not supply stays from
// there. The order of steps matters: the private part is copied first, then fields are checked in
// place, and the source, bin and finishing rules use the settled paper and media. Returns TRUE on
// every path, and an absent input is allowed.
BOOL MergeDevmodeForModel(DriverDevmode* pdmOut, const void* pIn, size_t cbIn,
                          const ModelCapabilityRecord* cap) {
  const ModelRecord* record = RecordOfCap(cap);
  if (!pdmOut || !record) return TRUE;
  DriverDevmode& out = *pdmOut;
  const bool renderer = IsRenderer();

  // Working copy: at most 1,860 bytes, nothing behind the declared sizes,
  // missing bytes read as zero.
  DriverDevmode in;
  std::memset(&in, 0, sizeof in);
  if (pIn && cbIn) std::memcpy(&in, pIn, std::min(cbIn, sizeof in));
  // The sizes are read from the copy, so an absent input declares 0 bytes and the whole copy is
  // cleared.
  const size_t declared = size_t(in.dm.dmSize) + in.dm.dmDriverExtra;
  if (declared < sizeof in) std::memset(reinterpret_cast<BYTE*>(&in) + declared, 0, sizeof in - declared);
  // Read after the clearing, so flag bits beyond the declared size do not count.
  const DWORD inFields = in.dm.dmFields;

  // 1. The private part of the same model and version.
  if (in.dm.dmSize == DRIVER_DEVMODE_PUBLIC && in.dm.dmDriverExtra >= DEVMODE_MIN_PRIVATE &&
      in.dm.dmSpecVersion == DRIVER_SPEC_VERSION && in.dm.dmDriverVersion == DRIVER_DRIVER_VERSION &&
      SameModel(in.szModelName, out.szModelName)) {
    // The smallest of the three sizes keeps the copy inside both private parts and inside the
    // working copy. The later steps check the copied values in out.
    const size_t n = std::min<size_t>({in.dm.dmDriverExtra, out.dm.dmDriverExtra, DRIVER_DEVMODE_EXTRA});
    std::memcpy(reinterpret_cast<BYTE*>(&out) + DRIVER_DEVMODE_PUBLIC,
                reinterpret_cast<const BYTE*>(&in) + DRIVER_DEVMODE_PUBLIC, n);
  }

  // 2. Public fields taken as they are.
  std::memcpy(out.dm.dmFormName, in.dm.dmFormName, sizeof out.dm.dmFormName);
  out.dm.dmLogPixels = in.dm.dmLogPixels;
  out.dm.dmBitsPerPel = in.dm.dmBitsPerPel;
  out.dm.dmPelsWidth = in.dm.dmPelsWidth;
  out.dm.dmPelsHeight = in.dm.dmPelsHeight;
  out.dm.dmDisplayFlags = in.dm.dmDisplayFlags;
  out.dm.dmDisplayFrequency = in.dm.dmDisplayFrequency;

  // 3. Model and the incoming resolution.
  const ModelUserDefaults* ud = &record->defaults;
  const int inDpi = GetQualityDpi(cap, in.dm.dmPrintQuality);

  // 4. Layout, fit and option words.
  if (!In(out.UDdwFinishingMode, 0, 2)) out.UDdwFinishingMode = 0;
  // One unknown bit discards the whole word: 0x17 becomes 0. DeviceOption on the next line loses
  // just its unknown bits, so 0x6B becomes 0x2B.
  if (out.dwFitFlags & ~DWORD(0x13)) out.dwFitFlags = 0;
  out.DeviceOption &= 0x2B;

  // 5. The installed finisher selects the size limits; it is handed to the
  // look-ups and never written into the shared record.
  const BOOL finisher = (out.DeviceOption & DEVOPT_FINISHER) != 0;
  // DeviceOption must already be masked and merged here, since its finisher bit decides which
  // limits apply to the custom sizes below.
  const SizeLimitRecord* limits = GetCustomSizeLimits(cap, finisher);

  // 6. Duplex.
  if (out.DeviceOption & DEVOPT_DUPLEX) {
    // With the duplex unit installed the field is announced even if the input did not set it.
    out.dm.dmFields |= DM_DUPLEX;
    // An out-of-range value gives simplex even without DM_DUPLEX in the input, so a zero there
    // overrides the printer's default. A valid value without the flag leaves the default alone.
    if (!In(in.dm.dmDuplex, 1, 3))
      out.dm.dmDuplex = DMDUP_SIMPLEX;
    else if (inFields & DM_DUPLEX)
      out.dm.dmDuplex = in.dm.dmDuplex;
  } else {
    // Without the unit neither the input nor the default may ask for duplex.
    out.dm.dmFields &= ~DWORD(DM_DUPLEX);
    out.dm.dmDuplex = DMDUP_SIMPLEX;
  }

  // 7. Orientation and copies.
  if (inFields & DM_ORIENTATION)
    out.dm.dmOrientation = (in.dm.dmOrientation == 1 || in.dm.dmOrientation == 2) ? in.dm.dmOrientation : 1;
  // Out-of-range counts go to the nearest end: 0 becomes 1 and 1500 becomes 999.
  if (inFields & DM_COPIES) out.dm.dmCopies = SHORT(std::clamp<int>(in.dm.dmCopies, 1, 999));

  // 8.
  Keep<SHORT>(out.UDBlankPaper_Skip, In(out.UDBlankPaper_Skip, 0, 1), 0);

  // 9. Quality, whatever dmFields says.
  int qualityFlags = renderer ? GetQualityFlags(cap, inDpi, out.UDUiQuality) : 0;
  bool highOnlyCut = false;
  // This call may change UDUiQuality, so the flags above were taken with the earlier value.
  out.dm.dmPrintQuality = SHORT(MergeQuality(cap, in.dm.dmPrintQuality, &out.UDUiQuality, &highOnlyCut));
  // When the highest quality was cut to -3, the flags are looked up again for the quality really
  // used.
  if (renderer && highOnlyCut) qualityFlags = GetQualityFlags(cap, inDpi, -3);

  // 10. Paper.
  const int defaultPaper = GetDefaultPaperId(cap, finisher);
  // Sets the paper id and size together. There are three outcomes: a row in the model's table, a
  // user-defined paper (row -2 with a high enough id), or the default paper. Without DM_PAPERSIZE
  // the printer's paper stays.
  if (inFields & DM_PAPERSIZE) {
    const int id = in.dm.dmPaperSize;
    const int row = FindPaperIndex(cap, id, finisher);
    SHORT w = 0, l = 0;
    if (row >= 0) {
      out.dm.dmPaperSize = SHORT(id);
      if (IsCustomPaperId(id)) {
        // When the requested size breaks the limits, the custom id is kept but the default paper's
        // size is used with it.
        if (FitsLimits(limits, in.dm.dmPaperWidth, in.dm.dmPaperLength)) {
          w = in.dm.dmPaperWidth;
          l = in.dm.dmPaperLength;
        } else {
          DefaultPaperSize(cap, defaultPaper, &w, &l);
        }
        StoreCustomSize(&out, cap, w, l);
      } else {
        GetPaperSizeTenthMm(cap, row, &w, &l);
      }
      // A model without CAP_A3_PRINTER cannot take a paper with mask bit 0x200 directly here, so
      // the renderer switches on fitting to the output paper.
      if (renderer && !HasCap(cap, CAP_A3_PRINTER) && !(out.dwFitFlags & FIT_TO_OUTPUT_PAPER) &&
          (GetPaperSourceMask(cap, row) & 0x200))
        out.dwFitFlags |= FIT_TO_OUTPUT_PAPER;
    } else if (row == -2 && id >= USER_PAPER_FIRST_ID) {
      if (renderer) {
        // Kept with the application's size, which must be a size this model
        // can print; anything else falls back to the default paper.
        const SHORT iw = in.dm.dmPaperWidth, il = in.dm.dmPaperLength;
        // The check takes the short side as width, so 2970 x 2100 is tested as 2100 x 2970. The
        // application's order is kept afterwards if the model allows wide custom papers.
        if (iw > 0 && il > 0 && FitsLimits(limits, std::min(iw, il), std::max(iw, il))) {
          out.dm.dmPaperSize = SHORT(id);
          const bool wide = HasCap(cap, CAP_WIDE_USER_DEFINE_PAPER);
          w = wide ? iw : std::min(iw, il);
          l = wide ? il : std::max(iw, il);
        } else {
          out.dm.dmPaperSize = SHORT(defaultPaper);
          DefaultPaperSize(cap, defaultPaper, &w, &l);
        }
      } else {
        // Outside the renderer the shared list decides the size, and the application's width and
        // length are ignored.
        if (UserPaperSize(cap, id, &w, &l)) {
          out.dm.dmPaperSize = SHORT(id);
        } else {
          out.dm.dmPaperSize = SHORT(defaultPaper);
          DefaultPaperSize(cap, defaultPaper, &w, &l);
        }
        StoreCustomSize(&out, cap, w, l);
      }
    } else {
      // A paper that neither the table nor the user-defined range covers is replaced by the
      // default one, id and size together.
      out.dm.dmPaperSize = SHORT(defaultPaper);
      DefaultPaperSize(cap, defaultPaper, &w, &l);
    }
    out.dm.dmPaperWidth = w;
    out.dm.dmPaperLength = l;

    // In this mode a paper that resolves to a different output paper needs fitting. The test runs
    // before the output paper is resolved, because the block below depends on the flag.
    if (out.UDdwFinishingMode == 1) {
      if (!(out.dwFitFlags & FIT_TO_OUTPUT_PAPER) &&
          ResolveOutputPaper(cap, out.dm.dmPaperSize) != out.dm.dmPaperSize)
        out.dwFitFlags |= FIT_TO_OUTPUT_PAPER;
      if (out.dwFitFlags & FIT_TO_OUTPUT_PAPER) {
        const int resolved = ResolveOutputPaper(cap, out.dwOutputPaper);
        if (resolved != out.dwOutputPaper) {
          out.dwOutputPaper = resolved;
          // The output paper was just replaced, so it no longer counts as chosen.
          out.dwFitFlags &= ~DWORD(FIT_OUTPUT_CHOSEN);
        }
      }
    } else if (out.dm.dmDuplex != DMDUP_SIMPLEX) {
      // Duplex is judged by the sheet that is really printed, which is the output paper when
      // fitting is on.
      int printed = (out.dwFitFlags & FIT_TO_OUTPUT_PAPER) ? out.dwOutputPaper : out.dm.dmPaperSize;
      if (printed > USER_PAPER_FIRST_ID) printed = PAPER_ID_CUSTOM;
      if (!(PaperMaskOf(cap, printed, finisher) & OPTION_MASK_DUPLEX)) out.dm.dmDuplex = DMDUP_SIMPLEX;
    }
  }

  // 11. Custom paper dimensions.
  if (out.dm.dmPaperSize == PAPER_ID_CUSTOM) {
    // Width and length are announced for PAPER_ID_CUSTOM alone; any other paper, including the
    // other custom ids, clears both flags.
    out.dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    // One of the two flags is enough to take both values, but they must fit the limits as a pair.
    if ((inFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) &&
        FitsLimits(limits, in.dm.dmPaperWidth, in.dm.dmPaperLength)) {
      out.dm.dmPaperWidth = in.dm.dmPaperWidth;
      out.dm.dmPaperLength = in.dm.dmPaperLength;
    }
  } else {
    out.dm.dmFields &= ~DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH);
  }

  // 12. Source.
  if (inFields & DM_DEFAULTSOURCE) {
    // The value may name a source or a paper type, so both tables are searched. Manual feed
    // becomes 257 if the model has that source; anything else unknown gives the model's default.
    const int s = in.dm.dmDefaultSource;
    if (FindSourceIndex(cap, s) >= 0 || FindPaperTypeIndex(cap, s) >= 0)
      out.dm.dmDefaultSource = SHORT(s);
    else if (s == DMBIN_MANUAL && FindSourceIndex(cap, 257) >= 0)
      out.dm.dmDefaultSource = 257;
    else
      out.dm.dmDefaultSource = SHORT(DefaultSourceOf(cap));
  }

  // 13, 14. Scale.
  Keep<SHORT>(out.wScaleLock, In(out.wScaleLock, 0, 1), 0);
  // A scale of 0 counts as not given. Others are held to 25 to 400, so 10 becomes 25, and a locked
  // scale with UDbIgnoreAPScale set becomes 100.
  if ((inFields & DM_SCALE) && in.dm.dmScale != 0) {
    SHORT scale = SHORT(std::clamp<int>(in.dm.dmScale, 25, 400));
    if (out.UDbIgnoreAPScale && out.wScaleLock) scale = 100;
    out.dm.dmScale = scale;
    // 6 stands for no preset and stays unless the loop finds one: 86 gives 3, while 90 leaves 6.
    out.UDExpand = 6;
    for (int i = 0; i < 6; ++i) {
      if (kScalePresets[i] == scale) {
        out.UDExpand = SHORT(i);
        break;
      }
    }
  }
  // The flag follows the input, not the printer's default. With UDbIgnoreAPScale set the lock then
  // decides: locked clears the flag, unlocked sets it.
  out.dm.dmFields = (out.dm.dmFields & ~DWORD(DM_SCALE)) | (inFields & DM_SCALE);
  if (out.UDbIgnoreAPScale) {
    if (out.wScaleLock)
      out.dm.dmFields &= ~DWORD(DM_SCALE);
    else
      out.dm.dmFields |= DM_SCALE;
  }

  // 15. TrueType option.
  if (inFields & DM_TTOPTION) out.dm.dmTTOption = In(in.dm.dmTTOption, 1, 4) ? in.dm.dmTTOption : 2;

  // 16. Colour.
  if ((inFields & DM_COLOR) || UserDefaultShort(ud, UD_IgnoreDmColorFlg) != 0) {
    // A monochrome model forces all three colour fields, whatever the input asks for.
    if (HasCap(cap, CAP_MONOCHROME)) {
      out.dm.dmColor = DMCOLOR_MONOCHROME;
      out.wColorSelect = 0;
      out.wColorMode = 0;
    } else if (in.dm.dmColor == 1 || in.dm.dmColor == 2) {
      out.dm.dmColor = in.dm.dmColor;
      // The private colour mode changes only where it contradicts dmColor, so a matching mode
      // keeps its own wColorSelect.
      if (out.wColorMode == 0 && in.dm.dmColor == 2) {
        out.wColorMode = 1;
        out.wColorSelect = 3;
      } else if (out.wColorMode == 1 && in.dm.dmColor == 1) {
        out.wColorMode = 0;
        out.wColorSelect = 0;
      }
    }
  }

  // 17. Collate.
  if ((inFields & DM_COLLATE) && In(in.dm.dmCollate, 0, 1)) {
    SHORT v = in.dm.dmCollate;
    // While bit 0x0010 is clear, a private collate setting of 1 wins: an incoming 0 with wCollate
    // 1 gives 1. With the bit set the incoming value is used as it is.
    if (!(out.wDetailFlags & 0x0010)) v = (v == 1 || out.wCollate == 1) ? 1 : 0;
    out.dm.dmCollate = v;
    out.wCollate = v;
  }

  // 18.
  if (inFields & DM_YRESOLUTION) out.dm.dmYResolution = in.dm.dmYResolution;

  // 19. Private checks.
  WORD diz = out.UDDizaling;
  // The low byte may be 0 to 3, the high byte 0 to 5 or 0xFD to 0xFF, and each is repaired
  // separately. 0x0704 first becomes 0x0701, then 0xFD01.
  const int dizHigh = diz >> 8;
  if ((diz & 0xFF) > 3 || !(dizHigh <= 5 || dizHigh >= 0xFD)) {
    if ((diz & 0xFF) > 3) diz = WORD((diz & 0xFF00) | 1);
    const int high = diz >> 8;
    if (!(high <= 5 || high >= 0xFD)) diz = WORD((diz & 0xFF) | 0xFD00);
  }
  out.UDDizaling = diz;
  Keep<SHORT>(out.UDDarkness, In(out.UDDarkness, 0, 255), 128);
  Keep<SHORT>(out.UDContrast, In(out.UDContrast, 0, 255), 128);
  out.wPageTurn = SHORT(out.wPageTurn & 0x7);
  Keep<SHORT>(out.wReserved426, In(out.wReserved426, 0, 4), 1);
  out.UDfColor = SHORT(out.UDfColor & 0x3);
  out.wReserved428 = 0;
  Keep<SHORT>(out.wReserved434, In(out.wReserved434, 0, 2), 2);
  // Width and length are replaced as a pair, by A4 in tenths of a millimetre, so that the sides
  // always belong together.
  if (!FitsLimits(limits, out.wCustomWidth, out.wCustomLength)) {
    out.wCustomWidth = 2100;
    out.wCustomLength = 2970;
  }
  Keep<LONG>(out.UDdwPageBorder, out.UDdwPageBorder >= 0 && out.wPageBorder <= 5, 1);
  Keep<SHORT>(out.UDfHbrMode, In(out.UDfHbrMode, 0, 4), 0);
  out.wReserved448 = 1;
  if (FindPaperIndex(cap, PAPER_ID_CUSTOM_3, finisher) < 0) out.UDfUserDefPaper = 0;
  // Zero lies inside the range but is not a valid density, so it also becomes -3.
  Keep<SHORT>(out.UDPrDensity, In(out.UDPrDensity, -5, 5) && out.UDPrDensity != 0, -3);
  out.wMediaType = SHORT(out.wMediaType & 0x00FF);
  Keep<SHORT>(out.wReserved460, In(out.wReserved460, 0, 1), 0);
  out.SourceOption &= 0x107;
  WORD w462 = out.wReserved462;
  // Each byte is repaired separately: a low byte above 3 becomes 1, and a high byte other than 1
  // becomes 0. 0x0205 first becomes 0x0201, then 0x0001.
  if ((w462 & 0xFF) > 3) w462 = WORD((w462 & 0xFF00) | 1);
  if ((w462 >> 8) != 1) w462 = WORD(w462 & 0xFF);
  out.wReserved462 = w462;
  out.wReserved468 = 0;
  Keep<SHORT>(out.UDTonerSave, In(out.UDTonerSave, 0, 2), 0);
  // An unknown bit resets the following word as well, since the two are kept as a pair.
  if (out.wReserved472 & ~0x0103) {
    out.wReserved472 = 0;
    out.wReserved474 = 0;
  }
  Keep<SHORT>(out.wReserved798, In(out.wReserved798, 0, 3), 0);
  Keep<SHORT>(out.wReserved800, In(out.wReserved800, 0, 17), 0);
  Keep<SHORT>(out.wReserved802, In(out.wReserved802, 0, 17), 0);
  Keep<SHORT>(out.wNoLandDirect, In(out.wNoLandDirect, 0, 1), 1);
  Keep<SHORT>(out.wPortDirect, In(out.wPortDirect, 0, 1), HasCap(cap, CAP_REVERSE_PORTRAIT) ? 1 : 0);
  Keep<SHORT>(out.wBandWidth, In(out.wBandWidth, 0, 300), 0);
  Keep<SHORT>(out.UDBandWidth_Nup, In(out.UDBandWidth_Nup, 0, 300), 0);
  Keep<SHORT>(out.UDBandWidth_BookLet, In(out.UDBandWidth_BookLet, 0, 300), 0);
  Keep<SHORT>(out.UDPrintMode, In(out.UDPrintMode, 0, 1), 1);
  Keep<SHORT>(out.wFontSubstitution, In(out.wFontSubstitution, 0, 1),
              HasCap(cap, CAP_FONT_SUBSTITUTION) ? 1 : 0);
  Keep<LONG>(out.UDmultipage, In(out.UDmultipage, 0, 6), 0);

  // 20. N-up grid.
  static const LONG kGrid[7][3] = {{1, 1, 1}, {2, 1, 2}, {4, 2, 2}, {6, 2, 3},
                                   {8, 2, 4}, {9, 3, 3}, {16, 4, 4}};
  // UDmultipage was limited to 0 to 6 just above; without that check this index could leave the
  // seven rows.
  const LONG* grid = kGrid[out.UDmultipage];
  out.dwNupPages = grid[0];
  out.dwNupColumns = grid[1];
  out.dwNupRows = grid[2];
  const int paper = out.dm.dmPaperSize;
  // Wide sheets turn the grid: six pages change from 2 columns by 3 rows to 3 by 2. The custom
  // size used here has already been checked.
  if (paper == 69 ||
      ((paper == PAPER_ID_CUSTOM || paper >= USER_PAPER_FIRST_ID) && out.wCustomWidth > out.wCustomLength))
    std::swap(out.dwNupColumns, out.dwNupRows);

  // Comes after the paper step, which leaves duplex alone in this mode if the printed paper
  // supports it.
  if (renderer && out.UDdwFinishingMode == 2) out.dm.dmDuplex = DMDUP_SIMPLEX;

  // 21. Layout checks.
  if (out.dwNupOrder & ~DWORD(0x000F000F)) out.dwNupOrder = 0x20001;
  Keep<LONG>(out.UDdwSignature, out.UDdwSignature == -1 || In(out.UDdwSignature, 1, 4), -1);
  if (out.dwLayoutFlags & ~DWORD(0x80000037)) out.dwLayoutFlags = 0;
  Keep<LONG>(out.UDEnlarge, In(out.UDEnlarge, 0, 3), 0);

  // 22, 23. Poster.
  out.dwPosterPages = out.UDEnlarge == 1 ? 4 : out.UDEnlarge == 2 ? 9 : out.UDEnlarge == 3 ? -1 : 2;
  Keep<LONG>(out.UDCstmX, In(out.UDCstmX, 0, 4), 2);
  Keep<LONG>(out.UDCstmY, In(out.UDCstmY, 0, 4), 2);
  if (out.dwPosterFlags & ~DWORD(0x8000000F)) out.dwPosterFlags = 0x8000000F;
  if (out.UDdwRegistColor > 0xFFFFFF) out.UDdwRegistColor &= 0x00FFFFFF;
  Keep<LONG>(out.UDOverlapWidth, In(out.UDOverlapWidth, 0, 200), 0);
  // The direction is worked out from the merged public fields, so paper and orientation must be
  // settled. A result other than 1 or 2 leaves bit 0x2 as it was.
  if (out.dwPosterFlags & 0x1) {
    const int direction = ChoosePosterDirection(&out.dm, cap);
    if (direction == 1)
      out.dwPosterFlags |= 0x2;
    else if (direction == 2)
      out.dwPosterFlags &= ~DWORD(0x2);
  }

  // 24. Colour and job checks.
  Keep<LONG>(out.lDeviceInfo400, In(out.lDeviceInfo400, 0, 1), 0);
  Keep<SHORT>(out.wColorMode, In(out.wColorMode, 0, 1), 1);
  Keep<SHORT>(out.wBlackFinish, In(out.wBlackFinish, 0, 1), 1);
  Keep<SHORT>(out.wReserved906, In(out.wReserved906, 0, 1), 0);
  Keep<SHORT>(out.wReserved908, In(out.wReserved908, 0, 1), 1);
  Keep<SHORT>(out.wReserved1054, In(out.wReserved1054, 0, 1), 1);
  Keep<SHORT>(out.UDhalftone, In(out.UDhalftone, 0, 2), 0);
  Keep<SHORT>(out.wColorMatchMode, In(out.wColorMatchMode, 0, 1), 0);
  Keep<SHORT>(out.UDColorDarkness, In(out.UDColorDarkness, -100, 100), 0);
  Keep<SHORT>(out.UDColorContrast, In(out.UDColorContrast, -100, 100), 0);
  Keep<SHORT>(out.UDcoloradjust, In(out.UDcoloradjust, 0, 3), 0);
  Keep<SHORT>(out.UDcoloradjustOpt, In(out.UDcoloradjustOpt, 0, 4), 0);
  Keep<SHORT>(out.wReserved918, In(out.wReserved918, 0, 1), 0);
  Keep<SHORT>(out.wReserved920, In(out.wReserved920, 0, 100), 0);
  Keep<SHORT>(out.UDbIgnoreAPScale, In(out.UDbIgnoreAPScale, 0, 1), 0);
  Keep<SHORT>(out.wReserved928, In(out.wReserved928, 0, 1), 0);
  Keep<SHORT>(out.UDwJobType, In(out.UDwJobType, 0, 2), 0);
  const int bin = out.UDOutputBin;
  Keep<SHORT>(out.UDOutputBin, bin == 0 || bin == 1 || bin == 17 || bin == 18, 0);
  // One bit outside the mask drops all finishing, not just that bit.
  if (out.dwFinishing & ~DWORD(0x03330001)) out.dwFinishing = 0;
  Keep<SHORT>(out.wColorSelect, In(out.wColorSelect, 0, 3), 3);
  Keep<SHORT>(out.UDMonoStupDlg, In(out.UDMonoStupDlg, 0, 1), 0);

  if (renderer) {
    if (out.wColorSelect == 3) {
      out.UDColorDarkness = 0;
      out.UDColorContrast = 0;
    }
    // Long papers print at the plain resolution.
    const int maxLength = record->aSizeLimits[SIZE_LIMIT_DPI_CHANGE_PORTRAIT].maxLength;
    // A negative quality is an index and a positive one a resolution, so the replacement must be
    // of the same kind.
    const bool index = out.dm.dmPrintQuality < 0;
    if (qualityFlags != 0 && !(out.dwFitFlags & FIT_TO_OUTPUT_PAPER) && out.dm.dmPaperLength > maxLength)
      out.dm.dmPrintQuality = SHORT(index ? GetPlainQuality(cap) : 600);
    // This mode measures the paper that is really printed, so it also applies when fitting is on,
    // unlike the check before it.
    if (qualityFlags != 0 && out.UDdwFinishingMode == 2 &&
        PrintedPaperLength(&out, cap, finisher) > maxLength)
      out.dm.dmPrintQuality = SHORT(out.dm.dmPrintQuality < 0 ? FindQualityByDpi(cap, 0) : 600);
  }

  // 25, 26.
  out.wColorSelectEffective = out.dm.dmColor == DMCOLOR_MONOCHROME ? 3 : out.wColorSelect;
  // Uses the resolution the input asked for, not the merged one.
  if (inDpi >= 600)
    out.wReserved452 = 0;
  else
    Keep<SHORT>(out.wReserved452, In(out.wReserved452, 0, 1), 0);
  Keep<SHORT>(out.wReserved454, In(out.wReserved454, 0, 2), 1);
  if (out.UDdwJobTypeOption & ~DWORD(0x7)) out.UDdwJobTypeOption &= 0x7;
  Keep<SHORT>(out.wReserved1052, In(out.wReserved1052, 0, 2), 0);
  // One of these bits replaces the whole word with 0x8018; the collate step has already used the
  // earlier value.
  if (out.wDetailFlags & 0x7704) out.wDetailFlags = 0x8018;
  Keep<SHORT>(out.UDColorProcessMode, In(out.UDColorProcessMode, 0, 3), 0);
  Keep<SHORT>(out.UDImageThinOut, In(out.UDImageThinOut, 33, 100), 100);
  if (out.wColorFlags & 0xFCC8) out.wColorFlags = HasCap(cap, CAP_MKK) ? 1 : 0;

  // 27, 28.
  NormalizeBlackFinishFlags(&out);
  Keep<SHORT>(out.wReserved1068, In(out.wReserved1068, 0, 999), 2);
  if (out.UDfOverPrint > 3) out.UDfOverPrint = 0;
  Keep<SHORT>(out.UDColorDensity, In(out.UDColorDensity, 0, 1), 0);
  Keep<SHORT>(out.UDSuperColor, In(out.UDSuperColor, 0, 1), 0);

  // 29. What the printed paper and the media allow.
  int printed = (out.dwFitFlags & FIT_TO_OUTPUT_PAPER) ? out.dwOutputPaper : out.dm.dmPaperSize;
  // User-defined ids are checked through a custom paper's mask: envelopes use PAPER_ID_CUSTOM_3,
  // others PAPER_ID_CUSTOM. UDfUserDefPaper is set to match.
  if (printed >= USER_PAPER_FIRST_ID) {
    if (UserPaperEnvelope(cap, printed)) {
      out.UDfUserDefPaper = 1;
      printed = PAPER_ID_CUSTOM_3;
    } else {
      out.UDfUserDefPaper = 0;
      printed = PAPER_ID_CUSTOM;
    }
  }
  const DWORD paperMask = PaperMaskOf(cap, printed, finisher);
  DWORD mediaMask = MediaMaskOf(cap, out.wMediaType);

  // 30. Source.
  DWORD sourceBit = SourceBit(out.dm.dmDefaultSource);
  // Paper is tested before media: a source the paper rules out becomes 257, and its bit must
  // follow so that the media test below sees the new source.
  if (!(paperMask & sourceBit)) {
    out.dm.dmDefaultSource = 257;
    sourceBit = 0x04;
  }
  // Here the source wins over the media: the media type returns to 0, and its mask is reloaded for
  // the bin and finishing checks.
  if (!(mediaMask & sourceBit)) {
    out.wMediaType = 0;
    mediaMask = MediaMaskOf(cap, 0);
  }

  // 31. Output bin.
  const DWORD binBit = BinBit(out.UDOutputBin);
  // The bin must suit both paper and media. With a finisher, bin 17 changes to 0 and any other to
  // 17; without one the bin becomes 1.
  if (!(paperMask & binBit) || !(mediaMask & binBit)) {
    if (finisher)
      out.UDOutputBin = out.UDOutputBin == 17 ? 0 : 17;
    else
      out.UDOutputBin = 1;
  }

  // 32. Finishing.
  if (out.dwFinishing) {
    // Looks at the bin after the step above. Bin 17 with 0x100000 needs 0x8000000 in both masks;
    // had the bin been changed to 0, the requirement would be 0 and the finishing dropped.
    const DWORD need = FinishingRequirement(out.UDOutputBin, out.dwFinishing);
    if (!need || !(paperMask & need) || !(mediaMask & need)) out.dwFinishing = 0;
  }

  // 33. Manual feed of small papers.
  if ((out.dm.dmDefaultSource == 4 || out.dm.dmDefaultSource == 257) &&
      (paper == 1 || paper == 9 || paper == 13)) {
    // The first test can set bit 0x2 and the second can clear it again, so the second wins when
    // both apply. If neither applies, the bit stays as merged.
    if (out.UDOutputBin == 18 || (out.dwFinishing & 0x1110000)) out.wPaperCheckFlags |= 0x2;
    if (out.dwFinishing & 0x2220000) out.wPaperCheckFlags &= WORD(~0x2);
  }

  // 34. N-up order index and page border.
  const DWORD c =
      out.dm.dmOrientation == DMORIENT_PORTRAIT ? (out.dwNupOrder & 0xFFFF) : (out.dwNupOrder >> 16);
  // Portrait reads the low word of dwNupOrder and landscape the high word. With 0x20001 and four
  // pages per sheet, landscape gives 2 and so index 3, while portrait gives 1 and so index 2.
  if (out.UDmultipage == 0)
    out.wNupOrderIndex = 0;
  else if (out.UDmultipage == 1)
    out.wNupOrderIndex = (out.dm.dmOrientation == DMORIENT_PORTRAIT && (c == 4 || c == 8)) ? 4 : 1;
  else
    out.wNupOrderIndex = c == 2 ? 3 : c == 4 ? 5 : c == 8 ? 6 : 2;
  // The 16-bit copy is taken from UDdwPageBorder once that has been checked, which keeps the two
  // in step.
  out.wPageBorder = SHORT(out.UDdwPageBorder & 0xFFFF);

  // 35. ICM.
  ApplyIcmDefaults(&out, &in.dm, cap);
  return TRUE;
}
