// Registry: one value write and one value read on a hive of several hundred
// values, as the language monitor writes its status (each write lands in the
// files, seen by every other process).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

// A machine hive with `values` DWORD values under one key, and that key open.
struct Hive {
  plat_testing::ScopedPlatformRoot root;
  HKEY key = nullptr;
  explicit Hive(int values) {
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Kalto-C", 0,
                    nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    for (int i = 0; i < values; ++i) {
      std::string n = "Value" + std::to_string(i);
      DWORD v = DWORD(i);
      RegSetValueExW(key, std::u16string(n.begin(), n.end()).c_str(), 0, REG_DWORD,
                     reinterpret_cast<BYTE*>(&v), 4);
    }
  }
  ~Hive() { RegCloseKey(key); }
};

void BM_RegSetValue(benchmark::State& state) {
  Hive hive(int(state.range(0)));
  DWORD v = 0;
  for (auto _ : state) {
    ++v;
    if (RegSetValueExW(hive.key, u"Status", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) != ERROR_SUCCESS)
      state.SkipWithError("RegSetValueExW failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegSetValue)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_RegQueryValue(benchmark::State& state) {
  Hive hive(int(state.range(0)));
  for (auto _ : state) {
    DWORD v = 0, size = 4;
    if (RegQueryValueExW(hive.key, u"Value7", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) !=
        ERROR_SUCCESS)
      state.SkipWithError("RegQueryValueExW failed");
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_RegQueryValue)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
