/*
 * Connects the driver-data code to this module by filling a DriverDataHost with the module handle,
 * the shared lock, callbacks and settings key names, then passing it to SetDriverDataHost.
 * hDriverModule must be set beforehand, since the section name is loaded from its resources.
 */
#include "driverdata/host.h"
#include "ui_core/process_state.h"
#include "ui_core/resource_modules.h"

namespace {

// Static because the host structure carries a pointer to it, not a copy of the text.
WCHAR watermarkSection[32];

// Reads the global at call time, so a string module loaded after registration is picked up.
HMODULE CurrentStringModule() { return g_hStringModule; }

}  // namespace

void RegisterDriverDataHost() {
  LoadStringW(hDriverModule, IDS_WATERMARK_SECTION, watermarkSection, 32);
  DriverDataHost host{};
  host.variant = DriverVariantInterface;
  host.hModule = hDriverModule;
  host.lock = &DriverLock;
  InterfaceServices& s = host.services;
  s.LoadLocalizedString = LoadLocalizedString;
  s.StringResourceModule = CurrentStringModule;
  s.SettingsFilePath = SettingsFilePath;
  s.UserDefPaperSection = UserPaperSection;
  s.KeyNumDefine = UserPaperKeyName(IDS_KEY_NUM_DEFINE);
  s.KeyPaperEntry = UserPaperKeyName(IDS_KEY_PAPER_ENTRY);
  s.KeyPaperFormat = UserPaperKeyName(IDS_KEY_PAPER_FORMAT);
  s.KeyUpdateNo = UserPaperKeyName(IDS_KEY_UPDATE_NO);
  s.WatermarkSection = watermarkSection;
  s.LockUserPaperList = LockUserPaperList;
  s.UnlockUserPaperList = UnlockUserPaperList;
  SetDriverDataHost(&host);
}
