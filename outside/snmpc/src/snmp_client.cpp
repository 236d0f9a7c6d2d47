// The SNMP client module: one worker thread per open port answers posted
// requests over SNMP v2c (net-snmp) or from the test's script, and calls
// the requester's callback on that thread. ClosePort waits for the worker,
// so no callback runs after it returns.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "snmpc/snmpc.h"

#define SNMPC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Counts waiting jobs only: the worker takes a job off the queue before it asks, so 16 can wait
// behind one in progress and the next post gets SNMPC_E_BUSY.
constexpr size_t kMaxQueued = 16;
constexpr size_t kMaxSubIds = 128;

// Copied into each job when it is posted, so a later configure call does not change a request
// already queued.
struct Config {
  unsigned port = 161;
  std::string community = "public";
  SnmpcScriptFn script = nullptr;
  void* scriptContext = nullptr;
};

// Holds its own copies of the request's texts and value bytes, so the worker never reads the
// requester's record after the post has returned.
struct Job {
  std::string target;
  DWORD pduType = 0;
  std::string oidText;
  std::vector<oid> oidIds;
  DWORD valueType = 0;
  std::vector<BYTE> value;
  DWORD times[3] = {};
  SnmpReplyCallback callback = nullptr;
  ULONG_PTR context = 0;
  Config config;
};

// What came back for one request.
struct Answer {
  // While this is false the callback gets NULL instead of a record. An error status from the agent
  // still counts as arrived.
  bool arrived = false;
  DWORD errorStatus = 0;
  std::string oidText;
  DWORD type = 0;
  std::vector<BYTE> value;
};

// The lock guards queue and closing. The handle table and the worker both share ownership, so the
// port outlives its removal from the table.
struct Port {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<Job> queue;
  bool closing = false;
  std::thread worker;
};

// Guards the table, the next handle and the configuration. It is released before a port's lock is
// taken, so the two are never held together; keep it that way to rule out a deadlock.
std::mutex g_lock;
std::map<int, std::shared_ptr<Port>> g_ports;
int g_nextHandle = 1;
Config g_config;

// Accepts one leading dot and at least two decimal parts: ".1.3.6" gives 1, 3, 6, while "", "1",
// "1..3" and "1.3." are refused.
bool ParseOid(const char* text, std::vector<oid>& out) {
  out.clear();
  const char* p = text;
  if (*p == '.') ++p;
  while (*p) {
    if (*p < '0' || *p > '9') return false;
    unsigned long long v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + unsigned(*p++ - '0');
      // Checked after each digit, so v cannot grow far enough past 32 bits to overflow its 64-bit
      // type.
      if (v > 0xFFFFFFFFull) return false;
    }
    out.push_back(oid(v));
    if (out.size() > kMaxSubIds) return false;
    if (*p == '.') {
      if (!*++p) return false;
    } else if (*p) {
      return false;
    }
  }
  return out.size() >= 2;
}

std::string OidText(const oid* ids, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i) s += '.';
    s += std::to_string(static_cast<unsigned long>(ids[i]));
  }
  return s;
}

// Values go back as bytes; numbers, OIDs and addresses as their text.
std::vector<BYTE> ValueBytes(const netsnmp_variable_list* v) {
  std::string text;
  switch (v->type) {
    case ASN_OCTET_STR:
    case ASN_OPAQUE:
      return std::vector<BYTE>(v->val.string, v->val.string + v->val_len);
    case ASN_INTEGER:
      text = std::to_string(*v->val.integer);
      break;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
      // The value sits in a signed long that can be wider than 32 bits. The mask keeps the
      // unsigned 32-bit reading, so a stored -1 becomes "4294967295".
      text = std::to_string(static_cast<unsigned long>(*v->val.integer) & 0xFFFFFFFFul);
      break;
    case ASN_COUNTER64:
      text = std::to_string((static_cast<unsigned long long>(v->val.counter64->high) << 32) |
                            v->val.counter64->low);
      break;
    case ASN_OBJECT_ID:
      // val_len counts bytes, whereas OidText wants the number of parts.
      text = OidText(v->val.objid, v->val_len / sizeof(oid));
      break;
    case ASN_IPADDRESS:
      if (v->val_len == 4) {
        char a[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, v->val.string, a, sizeof a);
        text = a;
      }
      break;
    default:  // NULL, noSuchObject, noSuchInstance, endOfMibView
      break;
  }
  return std::vector<BYTE>(text.begin(), text.end());
}

// A sleep that ClosePort can cut short: true as soon as the port is closing, false once the whole
// wait has passed.
bool Cancelled(Port& port, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> g(port.lock);
  return port.wake.wait_for(g, wait, [&] { return port.closing; });
}

