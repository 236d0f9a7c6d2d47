// The SNMP client module against a private snmpd serving the printer's
// objects from a state file, and against its scripted agent.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "snmpc/snmpc.h"

// Drives the client through its port calls and checks what comes back through the callback. Post
// fills a request and Inbox receives the answer on behalf of the waiting test; Ask joins the two
// into one blocking call. One fixture runs a real snmpd that reads its objects from a file, the
// other answers from a function inside the test, which allows errors, silence and delays on
// demand. The configuration is shared by the whole client, so both fixtures set it before opening
// their port and reset it after closing.
extern "C" int ZebSnmpc_OpenPort(int, int);
extern "C" int ZebSnmpc_PostSnmpMessage(int, SnmpRequest*);
extern "C" int ZebSnmpc_ClosePort(int);
extern "C" void ZebSnmpcTest_Configure(const SnmpcConfig*);

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kDeviceId = "1.3.6.1.4.1.11.2.3.9.1.1.7.0";
// The constants ending in a dot are table columns, to which a test adds a row number; those ending
// in .0 are complete as they stand.
const char* const kLanguage = "1.3.6.1.4.1.32473.1.1.1.1.1.3500.1.2.";
const char* const kOnline = "1.3.6.1.4.1.32473.1.1.1.1.2.30.0";
const char* const kStatus = "1.3.6.1.4.1.32473.1.3.1.1.8.3.1.2.";

// record tells an answer from a callback that came without a request record, as happens when the
// agent stays silent. The other fields except context mean something only when it is true.
struct Reply {
  bool record = false;
  DWORD errorStatus = 0, pduType = 0, count = 0, type = 0;
  std::string oid, value;
  ULONG_PTR context = 0;
};

// Collects the callbacks, copying each reply as the monitor would.
struct Inbox {
  std::mutex lock;
  std::condition_variable cv;
  std::vector<Reply> replies;

  // A null r leaves record false. The binding is read only if there is one, and the value only if
  // it has a length, so an empty value ends up as an empty string.
  static void Callback(ULONG_PTR context, SnmpRequest* r) {
    Inbox* self = reinterpret_cast<Inbox*>(context);
    Reply c;
    c.context = context;
    if (r) {
      c.record = true;
      c.errorStatus = r->dwErrorStatus;
      c.pduType = r->dwPduType;
      c.count = r->dwBindingCount;
      if (r->dwBindingCount) {
        c.oid = r->pBindings[0].pszOid;
        c.type = r->pBindings[0].dwType;
        if (r->pBindings[0].dwLength)
          c.value.assign(reinterpret_cast<char*>(r->pBindings[0].pValue), r->pBindings[0].dwLength);
      }
    }
    std::lock_guard<std::mutex> g(self->lock);
    self->replies.push_back(c);
    // Notifying under the lock matters: Ask's inbox is a local, and without the lock the waiter
    // could return and destroy cv before this call.
    self->cv.notify_all();
  }

  // Waits for the n-th reply, counted from 1. A timeout also fails the test, so the empty Reply it
  // returns cannot pass unnoticed for a callback without a record.
  Reply Wait(size_t n = 1) {
    std::unique_lock<std::mutex> g(lock);
    EXPECT_TRUE(cv.wait_for(g, 10s, [&] { return replies.size() >= n; }));
    return replies.size() >= n ? replies[n - 1] : Reply();
  }
};

// Posts one request as the monitor fills it (short times for the tests).
int Post(int port, Inbox& inbox, DWORD pdu, const std::string& oid, const char* target = "127.0.0.1") {
  SnmpVarBind b{const_cast<char*>(oid.c_str()), 5, 0, nullptr};
  SnmpRequest r{};
  r.pszTarget = const_cast<char*>(target);
  r.dwPduType = pdu;
  r.dwTime1 = 5000;
  r.dwTime2 = 600;
  r.dwTime3 = 200;
  r.dwBindingCount = 1;
  r.pBindings = &b;
  r.pfnCallback = &Inbox::Callback;
  // The request and its binding are locals that end with this call, while the callback may come
  // later. The inbox is what has to outlive the request.
  r.context = reinterpret_cast<ULONG_PTR>(&inbox);
  return ZebSnmpc_PostSnmpMessage(port, &r);
}

