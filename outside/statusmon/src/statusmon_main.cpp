// The status-monitor stand-in: started by the language monitor's launcher
// as " EXEC2LM <printer>", it finds the printer's port, opens the port's
// shared status block and mutex by name and follows its script.
// Exit codes: 0 done, 2 bad command line or script, 3 no block or mutex,
// 4 no life-warning request came, N from "exit N".
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "status_script.h"

namespace {

// Field offsets of the shared status block.
constexpr DWORD kBlockSize = 4596;
constexpr size_t kWarningMode = 4, kKeepLastStatus = 28, kMonitorBusy = 160, kWarningProgramReady = 3504,
                 kWarningRequest = 3556, kWarningShown = 3560, kWarningAnswer = 3564;

// Gives an empty string on any failure, which main turns into exit code 3. The name is copied out
// because it points into the local buffer.
std::string PortOfPrinter(const std::string& printer) {
  HANDLE h = nullptr;
  std::string name = printer;
  if (!OpenPrinterA(name.data(), &h, nullptr)) return {};
  std::vector<BYTE> buffer(4096);
  DWORD needed = 0;
  std::string port;
  if (GetPrinterA(h, 2, buffer.data(), DWORD(buffer.size()), &needed)) {
    const char* p = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->pPortName;
    port = p ? p : "";
  }
  ClosePrinter(h);
  return port;
}

// The port name cut at its first ',' and without a trailing ':'.
std::string PortPart(std::string port) {
  // "USB001:,LPT1:" becomes "USB001". Without a comma the whole text is kept.
  port = port.substr(0, port.find(','));
  if (!port.empty() && port.back() == ':') port.pop_back();
  return port;
}

// Access to the shared block under its mutex. Open must succeed before any other method is used.
// While held_ is set, Lock and Unlock do nothing, so writes between Hold and Release keep the
// mutex throughout.
class Block {
 public:
  bool Open(const std::string& part) {
    mutex_ = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, ("QXLMDUMAROMUTEX_" + part).c_str());
    mapping_ = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE,
                                ("Global\\DUMARO_MON_SHEARD_INF_" + part).c_str());
    if (!mutex_ || !mapping_) return false;
    view_ = static_cast<BYTE*>(MapViewOfFile(mapping_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kBlockSize));
    // The block's first DWORD must hold its own size, 4596; otherwise it is refused like a missing
    // one.
    return view_ && Read(0) == kBlockSize;
  }
  void Lock() {
    if (!held_) WaitForSingleObject(mutex_, INFINITE);
  }
  void Unlock() {
    if (!held_) ReleaseMutex(mutex_);
  }
  DWORD Read(size_t offset) {
    DWORD v;
    std::memcpy(&v, view_ + offset, 4);
    return v;
  }
  void Write(size_t offset, DWORD v) {
    Lock();
    std::memcpy(view_ + offset, &v, 4);
    Unlock();
  }
  DWORD Locked(size_t offset) {
    Lock();
    DWORD v = Read(offset);
    Unlock();
    return v;
  }
  void WriteText(size_t offset, const std::string& text, size_t field) {
    Lock();
    // Clears the old text first, then copies at most field - 1 bytes, so the field always ends in
    // a zero.
    std::memset(view_ + offset, 0, field);
    std::memcpy(view_ + offset, text.data(), std::min(text.size(), field - 1));
    Unlock();
  }
  void Hold() {
    if (!held_) WaitForSingleObject(mutex_, INFINITE);
    held_ = true;
  }
  void Release() {
    if (held_) ReleaseMutex(mutex_);
    held_ = false;
  }

 private:
  HANDLE mutex_ = nullptr, mapping_ = nullptr;
  BYTE* view_ = nullptr;
  bool held_ = false;
};

// Waits for the monitor's request, shows it, answers and clears it.
bool Answer(Block& block, DWORD answer, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (block.Locked(kWarningRequest) != 1) {
    // The unsigned difference stays right when the tick count wraps. The request is tested before
    // the time, so even a wait of 0 looks once.
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(10);
  }
  block.Write(kWarningShown, 1);
  block.Write(kWarningAnswer, answer);
  // Cleared last: each write takes the mutex separately, so a monitor that sees the request gone
  // finds the answer already in place.
  block.Write(kWarningRequest, 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string printer;
  bool seen = false;
  for (int i = 0; i < argc; ++i) {
    // Comes before the test for EXEC2LM, so that word stays out of the name. The words after it
    // are joined with single spaces, as in "Kalto-C Color 1".
    if (seen) printer += (printer.empty() ? "" : " ") + std::string(argv[i]);
    if (std::string(argv[i]) == "EXEC2LM") seen = true;
  }
  std::ifstream file("statusmon.txt");
  std::stringstream text;
  text << file.rdbuf();
  std::vector<statusmon::Step> steps;
  size_t bad = 0;
  // The whole script is parsed before the block is opened, so a mistake on its last line still
  // leaves the block untouched.
  if (printer.empty() || !statusmon::ParseScript(text.str(), &steps, &bad)) return 2;
  Block block;
  std::string port = PortOfPrinter(printer);
  if (port.empty() || !block.Open(PortPart(port))) return 3;
  for (const statusmon::Step& s : steps) {
    if (s.verb == "mode") block.WriteText(kWarningMode, s.text, 16);
    if (s.verb == "busy") block.Write(kMonitorBusy, DWORD(s.a));
    if (s.verb == "keep") block.Write(kKeepLastStatus, DWORD(s.a));
    if (s.verb == "ready") block.Write(kWarningProgramReady, 1);
    if (s.verb == "answer" && !Answer(block, DWORD(s.a), DWORD(s.b))) return 4;
    if (s.verb == "sleep") Sleep(DWORD(s.a));
    if (s.verb == "hold") block.Hold();
    if (s.verb == "release") block.Release();
    // Skips the Release at the end of main, so a held mutex is left for the system to mark as
    // abandoned.
    if (s.verb == "die") std::_Exit(9);
    if (s.verb == "exit") return int(s.a);
  }
  // Lets go of a mutex the script held without a "release" step; does nothing otherwise.
  block.Release();
  return 0;
}
