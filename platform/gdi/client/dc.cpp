// Printer DCs: CreateDCW, ResetDCW, DeleteDC, GetDeviceCaps, escapes and
// the DC's drawing state.
#include <cstring>
#include <mutex>
#include <set>

#include "../ui/ui_draw.h"
#include "client.h"

namespace plat::gdi::client {
namespace {

// Guards the set of live DCs, not the fields inside a Dc. It isn't recursive, so nothing that runs
// under it may call DcOf, LiveDcCount or FreeDc.
std::mutex g_dcLock;
std::set<const void*>& LiveDcs() {
  static std::set<const void*> live;
  return live;
}

// The printer's driver and configuration files through the spooler.
bool ReadDriverFiles(Dc* dc) {
  // The first call just asks for the size; needed staying 0 means the query itself failed.
  DWORD needed = 0;
  GetPrinterDriverW(dc->hPrinter, nullptr, 3, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(dc->hPrinter, nullptr, 3, buf.data(), needed, &needed)) return false;
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
  if (!info->pDriverPath) return false;
  // The strings behind info lie in buf, so they are copied into the DC before buf goes. The driver
  // path is required, the configuration file is optional.
  dc->driverPath = info->pDriverPath;
  if (info->pConfigFile) dc->configPath = info->pConfigFile;
  return true;
}

// A DEVMODE is its public part followed by the driver's private data, so both sizes count: dmSize
// 220 with dmDriverExtra 1000 copies 1220 bytes. The caller must pass a block that really is that
// long. Null gives an empty vector, which DevmodeOf turns back into null.
std::vector<BYTE> CopyDevmode(const DEVMODEW* pdm) {
  if (!pdm) return {};
  size_t size = size_t(pdm->dmSize) + pdm->dmDriverExtra;
  auto* p = reinterpret_cast<const BYTE*>(pdm);
  return std::vector<BYTE>(p, p + size);
}

std::vector<BYTE> PrinterDevmode(HANDLE hPrinter) {
  DWORD needed = 0;
  GetPrinterW(hPrinter, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buf(needed);
  if (!GetPrinterW(hPrinter, 2, buf.data(), needed, &needed)) return {};
  // pDevMode belongs to the printer record in buf, so a copy is returned rather than the pointer.
  return CopyDevmode(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode);
}

// A missing DLL or export is no error: documentEvent stays null and DocumentEvent then answers
// "unsupported".
void LoadInterfaceDll(Dc* dc) {
  if (dc->configPath.empty()) return;
  dc->uiModule = LoadLibraryW(dc->configPath.c_str());
  if (dc->uiModule)
    dc->documentEvent =
        reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(dc->uiModule, "DrvDocumentEvent"));
}

// The pointer leads into dc->devmode and goes stale as soon as that vector is replaced.
const DEVMODEW* DevmodeOf(const Dc* dc) {
  return dc->devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dc->devmode.data());
}

// Also cleans up half-built DCs from CreateDCW, hence the test before each release. The device is
// disabled while the interface DLL and the printer handle are still open. Takes g_dcLock itself,
// so the caller must not hold it.
void FreeDc(Dc* dc) {
  if (dc->device) DisableDevice(std::move(dc->device));
  if (dc->uiModule) FreeLibrary(dc->uiModule);
  if (dc->hPrinter) ClosePrinter(dc->hPrinter);
  {
    std::lock_guard<std::mutex> guard(g_dcLock);
    // The DC leaves the set before its memory is freed, so DcOf can't hand out a deleted one.
    LiveDcs().erase(dc);
  }
  dc->magic = 0;
  delete dc;
}

void SetDefaults(Dc* dc) {
  dc->pen = GetStockObject(BLACK_PEN);
  dc->brush = GetStockObject(WHITE_BRUSH);
}

}  // namespace

// Counts memory DCs as well as printer DCs.
size_t LiveDcCount() {
  std::lock_guard<std::mutex> guard(g_dcLock);
  return LiveDcs().size();
}