Reply Ask(int port, DWORD pdu, const std::string& oid) {
  Inbox inbox;
  EXPECT_EQ(Post(port, inbox, pdu, oid), 0);
  return inbox.Wait();
}

// Binding to port 0 makes the system choose a free port, and getsockname reads back which one it
// was.
unsigned FreeUdpPort() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// A private snmpd on a loopback port; the printer's objects come from a
// state file ("OID type value" lines) that the test rewrites.
class PrivateAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's files.
    dir_ = fs::temp_directory_path() / ("snmpd-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    port_ = FreeUdpPort();
    WriteState({{kDeviceId, "string", "MFG:Corvane;CMD:PJL,KALTOC,PCLXL;MDL:T1;"},
                {std::string(kLanguage) + "1", "string", "PJL"},
                {std::string(kLanguage) + "2", "string", "KALTO-C"},
                {kOnline, "string", "TRUE"},
                {std::string(kStatus) + "1", "string", "10001"},
                {std::string(kStatus) + "2", "string", "40021"},
                {std::string(kStatus) + "10", "string", "30018"}});
    // For get the script prints the row whose OID equals the one asked for; for getnext it prints
    // the first greater one, which is right only because WriteState sorts the rows. Its cmp starts
    // at field 2 because the leading dot makes field 1 empty. The value is the rest of the line
    // after two fields and two spaces, so it may contain spaces: in ".1.3 string TRUE" it starts
    // at 4 + 6 + 3 = 13.
    std::string pass = (dir_ / "pass.sh").string();
    // pass_persist: the state file is read again for every request.
    std::ofstream(pass) << "#!/bin/sh\n"
                        << "while read cmd; do\n"
                        << "  case \"$cmd\" in\n"
                        << "    PING) echo PONG ;;\n"
                        << "    get|getnext) read oid; awk -v mode=\"$cmd\" -v want=\"$oid\" '\n"
                        << "function cmp(a, b,  x, y, n, m, i) { n = split(a, x, \".\"); m = split(b, y, \".\");\n"
                        << "  for (i = 2; i <= n && i <= m; i++) { if (x[i] + 0 < y[i] + 0) return -1;\n"
                        << "    if (x[i] + 0 > y[i] + 0) return 1 } return n < m ? -1 : (n > m ? 1 : 0) }\n"
                        << "{ v = substr($0, length($1) + length($2) + 3)\n"
                        << "  if ((mode == \"get\" && cmp($1, want) == 0) || (mode == \"getnext\" && cmp($1, want) > 0)) {\n"
                        << "    print $1; print $2; print v; found = 1; exit } }\n"
                        << "END { if (!found) print \"NONE\" }' " << (dir_ / "state").string() << " ;;\n"
                        << "    set) read oid; read value; echo not-writable ;;\n"
                        << "    *) exit 0 ;;\n"
                        << "  esac\n"
                        << "done\n";
    // snmpd runs the script as a program, so it must be executable.
    fs::permissions(pass, fs::perms::owner_all);
    // The device ID lies in a different branch from the other objects, hence two pass_persist
    // lines. The stream is a temporary, so the file is closed and complete before StartAgent runs.
    std::ofstream(dir_ / "snmpd.conf") << "rocommunity public 127.0.0.1\n"
                                       << "pass_persist .1.3.6.1.4.1.32473 " << pass << "\n"
                                       << "pass_persist .1.3.6.1.4.1.11.2.3.9.1.1.7 " << pass << "\n";
    StartAgent();
    SnmpcConfig c{WORD(port_), "public", nullptr, nullptr};
    ZebSnmpcTest_Configure(&c);
    handle_ = ZebSnmpc_OpenPort(1, 0);
    ASSERT_GT(handle_, 0);
  }

  // The checks allow for a SetUp that failed halfway. The agent is waited for before its directory
  // is removed, so that it is no longer writing there, and the error code keeps a failed removal
  // from throwing.
  void TearDown() override {
    if (handle_ > 0) ZebSnmpc_ClosePort(handle_);
    ZebSnmpcTest_Configure(nullptr);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void WriteState(std::vector<std::vector<std::string>> rows) {
    // Splits an OID into numbers so that rows sort by value: as text, row 10 would come before row
    // 2, and getnext would walk the table in the wrong order.
    auto key = [](const std::string& oid) {
      std::vector<unsigned long> k;
      for (size_t p = 0; p < oid.size();) {
        k.push_back(std::stoul(oid.substr(p)));
        p = oid.find('.', p);
        if (p == std::string::npos) break;
        ++p;
      }
      return k;
    };
    std::sort(rows.begin(), rows.end(), [&](auto& a, auto& b) { return key(a[0]) < key(b[0]); });
    // The new state is written aside, closed and then renamed over the old one, so a request
    // served meanwhile reads either the old file or the new one, not half of it.
    std::ofstream out(dir_ / "state.new");
    // The leading dot is needed: the script's cmp skips whatever stands before the first dot.
    for (auto& r : rows) out << "." << r[0] << " " << r[1] << " " << r[2] << "\n";
    out.close();
    fs::rename(dir_ / "state.new", dir_ / "state");
  }

  void StartAgent() {
    std::string conf = (dir_ / "snmpd.conf").string(), log = (dir_ / "snmpd.log").string();
    std::string addr = "udp:127.0.0.1:" + std::to_string(port_);
    std::string persist = (dir_ / "persist").string();
    pid_ = fork();
    if (pid_ == 0) {
      // Dies with the test and holds none of its output open.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      // Keeps the agent's persistent files inside the test's own directory.
      setenv("SNMP_PERSISTENT_DIR", persist.c_str(), 1);
      setenv("MIBS", "", 1);
      // With -f the agent stays in the foreground, so pid_ remains the process that TearDown has
      // to stop.
      execl("/usr/sbin/snmpd", "snmpd", "-f", "-C", "-c", conf.c_str(), "-Lf", log.c_str(), "-r", addr.c_str(),
            static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit ends the child at once; returning would run the tests a
      // second time in it.
      _exit(127);
    }
    // Ready once it answers the device ID.
    SnmpcConfig c{WORD(port_), "public", nullptr, nullptr};
    ZebSnmpcTest_Configure(&c);
    int probe = ZebSnmpc_OpenPort(1, 0);
    // No sleep is needed between tries: Ask blocks until the client calls back, with or without a
    // record.
    for (int i = 0; i < 50; ++i)
      if (Ask(probe, SNMPC_PDU_GET, kDeviceId).record) break;
    ZebSnmpc_ClosePort(probe);
  }

  fs::path dir_;
  unsigned port_ = 0;
  // -1 means no agent was started. TearDown must not pass it to kill, which would then signal
  // every process it may.
  pid_t pid_ = -1;
  int handle_ = 0;
};

TEST_F(PrivateAgent, GetsReturnTheObjectsAsBytesWithTheirOids) {
  struct Case {
    std::string oid, value;
  } cases[] = {
      {kDeviceId, "MFG:Corvane;CMD:PJL,KALTOC,PCLXL;MDL:T1;"},
      {std::string(kLanguage) + "2", "KALTO-C"},
      {kOnline, "TRUE"},
      {std::string(kStatus) + "1", "10001"},
  };
  for (const Case& c : cases) {
    Reply r = Ask(handle_, SNMPC_PDU_GET, c.oid);
    SCOPED_TRACE(c.oid);
    ASSERT_TRUE(r.record);
    EXPECT_EQ(r.pduType, DWORD(SNMPC_PDU_RESPONSE));
    EXPECT_EQ(r.errorStatus, 0u);
    EXPECT_EQ(r.count, 1u);
    // The OID comes back without the leading dot it has in the state file.
    EXPECT_EQ(r.oid, c.oid);
    EXPECT_EQ(r.type, 4u);  // OCTET STRING
    EXPECT_EQ(r.value, c.value);
  }
}

TEST_F(PrivateAgent, MissingRowGivesAnEmptyValueNotAnError) {
  Reply r = Ask(handle_, SNMPC_PDU_GET, std::string(kLanguage) + "3");
  ASSERT_TRUE(r.record);
  EXPECT_EQ(r.errorStatus, 0u);  // v2c: an exception value in the binding
  EXPECT_EQ(r.oid, std::string(kLanguage) + "3");
  EXPECT_TRUE(r.value.empty());
  // These are the v2c exception values noSuchObject and noSuchInstance; either one says that the
  // row is missing.
  EXPECT_TRUE(r.type == 0x80 || r.type == 0x81) << r.type;
}

TEST_F(PrivateAgent, EditedStateIsServedOnTheNextRequest) {
  EXPECT_EQ(Ask(handle_, SNMPC_PDU_GET, kOnline).value, "TRUE");
  WriteState({{kOnline, "string", "FALSE"}});
  EXPECT_EQ(Ask(handle_, SNMPC_PDU_GET, kOnline).value, "FALSE");
  // WriteState replaces the whole file, so the device ID is gone along with the other rows.
  EXPECT_TRUE(Ask(handle_, SNMPC_PDU_GET, kDeviceId).value.empty());
}

TEST_F(PrivateAgent, GetNextWalksTheStatusTableInOidOrder) {
  std::vector<std::pair<std::string, std::string>> walked;
  // Dropping the trailing dot gives the column's own OID, so the first GetNext lands on its first
  // row.
  std::string at = std::string(kStatus).substr(0, std::string(kStatus).size() - 1);
  for (int i = 0; i < 10; ++i) {
    Reply r = Ask(handle_, SNMPC_PDU_GETNEXT, at);
    ASSERT_TRUE(r.record);
    // The first OID outside the column ends the walk; the limit of 10 stops a table that would
    // never end.
    if (r.oid.rfind(kStatus, 0) != 0) break;
    walked.emplace_back(r.oid, r.value);
    at = r.oid;
  }
  std::vector<std::pair<std::string, std::string>> expected = {{std::string(kStatus) + "1", "10001"},
                                                               {std::string(kStatus) + "2", "40021"},
                                                               {std::string(kStatus) + "10", "30018"}};
  EXPECT_EQ(walked, expected);
}

TEST_F(PrivateAgent, WrongCommunityTimesOutWithoutRecord) {
  SnmpcConfig c{WORD(port_), "private-not-served", nullptr, nullptr};
  // The port is already open, so the new community has to take effect on the next request. An
  // agent does not answer a wrong one, which leaves the callback without a record.
  ZebSnmpcTest_Configure(&c);
  Reply r = Ask(handle_, SNMPC_PDU_GET, kOnline);
  EXPECT_FALSE(r.record);
}

// ---- scripted agent ----

struct Script {
  DWORD delayMs = 0;
  BOOL noReply = FALSE;
  DWORD errorStatus = 0;
  const char* oid = nullptr;
  std::string value = "v";
  std::string next;  // endless table: GetNext answers the asked OID plus ".1"

  static void Run(void* ctx, DWORD pdu, const char* asked, SnmpcScriptReply* r) {
    Script* s = static_cast<Script*>(ctx);
    r->dwDelayMs = s->delayMs;
    r->bNoReply = s->noReply;
    r->dwErrorStatus = s->errorStatus;
    r->pszOid = s->oid;
    if (pdu == SNMPC_PDU_GETNEXT) {
      // The text is kept in the member because r->pszOid still points to it after Run has
      // returned. For GetNext it replaces any OID the test has set.
      s->next = std::string(asked) + ".1";
      r->pszOid = s->next.c_str();
    }
    r->dwType = 4;
    r->pValue = s->value.data();
    r->dwLength = DWORD(s->value.size());
  }
};

class ScriptedAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    SnmpcConfig c{0, nullptr, &Script::Run, &script_};
    ZebSnmpcTest_Configure(&c);
    handle_ = ZebSnmpc_OpenPort(1, 0);
    ASSERT_GT(handle_, 0);
  }
  // The port is closed while script_ still exists, since Run uses it through the context pointer.
  void TearDown() override {
    if (handle_ > 0) ZebSnmpc_ClosePort(handle_);
    ZebSnmpcTest_Configure(nullptr);
  }
  Script script_;
  int handle_ = 0;
};

