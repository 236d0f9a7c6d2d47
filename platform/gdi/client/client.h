// Client GDI's own records: drawing objects, printer DCs, the recorded page
// and the device a page is played into.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/internal/gdi_engine.h"
#include "platform/module.h"
#include "platform/spooler.h"
#include "platform/winddi.h"
#include "platform/wingdi.h"

namespace plat::gdi::client {

// Pixel memory: large blocks are asked for in huge pages, since a page
// of a fresh block costs a fault on first touch.
void* AllocPixelBytes(size_t cb);
void FreePixelBytes(void* p, size_t cb);

// An allocator for pixel rows: resize leaves bytes uninitialised, for rows
// that are written whole right after.
template <class T>
struct UninitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitAllocator<U>;
  };
  UninitAllocator() noexcept = default;
  template <class U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    void* p = AllocPixelBytes(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept { FreePixelBytes(p, n * sizeof(T)); }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

// A bitmap owned by GDI: 24-bit BGR top-down rows (stride 4-aligned) or a
// 1-bit mask (stride 4-aligned, 1 = set).
struct Dib {
  LONG cx = 0;
  LONG cy = 0;
  ULONG format = BMF_24BPP;  // BMF_24BPP or BMF_1BPP
  LONG stride = 0;
  std::vector<BYTE, UninitAllocator<BYTE>> bits;
  // 1 bpp only: colours of index 0 and 1 as COLORREF; unset: the DC's text
  // and background colours at use.
  bool hasColors = false;
  COLORREF colors[2] = {0, 0xFFFFFF};
  // DIB sections keep the caller's row order; BMF_32BPP only for them.
  bool bottomUp = false;
};
std::shared_ptr<Dib> NewDib(LONG cx, LONG cy, ULONG format);
// The same with the rows left unset, for a caller that writes every byte.
std::shared_ptr<Dib> NewDibUncleared(LONG cx, LONG cy, ULONG format);
// A packed DIB (BITMAPINFO + colours + bits) as a 24-bit Dib, or null.
std::shared_ptr<Dib> DibFromBitmapInfo(const BITMAPINFO* bmi, const void* bits, UINT startScan, UINT lines);

struct PenAttrs {
  DWORD style = PS_SOLID;  // PS_* with type, cap and join bits
  LONG width = 0;
  COLORREF color = 0;
  std::vector<DWORD> user;  // PS_USERSTYLE lengths
  bool Null() const { return (style & PS_STYLE_MASK) == PS_NULL; }
  bool Geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC || width > 1; }
};

struct BrushAttrs {
  UINT style = BS_SOLID;
  COLORREF color = 0;
  ULONG hatch = 0;
  std::shared_ptr<Dib> pattern;
  bool Null() const { return style == BS_NULL; }
};

struct FontFace;  // a FreeType face at one pixel size (font_cache.cpp)

enum class ObjKind { Pen, Brush, Font, Bitmap };
struct GdiObject {
  ObjKind kind;
  bool stock = false;
  PenAttrs pen{};
  BrushAttrs brush{};
  LOGFONTW font{};
  std::shared_ptr<Dib> bitmap{};
};
GdiObject* ObjectOf(HGDIOBJ h);

// ---- The recorded page ---------------------------------------------------------

struct PathPoint {
  POINTFIX pt;
  BYTE kind;  // 0 move, 1 line, 2 bezier (three points), 3 close figure
};

enum class OpKind { Path, Blt, Stretch, Text };

struct Glyph {
  HGLYPH hg;
  POINTL at;  // baseline origin on the page
};

struct DrawOp {
  OpKind kind = OpKind::Path;
  RECTL bounds{};  // page pixels the op may touch
  // Path
  std::vector<PathPoint> path;
  bool fill = false;
  bool stroke = false;
  int fillMode = ALTERNATE;
  PenAttrs pen;
  BrushAttrs brush;
  // Blt and Stretch
  RECTL dst{};
  RECTL src{};
  ROP4 rop4 = 0;
  std::shared_ptr<Dib> source;
  std::shared_ptr<Dib> mask;
  POINTL srcAt{};
  POINTL maskAt{};
  // Text
  std::shared_ptr<FontFace> face;
  std::vector<Glyph> glyphs;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  bool opaque = false;
  RECTL opaqueRect{};
  RECTL textBox{};
  // Brush colours of hatched and mono pattern brushes.
  COLORREF fore = 0;
  COLORREF back = 0xFFFFFF;
};

