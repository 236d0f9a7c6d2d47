// Test printer driver for the playback tests: logs every DDI call it gets
// and draws with the engine. Set up through the environment:
//   GDIT_LOG   file the calls are appended to, one line each
//   GDIT_OUT   folder for page<N>.ppm (the page) and page<N>.cnt (how often
//              each page pixel was drawn by a band, one byte each)
//   GDIT_MODE  "hook": a page-size surface hooking BitBlt, TextOut,
//              StrokePath, FillPath and Paint; "band": a banding surface
//   GDIT_BANDS band plan: "down" (default), "up", "left" (vertical bands,
//              right to left), "repeat" (down, first band twice)
//   GDIT_SIZE  "W,H,BAND,DPI" (default 200,150,64,72)
//   GDIT_CAPS  flGraphicsCaps in hex (default: curves, wide lines, both
//              fills, opaque rectangles)
//   GDIT_FILLFAIL  DrvFillPath answers FALSE
//   GDIT_BLTFAIL   DrvBitBlt answers FALSE without drawing
//   GDIT_EVENTS    document events: "rename" replaces the document name,
//                  "failpage" fails STARTPAGE, "abortpost" calls AbortDoc
//                  from STARTDOCPOST, "resetpost" calls ResetDCW from it,
//                  "abortreset" calls AbortDoc from RESETDCPOST
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace {

// The driver's own state for one enabled device. TEnablePDEV allocates it and returns its address
// as the DHPDEV, Of() turns that handle back into the pointer, and TDisablePDEV deletes it.
struct Pdev {
  int id;
  HDEV hdev;
  HSURF hsurf = nullptr;
  HPALETTE hpal = nullptr;
  bool banding = false;
  POINTL org{0, 0};
  // Index into plan of the band now being drawn. TNextBand needs it to place the finished pixels
  // before it moves on.
  size_t bandIndex = 0;
  std::vector<POINTL> plan;
};

int g_nextId = 1;
// Page width, height, band thickness in pixels, and resolution. They are shared by every Pdev in
// the process, and TEnablePDEV reads them again from the environment through ReadSize.
LONG g_w = 200, g_h = 150, g_band = 64, g_dpi = 72;
std::vector<BYTE> g_pageBits;  // RGB
std::vector<BYTE> g_counts;
// Drawn pixels that fell off the page since NewPage; WritePage appends the total to the .cnt file.
ULONG g_outside = 0;

// An unset variable reads as an empty string, so callers can build a std::string from the result
// without a null check.
const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The file is opened and closed for each line, so the line is handed over before the driver goes
// on and the order of calls survives a later crash. Without GDIT_LOG nothing is written.
void Log(const std::string& line) {
  const char* path = std::getenv("GDIT_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

std::string Id(const Pdev* p) {
  return "#" + std::to_string(p->id);
}
Pdev* Of(DHPDEV d) {
  return reinterpret_cast<Pdev*>(d);
}
Pdev* Of(SURFOBJ* pso) {
  return Of(pso->dhpdev);
}

std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; s && *s; ++s) out += *s < 0x80 ? char(*s) : '?';
  return out;
}

// sscanf stops at the first field it cannot read and leaves the rest as they were: "300,200"
// changes width and height and keeps band and resolution. BAND and DPI must be above 0, because
// Plan and TEnablePDEV divide by them.
void ReadSize() {
  std::sscanf(Env("GDIT_SIZE"), "%d,%d,%d,%d", &g_w, &g_h, &g_band, &g_dpi);
}

bool Vertical() {
  return std::string(Env("GDIT_BANDS")) == "left";
}

// Lists the band origins in drawing order. With the default 150 rows and bands of 64, "down" gives
// y = 0, 64, 128; "up" starts at (149 / 64) * 64 = 128 and goes back to 0. "left" on 200 columns
// gives x = 192, 128, 64, 0. The last band may reach past the page edge, which CollectBand allows
// for.
std::vector<POINTL> Plan() {
  std::string bands = Env("GDIT_BANDS");
  std::vector<POINTL> plan;
  if (bands == "left") {
    for (LONG x = ((g_w - 1) / g_band) * g_band; x >= 0; x -= g_band) plan.push_back(POINTL{x, 0});
  } else if (bands == "up") {
    for (LONG y = ((g_h - 1) / g_band) * g_band; y >= 0; y -= g_band) plan.push_back(POINTL{0, y});
  } else {
    for (LONG y = 0; y < g_h; y += g_band) plan.push_back(POINTL{0, y});
    // Gives y = 0, 0, 64, 128, so pixels drawn in the first band end up with a count of 2 and the
    // others with 1.
    if (bands == "repeat") plan.insert(plan.begin(), plan.front());
  }
  return plan;
}

// White stands for "not drawn" in CollectBand, so the surface has to be white before drawing
// starts. Rows are reached through lDelta, since a row may be longer than its pixels.
void EraseSurface(SURFOBJ* pso) {
  for (LONG y = 0; y < pso->sizlBitmap.cy; ++y)
    std::memset(static_cast<BYTE*>(pso->pvScan0) + y * pso->lDelta, 0xFF, size_t(pso->sizlBitmap.cx) * 3);
}

// The band's drawn pixels onto the page; each counts once per band.
void CollectBand(SURFOBJ* pso, POINTL org) {
  for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) {
    const BYTE* row = static_cast<const BYTE*>(pso->pvScan0) + y * pso->lDelta;
    for (LONG x = 0; x < pso->sizlBitmap.cx; ++x) {
      const BYTE* p = row + 3 * x;
      // A pixel drawn in pure white looks the same as an untouched one: it is neither counted nor
      // copied, and it leaves what an earlier band put on the page.
      if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) continue;
      LONG px = org.x + x, py = org.y + y;
      // A band can hang over the edge: in the band at y = 128, row 22 is page row 150, the first
      // one outside a page of 150 rows. Such pixels are tallied and must not reach the page
      // arrays.
      if (px < 0 || py < 0 || px >= g_w || py >= g_h) {
        ++g_outside;
        continue;
      }
      size_t i = size_t(py) * g_w + px;
      ++g_counts[i];
      // The surface holds blue, green, red and the PPM file wants red, green, blue, so the outer
      // two bytes change places.
      g_pageBits[3 * i] = p[2], g_pageBits[3 * i + 1] = p[1], g_pageBits[3 * i + 2] = p[0];
    }
  }
}