Answer AskScript(Port& port, const Job& job) {
  Answer a;
  SnmpcScriptReply r{};
  // Runs with no lock held. The zeroed reply means a script that fills in nothing answers at once,
  // with the OID asked and no value.
  job.config.script(job.config.scriptContext, job.pduType, job.oidText.c_str(), &r);
  if (r.dwDelayMs && Cancelled(port, std::chrono::milliseconds(r.dwDelayMs))) return a;
  if (r.bNoReply) return a;
  a.arrived = true;
  a.errorStatus = r.dwErrorStatus;
  // The script's pointers are read only here and below, after the delay, so what they point to
  // must outlive the script's call.
  a.oidText = r.pszOid ? r.pszOid : job.oidText;
  a.type = r.dwType;
  if (r.pValue && r.dwLength) {
    const BYTE* p = static_cast<const BYTE*>(r.pValue);
    a.value.assign(p, p + r.dwLength);
  }
  return a;
}

Answer AskAgent(const Job& job) {
  Answer a;
  netsnmp_session s;
  snmp_sess_init(&s);
  std::string peer = "udp:" + job.target + ":" + std::to_string(job.config.port);
  s.peername = const_cast<char*>(peer.c_str());
  s.version = SNMP_VERSION_2c;
  s.community = reinterpret_cast<u_char*>(const_cast<char*>(job.config.community.c_str()));
  s.community_len = job.config.community.size();
  // Three tries one time value 3 apart fill time value 2.
  s.timeout = long(job.times[2] ? job.times[2] : 1000) * 1000;
  // Retries exclude the first try: 3000 / 1000 - 1 = 2, three tries in all. With 500 and 1000 the
  // result is -1, which the next line raises to 0.
  s.retries = job.times[2] ? int(job.times[1] / job.times[2]) - 1 : 2;
  if (s.retries < 0) s.retries = 0;
  void* session = snmp_sess_open(&s);
  if (!session) return a;
  int kind = job.pduType == SNMPC_PDU_GETNEXT ? SNMP_MSG_GETNEXT
             : job.pduType == SNMPC_PDU_SET   ? SNMP_MSG_SET
                                              : SNMP_MSG_GET;
  netsnmp_pdu* pdu = snmp_pdu_create(kind);
  if (kind == SNMP_MSG_SET)
    snmp_pdu_add_variable(pdu, job.oidIds.data(), job.oidIds.size(), ASN_OCTET_STR, job.value.data(),
                          job.value.size());
  else
    snmp_add_null_var(pdu, job.oidIds.data(), job.oidIds.size());
  netsnmp_pdu* response = nullptr;
  // Blocks the worker until an answer comes or the tries run out, without watching closing, so
  // ClosePort may have to wait that long. The call takes over the request PDU; only the response
  // is freed here.
  if (snmp_sess_synch_response(session, pdu, &response) == STAT_SUCCESS && response) {
    a.arrived = true;
    a.errorStatus = DWORD(response->errstat);
    // Only the first variable is passed on, matching the single binding that MakeJob allows.
    if (const netsnmp_variable_list* v = response->variables) {
      a.oidText = OidText(v->name, v->name_length);
      a.type = v->type;
      a.value = ValueBytes(v);
    }
  }
  if (response) snmp_free_pdu(response);
  snmp_sess_close(session);
  return a;
}

// The reply record, its binding, then the binding's OID and value bytes.
std::vector<unsigned char> BuildReply(const Job& job, const Answer& a) {
  size_t size = sizeof(SnmpRequest) + sizeof(SnmpVarBind) + job.target.size() + 1 + a.oidText.size() + 1 +
                a.value.size();
  // The zero fill supplies the fields not set below, including a NULL pValue for an empty value.
  std::vector<unsigned char> block(size, 0);
  auto* r = reinterpret_cast<SnmpRequest*>(block.data());
  auto* b = reinterpret_cast<SnmpVarBind*>(r + 1);
  char* text = reinterpret_cast<char*>(b + 1);
  std::memcpy(text, job.target.c_str(), job.target.size() + 1);
  r->pszTarget = text;
  text += job.target.size() + 1;
  r->dwPduType = SNMPC_PDU_RESPONSE;
  r->dwTime1 = job.times[0];
  r->dwTime2 = job.times[1];
  r->dwTime3 = job.times[2];
  r->dwErrorStatus = a.errorStatus;
  // An answer without an OID reports no bindings, although pBindings still points at the empty
  // record.
  r->dwBindingCount = a.oidText.empty() ? 0 : 1;
  r->pBindings = b;
  r->pfnCallback = job.callback;
  r->context = job.context;
  std::memcpy(text, a.oidText.c_str(), a.oidText.size() + 1);
  b->pszOid = text;
  b->dwType = a.type;
  b->dwLength = DWORD(a.value.size());
  if (!a.value.empty()) {
    b->pValue = reinterpret_cast<BYTE*>(text + a.oidText.size() + 1);
    std::memcpy(b->pValue, a.value.data(), a.value.size());
  }
  return block;
}

