// Palettes and colour translation objects.
#include <mutex>
#include <unordered_set>

#include "engine.h"

namespace plat::gdi {
namespace {

// Keeps palettes behind handles and converts pixel values from one colour format to another. A
// live palette is one whose pointer is in g_palettes, and the mutex guards that set. Conversion
// goes through a common form with red in bits 16 to 23 and blue in the low byte: PaletteToRgb
// leads into it and PaletteFromRgb out of it. CreateXlate copies both palettes into the
// translation object and decides whether values pass unchanged, go through a table or are computed
// one by one; TranslateRow then follows that choice.
std::mutex g_paletteMutex;
std::unordered_set<Palette*> g_palettes;

int MaskShift(FLONG m) {
  // The loop below looks for a set bit and would not find one in an empty mask.
  if (m == 0) return 0;
  int s = 0;
  while (!((m >> s) & 1)) ++s;
  return s;
}
// Counts the unbroken run of set bits from the lowest one, so 0x7E0 gives 6; a gap in the mask
// ends the count.
int MaskBits(FLONG m) {
  int n = 0;
  for (m >>= MaskShift(m); m & 1; m >>= 1) ++n;
  return n;
}
// A channel value of `bits` bits widened to 8 bits, and back.
ULONG Widen(ULONG v, int bits) {
  // With no bits the loop below would not advance and the last line would divide by zero.
  if (bits == 0) return 0;
  if (bits >= 8) return v >> (bits - 8);
  ULONG r = 0;
  // Repeats the bits until at least 8 are filled, then keeps the top 8, so that full scale stays
  // full scale: the 5-bit value 31 becomes 1023 in 10 bits, and 1023 >> 2 is 255.
  for (int have = 0; have < 8; have += bits) r = (r << bits) | v;
  return (r >> ((((8 + bits - 1) / bits) * bits) - 8)) & 0xFF;
}
ULONG Narrow(ULONG v8, int bits) {
  // Keeps the highest bits, so 255 at 5 bits is 31; for a width of 0, an 8-bit value is shifted
  // out to 0.
  return bits >= 8 ? v8 << (bits - 8) : v8 >> (8 - bits);
}

// Tells whether pixel values can pass unchanged. A side without a palette counts as PAL_BGR, in
// line with how PaletteToRgb and PaletteFromRgb treat a null palette.
bool SameFormat(const Xlate& x) {
  if (!x.hasSrc && !x.hasDst) return true;
  if (x.hasSrc != x.hasDst) {
    const Palette& p = x.hasSrc ? x.src : x.dst;
    return p.mode == PAL_BGR;
  }
  if (x.src.mode != x.dst.mode) return false;
  if (x.src.mode == PAL_BITFIELDS)
    return x.src.masks[0] == x.dst.masks[0] && x.src.masks[1] == x.dst.masks[1] &&
           x.src.masks[2] == x.dst.masks[2];
  // Indexed palettes match only with the same colours in the same order, since the indices
  // themselves are passed on.
  if (x.src.mode == PAL_INDEXED) return x.src.colors == x.dst.colors;
  return true;
}

}  // namespace

const Palette* PaletteFromHandle(HPALETTE hpal) {
  std::lock_guard<std::mutex> lock(g_paletteMutex);
  auto* p = reinterpret_cast<Palette*>(hpal);
  // The handle is a plain pointer and is not followed before it is found in the set, so an unknown
  // or null handle yields null. The lock ends on return, and the result is usable only until
  // EngDeletePalette frees the palette.
  return g_palettes.count(p) ? p : nullptr;
}

ULONG PaletteToRgb(const Palette* pal, ULONG v) {
  if (pal == nullptr) return v & 0xFFFFFF;
  switch (pal->mode) {
    case PAL_INDEXED: {
      // An index past the end reads as black.
      if (v >= pal->colors.size()) return 0;
      ULONG c = pal->colors[v];
      // Entries hold red in the low byte, so the outer bytes swap: 0x0000FF becomes 0xFF0000.
      return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    case PAL_RGB:
      return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
    case PAL_BITFIELDS: {
      ULONG rgb = 0;
      for (int i = 0; i < 3; ++i) {
        FLONG m = pal->masks[i];
        ULONG c = Widen((v & m) >> MaskShift(m), MaskBits(m));
        // The masks are ordered red, green, blue, which puts them at shifts 16, 8 and 0.
        rgb |= c << (16 - 8 * i);
      }
      return rgb;
    }
    default:
      return v & 0xFFFFFF;
  }
}

ULONG PaletteFromRgb(const Palette* pal, ULONG rgb) {
  if (pal == nullptr) return rgb & 0xFFFFFF;
  ULONG r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  switch (pal->mode) {
    case PAL_INDEXED: {
      ULONG best = 0;
      // Searches for the entry with the smallest squared distance, where -1 means none seen yet.
      // On a tie the lowest index wins, and an empty palette gives 0.
      long bestDist = -1;
      for (ULONG i = 0; i < pal->colors.size(); ++i) {
        ULONG c = pal->colors[i];
        long dr = static_cast<long>(c & 0xFF) - r, dg = static_cast<long>((c >> 8) & 0xFF) - g,
             db = static_cast<long>((c >> 16) & 0xFF) - b;
        long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
          bestDist = d;
          best = i;
        }
      }
      return best;
    }
    case PAL_RGB:
      return r | (g << 8) | (b << 16);
    case PAL_BITFIELDS: {
      ULONG v = 0;
      ULONG ch[3] = {r, g, b};
      for (int i = 0; i < 3; ++i) {
        FLONG m = pal->masks[i];
        // For a red mask of 0xF800, 255 narrows to 31 and 31 << 11 fills the mask exactly.
        v |= (Narrow(ch[i], MaskBits(m)) << MaskShift(m)) & m;
      }
      return v;
    }
    default:
      return rgb & 0xFFFFFF;
  }
}

ULONG PaletteColor(HPALETTE hpal, ULONG value) {
  return PaletteToRgb(PaletteFromHandle(hpal), value);
}

// Makes a translation object that the caller frees with DeleteXlate. A handle that is not a live
// palette is taken as no palette on that side, not as an error.
XLATEOBJ* CreateXlate(HPALETTE hpalSrc, HPALETTE hpalDst) {
  if (!AllocationAllowed()) return nullptr;
  auto* x = new Xlate;
  if (const Palette* s = PaletteFromHandle(hpalSrc)) {
    x->src = *s;
    x->hasSrc = true;
  }
  if (const Palette* d = PaletteFromHandle(hpalDst)) {
    x->dst = *d;
    x->hasDst = true;
  }
  x->xo.iUniq = 1;
  x->xo.iSrcType = static_cast<USHORT>(x->hasSrc ? x->src.mode : PAL_BGR);
  x->xo.iDstType = static_cast<USHORT>(x->hasDst ? x->dst.mode : PAL_BGR);
  if (SameFormat(*x)) {
    x->xo.flXlate = XO_TRIVIAL;
  } else if (x->hasSrc && x->src.mode == PAL_INDEXED) {
    x->table.resize(x->src.colors.size());
    // An indexed source has few possible values, so each is converted once here. Other sources get
    // neither flag, and TranslateRow computes each pixel.
    for (ULONG i = 0; i < x->table.size(); ++i)
      x->table[i] = PaletteFromRgb(x->hasDst ? &x->dst : nullptr, PaletteToRgb(&x->src, i));
    x->xo.flXlate = XO_TABLE;
    x->xo.cEntries = static_cast<ULONG>(x->table.size());
    // pulXlate points into x->table, so the table must not change size after this.
    x->xo.pulXlate = x->table.data();
  }
  // Added with |=, because a two-colour destination can go with any of the outcomes above.
  if (x->hasDst && x->dst.mode == PAL_INDEXED && x->dst.colors.size() == 2) x->xo.flXlate |= XO_TO_MONO;
  return &x->xo;
}

XLATEOBJ* CreateXlateFromTable(const ULONG* table, ULONG count, const ULONG* srcColors) {
  if (!AllocationAllowed()) return nullptr;
  auto* x = new Xlate;
  x->table.assign(table, table + count);
  // The source colours do not affect the translation; they let XLATEOBJ_cGetPalette answer for
  // XO_SRCPALETTE.
  if (srcColors != nullptr) {
    x->src.mode = PAL_INDEXED;
    for (ULONG i = 0; i < count; ++i) x->src.colors.push_back(srcColors[i] & 0xFFFFFF);
    x->hasSrc = true;
  }
  x->xo.iUniq = 1;
  x->xo.flXlate = XO_TABLE;
  x->xo.iSrcType = PAL_INDEXED;
  x->xo.iDstType = PAL_BGR;
  x->xo.cEntries = count;
  x->xo.pulXlate = x->table.data();
  return &x->xo;
}

void DeleteXlate(XLATEOBJ* pxlo) {
  // The callers hold a pointer to the xo member, and this cast relies on xo lying at the very
  // start of Xlate.
  delete reinterpret_cast<Xlate*>(pxlo);
}

// Converts n values in place; a null object leaves them as they are, just like a trivial one.
void TranslateRow(XLATEOBJ* pxlo, uint32_t* values, LONG n) {
  if (pxlo == nullptr || (pxlo->flXlate & XO_TRIVIAL)) return;
  auto* x = reinterpret_cast<Xlate*>(pxlo);
  if (pxlo->flXlate & XO_TABLE) {
    const ULONG* t = pxlo->pulXlate;
    ULONG c = pxlo->cEntries;
    // Values beyond the table become 0 instead of reading past its end.
    for (LONG i = 0; i < n; ++i) values[i] = values[i] < c ? t[values[i]] : 0;
    return;
  }
  const Palette* s = x->hasSrc ? &x->src : nullptr;
  const Palette* d = x->hasDst ? &x->dst : nullptr;
  for (LONG i = 0; i < n; ++i) values[i] = PaletteFromRgb(d, PaletteToRgb(s, values[i]));
}

}  // namespace plat::gdi