// Saves the page and its counts under the first free number; with no GDIT_OUT the page is dropped.
void WritePage() {
  std::string dir = Env("GDIT_OUT");
  if (dir.empty()) return;
  // Pages are numbered from 1 in the folder, whatever printed them before.
  std::string base;
  for (int n = 1;; ++n) {
    base = dir + "/page" + std::to_string(n);
    // A number is free when its .ppm cannot be opened for reading. The .cnt file takes the same
    // number and replaces one left there.
    FILE* probe = std::fopen((base + ".ppm").c_str(), "rb");
    if (!probe) break;
    std::fclose(probe);
  }
  if (FILE* f = std::fopen((base + ".ppm").c_str(), "wb")) {
    std::fprintf(f, "P6\n%d %d\n255\n", g_w, g_h);
    std::fwrite(g_pageBits.data(), 1, g_pageBits.size(), f);
    std::fclose(f);
  }
  if (FILE* f = std::fopen((base + ".cnt").c_str(), "wb")) {
    std::fwrite(g_counts.data(), 1, g_counts.size(), f);
    // The off-page total follows the per-pixel counts, so on the default page it starts at byte
    // 200 * 150 = 30000, in the machine's byte order.
    std::fwrite(&g_outside, sizeof(g_outside), 1, f);
    std::fclose(f);
  }
}

// Sizes the arrays from the current g_w and g_h. It has to run before CollectBand indexes them,
// which TStartPage sees to.
void NewPage() {
  g_pageBits.assign(size_t(g_w) * g_h * 3, 0xFF);
  g_counts.assign(size_t(g_w) * g_h, 0);
  g_outside = 0;
}

}  // namespace

// One static DEVMODEW, so that its address is a mark: DrvDocumentEvent gives it out, and
// TEnablePDEV compares pointers to tell whether that very structure came back rather than a copy.
DEVMODEW* HandedDevmode() {
  static DEVMODEW handed;
  return &handed;
}