// Looks the handle up by address without reading through it, so null, foreign and already deleted
// handles all give null. The lock ends with the call; the caller has to keep the DC from being
// deleted while it uses the pointer.
Dc* DcOf(HDC hdc) {
  std::lock_guard<std::mutex> guard(g_dcLock);
  return LiveDcs().count(hdc) ? static_cast<Dc*>(static_cast<void*>(hdc)) : nullptr;
}

// fn runs with g_dcLock held and must not create, look up or delete DCs. It may meet a DC that
// CreateDCW is still building, whose device is null.
void ForEachPrinterDc(void (*fn)(Dc*, void*), void* context) {
  std::lock_guard<std::mutex> guard(g_dcLock);
  for (const void* p : LiveDcs()) {
    auto* dc = static_cast<Dc*>(const_cast<void*>(p));
    if (!dc->memoryDc) fn(dc, context);
  }
}

// Having no handler is reported differently from a handler's failure, so CreateDCW and ResetDCW
// carry on without an interface DLL.
int DocumentEvent(Dc* dc, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  if (!dc->documentEvent) return DOCUMENTEVENT_UNSUPPORTED;
  return dc->documentEvent(dc->hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
}

}  // namespace plat::gdi::client

using namespace plat::gdi;
using namespace plat::gdi::client;

