// The overlay bitmap: the stored DIB and the override file checked as
// outside input, laid out plainly, and turned by 180 degrees.
#include <cstdint>
#include <cstring>

#include "render_core/overlay.h"

namespace {

constexpr DWORD kInfoHeader = 40;
constexpr DWORD kLargestHeader = 124;
constexpr DWORD kFileHeader = 14;
constexpr int64_t kMaxSide = 65535;
constexpr uint64_t kMaxFile = 0x40000000;  // 1 GiB

uint32_t U32(const BYTE* p) {
  // Assembled from bytes, so the address need not be aligned: in a file the info header starts at
  // offset 14.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const BYTE* p) {
  return uint16_t(p[0] | p[1] << 8);
}

bool BitCountAllowed(uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// Header and colours of a DIB at p within cb bytes; the bits' offset from p
// (end of the colours) in *pcbBefore.
bool CheckHeaderAndColors(const BYTE* p, uint64_t cb, OverlayDibLayout* l, uint64_t* pcbBefore) {
  if (p == nullptr || cb < kInfoHeader) return false;
  const uint32_t size = U32(p);
  if (size < kInfoHeader || size > kLargestHeader || size > cb) return false;
  const int64_t width = int32_t(U32(p + 4)), height = int32_t(U32(p + 8));
  const uint32_t bits = U16(p + 14), compression = U32(p + 16), clrUsed = U32(p + 32);
  // The height is 64-bit by now, so negating the lowest 32-bit value cannot overflow; the range
  // test then refuses it.
  const int64_t lines = height < 0 ? -height : height;
  if (!BitCountAllowed(bits) || width < 1 || width > kMaxSide || lines < 1 || lines > kMaxSide) return false;

  uint64_t colorsAt = size, cbColors, before;
  if (compression == BI_RGB) {
    if (bits <= 8 && clrUsed > (1u << bits)) return false;
    if (bits > 8 && clrUsed > 256) return false;
    // Up to 8 bits a count of 0 means the full table: 4 bits give 16 entries, 64 bytes. Above 8
    // bits the count is taken as it stands.
    cbColors = 4 * uint64_t(clrUsed != 0 || bits > 8 ? clrUsed : 1u << bits);
    before = size + cbColors;
  } else if (compression == BI_BITFIELDS && bits == 32 && clrUsed == 0) {
    // The masks follow a 40-byte header and lie inside a longer one.
    colorsAt = kInfoHeader;
    cbColors = 12;
    // A 40-byte header puts the bits at 52. A longer one holds the masks at bytes 40 to 51 and the
    // bits follow its end, so sizes 41 to 51 are refused.
    before = size == kInfoHeader ? kInfoHeader + 12 : size;
    if (before < kInfoHeader + 12) return false;
  } else {
    return false;
  }
  if (before > cb) return false;
  l->pHeader = reinterpret_cast<const BITMAPINFOHEADER*>(p);
  l->cbHeader = size;
  l->pColors = p + colorsAt;
  l->cbColors = DWORD(cbColors);
  l->cx = LONG(width);
  l->cy = LONG(lines);
  l->wBitCount = WORD(bits);
  l->dwCompression = compression;
  l->cbBits = DWORD((uint64_t(width) * bits + 31) / 32 * 4 * uint64_t(lines));
  *pcbBefore = before;
  return true;
}

// Stride of a plain DIB's rows.
DWORD Stride(LONG cx, WORD bits) {
  return DWORD((uint64_t(cx) * bits + 31) / 32 * 4);
}

void ReadAll(HANDLE h, BYTE* p, uint64_t cb, bool* ok) {
  while (*ok && cb > 0) {
    const DWORD chunk = cb > 0x10000000 ? 0x10000000 : DWORD(cb);
    DWORD got = 0;
    // Fewer bytes than asked for count as failure, so a partly filled buffer is not checked as a
    // bitmap.
    if (!ReadFile(h, p, chunk, &got, nullptr) || got != chunk) *ok = false;
    p += chunk;
    cb -= chunk;
  }
}

}  // namespace

// The bits must follow the colours or masks directly. On success the layout points into pDib and
// owns nothing; on failure it is left untouched.
BOOL CheckOverlayDib(const BYTE* pDib, SIZE_T cb, OverlayDibLayout* pLayout) {
  OverlayDibLayout l{};
  uint64_t before = 0;
  if (pLayout == nullptr || !CheckHeaderAndColors(pDib, cb, &l, &before)) return FALSE;
  if (before + l.cbBits > cb) return FALSE;
  l.pBits = pDib + before;
  *pLayout = l;
  return TRUE;
}

BOOL CheckOverlayFile(const BYTE* pFile, SIZE_T cb, OverlayDibLayout* pLayout) {
  if (pFile == nullptr || pLayout == nullptr || cb < kFileHeader + kInfoHeader) return FALSE;
  if (pFile[0] != 'B' || pFile[1] != 'M') return FALSE;
  OverlayDibLayout l{};
  uint64_t before = 0;
  if (!CheckHeaderAndColors(pFile + kFileHeader, cb - kFileHeader, &l, &before)) return FALSE;
  const uint64_t offBits = U32(pFile + 10);
  // The offset counts from the file's start, so with a 40-byte header and no colours it is at
  // least 54. A gap before the bits is allowed, an overlap is not.
  if (offBits < kFileHeader + before || offBits + l.cbBits > cb) return FALSE;
  l.pBits = pFile + offBits;
  *pLayout = l;
  return TRUE;
}

BYTE* MakePlainOverlayDib(const OverlayDibLayout* l) {
  if (l == nullptr || l->pHeader == nullptr || l->pBits == nullptr) return nullptr;
  // Room for the full table whatever the source held, because DibBits places the bits by bit count
  // and compression, not by a colour count: 3 colours at 4 bits fill 12 of 64 bytes and the rest
  // stay zero.
  const DWORD cbColors =
      l->wBitCount <= 8 ? (4u << l->wBitCount) : (l->dwCompression == BI_BITFIELDS ? 12 : 0);
  BYTE* p = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(kInfoHeader) + cbColors + l->cbBits));
  if (p == nullptr) return nullptr;
  BITMAPINFOHEADER h;
  memcpy(&h, l->pHeader, sizeof h);
  // A longer header is cut to its first 40 bytes. The height keeps its sign, so the row order is
  // unchanged.
  h.biSize = kInfoHeader;
  h.biPlanes = 1;
  h.biSizeImage = l->cbBits;
  h.biClrUsed = 0;
  h.biClrImportant = 0;
  memcpy(p, &h, sizeof h);
  memcpy(p + kInfoHeader, l->pColors, l->cbColors < cbColors ? l->cbColors : cbColors);
  memcpy(p + kInfoHeader + cbColors, l->pBits, l->cbBits);
  return p;
}