extern "C" {

static DHPDEV APIENTRY TEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG, HSURF*, ULONG cjCaps, ULONG* pdevcaps,
                                   ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR, HANDLE) {
  ReadSize();
  auto* p = new Pdev{g_nextId++, hdev};
  Log("EnablePDEV " + Id(p) + " caps=" + std::to_string(cjCaps) + " devinfo=" + std::to_string(cjDevInfo));
  if (pdm && (pdm->dmFields & DM_COPIES))
    Log("Copies " + std::to_string(pdm->dmCopies) + (pdm == HandedDevmode() ? " handed" : ""));
  GDIINFO gi{};
  gi.ulVersion = GDI_DRIVER_VERSION;
  gi.ulTechnology = DT_RASPRINTER;
  gi.ulHorzRes = ULONG(g_w);
  gi.ulVertRes = ULONG(g_h);
  // Pixels to whole millimetres, multiplying first so that integer division loses little: 200 *
  // 254 / 72 = 705, and / 10 gives 70 mm.
  gi.ulHorzSize = ULONG(g_w * 254 / g_dpi / 10);
  gi.ulVertSize = ULONG(g_h * 254 / g_dpi / 10);
  gi.cBitsPixel = 24;
  gi.cPlanes = 1;
  gi.ulLogPixelsX = gi.ulLogPixelsY = ULONG(g_dpi);
  gi.szlPhysSize = SIZEL{g_w, g_h};
  // The caller says how much room it has; copying the smaller of the two sizes keeps the write
  // inside its buffer.
  std::memcpy(pdevcaps, &gi, std::min<size_t>(cjCaps, sizeof(gi)));
  DEVINFO di{};
  const char* caps = std::getenv("GDIT_CAPS");
  // GDIT_CAPS replaces the default flags rather than adding to them, so "0" reports no
  // capabilities at all.
  di.flGraphicsCaps =
      caps ? ULONG(std::strtoul(caps, nullptr, 16))
           : GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_OPAQUERECT;
  di.iDitherFormat = BMF_24BPP;
  di.cxDither = di.cyDither = 4;
  // Belongs to this Pdev and is deleted in TDisablePDEV.
  p->hpal = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  di.hpalDefault = p->hpal;
  std::memcpy(pdi, &di, std::min<size_t>(cjDevInfo, sizeof(di)));
  return DHPDEV(p);
}

static VOID APIENTRY TCompletePDEV(DHPDEV d, HDEV) {
  Log("CompletePDEV " + Id(Of(d)));
}

// Nothing is carried from the old device to the new one; page size and page buffers are globals
// that both use.
static BOOL APIENTRY TResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
  Log("ResetPDEV " + Id(Of(oldPdev)) + " " + Id(Of(newPdev)));
  return TRUE;
}

// The log line comes first because Id reads the Pdev. The surface is released by TDisableSurface,
// not here.
static VOID APIENTRY TDisablePDEV(DHPDEV d) {
  Pdev* p = Of(d);
  Log("DisablePDEV " + Id(p));
  if (p->hpal) EngDeletePalette(p->hpal);
  delete p;
}

