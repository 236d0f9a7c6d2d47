// The colour adjustment of a picture's colour table: brightness and
// contrast per channel, saturation through hue, saturation and value.
#include <cstdlib>

#include "ui_pages/mem_bitmap.h"

namespace {

int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

struct Hsv {
  int hue;         // degrees 0..359
  int saturation;  // percent
  int value;       // largest channel
};

// For (200, 100, 50) the largest channel gives value 200, the spread of 150 gives saturation 75,
// and hue is (100 - 50) * 60 / 150 = 20. Greys and black return early, which also avoids dividing
// by zero.
Hsv ToHsv(int r, int g, int b) {
  int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  Hsv c{0, 0, mx};
  if (mx == 0 || mx == mn) return c;
  c.saturation = (mx - mn) * 100 / mx;
  int d = mx - mn;
  int h = mx == r ? (g - b) * 60 / d : mx == g ? (b - r) * 60 / d + 120 : (r - g) * 60 / d + 240;
  // Red with more blue than green gives a negative angle: (200, 50, 100) yields -20, which becomes
  // 340.
  c.hue = ((h % 360) + 360) % 360;
  return c;
}

// The six-sector rule back to red, green and blue.
void FromHsv(const Hsv& c, int* r, int* g, int* b) {
  int s = c.saturation, v = c.value;
  int sector = c.hue / 60;
  // The fraction is the position within the sector in percent. Hue 20, saturation 75 and value 200
  // give fraction 33, p 50 and t 100, which is (200, 100, 50) again.
  int fraction = c.hue * 100 / 60 - sector * 100;
  int p = (100 - s) * v / 100;
  int q = (100 - s * fraction / 100) * v / 100;
  int t = (100 - (100 - fraction) * s / 100) * v / 100;
  switch (sector) {
    case 0:
      *r = v, *g = t, *b = p;
      break;
    case 1:
      *r = q, *g = v, *b = p;
      break;
    case 2:
      *r = p, *g = v, *b = t;
      break;
    case 3:
      *r = p, *g = q, *b = v;
      break;
    case 4:
      *r = t, *g = p, *b = v;
      break;
    default:
      *r = v, *g = p, *b = q;
      break;
  }
}

}  // namespace

void ChannelFactors(int brightness, int contrast, int* factor, int* offset) {
  int c = Clamp(contrast, -128, 128), b = Clamp(brightness, -255, 255);
  int f, e;
  if (c < 0) {
    // Both formulas pivot on 128. Contrast -64 gives factor 50 and offset 6400, and (50 * 128 +
    // 6400) / 100 is 128 again.
    f = (c + 128) * 100 / 128;
    e = -100 * c;
  } else if (c == 128) {
    // Full contrast would divide by zero below, so it is set apart. Before brightness, each input
    // becomes 128.
    f = 0;
    e = 12800;
  } else {
    f = 12800 / (128 - c);
    e = -(c * f);
  }
  // Kept in 32 bits: steep contrasts leave the 16-bit range and would wrap.
  *factor = f;
  *offset = e + 100 * b;
}

BYTE AdjustChannel(BYTE v, int factor, int offset) {
  return BYTE(Clamp((factor * int(v) + offset) / 100, 0, 255));
}

// Saturation is changed first, on the whole colour, then brightness and contrast on each channel.
void AdjustColor(const ColorAdjustRecord& a, BYTE* r, BYTE* g, BYTE* b) {
  int cr = *r, cg = *g, cb = *b;
  // A neutral colour has no hue to saturate: it stays neutral.
  bool neutral = cr == cg && cg == cb;
  if (a.saturation != 0 && !neutral) {
    Hsv c = ToHsv(cr, cg, cb);
    c.saturation += a.saturation;
    if (c.saturation <= 0) {
      // With no saturation left the colour becomes a grey as bright as its largest channel.
      cr = cg = cb = c.value;
    } else {
      if (c.saturation > 100) c.saturation = 100;
      FromHsv(c, &cr, &cg, &cb);
    }
  }
  int f, e;
  ChannelFactors(a.brightnessRed, a.contrastRed, &f, &e);
  *r = AdjustChannel(BYTE(cr), f, e);
  ChannelFactors(a.brightnessGreen, a.contrastGreen, &f, &e);
  *g = AdjustChannel(BYTE(cg), f, e);
  ChannelFactors(a.brightnessBlue, a.contrastBlue, &f, &e);
  *b = AdjustChannel(BYTE(cb), f, e);
}

// Returns null when the picture has no colour table. Otherwise the caller owns the palette.
HPALETTE BuildPictureTable(const void* data, DWORD size, const ColorAdjustRecord* adjust) {
  ResourceDib dib;
  if (!ReadResourceDib(data, size, &dib) || dib.colorCount == 0) return nullptr;
  // ReadResourceDib limits colorCount to 256, so the entries fit this block.
  BYTE block[sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY)] = {};
  auto* lp = reinterpret_cast<LOGPALETTE*>(block);
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(dib.colorCount);
  for (UINT i = 0; i < dib.colorCount; ++i) {
    BYTE r = dib.colors[i].rgbRed, g = dib.colors[i].rgbGreen, b = dib.colors[i].rgbBlue;
    if (adjust) AdjustColor(*adjust, &r, &g, &b);
    lp->palPalEntry[i] = PALETTEENTRY{r, g, b, 0};
  }
  return CreatePalette(lp);
}
