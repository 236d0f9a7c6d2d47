// The module's entry points.
#include <new>

#include "colorconv_internal.h"

using namespace colorconv;

namespace {

// Exposes colour conversion as exported functions that check little themselves and delegate the
// work. CopyColorTransformMToH makes the handle the others take, and FreeColorTransform ends its
// life; a null handle selects the plain rule. The binary forms all end in ConvertStretch, those
// without rectangles going through BitmapToBinary, which takes the whole bitmap from its header.
// The byte forms fetch one source row at a time and evaluate it straight into the caller's buffer,
// while TranslateColors evaluates single colours.
bool WholeBitmap(const BITMAPINFOHEADER* h, RECTL* r) {
  // INT32_MIN is refused because its negation below would overflow; other negative heights mark
  // top-down bitmaps and become positive.
  if (h == nullptr || h->biWidth <= 0 || h->biHeight == 0 || h->biHeight == INT32_MIN) return false;
  *r = RECTL{0, 0, h->biWidth, h->biHeight < 0 ? -h->biHeight : h->biHeight};
  return true;
}

// The whole bitmap as C, M, Y, K bytes.
BOOL BitmapToCmyk(HANDLE h, const void* bits, const BITMAPINFOHEADER* header, BYTE* out) {
  SourceFormat src;
  if (out == nullptr || !DescribeSource(header, bits, &src)) return FALSE;
  // One row buffer serves the whole bitmap; the width is positive once DescribeSource has accepted
  // the header.
  uint32_t* rgbx = new (std::nothrow) uint32_t[size_t(src.width)];
  if (rgbx == nullptr) return FALSE;
  const Transform* t = AsTransform(h);
  bool ok = true;
  // A failed row ends the loop, but rows already converted stay in the output.
  for (int32_t y = 0; y < src.height && ok; ++y) {
    FetchSpan(src, y, 0, src.width, rgbx);
    // Output rows run from the top of the image down, whatever the storage order, and carry no
    // padding, so the caller must provide width * height * 4 bytes. With a width of 3, row 2
    // starts at byte 2 * 3 * 4 = 24. The product is formed in 64 bits so that large bitmaps don't
    // overflow it.
    ok = EvaluatePixels(t, reinterpret_cast<const uint8_t*>(rgbx), out + uint64_t(y) * src.width * 4,
                        src.width);
  }
  delete[] rgbx;
  return ok ? TRUE : FALSE;
}

// Returns what ConvertStretch returns: 0 on failure, otherwise COLORCONV_OK with a bit for each
// plane that received ink.
DWORD BitmapToBinary(HANDLE h, const void* bits, const BITMAPINFOHEADER* header, const OutputPlaneSet* planes,
                     const HalftoneSet* screens) {
  RECTL r;
  if (!WholeBitmap(header, &r)) return 0;
  // The same rectangle as source and destination gives a 1:1 copy without mirroring. The null clip
  // leaves the plane size as the only limit, so a bitmap larger than the planes is cut off.
  return ConvertStretch(h, bits, header, &r, &r, planes, nullptr, screens, false);
}

}  // namespace

// The result is null for a null or rejected block or when memory runs out. Otherwise the caller
// owns the handle until FreeColorTransform.
DLLEXPORT HANDLE CopyColorTransformMToH(const void* pBlock) {
  return CopyTransform(pBlock);
}

// Returns null in every case, so a caller can assign the result back to its handle variable.
DLLEXPORT HANDLE FreeColorTransform(HANDLE hTransform) {
  FreeTransform(hTransform);
  return nullptr;
}