// Creates a 24-bit surface for the whole page or for one band. The mode is stored in the Pdev
// here, so TSendPage keeps to it even if the environment changes later.
static HSURF APIENTRY TEnableSurface(DHPDEV d) {
  Pdev* p = Of(d);
  p->banding = std::string(Env("GDIT_MODE")) == "band";
  SIZEL size{g_w, g_h};
  // With the default sizes a vertical band is 64 x 150 and a horizontal one 200 x 64.
  if (p->banding) size = Vertical() ? SIZEL{g_band, g_h} : SIZEL{g_w, g_band};
  p->hsurf = HSURF(EngCreateBitmap(size, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
  if (!p->hsurf) return nullptr;
  // Hooked calls come to the T functions below, which log them and pass them to the engine. A
  // banding surface hooks nothing, so the engine draws on it by itself.
  FLONG hooks = p->banding ? 0 : HOOK_BITBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_PAINT;
  EngAssociateSurface(p->hsurf, p->hdev, hooks);
  // Marking the surface makes the engine play the page back band by band through TStartBanding and
  // TNextBand.
  if (p->banding) EngMarkBandingSurface(p->hsurf);
  Log("EnableSurface " + Id(p));
  return p->hsurf;
}

static VOID APIENTRY TDisableSurface(DHPDEV d) {
  Pdev* p = Of(d);
  Log("DisableSurface " + Id(p));
  if (p->hsurf) EngDeleteSurface(p->hsurf);
  p->hsurf = nullptr;
}

static BOOL APIENTRY TStartDoc(SURFOBJ* pso, LPWSTR name, DWORD job) {
  Log("StartDoc " + Id(Of(pso)) + " " + (name ? Narrow(name) : "(null)") + " " + std::to_string(job));
  return TRUE;
}

static BOOL APIENTRY TEndDoc(SURFOBJ* pso, FLONG fl) {
  Log("EndDoc " + Id(Of(pso)) + " " + std::to_string(fl));
  return TRUE;
}

static BOOL APIENTRY TStartPage(SURFOBJ* pso) {
  Log("StartPage " + Id(Of(pso)));
  NewPage();
  SURFOBJ* s = EngLockSurface(pso->hsurf);
  EraseSurface(s);
  EngUnlockSurface(s);
  return TRUE;
}

// Without banding, the whole surface is collected here as a single band at 0,0, so no count
// exceeds 1. With banding, TNextBand has already collected everything. The abort state is logged
// but does not stop the page from being written.
static BOOL APIENTRY TSendPage(SURFOBJ* pso) {
  Pdev* p = Of(pso);
  Log("SendPage " + Id(p) + " abort=" + std::to_string(EngCheckAbort(pso)));
  if (!p->banding) {
    SURFOBJ* s = EngLockSurface(pso->hsurf);
    CollectBand(s, POINTL{0, 0});
    EngUnlockSurface(s);
  }
  WritePage();
  return TRUE;
}

// Builds the plan anew for each page and hands out its first origin. Width, height and band must
// be positive, or there is no first entry.
static BOOL APIENTRY TStartBanding(SURFOBJ* pso, POINTL* org) {
  Pdev* p = Of(pso);
  p->plan = Plan();
  p->bandIndex = 0;
  *org = p->plan[0];
  EraseSurface(pso);
  Log("StartBanding " + Id(p) + " " + std::to_string(org->x) + "," + std::to_string(org->y));
  return TRUE;
}

// Saves the finished band under its old origin, and must do so before the erase and before the
// index moves. An origin of -1,-1 tells the engine that the page is done: the default plan logs
// 0,64, then 0,128, then -1,-1.
static BOOL APIENTRY TNextBand(SURFOBJ* pso, POINTL* org) {
  Pdev* p = Of(pso);
  CollectBand(pso, p->plan[p->bandIndex]);
  EraseSurface(pso);
  if (++p->bandIndex < p->plan.size()) {
    *org = p->plan[p->bandIndex];
  } else {
    *org = POINTL{-1, -1};
  }
  Log("NextBand " + Id(p) + " " + std::to_string(org->x) + "," + std::to_string(org->y));
  return TRUE;
}

static BOOL APIENTRY TRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*,
                                   XLATEOBJ*, ULONG iHatch) {
  char line[160];
  std::snprintf(line, sizeof(line), "RealizeBrush %s fmt=%u %dx%d hatch=%x", Id(Of(psoTarget)).c_str(),
                psoPattern ? psoPattern->iBitmapFormat : 0, psoPattern ? psoPattern->sizlBitmap.cx : 0,
                psoPattern ? psoPattern->sizlBitmap.cy : 0, iHatch);
  Log(line);
  // The 16 bytes are left unfilled because the engine does the drawing; the allocation just lets
  // the realization succeed.
  return BRUSHOBJ_pvAllocRbrush(pbo, 16) != nullptr;
}

// A 2 x 2 checker of black and white for every colour.
static ULONG APIENTRY TDitherColor(DHPDEV d, ULONG iMode, ULONG rgb, ULONG* pul) {
  char line[96];
  std::snprintf(line, sizeof(line), "DitherColor %s %u %06x", Id(Of(d)).c_str(), iMode, rgb);
  Log(line);
  // Fills the 4 x 4 cell announced in DEVINFO, one ULONG per pixel; the first row is black, white,
  // black, white.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pul[y * 4 + x] = (x + y) % 2 ? 0xFFFFFF : 0;
  return DCR_DRIVER;
}

static BOOL APIENTRY TBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                             RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                             POINTL* pptlBrush, ROP4 rop4) {
  Log("BitBlt " + Id(Of(psoTrg)) + " " + std::to_string(rop4));
  // For a monochrome source, logs the two colours its 0 and 1 bits stand for. Entries the engine
  // does not supply stay 0.
  if (psoSrc != nullptr && psoSrc->iBitmapFormat == BMF_1BPP && pxlo != nullptr) {
    ULONG pal[2] = {};
    char line[64];
    const ULONG n = XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 2, pal);
    std::snprintf(line, sizeof line, "SourcePalette %u %06x %06x", unsigned(n), unsigned(pal[0]),
                  unsigned(pal[1]));
    Log(line);
  }
  if (std::getenv("GDIT_BLTFAIL") != nullptr) {
    Log("BitBlt refused");
    return FALSE;
  }
  // 0xFFFFFFFF means the brush is not a solid colour. Asking for its realization makes the engine
  // call TRealizeBrush, which puts the pattern in the log; the pointer itself is not needed.
  if (pbo && pbo->iSolidColor == 0xFFFFFFFF) BRUSHOBJ_pvGetRbrush(pbo);
  return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

