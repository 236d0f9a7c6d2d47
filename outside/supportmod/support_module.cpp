// A support module: the support page's template, its two pictures and the
// page's tab icon.
//
// Picture 1100 is 80 x 48: the left half red, the right half blue, a white
// band across rows 20 to 27 (top-down). Picture 1003 is 32 x 32: magenta
// (transparent) with a green square at 8..23 both ways.
#include "platform/windows.h"
#include "template_bytes.h"

namespace {

using sheet_modules::ControlSpec;

// Packs a dialog template, two bitmaps and an icon into a constant resource table. The table holds
// addresses and sizes, so it is fixed at compile time while the pixels are still blank; the
// constructor of gDraw fills gPicture and gMask when the module's static objects are initialised,
// and the pictures are complete only after that. The size constants set both the array lengths and
// the bounds of the drawing loops.
constexpr ControlSpec kSupportControls[] = {
    {u"Static", 1000, SS_LEFT, u"Help and drivers for your printer are on the support site.", 8, 6, 224, 10},
    {u"Static", 1001, SS_OWNERDRAW, u"", 8, 20, 64, 42},
    {u"Static", 1101, SS_OWNERDRAW, u"", 90, 20, 24, 24},
    {u"Button", 1002, BS_PUSHBUTTON | WS_TABSTOP, u"Open the Support Site", 8, 70, 100, 14},
};
constexpr sheet_modules::TemplateBytes kSupport =
    sheet_modules::MakeTemplate(WS_CHILD | DS_CONTROL, u"Support", kSupportControls);

constexpr int kW = 80, kH = 48;
constexpr int kBits = SUPPORT_PICTURE_BITS;
constexpr int kUsed = SUPPORT_PICTURE_COLORS;
constexpr int kEntries = kBits == 8 ? (kUsed ? kUsed : 256) : 0;
// Rounds a row up to a multiple of four bytes, as bitmap rows require: 80 pixels take 80 bytes at
// 8 bits and 240 at 24. At 8 bits with kUsed 0 the palette has 256 entries, so the picture is 40 +
// 1024 + 3840 = 4904 bytes.
constexpr int kStride = (kW * kBits / 8 + 3) / 4 * 4;
constexpr size_t kPictureBytes = 40 + 4 * size_t(kEntries) + size_t(kStride) * kH;

constexpr int kMaskW = 32, kMaskH = 32, kMaskStride = 32;
constexpr size_t kMaskBytes = 40 + 4 * 4 + size_t(kMaskStride) * kMaskH;

void Put32(unsigned char* at, unsigned v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

void Header(unsigned char* out, int w, int h, int bits, int used) {
  Put32(out, 40);
  Put32(out + 4, unsigned(w));
  Put32(out + 8, unsigned(h));
  // Planes and bit count are 16-bit fields; their low bytes suffice because the target arrays
  // start zeroed, which also leaves the compression field at 0, uncompressed.
  out[12] = 1;
  out[14] = static_cast<unsigned char>(bits);
  Put32(out + 32, unsigned(used));
}

// Palette: 0 red, 1 blue, 2 white; the rest grey.
void Entry(unsigned char* table, int i, unsigned char r, unsigned char g, unsigned char b) {
  table[4 * i] = b;
  table[4 * i + 1] = g;
  table[4 * i + 2] = r;
}

int InkAt(int x, int yTop) {
  if (yTop >= 20 && yTop < 28) return 2;
  return x < kW / 2 ? 0 : 1;
}

unsigned char gPicture[kPictureBytes];
unsigned char gMask[kMaskBytes];

struct Draw {
  Draw() {
    Header(gPicture, kW, kH, kBits, kUsed);
    unsigned char* table = gPicture + 40;
    // Grey covers the whole palette first, so the three ink colours must be set after it.
    for (int i = 0; i < kEntries; ++i) Entry(table, i, 128, 128, 128);
    if (kEntries) {
      Entry(table, 0, 255, 0, 0);
      Entry(table, 1, 0, 0, 255);
      Entry(table, 2, 255, 255, 255);
    }
    unsigned char* bits = gPicture + 40 + 4 * kEntries;
    const unsigned char rgb[3][3] = {{255, 0, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < kH; ++y) {
      unsigned char* row = bits + size_t(kH - 1 - y) * kStride;  // bottom-up
      for (int x = 0; x < kW; ++x) {
        int ink = InkAt(x, y);
        if (kBits == 8) {
          row[x] = static_cast<unsigned char>(ink);
        } else {
          row[3 * x] = rgb[ink][2];
          row[3 * x + 1] = rgb[ink][1];
          row[3 * x + 2] = rgb[ink][0];
        }
      }
    }
    // Four palette entries are declared and two are set; the pixels below are 0 or 1, so the two
    // black ones go unused.
    Header(gMask, kMaskW, kMaskH, 8, 4);
    Entry(gMask + 40, 0, 255, 0, 255);
    Entry(gMask + 40, 1, 0, 160, 0);
    unsigned char* mbits = gMask + 40 + 16;
    for (int y = 0; y < kMaskH; ++y)
      for (int x = 0; x < kMaskW; ++x)
        mbits[size_t(kMaskH - 1 - y) * kMaskStride + x] = (x >= 8 && x < 24 && y >= 8 && y < 24) ? 1 : 0;
  }
};
Draw gDraw;

// The tab icon: a group directory naming icon 1 (16 x 16, 4 bits), and
// that icon's image.
constexpr unsigned char kGroupIcon[] = {0, 0, 1, 0, 1, 0, 16, 16, 16, 0, 1, 0, 4, 0, 0x68, 0x01, 0, 0, 1, 0};
// The length, 0x168, must agree with the bytes 0x68, 0x01 in kGroupIcon. The header gives height
// 32 for a 16-row icon because an icon image counts its mask rows too.
unsigned char gIcon[0x168] = {40, 0, 0, 0, 16, 0, 0, 0, 32, 0, 0, 0, 1, 0, 4, 0};

constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::Raw(5, 800, kSupport.bytes, DWORD(kSupport.size), 0x0409),
    plat_res::Raw(2, 1100, gPicture, DWORD(kPictureBytes), 0x0409),
    plat_res::Raw(2, 1003, gMask, DWORD(kMaskBytes), 0x0409),
    plat_res::Raw(14, 1102, kGroupIcon, DWORD(sizeof kGroupIcon), 0x0409),
    plat_res::Raw(3, 1, gIcon, DWORD(sizeof gIcon), 0x0409),
};

}  // namespace

PLAT_RESOURCES(kResources);