// Takes the shared pointer by value: after a close from inside a callback the thread is detached,
// and this copy keeps the port alive until the loop ends.
void Work(std::shared_ptr<Port> port) {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> g(port->lock);
      port->wake.wait(g, [&] { return port->closing || !port->queue.empty(); });
      // Closing wins over waiting jobs, which then get no callback.
      if (port->closing) return;
      job = std::move(port->queue.front());
      port->queue.pop_front();
    }
    Answer a = job.config.script ? AskScript(*port, job) : AskAgent(job);
    {
      std::lock_guard<std::mutex> g(port->lock);
      // The port may have closed during the request, in which case the answer is dropped. The lock
      // is released before the callback, so the callback may post to or close this same port.
      if (port->closing) return;
    }
    if (!job.callback) continue;
    if (!a.arrived) {
      job.callback(job.context, nullptr);
      continue;
    }
    std::vector<unsigned char> reply = BuildReply(job, a);
    // The record belongs to this loop and is freed after the call; a callback that needs it longer
    // must copy it.
    job.callback(job.context, reinterpret_cast<SnmpRequest*>(reply.data()));
  }
}

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // These switches must precede init_snmp, which would otherwise read configuration files and
    // load saved state.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    init_snmp("vrdcwnxs");
  });
}

// Only a dotted IPv4 address: the text must not choose net-snmp's transport.
bool ValidTarget(const char* text) {
  in_addr a;
  return text && inet_pton(AF_INET, text, &a) == 1;
}

// Checks and copies on the requester's thread, so mistakes come back as the post's result, not
// through the callback. The first failed check decides the code: a bad target together with a bad
// OID gives SNMPC_E_RECORD.
int MakeJob(const SnmpRequest* req, Job& job) {
  if (!req || req->dwBindingCount != 1 || !req->pBindings || !req->pfnCallback) return SNMPC_E_RECORD;
  if (!ValidTarget(req->pszTarget)) return SNMPC_E_RECORD;
  const SnmpVarBind& b = req->pBindings[0];
  if (!b.pszOid || !ParseOid(b.pszOid, job.oidIds)) return SNMPC_E_OID;
  if (req->dwPduType != SNMPC_PDU_GET && req->dwPduType != SNMPC_PDU_GETNEXT && req->dwPduType != SNMPC_PDU_SET)
    return SNMPC_E_PDU;
  if (req->dwPduType == SNMPC_PDU_SET) {
    if (b.dwType != ASN_OCTET_STR || (b.dwLength && !b.pValue)) return SNMPC_E_PDU;
    if (b.dwLength) job.value.assign(b.pValue, b.pValue + b.dwLength);
  }
  job.target = req->pszTarget;
  job.pduType = req->dwPduType;
  // Rebuilt from the parsed numbers, so the script sees one form: ".01.3" becomes "1.3".
  job.oidText = OidText(job.oidIds.data(), job.oidIds.size());
  job.valueType = b.dwType;
  job.times[0] = req->dwTime1;
  job.times[1] = req->dwTime2;
  job.times[2] = req->dwTime3;
  job.callback = req->pfnCallback;
  job.context = req->context;
  return 0;
}

}  // namespace

SNMPC_EXPORT int ZebSnmpc_OpenPort(int, int) {
  InitLibrary();
  auto port = std::make_shared<Port>();
  // Held until the port is in the table, so ClosePort cannot find a port whose worker member is
  // still unset.
  std::lock_guard<std::mutex> g(g_lock);
  int handle = g_nextHandle++;
  port->worker = std::thread(Work, port);
  g_ports[handle] = port;
  return handle;
}

SNMPC_EXPORT int ZebSnmpc_PostSnmpMessage(int handle, SnmpRequest* request) {
  Job job;
  std::shared_ptr<Port> port;
  {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_ports.find(handle);
    if (it == g_ports.end()) return SNMPC_E_HANDLE;
    port = it->second;
    job.config = g_config;
  }
  int result = MakeJob(request, job);
  if (result < 0) return result;
  std::lock_guard<std::mutex> g(port->lock);
  // ClosePort may have run since the table lookup; without this check a job could join a queue
  // that nobody empties.
  if (port->closing) return SNMPC_E_HANDLE;
  if (port->queue.size() >= kMaxQueued) return SNMPC_E_BUSY;
  port->queue.push_back(std::move(job));
  port->wake.notify_all();
  return 0;
}

SNMPC_EXPORT int ZebSnmpc_ClosePort(int handle) {
  std::shared_ptr<Port> port;
  {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_ports.find(handle);
    if (it == g_ports.end()) return 0;
    port = it->second;
    // Removed first, so later posts get SNMPC_E_HANDLE and a second close returns 0.
    g_ports.erase(it);
  }
  {
    std::lock_guard<std::mutex> g(port->lock);
    port->closing = true;
    port->queue.clear();
    // Wakes a worker that is idle or sitting out a script's delay.
    port->wake.notify_all();
  }
  // Closed from inside its own callback: the worker ends when it returns.
  if (port->worker.get_id() == std::this_thread::get_id())
    port->worker.detach();
  else
    port->worker.join();
  return 1;
}

SNMPC_EXPORT void ZebSnmpcTest_Configure(const SnmpcConfig* config) {
  std::lock_guard<std::mutex> g(g_lock);
  // Starts again from the defaults, so settings from an earlier call do not linger and NULL
  // restores port 161, "public" and the network.
  g_config = Config();
  if (!config) return;
  if (config->wAgentPort) g_config.port = config->wAgentPort;
  if (config->pszCommunity) g_config.community = config->pszCommunity;
  g_config.script = config->pfnScript;
  g_config.scriptContext = config->pScriptContext;
}
