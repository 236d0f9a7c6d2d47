/*
 * Loads the installed driver's recorder and forwarder DLLs, drains their logs into vectors for the
 * tests, and can run the colour set-up by itself. SetUp loads both modules after the base fixture
 * has installed the driver; TearDown releases them before the base detaches the core. Reading a
 * log also empties it, so a call to TakeEscapes or TakeEvents returns what was recorded since the
 * one before. UseScriptedDensityLoader must run before ScriptDensities or DensityCalls, which look
 * up their exports in the module it loads.
 */
#include "print_scenario_fixture.h"

#include <filesystem>

#include "driverdata/driver_data_file.h"
#include "driverdata/model_cache.h"
#include "driverdata/spooler_info.h"
#include "ui_core/document_events.h"

namespace scenario {
namespace {

// The step through a plain void function pointer avoids the compiler's warning about casting
// between unrelated function types. T has to match the export's real signature and calling
// convention, because nothing checks it.
template <typename T>
T Bind(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

plat_testing::DriverInstallOptions PrintScenarioTest::InstallOptions() const {
  plat_testing::DriverInstallOptions o = AttachedDriverTest::InstallOptions();
  // SetUp loads the same two files by path, so these names and the ones there have to change
  // together.
  o.driverFile = u"VRDXUMRC.DLL";
  o.configFile = u"VRDXUIFW.DLL";
  return o;
}

void PrintScenarioTest::SetUp() {
  AttachedDriverTest::SetUp();
  // A failed ASSERT leaves only the base SetUp, so without this check the loads below would run
  // with no driver installed.
  if (HasFatalFailure()) return;
  forwarder_ = LoadLibraryW(DriverFile(u"VRDXUIFW.DLL").c_str());
  recorder_ = LoadLibraryW(DriverFile(u"VRDXUMRC.DLL").c_str());
  ASSERT_NE(forwarder_, nullptr);
  ASSERT_NE(recorder_, nullptr);
  LoadDriverData(kPrinterName, nullptr, FALSE);
  // The printer name doubles as the model name, since the base fixture installs the driver under
  // kPrinterName.
  ASSERT_NE(GetModelCapabilities(kPrinterName), nullptr);
}

void PrintScenarioTest::TearDown() {
  if (forwarder_) {
    // The forwarder holds a pointer into the core, so it is cleared before the base TearDown
    // detaches the core. The null checks matter because TearDown also runs when SetUp stopped
    // early.
    ForwardEvents(false);
    FreeLibrary(forwarder_);
  }
  if (recorder_) FreeLibrary(recorder_);
  if (densities_) FreeLibrary(densities_);
  AttachedDriverTest::TearDown();
}

DriverDevmode PrintScenarioTest::DefaultDevmode() {
  DriverDevmode dm{};
  EXPECT_TRUE(BuildPrinterDefaultDevmode(&dm, kPrinterName, printer_));
  dm.UDIgnoreDCS = 1;
  return dm;
}

void PrintScenarioTest::ForwardEvents(bool on) {
  using Fn = void(WINAPI*)(PFN_DrvDocumentEvent);
  // The address is that of the DrvDocumentEvent linked into this test, not an export of an
  // installed DLL.
  Bind<Fn>(forwarder_, "ForwardDocumentEvents")(on ? &DrvDocumentEvent : nullptr);
}

std::vector<Escape> PrintScenarioTest::TakeEscapes() {
  using CountFn = DWORD(WINAPI*)();
  using GetFn = BOOL(WINAPI*)(DWORD, ULONG*, ULONG*, BYTE*, DWORD, ULONG*, ULONG*, ULONG*);
  using ClearFn = void(WINAPI*)();
  std::vector<Escape> out;
  DWORD n = Bind<CountFn>(recorder_, "RecordedEscapeCount")();
  auto get = Bind<GetFn>(recorder_, "RecordedEscape");
  for (DWORD i = 0; i < n; ++i) {
    Escape e;
    // The first call passes no buffer and obtains the length; the second fetches the bytes. A
    // 148-byte input sets data to 148, then the vector is sized and filled. The length is kept
    // apart from cjIn, which can be 1 with no bytes at all.
    ULONG data = 0;
    get(i, &e.code, &e.cjIn, nullptr, 0, &data, &e.result, &e.out);
    e.bytes.resize(data);
    get(i, &e.code, &e.cjIn, e.bytes.data(), data, &data, &e.result, &e.out);
    out.push_back(std::move(e));
  }
  Bind<ClearFn>(recorder_, "ClearRecordedEscapes")();
  return out;
}

std::vector<Event> PrintScenarioTest::TakeEvents() {
  using CountFn = DWORD(WINAPI*)();
  using GetFn = BOOL(WINAPI*)(DWORD, int*, HDC*, const void**, const void**, int*);
  using ClearFn = void(WINAPI*)();
  std::vector<Event> out;
  DWORD n = Bind<CountFn>(forwarder_, "RecordedEventCount")();
  auto get = Bind<GetFn>(forwarder_, "RecordedEvent");
  for (DWORD i = 0; i < n; ++i) {
    Event e;
    get(i, &e.event, &e.hdc, &e.handedIn, &e.handedOut, &e.result);
    out.push_back(e);
  }
  Bind<ClearFn>(forwarder_, "ClearRecordedEvents")();
  return out;
}

std::vector<std::u16string> PrintScenarioTest::CacheFiles() {
  std::vector<std::u16string> names;
  WCHAR folder[MAX_PATH] = {};
  if (!GetUserDataFolder(folder, MAX_PATH)) return names;
  std::string host = root_.Host(folder);
  if (!std::filesystem::exists(host)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(host)) {
    std::string name = entry.path().filename().string();
    // In "VRDXCMS0.BIN" the prefix fills positions 0 to 6, one free character sits at 7 and the
    // extension starts at 8, 12 in all. Testing the size first keeps substr in range.
    if (name.size() == 12 && name.rfind("VRDXCMS", 0) == 0 && name.substr(8) == ".BIN")
      names.push_back(std::u16string(name.begin(), name.end()));
  }
  // Directory iteration has no defined order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

void PrintScenarioTest::UseScriptedDensityLoader() {
  std::filesystem::copy_file(plat_testing::BinaryDir() + "/bin/DCSSCRPT.DLL",
                             root_.Host(DriverFile(u"VRDXLDCS.DLL")),
                             std::filesystem::copy_options::overwrite_existing);
  // The load follows the copy, so the module mapped here is the scripted one.
  densities_ = LoadLibraryW(DriverFile(u"VRDXLDCS.DLL").c_str());
  ASSERT_NE(densities_, nullptr);
}

void PrintScenarioTest::ScriptDensities(const std::vector<DWORD>& answers) {
  using Fn = void(WINAPI*)(const DWORD*, DWORD, LPCSTR);
  Bind<Fn>(densities_, "DcsScript")(answers.data(), DWORD(answers.size()), nullptr);
}

DWORD PrintScenarioTest::DensityCalls() {
  using Fn = DWORD(WINAPI*)();
  return Bind<Fn>(densities_, "DcsCalls")();
}

PrintScenarioTest::PipelineRun PrintScenarioTest::RunPipeline(DriverDevmode dm) {
  PipelineRun run;
  // With events answered by the forwarder, CreateDCW and StartDocW do not run the core's own job
  // start, and the direct call below is what gets measured.
  ForwardEvents(false);
  HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, &dm.dm);
  EXPECT_NE(hdc, nullptr);
  if (!hdc) return run;
  DOCINFOW doc{sizeof(DOCINFOW), u"Colour", nullptr, nullptr, 0};
  int job = StartDocW(hdc, &doc);
  EXPECT_GT(job, 0);
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(printer_));
  EXPECT_NE(info, nullptr);
  // Drops what DC creation and StartDocW sent, leaving the log empty for the call under test.
  TakeEscapes();
  // Without printer info the call is skipped and the result stays at -1.
  if (info) run.result = SetupColorPipeline(printer_, hdc, info, &dm, nullptr, DWORD(job));
  run.escapes = TakeEscapes();
  if (info) GlobalFree(info);
  AbortDoc(hdc);
  DeleteDC(hdc);
  return run;
}

std::vector<ULONG> Codes(const std::vector<Escape>& escapes) {
  std::vector<ULONG> codes;
  for (const Escape& e : escapes) codes.push_back(e.code);
  return codes;
}

std::vector<Escape> OfCode(const std::vector<Escape>& escapes, ULONG code) {
  std::vector<Escape> out;
  for (const Escape& e : escapes)
    if (e.code == code) out.push_back(e);
  return out;
}

}  // namespace scenario
