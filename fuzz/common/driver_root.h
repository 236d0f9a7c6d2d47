// The machine the driver data targets run on: a fuzz root whose system
// folder holds the driver data file (the library's host has no module, so
// C:\Windows\System32 is the driver folder) and the interface host with the
// settings file.
#pragma once

#include <filesystem>
#include <string>

#include "driverdata/host.h"
#include "fuzz_root.h"
#include "platform/windows.h"

namespace fuzz {

inline constexpr char16_t kSystemFolder[] = u"C:\\Windows\\System32\\";
inline constexpr char16_t kSettingsFolder[] = u"C:\\ProgramData\\Corvane\\Drv\\VRDX";
inline constexpr char16_t kSettingsFile[] = u"C:\\ProgramData\\Corvane\\Drv\\VRDX\\VRDX.INI";
inline const char kSettingsHostFile[] = "C/ProgramData/Corvane/Drv/VRDX/VRDX.INI";

// The driver data file every target shares: one model whose data files are
// FZDEF.INI and FZCUS.INI, and the init data files FZPAPR.INI / FZUSER.INI.
inline constexpr char kDriverDataFile[] =
    "[Common]\r\nInitDataFile2=FZPAPR.INI\r\nInitDataFile3=FZUSER.INI\r\n"
    "[General]\r\nDataFolder=Corvane\r\n"
    "[Fuzz Model]\r\nDefaultFile=FZDEF.INI\r\nCustomFile=FZCUS.INI\r\n";
inline constexpr char16_t kModelName[] = u"Fuzz Model";

inline void SetUpDriverRoot() {
  MakeRoot();
  std::filesystem::create_directories(HostPath("C/ProgramData/Corvane/Drv/VRDX"));
  WriteHostFile(HostPath("C/Windows/System32/VRDX.DAT"), reinterpret_cast<const uint8_t*>(kDriverDataFile),
                sizeof(kDriverDataFile) - 1);
  static CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  DriverDataHost host{};
  host.variant = DriverVariantInterface;
  host.hModule = nullptr;
  host.lock = &lock;
  InterfaceServices& s = host.services;
  s.SettingsFilePath = kSettingsFile;
  s.UserDefPaperSection = u"UserDefPaper";
  s.KeyNumDefine = u"numDefine";
  s.KeyPaperEntry = u"PaperEntry";
  s.KeyPaperFormat = u"Paper%d";
  s.KeyUpdateNo = u"UpdateNo";
  s.WatermarkSection = u"Watermark";
  SetDriverDataHost(&host);
}

// Writes a driver file of the system folder from the input.
inline void WriteSystemFile(const char* name, const std::string& bytes) {
  WriteHostFile(HostPath(std::string("C/Windows/System32/") + name), reinterpret_cast<const uint8_t*>(bytes.data()),
                bytes.size());
}

inline std::u16string SystemPath(const char16_t* name) { return std::u16string(kSystemFolder) + name; }

}  // namespace fuzz