TEST_F(ScriptedAgent, ErrorStatusesReachTheCallback) {
  for (DWORD status : {1u, 2u, 5u, 6u, 18u}) {
    // Ask has returned before the next change, so the script is not altered while a request is
    // being answered.
    script_.errorStatus = status;
    Reply r = Ask(handle_, SNMPC_PDU_GET, kOnline);
    ASSERT_TRUE(r.record);
    EXPECT_EQ(r.errorStatus, status);
  }
}

// The client does not compare the answer's OID with the one asked for; that check is left to the
// caller.
TEST_F(ScriptedAgent, WrongOidIsDeliveredAsAnswered) {
  script_.oid = kDeviceId;
  Reply r = Ask(handle_, SNMPC_PDU_GET, kOnline);
  ASSERT_TRUE(r.record);
  EXPECT_EQ(r.oid, kDeviceId);
}

TEST_F(ScriptedAgent, NoReplyCallsBackWithoutRecord) {
  script_.noReply = TRUE;
  Inbox inbox;
  ASSERT_EQ(Post(handle_, inbox, SNMPC_PDU_GET, kOnline), 0);
  Reply r = inbox.Wait();
  EXPECT_FALSE(r.record);
  // The context arrives even without a record, so the caller can still tell which request went
  // unanswered.
  EXPECT_EQ(r.context, reinterpret_cast<ULONG_PTR>(&inbox));
}