// Opens the printer, finds its driver files, lets the interface DLL see the DEVMODE, then enables
// the device. The driver and port names are ignored; the device name alone picks the printer.
PLATAPI HDC WINAPI CreateDCW(LPCWSTR, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW* pdm) {
  if (!pwszDevice) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* dc = new Dc;
  dc->printerName = pwszDevice;
  {
    std::lock_guard<std::mutex> guard(g_dcLock);
    LiveDcs().insert(dc);
  }
  SetDefaults(dc);
  if (!OpenPrinterW(dc->printerName.data(), &dc->hPrinter, nullptr) || !ReadDriverFiles(dc)) {
    // Saved first because the cleanup calls in FreeDc may change the last error.
    DWORD err = GetLastError();
    FreeDc(dc);
    SetLastError(err ? err : ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  // The caller's DEVMODE takes precedence over the printer's stored one. If neither exists,
  // devmode is empty and the device is enabled with null.
  dc->devmode = pdm ? CopyDevmode(pdm) : PrinterDevmode(dc->hPrinter);
  LoadInterfaceDll(dc);
  // The interface DLL may hand back a DEVMODE of its own; that one is
  // enabled, and its address comes back to the DLL at CREATEDCPOST.
  DOCEVENT_CREATEDCPRE pre{dc->printerName.data(), dc->printerName.data(),
                           const_cast<DEVMODEW*>(DevmodeOf(dc)), FALSE};
  DEVMODEW* handed = nullptr;
  if (DocumentEvent(dc, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre, sizeof(handed), &handed) ==
      DOCUMENTEVENT_FAILURE) {
    FreeDc(dc);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (handed) dc->devmode = CopyDevmode(handed);
  // The DLL's own DEVMODE is the one enabled; GDI keeps a copy for later resets.
  dc->device = EnableDevice(dc, handed ? handed : DevmodeOf(dc), nullptr);
  // The handle is the Dc's own address, which is what DcOf looks up in the set.
  HDC hdc = dc->device ? HDC(static_cast<void*>(dc)) : nullptr;
  // Sent even when enabling failed, then with a null DC, and before FreeDc unloads the DLL that
  // receives it.
  DocumentEvent(dc, hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof(handed), &handed, 0, nullptr);
  if (!hdc) {
    FreeDc(dc);
    return nullptr;
  }
  return hdc;
}

// The DC passed in is ignored. A memory DC has no device or printer, and it joins the live set
// once it is fully set up.
PLATAPI HDC WINAPI CreateCompatibleDC(HDC) {
  auto* dc = new Dc;
  dc->memoryDc = true;
  SetDefaults(dc);
  dc->bitmap = ui::DefaultBitmap();
  // The DC shares ownership of the pixels along with keeping the handle.
  dc->selectedBitmap = ObjectOf(dc->bitmap)->bitmap;
  std::lock_guard<std::mutex> guard(g_dcLock);
  LiveDcs().insert(dc);
  return HDC(static_cast<void*>(dc));
}

PLATAPI HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* pdm) {
  Dc* dc = DcOf(hdc);
  // A reset is accepted between pages, or outside a document, but not while a page is open.
  if (!dc || dc->memoryDc || dc->inPage) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Works on a copy, so dc->devmode keeps its old contents if a later step fails. Null means a
  // reset with the DC's current settings.
  std::vector<BYTE> wanted = pdm ? CopyDevmode(pdm) : dc->devmode;
  DEVMODEW* handed = nullptr;
  // The event gets a pointer to the DEVMODE pointer.
  DEVMODEW* incoming = wanted.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(wanted.data());
  if (DocumentEvent(dc, hdc, DOCUMENTEVENT_RESETDCPRE, sizeof(incoming), &incoming, sizeof(handed), &handed) ==
      DOCUMENTEVENT_FAILURE)
    return nullptr;
  if (handed) wanted = CopyDevmode(handed);
  const DEVMODEW* next = handed           ? handed
                         : wanted.empty() ? nullptr
                                          : reinterpret_cast<const DEVMODEW*>(wanted.data());
  // New PDEV first, reset from the old one; inside a document the new
  // surface starts the document (no name, job 0: a restart) before the old
  // one goes.
  auto fresh = EnableDevice(dc, next, dc->device.get());
  // The DC still holds its old device here, so a failed reset leaves it usable.
  if (!fresh) return nullptr;
  if (dc->inDoc) {
    auto startDoc = DriverFn<PFN_DrvStartDoc>(fresh->Fn(INDEX_DrvStartDoc));
    // A driver without DrvStartDoc is accepted; one that has it and refuses makes the whole reset
    // fail, and just the new device is taken down.
    if (!EnableSurface(fresh.get()) || (startDoc && !startDoc(DeviceSurface(fresh.get()), nullptr, 0))) {
      DisableDevice(std::move(fresh));
      return nullptr;
    }
  }
  // The new device is in place before the old one is disabled, so the DC isn't left without a
  // device in between.
  std::unique_ptr<Device> previous = std::move(dc->device);
  dc->device = std::move(fresh);
  dc->devmode = std::move(wanted);
  DisableDevice(std::move(previous));
  DocumentEvent(dc, hdc, DOCUMENTEVENT_RESETDCPOST, sizeof(handed), &handed, 0, nullptr);
  return hdc;
}

PLATAPI BOOL WINAPI DeleteDC(HDC hdc) {
  Dc* dc = DcOf(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!dc->memoryDc) {
    // An open document is aborted while the device and the printer handle still exist. The delete
    // event follows, before FreeDc unloads the DLL that handles it.
    if (dc->inDoc) AbortDoc(hdc);
    DocumentEvent(dc, hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
  }
  FreeDc(dc);
  return TRUE;
}

PLATAPI int WINAPI GetDeviceCaps(HDC hdc, int index) {
  Dc* dc = DcOf(hdc);
  // Has to come before the device test: memory DCs have no device and would otherwise answer 0.
  if (dc && dc->memoryDc) return ui::ScreenCaps(dc, index);
  if (!dc || !dc->device) return 0;
  // Printer answers come straight from the GDIINFO the driver filled in when the device was
  // enabled. An index not listed below gives 0, the same as a bad handle.
  const GDIINFO& g = dc->device->gdiInfo;
  switch (index) {
    case DRIVERVERSION:
      return int(g.ulVersion);
    case TECHNOLOGY:
      return int(g.ulTechnology);
    case HORZSIZE:
      return int(g.ulHorzSize);
    case VERTSIZE:
      return int(g.ulVertSize);
    case HORZRES:
      return int(g.ulHorzRes);
    case VERTRES:
      return int(g.ulVertRes);
    case BITSPIXEL:
      return int(g.cBitsPixel);
    case PLANES:
      return int(g.cPlanes);
    case NUMCOLORS:
      return int(g.ulNumColors);
    case RASTERCAPS:
      return int(g.flRaster);
    case LOGPIXELSX:
      return int(g.ulLogPixelsX);
    case LOGPIXELSY:
      return int(g.ulLogPixelsY);
    case PHYSICALWIDTH:
      return int(g.szlPhysSize.cx);
    case PHYSICALHEIGHT:
      return int(g.szlPhysSize.cy);
    case PHYSICALOFFSETX:
      return int(g.ptlPhysOffset.x);
    case PHYSICALOFFSETY:
      return int(g.ptlPhysOffset.y);
    default:
      return 0;
  }
}

PLATAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput,
                             LPSTR lpOutData) {
  Dc* dc = DcOf(hdc);
  // Memory DCs fail here for lack of a device. Negative sizes are refused because the casts to
  // ULONG below would turn them into huge ones.
  if (!dc || !dc->device || cjInput < 0 || cjOutput < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  auto escape = DriverFn<PFN_DrvEscape>(dc->device->Fn(INDEX_DrvEscape));
  // 0 tells the caller that the escape isn't supported.
  if (!escape) return 0;
  SURFOBJ* pso = DeviceSurface(dc->device.get());
  SURFOBJ stand{};  // before the surface exists the driver still sees its PDEV
  if (!pso) {
    stand.dhpdev = dc->device->dhpdev;
    stand.hdev = dc->device->hdev;
    pso = &stand;
  }
  return int(
      escape(pso, ULONG(iEscape), ULONG(cjInput), const_cast<char*>(lpInData), ULONG(cjOutput), lpOutData));
}

PLATAPI int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
  switch (iEscape) {
    case NEWFRAME:
      // The new page starts only if the old one ended well; either failure gives SP_ERROR.
      return EndPage(hdc) > 0 && StartPage(hdc) > 0 ? 1 : SP_ERROR;
    case ABORTDOC:
      return AbortDoc(hdc);
    case QUERYESCSUPPORT:
      if (cjIn >= int(sizeof(int)) && pvIn) {
        int asked;
        // Copied out because the caller's buffer need not be aligned for an int.
        std::memcpy(&asked, pvIn, sizeof(asked));
        // These three are handled in this function, so they are confirmed without asking the
        // driver. Other queries, and input too short to hold an int, go on to the driver through
        // ExtEscape.
        if (asked == NEWFRAME || asked == ABORTDOC || asked == QUERYESCSUPPORT) return 1;
      }
      break;
  }
  // Escape hands out no output size: the driver's answer for SETCOPYCOUNT
  // is one int.
  int cjOut = pvOut ? int(sizeof(int)) : 0;
  return ExtEscape(hdc, iEscape, cjIn, pvIn, cjOut, static_cast<LPSTR>(pvOut));
}

// Returns the previous colour, or 0xFFFFFFFF for a bad handle. On a printer DC the top byte is cut
// off, so 0x01000005 is stored as 0x000005.
PLATAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  Dc* dc = DcOf(hdc);
  if (!dc) return 0xFFFFFFFF;
  COLORREF old = dc->textColor;
  // Memory DCs keep palette indices and resolve them as they draw; a
  // printer DC's record takes plain colours.
  dc->textColor = dc->memoryDc ? color : color & 0xFFFFFF;
  return old;
}

PLATAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  Dc* dc = DcOf(hdc);
  if (!dc) return 0xFFFFFFFF;
  COLORREF old = dc->bkColor;
  dc->bkColor = dc->memoryDc ? color : color & 0xFFFFFF;
  return old;
}

PLATAPI int WINAPI SetBkMode(HDC hdc, int mode) {
  Dc* dc = DcOf(hdc);
  // An unknown mode leaves the DC unchanged. 0 can signal failure because neither valid mode has
  // that value.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}

PLATAPI int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  Dc* dc = DcOf(hdc);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  int old = dc->fillMode;
  dc->fillMode = mode;
  return old;
}

PLATAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  Dc* dc = DcOf(hdc);
  // 0 is a valid alignment (left and top), so failure needs a value of its own.
  if (!dc) return 0xFFFFFFFF;
  UINT old = dc->textAlign;
  dc->textAlign = align;
  return old;
}

PLATAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  Dc* dc = DcOf(hdc);
  if (!dc) return FALSE;
  // The old position is handed out before it is overwritten. The move itself records nothing on
  // the page.
  if (lppt) *lppt = dc->cur;
  dc->cur = POINT{x, y};
  return TRUE;
}
