// The 64-bit side of the cross-bitness tests: the spooler of a platform
// root (PLATFORM_ROOT) with the 64-bit language monitor above the port
// monitor stand-in on USB001. The 32-bit test process installed the driver
// and the printer; this process prints through the monitor.
//   crossbit_peer64 publish    prints a document, says "ready" and keeps the
//                              port (and its status block) open until a line
//                              comes on its input
//   crossbit_peer64 densities  prints the loader's request job, so that the
//                              monitor asks the printer and stores the answer
//   crossbit_peer64 mutex <name>  serves a named mutex, a line of its input
//                              at a time:
//                                fork      starts a child that takes and releases
//                                          the mutex without pause; says its pid
//                                reap <pid>  waits for that child to end
//                                hold      takes the mutex; says the result
//                                wait      waits up to 5 s; says the result and
//                                          releases what it took
// Exit code 0 when every step worked.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "../mutex_spinner.h"
#include "platform/windows.h"
#include "platform_testing/install.h"
#include "portmon/portmon.h"
#include "print_setup/monitor_install.h"
#include "simprinter/sim_printer.h"

namespace {

constexpr LPCWSTR kPortMonitor = u"Sim Port";
constexpr LPCWSTR kLanguageMonitor = u"Kalto-C Language Monitor";
constexpr LPCWSTR kPort = u"USB001";
constexpr const char* kPrinter = "Kalto-C Color 1";
// The toner strengths the printer's sensor reports; the 32-bit test expects
// the same.
constexpr double kStrength[4] = {1.1, 0.9, 1.0, 0.8};

bool Fail(const std::string& what) {
  std::fprintf(stderr, "crossbit_peer64: %s (%u)\n", what.c_str(), unsigned(GetLastError()));
  return false;
}

bool SetUpSpooler(HMODULE* portMonitor) {
  std::string error;
  for (auto [name, dll] :
       {std::pair{kPortMonitor, "SIMPMON.DLL"}, std::pair{kLanguageMonitor, "PGMON075.DLL"}})
    if (!print_setup::InstallMonitor(name, plat_testing::BuiltBinDir(), dll, &error)) return Fail(error);
  if (!PlatSpoolerAddPort(kPort, kPortMonitor)) return Fail("AddPort");
  *portMonitor = LoadLibraryW(u"SIMPMON.DLL");
  if (!*portMonitor) return Fail("LoadLibrary SIMPMON.DLL");
  auto printerOf = reinterpret_cast<PFN_PortMonPrinter>(GetProcAddress(*portMonitor, "PortMonPrinter"));
  simprinter::Printer* printer = printerOf ? printerOf(kPort) : nullptr;
  if (!printer) return Fail("PortMonPrinter");
  printer->SetDeviceId("MFG:Acme;CMD:PJL,KALTOC;MDL:Color 1;");
  for (int toner = 0; toner < 4; ++toner) printer->SetTonerStrength(toner, kStrength[toner]);
  return true;
}

bool PrintDocument(DWORD level, const void* docInfo, const std::string& data) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSA use{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterA(const_cast<LPSTR>(kPrinter), &h, &use)) return Fail("OpenPrinter");
  bool ok = StartDocPrinterA(h, level, static_cast<LPBYTE>(const_cast<void*>(docInfo))) != 0;
  DWORD written = 0;
  ok = ok && WritePrinter(h, const_cast<char*>(data.data()), DWORD(data.size()), &written) &&
       written == data.size();
  ok = EndDocPrinter(h) && ok;
  ClosePrinter(h);
  return ok || Fail("printing");
}

bool Publish() {
  DOC_INFO_1A doc{const_cast<LPSTR>("Crossbit status"), nullptr, const_cast<LPSTR>("RAW")};
  if (!PrintDocument(1, &doc, "\x1B%-12345X@PJL JOB NAME=\"crossbit\"\r\nKALTO-C DATA\x1B%-12345X"))
    return false;
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);
  return true;
}

bool RequestDensities() {
  DOC_INFO_3A doc{const_cast<LPSTR>("DCSAdjust"), nullptr, nullptr, DI_CHANNEL};
  return PrintDocument(3, &doc, "ZebXferAdjustDCS");
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

bool ServeMutex(const char* name) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (!mutex) return Fail("CreateMutex");
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "fork") {
      Say(std::to_string(crossbit::ForkMutexSpinner(mutex)));
    } else if (line.rfind("reap ", 0) == 0) {
      ::waitpid(pid_t(std::stol(line.substr(5))), nullptr, 0);
      Say("reaped");
    } else if (line == "hold") {
      Say(std::to_string(WaitForSingleObject(mutex, INFINITE)));
    } else if (line == "wait") {
      DWORD r = WaitForSingleObject(mutex, 5000);
      if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(mutex);
      Say(std::to_string(r));
    }
  }
  CloseHandle(mutex);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "mutex" && argc > 2) return ServeMutex(argv[2]) ? 0 : 1;
  HMODULE portMonitor = nullptr;
  bool ok = SetUpSpooler(&portMonitor);
  if (ok && command == "publish")
    ok = Publish();
  else if (ok && command == "densities")
    ok = RequestDensities();
  else if (ok)
    ok = Fail("unknown command " + command);
  PlatSpoolerShutdownMonitors();
  if (portMonitor) {
    reinterpret_cast<PFN_PortMonReset>(GetProcAddress(portMonitor, "PortMonReset"))();
    FreeLibrary(portMonitor);
  }
  return ok ? 0 : 1;
}
