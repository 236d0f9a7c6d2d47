/*
 * Installs a printer for each fixture model, has the printer interface write the model caches,
 * then attaches the renderer and creates an engine device from its hook table. Enable and Disable
 * run the PDEV entry points for that device, and DefaultDevmode supplies a matching input. SetUp
 * records the counts of live memory blocks, surfaces and palettes; TearDown compares them once the
 * device and printers are gone, so a leak in a test shows as a count that is off.
 */
#include "enable_fixture.h"

#include "driverdata/devmode.h"
#include "driverdata/host.h"
#include "driverdata/model_cache.h"
#include "platform/internal/gdi_engine.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/internal/loader_hooks.h"
#include "print_setup/print_setup.h"
#include "render_core/driver_entry.h"

namespace enable_test {

std::u16string PrinterOf(const std::u16string& model) {
  return model + u" P";
}

namespace {

const char16_t* const kModels[] = {kColor, kMono, kA3, kFine};

// Another driver name over the installed files, as a model of the line.
bool RegisterModelDriver(const std::u16string& model, const plat_testing::DriverInstallResult& installed) {
  // The dependent files form a multi-string: each name ends in a zero and one more zero ends the
  // list, so names a and b give a, 0, b, 0, 0.
  std::u16string deps;
  for (const std::u16string& f : installed.dependentFiles) deps += f + u'\0';
  deps += u'\0';
  // The record takes non-const pointers, so the texts are local strings that live until the call
  // returns.
  std::u16string name = model, env = PLAT_PRINT_ENVIRONMENT, driver = u"VRDX_UM.DLL", config = u"VRDX_UI.DLL",
                 data = u"VRDX.DAT", type = u"RAW";
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = name.data();
  info.pEnvironment = env.data();
  info.pDriverPath = driver.data();
  info.pDataFile = data.data();
  info.pConfigFile = config.data();
  info.pDependentFiles = deps.data();
  info.pDefaultDataType = type.data();
  return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info));
}

}  // namespace

void EnableTest::SetUp() {
  DriverTest::SetUp();
  // A fatal assertion in the base SetUp returns from that method alone; without this check the
  // steps below would run on a half-made installation.
  if (HasFatalFailure()) return;
  std::string error;
  for (const char16_t* m : kModels) {
    ASSERT_TRUE(RegisterModelDriver(m, installed_)) << plat_testing::Narrow(m);
    ASSERT_TRUE(plat_testing::AddPrinter(PrinterOf(m), m, kPortName, &error)) << error;
  }
  driver_ = LoadLibraryW((installed_.driverFolder + u"\\VRDX_UM.DLL").c_str());
  ASSERT_NE(driver_, nullptr);
  // The printer interface writes the caches; the renderer only reads them.
  InitializeCriticalSection(&lock_);
  print_setup::HostDriverData(driver_, &lock_);
  for (const char16_t* m : kModels) print_setup::LoadModel(m, TRUE);
  FreeModelRecordTable();
  DllMain(driver_, DLL_PROCESS_ATTACH, nullptr);
  // GDI loads the printer interface DLL with every printer DC; it pins
  // itself and keeps its per-process state (the user paper list) until the
  // process ends, so that state is made before the counts are taken.
  ui_ = LoadLibraryW((installed_.driverFolder + u"\\VRDX_UI.DLL").c_str());

  // The counts come before DrvEnableDriver and CreateDevice, so whatever those two allocate must
  // be released before TearDown compares.
  plat::ResetMemoryHooks();
  blocks_ = plat::LiveMemoryBlocks();
  surfaces_ = plat::gdi::LiveEngineObjects().surfaces;
  palettes_ = plat::gdi::LiveEngineObjects().palettes;
  DRVENABLEDATA ded{};
  ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof ded, &ded));
  hdev_ = plat::gdi::CreateDevice(&ded);
}

void EnableTest::TearDown() {
  // Hooks are reset first so that a failure injected by a test cannot hit the clean-up.
  plat::ResetMemoryHooks();
  PlatSpoolerResetHooks();
  // Device, printers and driver data go before the comparison, or they would count as leaks.
  if (hdev_) plat::gdi::DeleteDevice(hdev_);
  for (HANDLE h : printers_) ClosePrinter(h);
  DrvDisableDriver();
  // Everything the tests made is gone again.
  if (blocksMayShrink_)
    EXPECT_LE(plat::LiveMemoryBlocks(), blocks_);
  else
    EXPECT_EQ(plat::LiveMemoryBlocks(), blocks_);
  EXPECT_EQ(plat::gdi::LiveEngineObjects().surfaces, surfaces_);
  EXPECT_EQ(plat::gdi::LiveEngineObjects().palettes, palettes_);
  DllMain(driver_, DLL_PROCESS_DETACH, nullptr);
  // The path is global and would otherwise carry over into the next test.
  g_wszDriverPath[0] = 0;
  if (driver_) FreeLibrary(driver_);
  if (ui_) FreeLibrary(ui_);
  DeleteCriticalSection(&lock_);
}

DriverDevmode EnableTest::DefaultDevmode(const std::u16string& model) {
  DriverDevmode dm{};
  const ModelCapabilityRecord* cap = GetModelCapabilities(model.c_str());
  // The first lookup can come back empty when the model is not loaded yet, so it is loaded and
  // looked up again. If that fails too, the test is marked failed and a zeroed DEVMODE is
  // returned.
  if (cap == nullptr && LoadModelData(model.c_str())) cap = GetModelCapabilities(model.c_str());
  EXPECT_NE(cap, nullptr);
  if (cap) BuildDefaultDevmode(&dm, cap, PrinterOf(model).c_str(), model.c_str());
  return dm;
}

HANDLE EnableTest::Printer(const std::u16string& model) {
  std::u16string name = PrinterOf(model);
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
  EXPECT_TRUE(OpenPrinterW(name.data(), &h, &d));
  // TearDown closes what is listed here, so callers must not close the handle themselves.
  if (h) printers_.push_back(h);
  return h;
}

Enabled EnableTest::Enable(const std::u16string& model, const DEVMODEW* pdm) {
  Enabled e;
  HANDLE h = Printer(model);
  std::u16string name = PrinterOf(model);
  DHPDEV d =
      DrvEnablePDEV(const_cast<DEVMODEW*>(pdm), nullptr, 0, nullptr, sizeof e.gdi,
                    reinterpret_cast<ULONG*>(&e.gdi), sizeof e.devinfo, &e.devinfo, hdev_, name.data(), h);
  e.pdev = reinterpret_cast<DriverPdev*>(d);
  // Completion runs only when enabling gave a record. Otherwise pdev stays null for the caller to
  // test.
  if (e.pdev) {
    plat::gdi::SetDevicePdev(hdev_, d);
    DrvCompletePDEV(d, hdev_);
  }
  return e;
}

void EnableTest::Disable(DriverPdev* pdev) {
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
}

}  // namespace enable_test
