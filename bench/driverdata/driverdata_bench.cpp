// LoadDriverData cold and warm, and ParseModelData of one fixture model, on
// a platform root with the driver's data files installed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "driverdata/common_tables.h"
#include "driverdata/host.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_data.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
constexpr char16_t kModel[] = u"Kalto-C Golden";

class Machine {
 public:
  Machine() {
    namespace fs = std::filesystem;
    std::string folder = root_.Host(kDriverFolder);
    fs::create_directories(folder);
    fs::create_directories(root_.Host(u"C:\\ProgramData\\Corvane\\Drv\\VRDX"));
    std::string testdata = plat_testing::SourceDir() + "/testdata/";
    for (const char* f : {"VRDX.DAT", "VRDXPAPR.INI", "VRDXUSER.INI"})
      fs::copy_file(testdata + f, folder + "/" + f, fs::copy_options::overwrite_existing);
    for (const char* f : {"GOLDDEF.INI", "GOLDCUS.INI"})
      fs::copy_file(testdata + "models/" + f, folder + "/" + f, fs::copy_options::overwrite_existing);
    // Aged like installed files: the platform re-reads files younger than
    // two seconds, which would time its re-read instead of the caches.
    const auto installed = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) fs::last_write_time(entry.path(), installed);
    std::string gray = plat_testing::BinaryDir() + "/bin/VRDXGRAY.DLL";
    fs::copy_file(gray, folder + "/VRDXGRAY.DLL", fs::copy_options::overwrite_existing);
    // Any module does as the host DLL: only its folder counts.
    fs::copy_file(gray, folder + "/VRDX_UI.DLL", fs::copy_options::overwrite_existing);
    InitializeCriticalSection(&lock_);
    host_.variant = DriverVariantInterface;
    host_.hModule = LoadLibraryW((std::u16string(kDriverFolder) + u"\\VRDX_UI.DLL").c_str());
    host_.lock = &lock_;
    SetDriverDataHost(&host_);
  }
  ~Machine() {
    FreeModelRecordTable();
    SetDriverDataHost(nullptr);
    if (host_.hModule) FreeLibrary(host_.hModule);
    DeleteCriticalSection(&lock_);
  }
  void RemoveCaches() { std::filesystem::remove_all(root_.Host(u"C:\\ProgramData\\Corvane\\Drv\\VRDX")); }

 private:
  plat_testing::ScopedPlatformRoot root_;
  CRITICAL_SECTION lock_{};
  DriverDataHost host_{};
};

// No table and no cache files: everything is parsed and written.
void BM_LoadDriverDataCold(benchmark::State& state) {
  Machine machine;
  for (auto _ : state) {
    state.PauseTiming();
    FreeModelRecordTable();
    machine.RemoveCaches();
    state.ResumeTiming();
    SHORT stamp[6] = {};
    benchmark::DoNotOptimize(LoadDriverData(kModel, stamp, FALSE));
  }
}
BENCHMARK(BM_LoadDriverDataCold)->Unit(benchmark::kMicrosecond);

// A new process: the caches are sound and are read.
void BM_LoadDriverDataFromCaches(benchmark::State& state) {
  Machine machine;
  LoadDriverData(kModel, nullptr, FALSE);
  for (auto _ : state) {
    state.PauseTiming();
    FreeModelRecordTable();
    state.ResumeTiming();
    SHORT stamp[6] = {};
    benchmark::DoNotOptimize(LoadDriverData(kModel, stamp, FALSE));
  }
}
BENCHMARK(BM_LoadDriverDataFromCaches)->Unit(benchmark::kMicrosecond);

// The record is loaded: only the version stamps are checked.
void BM_LoadDriverDataWarm(benchmark::State& state) {
  Machine machine;
  SHORT stamp[6] = {};
  LoadDriverData(kModel, stamp, FALSE);
  for (auto _ : state) benchmark::DoNotOptimize(LoadDriverData(kModel, stamp, FALSE));
}
BENCHMARK(BM_LoadDriverDataWarm)->Unit(benchmark::kMicrosecond);

void BM_ParseModelData(benchmark::State& state) {
  Machine machine;
  LoadDriverData(kModel, nullptr, FALSE);  // the common tables
  auto* record = new ModelRecord{};
  for (auto _ : state) benchmark::DoNotOptimize(ParseModelData(kModel, record));
  delete record;
}
BENCHMARK(BM_ParseModelData)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
