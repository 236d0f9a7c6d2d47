// VRDXUMRC.DLL: a rendering driver that is the installed VRDX_UM.DLL with
// every DrvEscape recorded (code, input bytes, result) on its way through.
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/windows.h"

namespace {

struct RecordedCall {
  ULONG code;
  ULONG cjIn;  // some codes carry a value here and no data
  std::vector<BYTE> input;
  ULONG result;
  ULONG out;  // the first four output bytes after the call
};

std::mutex g_lock;
std::vector<RecordedCall> g_escapes;
PFN_DrvEscape g_realEscape = nullptr;
DRVFN g_table[INDEX_LAST];
HMODULE g_real = nullptr;
HINSTANCE g_self = nullptr;

// The real driver beside this one in the driver folder.
HMODULE LoadRealDriver() {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(g_self, path, MAX_PATH);
  while (n > 0 && path[n - 1] != u'\\') --n;
  if (n == 0 || n + 12 >= MAX_PATH) return nullptr;
  lstrcpynW(path + n, u"VRDX_UM.DLL", MAX_PATH - n);
  return LoadLibraryW(path);
}

ULONG APIENTRY RecordingEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  RecordedCall e{iEsc, cjIn, {}, 0, 0};
  if (pvIn && cjIn) e.input.assign(static_cast<BYTE*>(pvIn), static_cast<BYTE*>(pvIn) + cjIn);
  e.result = g_realEscape ? g_realEscape(pso, iEsc, cjIn, pvIn, cjOut, pvOut) : 0;
  if (pvOut && cjOut >= sizeof(ULONG)) std::memcpy(&e.out, pvOut, sizeof(ULONG));
  std::lock_guard<std::mutex> guard(g_lock);
  g_escapes.push_back(std::move(e));
  return g_escapes.back().result;
}

}  // namespace

extern "C" {

DLLEXPORT BOOL WINAPI DllMain(HINSTANCE hinst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = hinst;
  if (reason == DLL_PROCESS_DETACH && g_real) FreeLibrary(g_real);
  return TRUE;
}

DLLEXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  if (!g_real) g_real = LoadRealDriver();
  auto enable =
      g_real ? reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(g_real, "DrvEnableDriver")) : nullptr;
  if (!enable || !enable(iEngineVersion, cj, pded)) return FALSE;
  ULONG n = pded->c < INDEX_LAST ? pded->c : INDEX_LAST;
  for (ULONG i = 0; i < n; ++i) {
    g_table[i] = pded->pdrvfn[i];
    if (g_table[i].iFunc == INDEX_DrvEscape) {
      g_realEscape = reinterpret_cast<PFN_DrvEscape>(reinterpret_cast<void (*)()>(g_table[i].pfn));
      g_table[i].pfn = reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&RecordingEscape));
    }
  }
  pded->c = n;
  pded->pdrvfn = g_table;
  return TRUE;
}

// The escapes so far: their count; with an index, that escape's code, cjIn,
// input bytes (none when the caller passed no data), result and output.
DLLEXPORT DWORD WINAPI RecordedEscapeCount(void) {
  std::lock_guard<std::mutex> guard(g_lock);
  return DWORD(g_escapes.size());
}

DLLEXPORT BOOL WINAPI RecordedEscape(DWORD index, ULONG* code, ULONG* cjIn, BYTE* bytes, DWORD cbBytes,
                                     ULONG* cbData, ULONG* result, ULONG* out) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (index >= g_escapes.size()) return FALSE;
  const RecordedCall& e = g_escapes[index];
  *code = e.code;
  *cjIn = e.cjIn;
  *cbData = ULONG(e.input.size());
  *result = e.result;
  *out = e.out;
  if (bytes && !e.input.empty())
    std::memcpy(bytes, e.input.data(), e.input.size() < cbBytes ? e.input.size() : cbBytes);
  return TRUE;
}

DLLEXPORT void WINAPI ClearRecordedEscapes(void) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_escapes.clear();
}

}  // extern "C"
