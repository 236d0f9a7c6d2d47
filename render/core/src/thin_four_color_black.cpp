// Four-colour-black thinning: cyan, magenta and yellow are taken out under
// solid composite black so that it prints with black toner alone, while
// single dots and thin runs keep all four colours.
//
// Plane bytes are read four at a time as little-endian words and scanned
// from bit 31 down; a unit is one pixel: a bit, or a pair of bits.
#include "render_core/plane_mode.h"

namespace {

DWORD ReadWord(const BYTE* p) {
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

void ClearWord(BYTE* p, DWORD bits) {
  p[0] &= BYTE(~bits);
  p[1] &= BYTE(~(bits >> 8));
  p[2] &= BYTE(~(bits >> 16));
  p[3] &= BYTE(~(bits >> 24));
}

// Units of a word where all of the unit's bits are set.
template <int B>
DWORD FullUnits(DWORD w) {
  if constexpr (B == 1) {
    return w;
  } else {
    DWORD pairs = w & (w >> 1) & 0x55555555u;
    DWORD u = 0;
    for (int j = 0; j < 16; ++j) u |= ((pairs >> (2 * j)) & 1u) << j;
    return u;
  }
}

// Every bit of the units set in u.
template <int B>
DWORD UnitBits(DWORD u) {
  if constexpr (B == 1) {
    return u;
  } else {
    DWORD w = 0;
    for (int j = 0; j < 16; ++j)
      if ((u >> j) & 1u) w |= 3u << (2 * j);
    return w;
  }
}

struct Planes {
  BYTE* p[4];
};

DWORD CompositeWord(const Planes& pl, DWORD at) {
  return ReadWord(pl.p[0] + at) & ReadWord(pl.p[1] + at) & ReadWord(pl.p[2] + at) & ReadWord(pl.p[3] + at);
}

// Drops runs of one or two units from the composite units c: of a run of
// one its unit, of a run of two its first. A run reaching the word's end is
// judged with the next word's composite units (nextUnits, when fNext).
template <int B>
DWORD ThinRuns(DWORD c, bool fNext, DWORD nextUnits) {
  constexpr int n = 32 / B;
  if ((c & (c >> 1)) == 0) return 0;
  const DWORD top = 1u << (n - 1), second = 1u << (n - 2);
  int k = 0;
  DWORD out = c;
  for (int p = n - 1; p >= 0; --p) {
    if ((c >> p) & 1u) {
      ++k;
      continue;
    }
    if (k == 1 || k == 2) out &= ~(1u << (p + k));
    k = 0;
  }
  if (fNext) {
    if (k == 1 && !((nextUnits & top) && (nextUnits & second))) out &= ~1u;
    if (k == 2 && !(nextUnits & top)) out &= ~2u;
  }
  return out;
}

template <int B>
void Thin(DriverPdev* pdev, BYTE* pC, BYTE* pM, BYTE* pY, BYTE* pK, DWORD cb) {
  if (pC == nullptr || pM == nullptr || pY == nullptr || pK == nullptr) return;
  const Planes pl = {{pC, pM, pY, pK}};
  const DWORD words = cb / 4;
  const DWORD pitch = pdev->cbPlaneLine;
  for (DWORD i = 0; i < words; ++i) {
    const DWORD at = i * 4;
    const DWORD c = FullUnits<B>(CompositeWord(pl, at));
    if (c == 0) continue;
    // The word one line pitch further on (a pitch need not be whole words).
    DWORD d = 0;
    if (pitch != 0 && size_t(at) + pitch + 4 <= cb) d = c & FullUnits<B>(CompositeWord(pl, at + pitch));
    const bool fNext = i + 1 < words;
    const DWORD next = fNext ? FullUnits<B>(CompositeWord(pl, at + 4)) : 0;
    const DWORD clear = UnitBits<B>(ThinRuns<B>(c, fNext, next) | d);
    ClearWord(pC + at, clear);
    ClearWord(pM + at, clear);
    ClearWord(pY + at, clear);
  }
  // Trailing bytes: composite black loses its colours outright.
  for (DWORD at = words * 4; at < cb; ++at) {
    const DWORD b = pC[at] & pM[at] & pY[at] & pK[at];
    const BYTE clear = BYTE(UnitBits<B>(FullUnits<B>(b)));
    pC[at] &= BYTE(~clear);
    pM[at] &= BYTE(~clear);
    pY[at] &= BYTE(~clear);
  }
}

}  // namespace

void ThinFourColorBlack(DriverPdev* pdev, BYTE* pC, BYTE* pM, BYTE* pY, BYTE* pK, DWORD cb) {
  Thin<1>(pdev, pC, pM, pY, pK, cb);
}

void ThinFourColorBlack2bpp(DriverPdev* pdev, BYTE* pC, BYTE* pM, BYTE* pY, BYTE* pK, DWORD cb) {
  Thin<2>(pdev, pC, pM, pY, pK, cb);
}
