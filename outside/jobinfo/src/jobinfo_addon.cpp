// ZBJOBINF.DLL: the job-information library: the printing application's
// name and the job's PJL command bytes.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "jobinfo/jobinfo.h"

namespace {

// Answers two queries, for an application name and for command bytes, with whatever was set
// beforehand through the JobInfo* exports. All exports work on one shared state under its lock, so
// scripting and queries may come from different threads. Queries also leave traces there, call
// counts and a copy of the last request, which a test can read back until a reset.
constexpr DWORD kHalf = 60;

// The request record as the printer interface lays it out.
#pragma pack(push, 1)
struct Request {
  const char* printerName;
  const char* capabilityFile;
  INT32 jobId;
  INT32 pagesPerSheet;
  const char* appName;  // kind 2 only
};
#pragma pack(pop)

struct State {
  std::mutex lock;
  // Nonzero means no name is given until a script sets the result to 0.
  int appResult = 1;
  std::string first, second;
  std::vector<BYTE> command;
  JOBINFO_SEEN seen{};
  bool haveSeen = false;
  DWORD appCalls = 0, cmdCalls = 0;
};

State& S() {
  static State s;
  return s;
}

void CopyText(char* out, size_t room, const char* text) {
  // The target is left as it is on null; callers pass a freshly zeroed record, so the text is then
  // empty.
  if (!text) return;
  std::strncpy(out, text, room - 1);
  out[room - 1] = 0;
}

}  // namespace

extern "C" {

DLLEXPORT int WINAPI GetPrintingApplication(int, char* buffer, DWORD* size) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.appCalls;
  // Both halves must fit, 120 bytes in all. This test comes before the scripted result.
  if (!buffer || !size || *size < 2 * kHalf) return 1;
  if (s.appResult != 0) return s.appResult;
  std::memset(buffer, 0, 2 * kHalf);
  // Copies at most 59 bytes, so the zero from the memset still ends a longer name.
  std::memcpy(buffer, s.first.data(), std::min<size_t>(s.first.size(), kHalf - 1));
  std::memcpy(buffer + kHalf, s.second.data(), std::min<size_t>(s.second.size(), kHalf - 1));
  return 0;
}

DLLEXPORT int WINAPI GetJobInfoCmd(int kind, void* request, void* buffer, DWORD* size) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  // Counted before the arguments are checked, so refused calls are included.
  ++s.cmdCalls;
  if (!request || !size) return -1;
  Request r{};
  // For other kinds the record may end before appName, so that field is not read. With 8-byte
  // pointers this copies 24 bytes instead of 32.
  std::memcpy(&r, request, kind == 2 ? sizeof(Request) : offsetof(Request, appName));
  // Starts from an empty record so that no text of an earlier request remains. Size queries and
  // calls with too small a buffer are recorded too.
  s.seen = JOBINFO_SEEN{};
  s.seen.kind = kind;
  CopyText(s.seen.szPrinter, sizeof(s.seen.szPrinter), r.printerName);
  CopyText(s.seen.szCapabilityFile, sizeof(s.seen.szCapabilityFile), r.capabilityFile);
  s.seen.jobId = r.jobId;
  s.seen.pagesPerSheet = r.pagesPerSheet;
  if (kind == 2) CopyText(s.seen.szAppName, sizeof(s.seen.szAppName), r.appName);
  s.haveSeen = true;
  if (!buffer) {
    *size = static_cast<DWORD>(s.command.size());
    return 1;
  }
  // The caller's size is left unchanged on this failure.
  if (*size < s.command.size()) return -1;
  std::memcpy(buffer, s.command.data(), s.command.size());
  *size = static_cast<DWORD>(s.command.size());
  return 0;
}

DLLEXPORT void WINAPI JobInfoSetApplication(int result, LPCSTR first, LPCSTR second) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  s.appResult = result;
  // A std::string cannot be assigned a null pointer, so null becomes empty text.
  s.first = first ? first : "";
  s.second = second ? second : "";
}

DLLEXPORT void WINAPI JobInfoSetCommand(const BYTE* bytes, DWORD cb) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  // With null bytes the range is empty, whatever cb says.
  s.command.assign(bytes, bytes + (bytes ? cb : 0));
}

DLLEXPORT BOOL WINAPI JobInfoLastRequest(JOBINFO_SEEN* seen) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!seen || !s.haveSeen) return FALSE;
  *seen = s.seen;
  return TRUE;
}

DLLEXPORT DWORD WINAPI JobInfoCalls(LPCSTR exportName) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!exportName) return 0;
  if (std::strcmp(exportName, "GetPrintingApplication") == 0) return s.appCalls;
  if (std::strcmp(exportName, "GetJobInfoCmd") == 0) return s.cmdCalls;
  return 0;
}

DLLEXPORT void WINAPI JobInfoReset(void) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  s.appResult = 1;
  s.first.clear();
  s.second.clear();
  s.command.clear();
  // The old record stays in memory, but JobInfoLastRequest no longer hands it out.
  s.haveSeen = false;
  s.appCalls = 0;
  s.cmdCalls = 0;
}

}  // extern "C"
