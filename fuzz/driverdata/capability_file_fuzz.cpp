// The capability file and the colour-correction settings file it names are
// outside input: the input is the capability file and the settings file
// (split at a "%%" line), read by the readers of both, the printer
// interface's (through the printer) and the language monitor's.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "driver_root.h"
#include "driverdata/capability_file.h"
#include "fuzz_printer.h"

namespace {
HANDLE g_printer;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpDriverRoot();
  fuzz::WriteHostFile(fuzz::HostPath(std::string(fuzz::kDriverHostFolder) + "zbfuzz.cap"), nullptr, 0);
  g_printer = fuzz::AddFuzzPrinter(fuzz::kModelName, u"zbfuzz.cap");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto files = fuzz::SplitInput(data, size, 2);
  fuzz::WriteHostFile(fuzz::HostPath(std::string(fuzz::kDriverHostFolder) + "zbfuzz.cap"),
                      reinterpret_cast<const uint8_t*>(files[0].data()), files[0].size());
  fuzz::WriteSystemFile("FZCCM.INI", files[1]);

  // One reader of the printer interface's an input, picked by the last byte
  // (each looks the printer's driver up again through the spooler, which
  // costs more than the reading), the text reader also into a tiny buffer;
  // the language monitor's reader, which takes the folder, every time.
  // Each reader writes into a heap buffer of exactly the size it is told,
  // so that ASan sees a write past it, and must leave a text that ends
  // inside it.
  const uint8_t pick = size ? data[size - 1] : 0;
  const int index = pick % 102;
  DWORD cch = MAX_PATH * 2;
  switch (pick % 8) {
    case 1:
      cch = 3;
      break;
    case 6:
      cch = 40;
      break;
    case 7:
      cch = 2;
      break;
    default:
      break;
  }
  auto text = std::make_unique<WCHAR[]>(cch);
  switch (pick % 8) {
    case 0:
      ReadCapabilityText(g_printer, fuzz::kModelName, u"TabURL", text.get(), cch);
      break;
    case 1:
      if (DWORD(ReadCapabilityText(g_printer, fuzz::kModelName, u"StatusMonitorPath", text.get(), cch)) >=
          cch)
        std::abort();
      break;
    case 2:
      ReadCapabilityInt(g_printer, fuzz::kModelName, u"SuperColor", -7);
      break;
    case 3:
      GetCcmInfoFilePath(g_printer, fuzz::kModelName, text.get(), cch);
      break;
    case 4:
      GetJobInfoDllPath(g_printer, fuzz::kModelName, text.get(), cch);
      break;
    case 5:
      GetJobInfoWmkPath(g_printer, fuzz::kModelName, text.get(), cch);
      break;
    case 6:
      ReadCcmColorSetting(g_printer, fuzz::kModelName, index, text.get(), cch);
      break;
    default:
      ReadCcmGammaSetting(g_printer, fuzz::kModelName, index, text.get(), cch);
      break;
  }
  if (std::char_traits<WCHAR>::find(text.get(), cch, 0) == nullptr) std::abort();
  MonitorCapabilities caps;
  ReadMonitorCapabilities("C:\\Windows\\System32\\spool\\drivers\\x64\\3", "Fuzz Model", &caps);
  return 0;
}
