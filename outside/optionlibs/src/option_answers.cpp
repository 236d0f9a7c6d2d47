/*
 * Keeps the scripted answers, the data file path and the call log behind one mutex. An entry point
 * of either library fetches its answer here, may have the mask written to an INI file, and then
 * logs the call; the OptLib* exports script and read back the same State. Functions that touch the
 * State lock it themselves and the mutex is not recursive, so they must not be called with it
 * held.
 */
#include "option_answers.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr char kDefaultDataFile[] = "C:\\ProgramData\\Corvane\\QXLANVEX.DAT";

struct State {
  std::mutex lock;
  std::map<std::string, OPTLIB_ANSWER> answers;
  std::string dataFile = kDefaultDataFile;
  std::vector<OPTLIB_CALL> calls;
};

State& S() {
  static State s;
  return s;
}

std::string Str(LPCSTR s) {
  return s ? std::string(s) : std::string();
}

void Copy(char* out, size_t size, const std::string& s) {
  size_t n = s.size() < size - 1 ? s.size() : size - 1;
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

}  // namespace

namespace optlib {

bool FindAnswer(LPCSTR printer, OPTLIB_ANSWER* out) {
  std::lock_guard<std::mutex> g(S().lock);
  auto it = S().answers.find(Str(printer));
  // The output is left untouched here, so the caller has to initialise it to get a defined answer.
  if (it == S().answers.end()) return false;
  *out = it->second;
  return true;
}

void Log(const char* call, LPCSTR printer, DWORD flags, int result) {
  std::lock_guard<std::mutex> g(S().lock);
  OPTLIB_CALL c = {};
  Copy(c.szCall, sizeof c.szCall, call);
  Copy(c.szPrinter, sizeof c.szPrinter, Str(printer));
  c.dwFlags = flags;
  c.iResult = result;
  S().calls.push_back(c);
}

bool WriteInstalled(const std::string& dataFile, LPCSTR printer, LONG mask) {
  std::string value = std::to_string(mask);
  return WritePrivateProfileStringA(printer, "Installed", value.c_str(), dataFile.c_str()) != FALSE;
}

std::string DataFile() {
  std::lock_guard<std::mutex> g(S().lock);
  // Returned by value: the copy is made before the guard releases the lock, so a later change of
  // the path cannot disturb the caller's string.
  return S().dataFile;
}

}  // namespace optlib

DLLEXPORT void WINAPI OptLibSetAnswer(LPCSTR pPrinterName, const OPTLIB_ANSWER* pAnswer) {
  std::lock_guard<std::mutex> g(S().lock);
  if (pAnswer)
    S().answers[Str(pPrinterName)] = *pAnswer;
  else
    S().answers.erase(Str(pPrinterName));
}

DLLEXPORT void WINAPI OptLibSetDataFile(LPCSTR pPath) {
  std::lock_guard<std::mutex> g(S().lock);
  S().dataFile = pPath ? pPath : kDefaultDataFile;
}

DLLEXPORT DWORD WINAPI OptLibCalls(OPTLIB_CALL* pCalls, DWORD cMax) {
  std::lock_guard<std::mutex> g(S().lock);
  DWORD n = DWORD(S().calls.size());
  for (DWORD i = 0; pCalls && i < n && i < cMax; ++i) pCalls[i] = S().calls[i];
  return n;
}

DLLEXPORT void WINAPI OptLibReset(void) {
  std::lock_guard<std::mutex> g(S().lock);
  S().answers.clear();
  S().dataFile = kDefaultDataFile;
  S().calls.clear();
}