TEST_F(ScriptedAgent, EndlessTableKeepsAnswering) {
  std::string at = std::string(kStatus) + "1";
  // Each answer is one number longer than the question, so the OID grows from 16 numbers to 56
  // over the 40 steps.
  for (int i = 0; i < 40; ++i) {
    Reply r = Ask(handle_, SNMPC_PDU_GETNEXT, at);
    ASSERT_TRUE(r.record);
    ASSERT_EQ(r.oid, at + ".1");
    at = r.oid;
  }
}

TEST_F(ScriptedAgent, LateReplyNeverArrivesAfterClosePortReturns) {
  script_.delayMs = 2000;
  Inbox inbox;
  ASSERT_EQ(Post(handle_, inbox, SNMPC_PDU_GET, kOnline), 0);
  // Gives the request time to get under way, so that the port is closed during the 2000 ms delay.
  std::this_thread::sleep_for(50ms);
  auto start = std::chrono::steady_clock::now();
  EXPECT_NE(ZebSnmpc_ClosePort(handle_), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);  // the wait is cut short
  // The port is closed, so TearDown must not close it again.
  handle_ = 0;
  // Waits past the scripted delay; a reply that had escaped the close would have arrived by then.
  std::this_thread::sleep_for(2500ms);
  std::lock_guard<std::mutex> g(inbox.lock);
  EXPECT_TRUE(inbox.replies.empty());
}

