// The sensor-density question in the job owner's remote session: sent with
// a time-out, answered without the driver lock held, and the message box
// when no session can be asked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/internal/loader_hooks.h"
#include "platform/internal/user_host.h"
#include "platform_testing/driver_fixture.h"
#include "print_scenario_fixture.h"
#include "ui_core/document_events.h"
#include "ui_core/process_state.h"

namespace scenario {
namespace {

// Puts fake exports in place of WTSAPI32.DLL and checks how the sensor-density question reaches
// the job owner's session. g_sessions and g_answers script what the fakes report and reply, while
// g_sent and g_outstanding record what was sent and how many blocks are still held. A test fills
// the scripts and calls Ask, which queues the loader's results and runs the pipeline, and then
// reads the records. All four are globals: SetUp resets the two records, and the scripts are left
// to the tests.
constexpr int kIdTimeout = 32000;

// WTS_SESSION_INFOW as the remote-session library hands it out.
struct SessionInfo {
  // The caller reads this memory as the library's own structure, so the order and types of the
  // fields must stay as they are.
  DWORD SessionId;
  LPWSTR pWinStationName;
  INT State;
};

// One question as it arrived. The texts are copied, since the caller's buffers need not outlast
// the call, and the byte counts are kept beside them to be compared with the texts.
struct Sent {
  DWORD session;
  std::u16string title, text;
  DWORD titleBytes, textBytes, style, timeout;
  BOOL wait;
  bool lockFree;
};

std::vector<std::pair<DWORD, std::u16string>> g_sessions;
std::vector<DWORD> g_answers;
std::vector<Sent> g_sent;
int g_outstanding = 0;  // blocks handed out and not yet freed

// Allocates with malloc because FakeFree releases with free, and counts the block so that one not
// given back leaves g_outstanding above zero.
WCHAR* CopyText(const std::u16string& s) {
  auto* p = static_cast<WCHAR*>(std::malloc((s.size() + 1) * sizeof(WCHAR)));
  std::memcpy(p, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  ++g_outstanding;
  return p;
}

BOOL WINAPI FakeEnumerate(HANDLE, DWORD, DWORD version, SessionInfo** out, DWORD* count) {
  if (version != 1) return FALSE;
  // The extra entry keeps the request above zero bytes when there are no sessions; calloc leaves
  // names and states at zero.
  auto* list = static_cast<SessionInfo*>(std::calloc(g_sessions.size() + 1, sizeof(SessionInfo)));
  ++g_outstanding;
  for (size_t i = 0; i < g_sessions.size(); ++i) list[i].SessionId = g_sessions[i].first;
  *out = list;
  *count = DWORD(g_sessions.size());
  return TRUE;
}

// The byte count includes the closing NUL: "Somebody" gives (8 + 1) * 2 = 18. An unknown session
// fails and leaves the outputs untouched.
BOOL WINAPI FakeQuery(HANDLE, DWORD session, INT infoClass, LPWSTR* out, DWORD* bytes) {
  if (infoClass != 5) return FALSE;  // WTSUserName
  for (const auto& s : g_sessions)
    if (s.first == session) {
      *out = CopyText(s.second);
      *bytes = DWORD((s.second.size() + 1) * sizeof(WCHAR));
      return TRUE;
    }
  return FALSE;
}

void WINAPI FakeFree(PVOID p) {
  // A null pointer was not counted when handed out, so it must not lower the count.
  if (!p) return;
  --g_outstanding;
  std::free(p);
}

BOOL WINAPI FakeSend(HANDLE, DWORD session, LPWSTR title, DWORD titleBytes, LPWSTR text, DWORD textBytes,
                     DWORD style, DWORD timeout, DWORD* response, BOOL wait) {
  bool lockFree = false;
  // A critical section lets its owner enter again, so a try on the calling thread would succeed
  // even with the lock held. A second thread gets in just when nobody holds it.
  std::thread([&] {
    if (TryEnterCriticalSection(&DriverLock)) {
      lockFree = true;
      LeaveCriticalSection(&DriverLock);
    }
  }).join();
  g_sent.push_back({session, title, text, titleBytes, textBytes, style, timeout, wait, lockFree});
  // With no answer left the reply is Cancel, which ends the question loop instead of letting it
  // retry without end.
  DWORD answer = g_answers.empty() ? IDCANCEL : g_answers.front();
  if (!g_answers.empty()) g_answers.erase(g_answers.begin());
  *response = answer;
  return TRUE;
}

template <typename F>
FARPROC Proc(F f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

std::u16string Upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return s;
}

class DcsQuestion : public PrintScenarioTest {
 protected:
  void SetUp() override {
    PrintScenarioTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(UseScriptedDensityLoader());
    WCHAR user[256] = {};
    DWORD cch = 256;
    ASSERT_TRUE(GetUserNameW(user, &cch));
    // The job is started by this process, so its owner is the current user.
    owner_ = user;
    g_sent.clear();
    g_outstanding = 0;
    wts_ = std::make_unique<plat_testing::ScopedSystemModule>(
        u"WTSAPI32.DLL", std::initializer_list<PLAT_EXPORT>{{"WTSFreeMemory", Proc(&FakeFree)},
                                                            {"WTSEnumerateSessionsW", Proc(&FakeEnumerate)},
                                                            {"WTSQuerySessionInformationW", Proc(&FakeQuery)},
                                                            {"WTSSendMessageW", Proc(&FakeSend)}});
  }
  void TearDown() override {
    // The fake library is taken away before the base fixture closes down. After a failed SetUp the
    // pointer is empty and this does nothing.
    wts_.reset();
    PrintScenarioTest::TearDown();
  }
  PipelineRun Ask(const std::vector<DWORD>& loader) {
    ScriptDensities(loader);
    plat::user::TakeUserCalls();
    DriverDevmode dm = DefaultDevmode();
    // Without this the default setting would skip the loader, and no question would arise.
    dm.UDIgnoreDCS = 0;
    return RunPipeline(dm);
  }
  // Taking the calls also empties the record, so a second call in the same case would count 0.
  size_t MessageBoxCount() {
    size_t n = 0;
    for (const plat::user::UserCall& c : plat::user::TakeUserCalls()) n += c.name == "MessageBoxW";
    return n;
  }

  std::u16string owner_;
  std::unique_ptr<plat_testing::ScopedSystemModule> wts_;
};

TEST_F(DcsQuestion, TheJobOwnersSessionIsAskedWithATimeOutAndNoLockHeld) {
  // The first session is a decoy. The second has the owner's name in capitals, so a match that
  // minds case would miss it.
  g_sessions = {{1, u"Somebody"}, {2, Upper(owner_)}};
  g_answers = {IDRETRY};
  // The loader's 2 raises the question, Retry calls it again, and its 1 lets the job go on.
  PipelineRun run = Ask({2, 1});
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(DensityCalls(), 2u) << "Retry asks the loader again";
  ASSERT_EQ(g_sent.size(), 1u);
  const Sent& s = g_sent[0];
  EXPECT_EQ(s.session, 2u) << "the session whose user owns the job, any case";
  EXPECT_EQ(s.style, DWORD(MB_ICONWARNING | MB_RETRYCANCEL));
  EXPECT_EQ(s.timeout, DWORD(DCS_QUESTION_TIMEOUT_SECONDS));
  EXPECT_GT(s.timeout, 0u) << "a remote question never waits for ever";
  EXPECT_TRUE(s.wait);
  // Unlike the count from a name query, these byte counts leave the closing NUL out.
  EXPECT_EQ(s.titleBytes, s.title.size() * 2);
  EXPECT_EQ(s.textBytes, s.text.size() * 2);
  EXPECT_FALSE(s.text.empty());
  EXPECT_TRUE(s.lockFree) << "the driver lock is left while the user is asked";
  EXPECT_EQ(MessageBoxCount(), 0u);
  EXPECT_EQ(g_outstanding, 0) << "every block of the library given back";
}

TEST_F(DcsQuestion, AnswersFromTheSessionDecideTheJob) {
  struct Case {
    const char* name;
    std::vector<DWORD> loader;
    std::vector<DWORD> answers;
    DWORD calls;
    int result;
    DWORD buttons;
  } cases[] = {
      {"a question that times out lets the job go on", {2}, {kIdTimeout}, 1, 1, MB_RETRYCANCEL},
      {"Cancel stops the job", {2}, {IDCANCEL}, 1, 0, MB_RETRYCANCEL},
      {"OK on the offer to print without densities", {8}, {IDOK}, 1, 1, MB_OKCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_sessions = {{7, owner_}};
    g_answers = c.answers;
    // Clears the questions of the case before, so that the single entry checked below is this
    // one's.
    g_sent.clear();
    PipelineRun run = Ask(c.loader);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(DensityCalls(), c.calls);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].style & 0xF, c.buttons);
    EXPECT_EQ(MessageBoxCount(), 0u);
  }
}

// Every result the loader can give without a text has a text of its own,
// the one of the English string module.
TEST_F(DcsQuestion, EveryFailureHasItsText) {
  // The flags combine: 16 marks the service, and added to 2, 4 or 8 it gives 18, 20 and 24 with
  // texts 11404 to 11406 in place of 11400 to 11402.
  const struct {
    const char* name;
    DWORD flags;
    UINT textId;
  } cases[] = {
      {"no answer at all", 0, 11407},
      {"printer did not answer", 2, 11400},
      {"printer busy", 4, 11401},
      {"no road to the printer", 8, 11402},
      {"service gave nothing", 16, 11403},
      {"service: no answer", 18, 11404},
      {"service: busy", 20, 11405},
      {"service: no road", 24, 11406},
  };
  HMODULE english = LoadLibraryW(DriverFile(u"VRDXSENU.DLL").c_str());
  ASSERT_NE(english, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WCHAR expected[520] = {};
    // LoadStringW returns 0 for an id the module lacks, so a missing text stops the test here
    // rather than comparing as empty.
    ASSERT_GT(LoadStringW(english, c.textId, expected, 520), 0) << "string " << c.textId;
    g_sessions = {{3, owner_}};
    g_answers = {IDCANCEL};
    g_sent.clear();
    Ask({c.flags});
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].text, std::u16string(expected));
  }
  FreeLibrary(english);
}