static BOOL APIENTRY TTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                              RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                              MIX mix) {
  Log("TextOut " + Id(Of(pso)) + " " + std::to_string(pstro->cGlyphs));
  if (prclOpaque != nullptr) {
    char line[96];
    std::snprintf(line, sizeof line, "Opaque %d %d %d %d", int(prclOpaque->left), int(prclOpaque->top),
                  int(prclOpaque->right), int(prclOpaque->bottom));
    Log(line);
  }
  return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

static BOOL APIENTRY TStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                 POINTL* pptlBrushOrg, LINEATTRS* pla, MIX mix) {
  Log("StrokePath " + Id(Of(pso)) + ((pla->fl & LA_GEOMETRIC) ? " wide" : " cosmetic"));
  return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, pla, mix);
}

static BOOL APIENTRY TFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                               MIX mix, FLONG fl) {
  // Read at each call, so a test can switch the refusal on or off between calls.
  bool fail = std::getenv("GDIT_FILLFAIL") != nullptr;
  Log("FillPath " + Id(Of(pso)) + (fail ? " refused" : ""));
  if (fail) return FALSE;
  return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, fl);
}

static BOOL APIENTRY TPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  Log("Paint " + Id(Of(pso)) + " " + std::to_string(pco->iDComplexity));
  return EngPaint(pso, pco, pbo, pptlBrushOrg, mix);
}

// Supports one escape, SETCOPYCOUNT. QUERYESCSUPPORT answers 1 for it and 0 for others, and
// SETCOPYCOUNT itself returns the requested count as the accepted one. Sizes are checked before
// the buffers are touched.
static ULONG APIENTRY TEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  Log("Escape " + Id(Of(pso)) + " " + std::to_string(iEsc));
  if (iEsc == QUERYESCSUPPORT && cjIn >= sizeof(ULONG)) {
    ULONG asked;
    std::memcpy(&asked, pvIn, sizeof(asked));
    return asked == SETCOPYCOUNT ? 1 : 0;
  }
  if (iEsc == SETCOPYCOUNT && cjIn >= sizeof(int) && cjOut >= sizeof(int)) {
    std::memcpy(pvOut, pvIn, sizeof(int));
    return 1;
  }
  return 0;
}