DLLEXPORT BOOL TranslateColors(HANDLE hTransform, const COLOR* pIn, DWORD nColors, COLORTYPE ctIn,
                               COLOR* pOut, COLORTYPE ctOut) {
  // Only RGB input is accepted; nothing has been written when the arguments are refused.
  if (pIn == nullptr || pOut == nullptr || ctIn != COLOR_RGB) return FALSE;
  // Both output types receive the same four words through the cmyk member; no fifth channel is
  // written.
  if (ctOut != COLOR_CMYK && ctOut != COLOR_5_CHANNEL) return FALSE;
  const Transform* t = AsTransform(hTransform);
  for (DWORD i = 0; i < nColors; ++i) {
    // Only the high byte of each 16-bit component counts, so 0x8000 and 0x80FF give the same
    // colour. The input is read in full before pOut[i] is written, which lets pIn and pOut be the
    // same array.
    const uint8_t rgbx[4] = {uint8_t(pIn[i].rgb.red >> 8), uint8_t(pIn[i].rgb.green >> 8),
                             uint8_t(pIn[i].rgb.blue >> 8), 0};
    uint8_t cmyk[4];
    // Colours before the failing one have already been stored.
    if (!EvaluatePixels(t, rgbx, cmyk, 1)) return FALSE;
    // Multiplying by 0x101 repeats the byte in both halves of the word, so 0x80 becomes 0x8080 and
    // 0xFF reaches the full 0xFFFF.
    pOut[i].cmyk.cyan = WORD(cmyk[0] * 0x101);
    pOut[i].cmyk.magenta = WORD(cmyk[1] * 0x101);
    pOut[i].cmyk.yellow = WORD(cmyk[2] * 0x101);
    pOut[i].cmyk.black = WORD(cmyk[3] * 0x101);
  }
  return TRUE;
}

DLLEXPORT DWORD TranslateStretchRGBBitmapToBinary(HANDLE hTransform, const void* pBits,
                                                  const BITMAPINFOHEADER* pHeader, const RECTL* prclSrc,
                                                  const RECTL* prclDst, const OutputPlaneSet* pPlanes,
                                                  const RECTL* prclClip, const HalftoneSet* pScreens, DWORD) {
  return ConvertStretch(hTransform, pBits, pHeader, prclSrc, prclDst, pPlanes, prclClip, pScreens, false);
}

// The final true restricts output to pPlane[3], black; the other planes are left untouched even
// when four are supplied.
DLLEXPORT DWORD TranslateStretchRGBBitmapToGrayBinary(HANDLE hTransform, const void* pBits,
                                                      const BITMAPINFOHEADER* pHeader, const RECTL* prclSrc,
                                                      const RECTL* prclDst, const OutputPlaneSet* pPlanes,
                                                      const RECTL* prclClip, const HalftoneSet* pScreens,
                                                      DWORD) {
  return ConvertStretch(hTransform, pBits, pHeader, prclSrc, prclDst, pPlanes, prclClip, pScreens, true);
}

// The super-colour forms convert as the plain ones; the module's handle is
// only carried.
DLLEXPORT DWORD TranslateStretchRGBBitmapToBinarySC(HANDLE hTransform, const void* pBits,
                                                    const BITMAPINFOHEADER* pHeader, const RECTL* prclSrc,
                                                    const RECTL* prclDst, const OutputPlaneSet* pPlanes,
                                                    const RECTL* prclClip, const HalftoneSet* pScreens, DWORD,
                                                    HMODULE) {
  return ConvertStretch(hTransform, pBits, pHeader, prclSrc, prclDst, pPlanes, prclClip, pScreens, false);
}

DLLEXPORT DWORD TranslateRGBBitmapToBinary(HANDLE hTransform, const void* pBits,
                                           const BITMAPINFOHEADER* pHeader, const OutputPlaneSet* pPlanes,
                                           const HalftoneSet* pScreens) {
  return BitmapToBinary(hTransform, pBits, pHeader, pPlanes, pScreens);
}

DLLEXPORT DWORD TranslateRGBBitmapToBinarySC(HANDLE hTransform, const void* pBits,
                                             const BITMAPINFOHEADER* pHeader, const OutputPlaneSet* pPlanes,
                                             const HalftoneSet* pScreens, HMODULE) {
  return BitmapToBinary(hTransform, pBits, pHeader, pPlanes, pScreens);
}

DLLEXPORT BOOL TranslateRGBBitmapBits(HANDLE hTransform, const void* pBits, const BITMAPINFOHEADER* pHeader,
                                      BYTE* pOut) {
  return BitmapToCmyk(hTransform, pBits, pHeader, pOut);
}

DLLEXPORT BOOL TranslateRGBBitmapBitsToCMYK(HANDLE hTransform, const void* pBits,
                                            const BITMAPINFOHEADER* pHeader, BYTE* pOut) {
  return BitmapToCmyk(hTransform, pBits, pHeader, pOut);
}

DLLEXPORT BOOL TranslateRGBBitmapBitsSC(HANDLE hTransform, const void* pBits, const BITMAPINFOHEADER* pHeader,
                                        BYTE* pOut, HMODULE) {
  return BitmapToCmyk(hTransform, pBits, pHeader, pOut);
}