TEST_F(DcsQuestion, WithoutASessionToAskAMessageBoxAsks) {
  struct Case {
    const char* name;
    std::vector<std::pair<DWORD, std::u16string>> sessions;
    const char* missingExport;
  } cases[] = {
      {"no session of the job's owner", {{1, u"Somebody"}}, nullptr},
      {"the library lacks WTSSendMessageW", {{1, u"owner"}}, "WTSSendMessageW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_sessions = c.sessions;
    // Puts in the real user name, so the second case has a session that would match and the
    // missing export alone forces the message box.
    if (c.sessions.size() == 1 && c.sessions[0].second == u"owner") g_sessions[0].second = owner_;
    if (c.missingExport) PlatLoaderSetExportAbsent(u"WTSAPI32.DLL", c.missingExport, TRUE);
    g_sent.clear();
    plat::user::ScriptMessageBox(IDCANCEL);
    PipelineRun run = Ask({2});
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(MessageBoxCount(), 1u);
    // The switch acts on the library's name beyond this case, so it is undone before the next one
    // runs.
    if (c.missingExport) PlatLoaderSetExportAbsent(u"WTSAPI32.DLL", c.missingExport, FALSE);
    EXPECT_TRUE(plat::user::TakeUserFaults().empty());
  }
}

}  // namespace
}  // namespace scenario