using namespace plat::gdi;

PLATAPI HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                           FLONG flGreen, FLONG flBlue) {
  if (iMode != PAL_INDEXED && iMode != PAL_BITFIELDS && iMode != PAL_RGB && iMode != PAL_BGR &&
      iMode != PAL_CMYK)
    return nullptr;
  if (iMode == PAL_INDEXED && (cColors == 0 || pulColors == nullptr)) return nullptr;
  // Every channel needs a mask for PAL_BITFIELDS; whether masks overlap is not checked.
  if (iMode == PAL_BITFIELDS && (flRed == 0 || flGreen == 0 || flBlue == 0)) return nullptr;
  if (!AllocationAllowed()) return nullptr;
  auto* p = new Palette;
  p->mode = iMode;
  if (iMode == PAL_INDEXED) p->colors.assign(pulColors, pulColors + cColors);
  p->masks[0] = flRed;
  p->masks[1] = flGreen;
  p->masks[2] = flBlue;
  {
    std::lock_guard<std::mutex> lock(g_paletteMutex);
    g_palettes.insert(p);
  }
  ++g_livePalettes;
  return reinterpret_cast<HPALETTE>(p);
}

PLATAPI BOOL APIENTRY EngDeletePalette(HPALETTE hpal) {
  auto* p = reinterpret_cast<Palette*>(hpal);
  {
    std::lock_guard<std::mutex> lock(g_paletteMutex);
    // Leaving the set comes first, so a second delete of the same handle fails here and does not
    // reach the delete below.
    if (!g_palettes.erase(p)) return FALSE;
  }
  delete p;
  --g_livePalettes;
  return TRUE;
}