// Every failure gives NULL, on which FindOverlay falls back to the stored DIB.
BYTE* LoadOverlayFile(LPCWSTR pszPath) {
  HANDLE h = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size{};
  BYTE* file = nullptr;
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart >= kFileHeader + kInfoHeader &&
            uint64_t(size.QuadPart) <= kMaxFile;
  if (ok) file = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, SIZE_T(size.QuadPart)));
  ok = ok && file != nullptr;
  if (ok) ReadAll(h, file, uint64_t(size.QuadPart), &ok);
  CloseHandle(h);
  BYTE* plain = nullptr;
  OverlayDibLayout l{};
  // The layout points into the file buffer, so the plain copy is made before that is freed.
  if (ok && CheckOverlayFile(file, SIZE_T(size.QuadPart), &l)) plain = MakePlainOverlayDib(&l);
  if (file != nullptr) GlobalFree(file);
  return plain;
}

// Returns the turned bits without a header, for the caller to free with GlobalFree.
BYTE* TurnOverlay180(const BITMAPINFOHEADER* pHeader, const BYTE* pBits) {
  if (pHeader == nullptr || pBits == nullptr) return nullptr;
  const LONG w = pHeader->biWidth, h = pHeader->biHeight < 0 ? -pHeader->biHeight : pHeader->biHeight;
  const WORD bits = pHeader->biBitCount;
  const DWORD stride = Stride(w, bits);
  BYTE* out = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(stride) * SIZE_T(h)));
  if (out == nullptr) return nullptr;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* s = pBits + SIZE_T(stride) * SIZE_T(y);
    BYTE* d = out + SIZE_T(stride) * SIZE_T(h - 1 - y);
    if (bits >= 8) {
      const LONG n = bits / 8;
      for (LONG x = 0; x < w; ++x) memcpy(d + SIZE_T(w - 1 - x) * n, s + SIZE_T(x) * n, SIZE_T(n));
    } else if (bits == 4) {
      for (LONG x = 0; x < w; ++x) {
        // Even pixels sit in the high half of a byte. With w 5, pixel 0 goes to 4, the high half
        // of byte 2; ORing relies on the zeroed buffer.
        const BYTE v = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
        const LONG t = w - 1 - x;
        d[t >> 1] |= (t & 1) ? v : BYTE(v << 4);
      }
    } else {
      // Going pixel by pixel keeps the padding at the row's end: with w 10, pixel 0 goes to 9,
      // mask 0x40 of byte 1.
      for (LONG x = 0; x < w; ++x) {
        const LONG t = w - 1 - x;
        if (s[x >> 3] & (0x80 >> (x & 7))) d[t >> 3] |= BYTE(0x80 >> (t & 7));
      }
    }
  }
  return out;
}
