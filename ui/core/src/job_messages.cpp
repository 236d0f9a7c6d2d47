// Questions and warnings of the job start: the sensor-density retry
// question (to the job owner's session when there is one) and the RAW job
// refused by the watermark add-on.
#include "driverdata/driver_data_file.h"
#include "driverdata/spooler_info.h"
#include "ui_core/document_events.h"
#include "ui_core/resource_modules.h"
#include "wts_binding.h"

namespace {

constexpr int kCaptionCch = 64;
constexpr int kTextCch = 520;

struct WtsCalls {
  HMODULE module = nullptr;
  PfnWtsFreeMemory freeMemory = nullptr;
  PfnWtsEnumerateSessions enumerate = nullptr;
  PfnWtsQuerySessionInformation query = nullptr;
  PfnWtsSendMessage send = nullptr;
};

bool BindWts(WtsCalls* w) {
  WCHAR path[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n + 14 >= MAX_PATH) return false;
  lstrcpynW(path + n, u"\\WTSAPI32.DLL", MAX_PATH - n);
  w->module = LoadLibraryW(path);
  if (!w->module) return false;
  w->freeMemory = reinterpret_cast<PfnWtsFreeMemory>(GetProcAddress(w->module, "WTSFreeMemory"));
  w->enumerate =
      reinterpret_cast<PfnWtsEnumerateSessions>(GetProcAddress(w->module, "WTSEnumerateSessionsW"));
  w->query = reinterpret_cast<PfnWtsQuerySessionInformation>(
      GetProcAddress(w->module, "WTSQuerySessionInformationW"));
  w->send = reinterpret_cast<PfnWtsSendMessage>(GetProcAddress(w->module, "WTSSendMessageW"));
  return w->freeMemory && w->enumerate && w->query && w->send;
}

// The owner of the spool job; empty when the job cannot be read.
void ReadJobOwner(HANDLE hPrinter, DWORD jobId, WCHAR* owner, int cch) {
  owner[0] = 0;
  auto* job = static_cast<JOB_INFO_1W*>(AllocJobInfo(hPrinter, jobId, 1));
  if (!job) return;
  if (job->pUserName) lstrcpynW(owner, job->pUserName, cch);
  GlobalFree(job);
}

DWORD SessionOfUser(const WtsCalls& w, LPCWSTR user, bool* found) {
  *found = false;
  WtsSessionInfo* sessions = nullptr;
  DWORD count = 0, session = 0;
  if (!w.enumerate(nullptr, 0, 1, &sessions, &count) || !sessions) return 0;
  for (DWORD i = 0; i < count && !*found; ++i) {
    LPWSTR name = nullptr;
    DWORD bytes = 0;
    if (!w.query(nullptr, sessions[i].SessionId, kWtsUserName, &name, &bytes) || !name) continue;
    if (lstrcmpiW(name, user) == 0) {
      *found = true;
      session = sessions[i].SessionId;
    }
    w.freeMemory(name);
  }
  w.freeMemory(sessions);
  return session;
}

// The question in the job owner's session; false when it could not be
// sent. A session that does not answer in time gives IDTIMEOUT.
bool AskInOwnersSession(HANDLE hPrinter, DWORD jobId, WCHAR* caption, WCHAR* text, UINT buttons,
                        int* answer) {
  WtsCalls w;
  bool sent = false;
  if (BindWts(&w)) {
    WCHAR owner[256] = {};
    ReadJobOwner(hPrinter, jobId, owner, 256);
    bool found = false;
    DWORD session = owner[0] ? SessionOfUser(w, owner, &found) : 0;
    DWORD response = 0;
    if (found && w.send(nullptr, session, caption, DWORD(lstrlenW(caption) * sizeof(WCHAR)), text,
                        DWORD(lstrlenW(text) * sizeof(WCHAR)), MB_ICONWARNING | buttons,
                        DCS_QUESTION_TIMEOUT_SECONDS, &response, TRUE)) {
      sent = true;
      *answer = static_cast<int>(response);
    }
  }
  if (w.module) FreeLibrary(w.module);
  return sent;
}

// A read that failed without a cause (no road answered, the port is
// neither network nor USB) has a text of its own.
constexpr UINT kDcsNoCauseText = 11407;

UINT DcsMessageId(DWORD flags) {
  bool service = flags & 16;
  if (flags & 2) return service ? 11404 : 11400;
  if (flags & 4) return service ? 11405 : 11401;
  if (flags & 8) return service ? 11406 : 11402;
  return service ? 11403 : kDcsNoCauseText;
}

}  // namespace

int AskDcsRetry(HANDLE hPrinter, LPCWSTR modelName, DWORD jobId, DWORD flags) {
  HMODULE strings = LoadModelResourceModule(MODULE_STRING_RES_DLL, modelName);
  WCHAR caption[kCaptionCch] = {};
  WCHAR text[kTextCch] = {};
  UINT id = DcsMessageId(flags);
  if (strings) {
    LoadLocalizedString(strings, 3801, caption, kCaptionCch);
    LoadLocalizedString(strings, id, text, kTextCch);
  }
  UINT buttons = (flags & 8) ? MB_OKCANCEL : MB_RETRYCANCEL;
  int answer = 0;
  if (!AskInOwnersSession(hPrinter, jobId, caption, text, buttons, &answer))
    answer = MessageBoxW(nullptr, text, caption, MB_TOPMOST | MB_ICONWARNING | buttons);
  if (strings) FreeResourceModule(strings);
  return answer;
}

void ShowRawJobAbortMessage(HANDLE, LPCWSTR modelName) {
  HMODULE strings = LoadModelResourceModule(MODULE_STRING_RES_DLL, modelName);
  WCHAR caption[kCaptionCch] = {};
  WCHAR text[kTextCch] = {};
  if (strings) {
    LoadLocalizedString(strings, 3801, caption, kCaptionCch);
    LoadLocalizedString(strings, 11702, text, kTextCch);
  }
  MessageBoxW(nullptr, text, caption, MB_ICONWARNING);
  if (strings) FreeResourceModule(strings);
}