PLATAPI ULONG APIENTRY EngQueryPalette(HPALETTE hpal, ULONG* piMode, ULONG cColors, ULONG* pulColors) {
  const Palette* p = PaletteFromHandle(hpal);
  if (p == nullptr) return 0;
  if (piMode) *piMode = p->mode;
  // A null buffer asks for the number of entries, which is 0 for palettes that are not indexed, as
  // their colours are never filled.
  if (pulColors == nullptr) return static_cast<ULONG>(p->colors.size());
  ULONG n = cColors < p->colors.size() ? cColors : static_cast<ULONG>(p->colors.size());
  for (ULONG i = 0; i < n; ++i) pulColors[i] = p->colors[i];
  return n;
}

PLATAPI ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  uint32_t v = iColor;
  TranslateRow(pxlo, &v, 1);
  return v;
}

PLATAPI ULONG* APIENTRY XLATEOBJ_piVector(XLATEOBJ* pxlo) {
  // The vector still belongs to the translation object and goes away with it.
  return pxlo != nullptr && (pxlo->flXlate & XO_TABLE) ? pxlo->pulXlate : nullptr;
}

PLATAPI ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  if (pxlo == nullptr) return 0;
  auto* x = reinterpret_cast<Xlate*>(pxlo);
  const Palette* p = nullptr;
  switch (iPal) {
    case XO_SRCPALETTE:
      p = x->hasSrc ? &x->src : nullptr;
      break;
    case XO_DESTPALETTE:
    case XO_DESTDCPALETTE:
      p = x->hasDst ? &x->dst : nullptr;
      break;
    case XO_SRCBITFIELDS:
      p = x->hasSrc && x->src.mode == PAL_BITFIELDS ? &x->src : nullptr;
      break;
    case XO_DESTBITFIELDS:
      p = x->hasDst && x->dst.mode == PAL_BITFIELDS ? &x->dst : nullptr;
      break;
    default:
      return 0;
  }
  if (p == nullptr) return 0;
  // Masks are returned as three entries in the order red, green, blue; a null buffer asks for that
  // count.
  if (iPal == XO_SRCBITFIELDS || iPal == XO_DESTBITFIELDS) {
    if (pPal == nullptr) return 3;
    ULONG n = cPal < 3 ? cPal : 3;
    for (ULONG i = 0; i < n; ++i) pPal[i] = p->masks[i];
    return n;
  }
  if (p->mode != PAL_INDEXED) return 0;
  // The entries as the palette holds them: red in the low byte.
  if (pPal == nullptr) return static_cast<ULONG>(p->colors.size());
  ULONG n = cPal < p->colors.size() ? cPal : static_cast<ULONG>(p->colors.size());
  for (ULONG i = 0; i < n; ++i) pPal[i] = p->colors[i];
  return n;
}
