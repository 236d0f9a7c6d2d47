// DCSSCRPT.DLL: a sensor-density loader with scripted answers, put in the
// driver folder under the loader's name. Each call takes the next result
// word (the last one repeats) and writes the scripted text.
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/windows.h"

namespace {
std::mutex g_lock;
std::vector<DWORD> g_answers{0};
std::vector<char> g_text;
DWORD g_calls = 0;
}  // namespace

extern "C" {

DLLEXPORT int WINAPI DCS_GetSensorDensityW(LPCWSTR, char* text, DWORD) {
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD answer = g_answers[g_calls < g_answers.size() ? g_calls : g_answers.size() - 1];
  ++g_calls;
  if (text && !g_text.empty()) std::memcpy(text, g_text.data(), g_text.size() < 511 ? g_text.size() : 511);
  return static_cast<int>(answer);
}

DLLEXPORT void WINAPI DcsScript(const DWORD* answers, DWORD count, LPCSTR text) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_answers.assign(answers, answers + count);
  if (g_answers.empty()) g_answers.push_back(0);
  g_text.clear();
  if (text) g_text.assign(text, text + std::strlen(text));
  g_calls = 0;
}

DLLEXPORT DWORD WINAPI DcsCalls(void) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_calls;
}

}  // extern "C"