// A ClosePort that waited for running callbacks to finish would here wait for itself and hang.
TEST_F(ScriptedAgent, ClosingFromInsideTheCallbackIsAllowed) {
  struct Closer {
    int handle;
    std::mutex lock;
    std::condition_variable cv;
    // A starting value that stands for "not called back yet"; the wait below tests for it.
    int result = -100;
    static void Callback(ULONG_PTR ctx, SnmpRequest*) {
      Closer* c = reinterpret_cast<Closer*>(ctx);
      int r = ZebSnmpc_ClosePort(c->handle);
      std::lock_guard<std::mutex> g(c->lock);
      c->result = r;
      c->cv.notify_all();
    }
  } closer{handle_};
  std::string oid = kOnline;
  SnmpVarBind b{oid.data(), 5, 0, nullptr};
  SnmpRequest r{};
  r.pszTarget = const_cast<char*>("10.0.0.5");
  r.dwPduType = SNMPC_PDU_GET;
  r.dwBindingCount = 1;
  r.pBindings = &b;
  r.pfnCallback = &Closer::Callback;
  r.context = reinterpret_cast<ULONG_PTR>(&closer);
  ASSERT_EQ(ZebSnmpc_PostSnmpMessage(handle_, &r), 0);
  std::unique_lock<std::mutex> g(closer.lock);
  ASSERT_TRUE(closer.cv.wait_for(g, 5s, [&] { return closer.result != -100; }));
  EXPECT_EQ(closer.result, 1);
  handle_ = 0;
}

