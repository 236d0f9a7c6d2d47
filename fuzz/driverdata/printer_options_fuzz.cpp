// The installed options come from printer data and from the settings file,
// which every user can write: the input is the four printer data values
// (each a tag byte: 0 absent, else the type in its low bits, then a length
// byte and the bytes) followed by the settings file.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "driver_root.h"
#include "driverdata/printer_options.h"
#include "fuzz_printer.h"

namespace {
HANDLE g_printer;
constexpr const char16_t* kNames[4] = {u"DeviceOption", u"SourceOption", u"EnvDocContents", u"EnvWarningDisplay"};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpDriverRoot();
  g_printer = fuzz::AddFuzzPrinter(fuzz::kModelName, u"VRDX.DAT");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  for (const char16_t* name : kNames) {
    std::u16string n = name;
    uint8_t tag = at < size ? data[at++] : 0;
    if (tag == 0) {
      DeletePrinterDataW(g_printer, n.data());
      continue;
    }
    size_t length = at < size ? data[at++] % 9 : 0;
    if (length > size - at) length = size - at;
    std::vector<BYTE> value(data + at, data + at + length);
    at += length;
    SetPrinterDataW(g_printer, n.data(), tag & 7, value.data(), DWORD(value.size()));
  }
  fuzz::WriteHostFile(fuzz::HostPath(fuzz::kSettingsHostFile), data + at, size - at);

  std::vector<BYTE> devmode(DRIVER_DEVMODE_SIZE, 0x5A);
  LoadPrinterOptions(g_printer, reinterpret_cast<DEVMODEW*>(devmode.data()));
  return 0;
}