DLLEXPORT BOOL APIENTRY DrvEnableDriver(ULONG, ULONG cj, DRVENABLEDATA* pded) {
  // Static because the engine keeps using the table after this function returns.
  static DRVFN fns[] = {
      {INDEX_DrvEnablePDEV, PFN(TEnablePDEV)},
      {INDEX_DrvCompletePDEV, PFN(TCompletePDEV)},
      {INDEX_DrvResetPDEV, PFN(TResetPDEV)},
      {INDEX_DrvDisablePDEV, PFN(TDisablePDEV)},
      {INDEX_DrvEnableSurface, PFN(TEnableSurface)},
      {INDEX_DrvDisableSurface, PFN(TDisableSurface)},
      {INDEX_DrvStartDoc, PFN(TStartDoc)},
      {INDEX_DrvEndDoc, PFN(TEndDoc)},
      {INDEX_DrvStartPage, PFN(TStartPage)},
      {INDEX_DrvSendPage, PFN(TSendPage)},
      {INDEX_DrvStartBanding, PFN(TStartBanding)},
      {INDEX_DrvNextBand, PFN(TNextBand)},
      {INDEX_DrvBitBlt, PFN(TBitBlt)},
      {INDEX_DrvTextOut, PFN(TTextOut)},
      {INDEX_DrvStrokePath, PFN(TStrokePath)},
      {INDEX_DrvFillPath, PFN(TFillPath)},
      {INDEX_DrvPaint, PFN(TPaint)},
      {INDEX_DrvEscape, PFN(TEscape)},
      {INDEX_DrvRealizeBrush, PFN(TRealizeBrush)},
      {INDEX_DrvDitherColor, PFN(TDitherColor)},
  };
  if (cj < sizeof(DRVENABLEDATA)) return FALSE;
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT5_01;
  pded->c = sizeof(fns) / sizeof(fns[0]);
  pded->pdrvfn = fns;
  Log("EnableDriver");
  return TRUE;
}

// The interface DLL's side: this module is also the printer's configuration file.
DLLEXPORT int WINAPI DrvDocumentEvent(HANDLE, HDC hdc, int iEsc, ULONG, PVOID pvIn, ULONG, PVOID pvOut) {
  DEVMODEW& handed = *HandedDevmode();
  // Words are found as substrings, so one value can switch on several events at once.
  std::string events = Env("GDIT_EVENTS");
  // With "devmode", offers a structure of 7 copies for the new DC. If it reaches TEnablePDEV by
  // the same pointer, the log says "Copies 7 handed".
  if (iEsc == DOCUMENTEVENT_CREATEDCPRE && events.find("devmode") != std::string::npos && pvOut) {
    handed = DEVMODEW{};
    handed.dmSize = sizeof(DEVMODEW);
    handed.dmFields = DM_COPIES;
    handed.dmCopies = 7;
    *static_cast<DEVMODEW**>(pvOut) = &handed;
  }
  if (iEsc == DOCUMENTEVENT_CREATEDCPOST && events.find("devmode") != std::string::npos)
    Log(pvIn && *static_cast<DEVMODEW**>(pvIn) == &handed ? "Post handed" : "Post other");
  std::string line = "Event " + std::to_string(iEsc);
  // After StartDoc the input points to the job identifier.
  if (iEsc == DOCUMENTEVENT_STARTDOCPOST && pvIn) line += " " + std::to_string(*static_cast<LONG*>(pvIn));
  Log(line);
  // Changes the caller's DOCINFOW in place; the literal outlives the call, so the pointer stays
  // valid.
  if (iEsc == DOCUMENTEVENT_STARTDOCPRE && events.find("rename") != std::string::npos && pvIn)
    (*static_cast<DOCINFOW**>(pvIn))->lpszDocName = u"Renamed";
  if (iEsc == DOCUMENTEVENT_STARTPAGE && events.find("failpage") != std::string::npos)
    return DOCUMENTEVENT_FAILURE;
  // The event line is already logged here, so whatever calls AbortDoc or ResetDCW cause appear
  // after it.
  if (iEsc == DOCUMENTEVENT_STARTDOCPOST && events.find("abortpost") != std::string::npos) AbortDoc(hdc);
  if (iEsc == DOCUMENTEVENT_STARTDOCPOST && events.find("resetpost") != std::string::npos)
    Log(ResetDCW(hdc, nullptr) ? "ResetDC ok" : "ResetDC failed");
  if (iEsc == DOCUMENTEVENT_RESETDCPOST && events.find("abortreset") != std::string::npos)
    Log(AbortDoc(hdc) > 0 ? "AbortDoc ok" : "AbortDoc failed");
  return DOCUMENTEVENT_SUCCESS;
}

}  // extern "C"