TEST(SnmpClientPost, RefusesBadRequests) {
  int h = ZebSnmpc_OpenPort(1, 0);
  ASSERT_GT(h, 0);
  Inbox inbox;
  struct Case {
    const char* name;
    int handle;
    std::string oid;
    const char* target;
    DWORD pdu;
    int result;
  } cases[] = {
      {"unknown handle", h + 1000, kOnline, "127.0.0.1", SNMPC_PDU_GET, SNMPC_E_HANDLE},
      {"OID with letters", h, "1.3.6.x.1", "127.0.0.1", SNMPC_PDU_GET, SNMPC_E_OID},
      {"OID ending in a dot", h, "1.3.6.", "127.0.0.1", SNMPC_PDU_GET, SNMPC_E_OID},
      {"sub-identifier over 32 bits", h, "1.3.4294967296", "127.0.0.1", SNMPC_PDU_GET, SNMPC_E_OID},
      {"transport in the address", h, kOnline, "tcp:127.0.0.1", SNMPC_PDU_GET, SNMPC_E_RECORD},
      {"host name", h, kOnline, "printer.example", SNMPC_PDU_GET, SNMPC_E_RECORD},
      {"response type", h, kOnline, "127.0.0.1", SNMPC_PDU_RESPONSE, SNMPC_E_PDU},
  };
  // Each case spoils one part of the request and expects the code for that part. In the 32-bit
  // case 4294967296 is one more than the largest number allowed.
  for (const Case& c : cases) EXPECT_EQ(Post(c.handle, inbox, c.pdu, c.oid, c.target), c.result) << c.name;
  SnmpRequest none{};
  EXPECT_EQ(ZebSnmpc_PostSnmpMessage(h, &none), SNMPC_E_RECORD);
  EXPECT_EQ(ZebSnmpc_PostSnmpMessage(h, nullptr), SNMPC_E_RECORD);
  // The first close succeeds and the second returns 0; after that the old handle is refused like
  // an unknown one.
  EXPECT_NE(ZebSnmpc_ClosePort(h), 0);
  EXPECT_EQ(ZebSnmpc_ClosePort(h), 0);
  EXPECT_EQ(Post(h, inbox, SNMPC_PDU_GET, kOnline), SNMPC_E_HANDLE);
  std::lock_guard<std::mutex> g(inbox.lock);
  // A refused request is reported by the return value alone and does not call back as well.
  EXPECT_TRUE(inbox.replies.empty());
}

}  // namespace
