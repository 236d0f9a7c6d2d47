// The exports: open the printer, choose the road by how it is attached, and
// keep or hand back the last delivered text.
#include <cstring>

#include "sensorload_internal.h"

using namespace sensorload;

namespace {

// Both entry points empty the caller's text, open the printer by name, read its level 2
// information and then ask it directly or go through the service of the sharing computer. The int
// they return is a set of DCS_RESULT bits, and 0 also stands for a printer that could not be
// opened or read. A directly delivered text is written to the printer's stored value. When no live
// text arrives, that stored value is tried in its place.
constexpr DWORD kAttributeEnableBidi = PRINTER_ATTRIBUTE_ENABLE_BIDI;

typedef BOOL(WINAPI* PFN_GetIPAddress)(LPCSTR pPrinterName, LPSTR pBuffer, DWORD cbBuffer);

bool StartsWithUsb(const char* s, size_t from) {
  // The length test keeps s + from inside the string, since a port name may be shorter than the
  // offset.
  return std::strlen(s) >= from && _strnicmp(s + from, "USB", 3) == 0;
}

// Local when the machine is a cluster node or the printer names no server
// and its port is not a "\\server\share" connection.
bool IsLocalPrinter(const PRINTER_INFO_2A* info) {
  // A cluster node counts as local even when the printer names a server.
  if (IsClusterNode()) return true;
  const char* port = info->pPortName ? info->pPortName : "";
  bool server = info->pServerName && *info->pServerName;
  return !server && std::strncmp(port, "\\\\", 2) != 0;
}

HMODULE LoadNetOptionLibrary(const char* fileName) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(Process().module, path, sizeof path);
  // A return equal to the buffer size means the path was cut, so it is refused as well.
  if (n == 0 || n >= sizeof path) return nullptr;
  char* slash = std::strrchr(path, '\\');
  // For "C:\drv\a.dll" the last backslash is at 6 and folder is 7, so fileName replaces "a.dll"
  // and the library is loaded from the loader's own folder.
  size_t folder = slash ? size_t(slash - path + 1) : 0;
  if (folder + std::strlen(fileName) + 1 > sizeof path) return nullptr;
  std::strcpy(path + folder, fileName);
  return LoadLibraryA(path);
}

// The network, USB or no road; -1 when the library lacks GetIPAddress.
int ChooseLocalRoad(const PRINTER_INFO_2A* info, HANDLE printer, HMODULE netOption, char* text, DWORD jobId) {
  const char* port = info->pPortName ? info->pPortName : "";
  // Without the network option library no road is known.
  if (!netOption) return 0;
  auto getAddress = reinterpret_cast<PFN_GetIPAddress>(GetProcAddress(netOption, "GetIPAddress"));
  if (!getAddress) return -1;
  char address[256] = {};
  if (getAddress(info->pPrinterName, address, sizeof address)) {
    address[sizeof address - 1] = '\0';
    return ReadDensityViaNetwork(info, text, netOption, printer, jobId, address) ? DCS_RESULT_DELIVERED
                                                                                 : DCS_RESULT_NET_NONE;
  }
  // "USB" may start the port name or follow its first two or three characters.
  if (!StartsWithUsb(port, 0) && !StartsWithUsb(port, 2) && !StartsWithUsb(port, 3))
    return DCS_RESULT_NO_ROAD;
  if (info->Attributes & kAttributeEnableBidi)
    return ReadDensityViaBidiChannel(info, text, jobId) ? DCS_RESULT_DELIVERED : DCS_RESULT_USB_NONE;
  // A USB port without the bidi attribute gives 0, not DCS_RESULT_NO_ROAD.
  return 0;
}

int ReadLocal(const PRINTER_INFO_2A* info, HANDLE printer, char* text, DWORD jobId) {
  char fileName[MAX_PATH];
  HMODULE netOption = nullptr;
  if (LoadLoaderString(kIdsNetOptionLibrary, fileName, sizeof fileName))
    netOption = LoadNetOptionLibrary(fileName);
  int result = ChooseLocalRoad(info, printer, netOption, text, jobId);
  // The network road calls into the library, so it is freed only after the road has returned.
  if (netOption) FreeLibrary(netOption);
  // This test must precede the bit test below: -1 has all bits set and would pass as delivered.
  if (result < 0) {
    text[0] = '\0';
    return 0;
  }
  if (result & DCS_RESULT_DELIVERED) {
    StoreLastDensity(printer, text);
  } else if (ReadLastDensity(printer, text)) {
    // The bits are added, so the code of the road that failed stays visible beside the stored
    // mark.
    result |= DCS_RESULT_STORED | DCS_RESULT_DELIVERED;
  }
  return result;
}

int ReadRemote(const PRINTER_INFO_2A* info, HANDLE printer, char* text) {
  int result = ReadDensityViaService(info, text);
  // Only a bare DCS_RESULT_REMOTE falls back to the stored text; a result with further bits goes
  // back as it is.
  if (result == DCS_RESULT_REMOTE && ReadLastDensity(printer, text))
    result = DCS_RESULT_REMOTE | DCS_RESULT_STORED | DCS_RESULT_DELIVERED;
  return result;
}

int GetSensorDensity(LPCSTR printerName, char* text, DWORD jobId) {
  HANDLE printer = OpenDensityPrinter(printerName, 0);
  if (!printer) return 0;
  PRINTER_INFO_2A* info = ReadPrinterInfo2(printer);
  int result = 0;
  if (info) {
    result = IsLocalPrinter(info) ? ReadLocal(info, printer, text, jobId) : ReadRemote(info, printer, text);
    GlobalFree(info);
  }
  ClosePrinter(printer);
  return result;
}

}  // namespace

DLLEXPORT int WINAPI DCS_GetSensorDensityA(LPCSTR pPrinterName, char* pText, DWORD dwJobId) {
  if (!pText) return 0;
  pText[0] = '\0';
  if (!pPrinterName) return 0;
  return GetSensorDensity(pPrinterName, pText, dwJobId);
}

DLLEXPORT int WINAPI DCS_GetSensorDensityW(LPCWSTR pPrinterName, char* pText, DWORD dwJobId) {
  if (!pText) return 0;
  pText[0] = '\0';
  if (!pPrinterName) return 0;
  char name[DCS_TEXT_BYTES];
  int n =
      WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, pPrinterName, -1, name, sizeof name, nullptr, nullptr);
  // A name that does not fit makes the conversion return 0, so a cut name is never used to open a
  // printer.
  if (n <= 0) return 0;
  name[sizeof name - 1] = '\0';
  return DCS_GetSensorDensityA(name, pText, dwJobId);
}

extern "C" __attribute__((visibility("default"))) const PLAT_EXPORT_ORDINAL PlatExportOrdinals[] = {
    {1, "DCS_GetSensorDensityA"}, {2, "DCS_GetSensorDensityW"}, {0, nullptr}};
