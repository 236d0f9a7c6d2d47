// VRDCWNXT.DLL stand-in: scripted addresses and answers, every call logged.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "netopt/netopt.h"

namespace {

// Plays a network option library from scripted tables: a printer name leads to an address, and the
// address leads to an answer. The NetOpt* setters fill the tables, the three library exports look
// things up there and append to the call log, and NetOptCalls hands that log out. Every export
// holds the one State's lock for its whole run, so Log appends without locking and must be called
// with the lock held.
constexpr char kAnswerKey[] = "SOFTWARE\\Corvane\\Zeb Tolbrix\\Printers\\";

struct Answer {
  int result = 0;
  bool store = false;
  std::string value;
  DWORD type = REG_BINARY;
};

struct State {
  std::mutex lock;
  std::map<std::string, std::string> addresses;  // printer -> address
  std::map<std::string, bool> ports;
  std::map<std::string, Answer> answers;  // address -> answer
  std::vector<NETOPT_CALL> calls;
};

// Freed with the module, as its callers load and free it.
State& S() {
  static State s;
  return s;
}

std::string Str(LPCSTR s) {
  return s ? std::string(s) : std::string();
}

// Keeps at most size - 1 bytes and adds the NUL: with size 32, a 40-byte text is cut to 31. The
// size must be at least 1, because size - 1 would wrap for 0.
void Copy(char* out, size_t size, const std::string& s) {
  size_t n = s.size() < size - 1 ? s.size() : size - 1;
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

void Log(const char* call, const std::string& name, DWORD flags, const std::string& items, int result) {
  NETOPT_CALL c = {};
  Copy(c.szCall, sizeof c.szCall, call);
  Copy(c.szName, sizeof c.szName, name);
  c.dwItemFlags = flags;
  Copy(c.szItemList, sizeof c.szItemList, items);
  c.iResult = result;
  S().calls.push_back(c);
}

// Windows 8.1 and later report version 6.2 to a program whose manifest does not name them, which
// still passes this test.
bool VistaOrLater() {
  OSVERSIONINFOA v = {};
  v.dwOSVersionInfoSize = sizeof v;
  return GetVersionExA(&v) && v.dwMajorVersion >= 6;
}

bool StoreAnswer(const std::string& address, const Answer& a) {
  std::string path = std::string(kAnswerKey) + address;
  HKEY key;
  if (RegCreateKeyExA(VistaOrLater() ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  LONG r = RegSetValueExA(key, "Value", 0, a.type, reinterpret_cast<const BYTE*>(a.value.data()),
                          DWORD(a.value.size()));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

}  // namespace

DLLEXPORT BOOL WINAPI IsValidPort(LPCSTR pPortName) {
  std::lock_guard<std::mutex> g(S().lock);
  auto it = S().ports.find(Str(pPortName));
  BOOL valid = it != S().ports.end() && it->second;
  Log("IsValidPort", Str(pPortName), 0, "", valid);
  return valid;
}

DLLEXPORT BOOL WINAPI GetIPAddress(LPCSTR pPrinterName, LPSTR pBuffer, DWORD cbBuffer) {
  std::lock_guard<std::mutex> g(S().lock);
  auto it = S().addresses.find(Str(pPrinterName));
  // A buffer of size 0 has to be refused here, since Copy needs room for at least the NUL.
  BOOL known = it != S().addresses.end() && pBuffer && cbBuffer;
  if (known) Copy(pBuffer, cbBuffer, it->second);
  Log("GetIPAddress", Str(pPrinterName), 0, "", known);
  return known;
}

DLLEXPORT int WINAPI ReadPrinterOptionItemFlag32(LPCSTR pPrinterName, DWORD, DWORD, DWORD, DWORD dwItemFlags,
                                                 LPCSTR pItemList) {
  std::lock_guard<std::mutex> g(S().lock);
  int result = 0;
  auto address = S().addresses.find(Str(pPrinterName));
  if (address != S().addresses.end()) {
    auto answer = S().answers.find(address->second);
    if (answer != S().answers.end()) {
      result = answer->second.result;
      // A failed registry write turns the scripted result into 0, so a caller is not told of a
      // value that was never stored. An answer without a value leaves the registry alone and keeps
      // its result.
      if (answer->second.store && !StoreAnswer(address->second, answer->second)) result = 0;
    }
  }
  Log("ReadPrinterOptionItemFlag32", Str(pPrinterName), dwItemFlags, Str(pItemList), result);
  return result;
}

DLLEXPORT void WINAPI NetOptSetAddress(LPCSTR pPrinterName, LPCSTR pAddress) {
  std::lock_guard<std::mutex> g(S().lock);
  if (pAddress)
    S().addresses[Str(pPrinterName)] = pAddress;
  else
    S().addresses.erase(Str(pPrinterName));
}

DLLEXPORT void WINAPI NetOptSetValidPort(LPCSTR pPortName, BOOL bValid) {
  std::lock_guard<std::mutex> g(S().lock);
  S().ports[Str(pPortName)] = bValid != FALSE;
}

DLLEXPORT void WINAPI NetOptSetAnswer(LPCSTR pAddress, int iResult, LPCSTR pValue, DWORD cbValue) {
  std::lock_guard<std::mutex> g(S().lock);
  Answer a;
  a.result = iResult;
  a.store = pValue != nullptr;
  if (pValue && cbValue == DWORD(-1)) {
    // The extra byte takes in the NUL, which REG_SZ data should include: "ABC" is stored as 4
    // bytes.
    a.value.assign(pValue, std::strlen(pValue) + 1);
    a.type = REG_SZ;
  } else if (pValue) {
    a.value.assign(pValue, cbValue);
  }
  S().answers[Str(pAddress)] = a;
}

DLLEXPORT DWORD WINAPI NetOptCalls(NETOPT_CALL* pCalls, DWORD cMax) {
  std::lock_guard<std::mutex> g(S().lock);
  // The full count is returned even when fewer calls are copied, so a caller can pass null first
  // and size its array from the result.
  DWORD n = DWORD(S().calls.size());
  for (DWORD i = 0; pCalls && i < n && i < cMax; ++i) pCalls[i] = S().calls[i];
  return n;
}

DLLEXPORT void WINAPI NetOptReset(void) {
  std::lock_guard<std::mutex> g(S().lock);
  S().addresses.clear();
  S().ports.clear();
  S().answers.clear();
  S().calls.clear();
}
