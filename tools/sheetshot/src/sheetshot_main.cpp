// sheetshot: pictures of a printer's property sheet, headless.
//
//   sheetshot --printer NAME --out DIR [--device] [--click PAGE:ID]... [--all-faces] [--texts]
//             [--strict]
//
// The platform root comes from PLATFORM_ROOT, as for every program of the
// package. The printer's interface DLL (its configuration file) is loaded
// and its DrvDocumentPropertySheets (or DrvDevicePropertySheets) opened
// through the sheet host; each page becomes DIR/page-N.png, each dialog a
// click opens DIR/page-N-ID.png. With --all-faces every face of every page
// and of the dialogs its buttons open is pictured too (see ShotOptions).
// With --texts each picture gets NAME.txt beside it: the visible controls'
// texts. The picture checks' faults go to stderr; with --strict they make
// the exit status 1.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sheetshot/sheetshot.h"

namespace {

// DocumentProperties modes: the output buffer is filled, the user is asked.
constexpr DWORD kOutBuffer = 2;
constexpr DWORD kInPrompt = 4;

int Usage() {
  std::fprintf(
      stderr,
      "usage: sheetshot --printer NAME --out DIR [--device] [--click PAGE:ID]... [--all-faces] [--texts] "
      "[--strict]\n");
  return 2;
}

std::u16string Wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

std::u16string ConfigFile(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (!needed) return u"";
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buf.data(), needed, &needed)) return u"";
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
  return info->pConfigFile ? info->pConfigFile : u"";
}

}  // namespace

int main(int argc, char** argv) {
  std::string printerName;
  sheetshot::ShotOptions options;
  bool device = false, strict = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--printer" && i + 1 < argc) {
      printerName = argv[++i];
    } else if (a == "--out" && i + 1 < argc) {
      options.outDir = argv[++i];
    } else if (a == "--device") {
      device = true;
    } else if (a == "--all-faces") {
      options.allFaces = true;
    } else if (a == "--texts") {
      options.texts = true;
    } else if (a == "--strict") {
      strict = true;
    } else if (a == "--click" && i + 1 < argc) {
      sheetshot::Click c{};
      if (std::sscanf(argv[++i], "%d:%d", &c.page, &c.controlId) != 2) return Usage();
      options.clicks.push_back(c);
    } else {
      return Usage();
    }
  }
  if (printerName.empty() || options.outDir.empty()) return Usage();
  std::u16string name = Wide(printerName);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) {
    std::fprintf(stderr, "sheetshot: no printer \"%s\" (error %u)\n", printerName.c_str(),
                 unsigned(GetLastError()));
    return 1;
  }
  std::u16string config = ConfigFile(printer);
  HMODULE dll = config.empty() ? nullptr : LoadLibraryW(config.c_str());
  const char* entry = device ? "DrvDevicePropertySheets" : "DrvDocumentPropertySheets";
  auto fn = dll ? reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(dll, entry)) : nullptr;
  if (!fn) {
    std::fprintf(stderr, "sheetshot: the printer's interface DLL has no %s\n", entry);
    if (dll) FreeLibrary(dll);
    ClosePrinter(printer);
    return 1;
  }
  options.prefix = device ? "device" : "page";
  std::vector<BYTE> devmode(65536);
  DOCUMENTPROPERTYHEADER doc{sizeof(DOCUMENTPROPERTYHEADER),
                             0,
                             printer,
                             name.data(),
                             nullptr,
                             reinterpret_cast<PDEVMODEW>(devmode.data()),
                             DWORD(devmode.size()),
                             kOutBuffer | kInPrompt};
  DEVICEPROPERTYHEADER dev{sizeof(DEVICEPROPERTYHEADER), 0, printer, name.data()};
  LPARAM init = device ? LPARAM(&dev) : LPARAM(&doc);
  sheetshot::ShotResult r = sheetshot::ShootSheet(fn, init, options);
  for (const std::string& f : r.files) std::printf("%s\n", f.c_str());
  for (const std::string& f : r.faults) std::fprintf(stderr, "sheetshot: %s\n", f.c_str());
  FreeLibrary(dll);
  ClosePrinter(printer);
  if (r.initResult <= 0) {
    std::fprintf(stderr, "sheetshot: the sheet refused to open (%d)\n", int(r.initResult));
    return 1;
  }
  return r.files.empty() || (strict && !r.faults.empty()) ? 1 : 0;
}