// ---- The device ---------------------------------------------------------------

struct Device {
  HMODULE module = nullptr;
  DRVENABLEDATA ded{};
  HDEV hdev = nullptr;
  DHPDEV dhpdev = nullptr;
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  HSURF hsurf = nullptr;
  bool completed = false;
  PFN Fn(ULONG index) const { return DeviceFunction(hdev, index); }
};

struct Dc {
  ULONG magic = 0x44435844;
  bool memoryDc = false;
  std::shared_ptr<Dib> selectedBitmap;  // memory DCs
  HGDIOBJ bitmap = nullptr;              // its handle, for SelectObject's answer
  int rop2 = 13;                         // R2_COPYPEN, UI drawing on memory DCs
  HPALETTE palette = nullptr;
  std::u16string printerName;
  std::u16string driverPath;
  std::u16string configPath;
  HANDLE hPrinter = nullptr;
  HMODULE uiModule = nullptr;
  PFN_DrvDocumentEvent documentEvent = nullptr;
  std::vector<BYTE> devmode;  // the DEVMODE handed to DrvEnablePDEV
  std::unique_ptr<Device> device;
  // Document state
  bool inDoc = false;
  bool inPage = false;
  bool aborted = false;
  DWORD jobId = 0;
  std::u16string docName;
  // Drawing state
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int fillMode = ALTERNATE;
  UINT textAlign = TA_TOP;
  POINT cur{0, 0};
  std::vector<DrawOp> page;
};
Dc* DcOf(HDC hdc);
// Calls f for every live printer DC (under the DC list's lock).
template <class F>
void ForEachPrinterDevice(F f);
void ForEachPrinterDc(void (*fn)(Dc*, void*), void* context);
template <class F>
void ForEachPrinterDevice(F f) {
  ForEachPrinterDc([](Dc* dc, void* c) { (*static_cast<F*>(c))(dc); }, &f);
}

// DrvEndDoc flag of an aborted document.
#ifndef ED_ABORTDOC
#define ED_ABORTDOC 0x00000001
#endif

// ---- Device life (device.cpp) ---------------------------------------------------

// Loads the driver and enables a PDEV for the DEVMODE; DrvCompletePDEV ran.
// previous: the device a ResetDC replaces (DrvResetPDEV(previous, new)).
std::unique_ptr<Device> EnableDevice(Dc* dc, const DEVMODEW* pdm, const Device* previous);
bool EnableSurface(Device* dev);
void DisableDevice(std::unique_ptr<Device> dev);
SURFOBJ* DeviceSurface(const Device* dev);

// ---- Document events (document.cpp) ---------------------------------------------
int DocumentEvent(Dc* dc, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);

// ---- Page playback (playback.cpp, play_ops.cpp) -----------------------------------

// Where one op is drawn: page coordinates move by (dx, dy); nothing lands
// outside limit.
struct Target {
  Device* dev;
  SURFOBJ* pso;
  LONG dx;
  LONG dy;
  RECTL limit;
  bool banding;
};
bool PlayPage(Dc* dc);
bool PlayOp(const Target& t, const DrawOp& op);

// A COLORREF in the surface's pixel format.
ULONG DeviceColor(const Device* dev, const SURFOBJ* pso, COLORREF c);

// ---- Fonts (font_cache.cpp) -------------------------------------------------------

std::shared_ptr<FontFace> RealizeFont(const LOGFONTW& lf);
// Lays out a run on the page: glyph handles and baseline origins from
// (x, y) at the baseline; lpDx gives advances when not null.
bool LayoutRun(FontFace* face, const char16_t* text, UINT count, bool glyphIndices, const INT* lpDx, LONG x,
               LONG y, std::vector<Glyph>* out, RECTL* box);
LONG FontAscent(const FontFace* face);
FONTOBJ* FaceFontObject(FontFace* face);

}  // namespace plat::gdi::client
