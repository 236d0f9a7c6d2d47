// The stand-in SNMP client of the monitor's SNMP targets: it answers each
// request the monitor posts with the next reply of the input (bindings with
// any OIDs, types, lengths and values, an error status, or a time-out), and
// copies every reply as the client's callback copies it, checking the copy
// against the reply.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "monitor/language_monitor.h"
#include "monitor/snmp_client.h"

namespace fuzz_snmp {

// Bytes taken from the front of the input; zeros once it runs out.
struct Input {
  const uint8_t* p = nullptr;
  size_t n = 0;
  bool Empty() const { return n == 0; }
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
  std::string Bytes(size_t count) {
    count = count < n ? count : n;
    std::string s(reinterpret_cast<const char*>(p), count);
    p += count;
    n -= count;
    return s;
  }
};

inline Input g_in;

// One binding as the client hands it over; the strings own the bytes.
struct Binding {
  std::string oid;
  bool noOid = false, noValue = false;
  DWORD type = 0;
  std::vector<BYTE> value;
};

inline Binding ReadBinding(const char* asked) {
  Binding b;
  const uint8_t flags = g_in.Byte();
  if (asked) {
    b.oid = asked;
  } else {
    b.oid = g_in.Bytes(g_in.Byte() % 48);
    b.oid.resize(std::strlen(b.oid.c_str()));
    b.noOid = (flags & 2) != 0;
  }
  b.type = g_in.Byte();
  b.noValue = (flags & 4) != 0;
  const size_t length = (flags & 8) ? g_in.Word() % 1200 : g_in.Byte();
  std::string bytes = g_in.Bytes(length);
  b.value.assign(bytes.begin(), bytes.end());
  return b;
}

// The reply record over bindings; pBindings may be left out.
inline SnmpRequest MakeReply(std::vector<Binding>& bindings, std::vector<SnmpVarBind>& vars,
                             DWORD errorStatus, bool noBindings) {
  vars.clear();
  for (Binding& b : bindings)
    vars.push_back(SnmpVarBind{b.noOid ? nullptr : b.oid.data(), b.type, DWORD(b.value.size()),
                               b.noValue ? nullptr : b.value.data()});
  SnmpRequest reply{};
  reply.dwPduType = 162;  // GetResponse
  reply.dwErrorStatus = errorStatus;
  reply.dwBindingCount = DWORD(vars.size());
  reply.pBindings = noBindings || vars.empty() ? nullptr : vars.data();
  return reply;
}

// The copy holds the reply's bindings, every byte inside its own block.
inline void CheckCopy(const SnmpRequest& reply) {
  SnmpRequest* copy = CopySnmpReply(&reply);
  if (!copy) return;
  const auto* begin = reinterpret_cast<const BYTE*>(copy);
  const BYTE* end = begin + GlobalSize(copy);
  auto inside = [&](const void* p, size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    return b >= begin && b <= end && size_t(end - b) >= n;
  };
  const DWORD count = reply.pBindings ? reply.dwBindingCount : 0;
  if (copy->dwBindingCount != count || copy->dwErrorStatus != reply.dwErrorStatus) std::abort();
  if (count && !inside(copy->pBindings, count * sizeof(SnmpVarBind))) std::abort();
  for (DWORD i = 0; i < count; ++i) {
    const SnmpVarBind& from = reply.pBindings[i];
    const SnmpVarBind& to = copy->pBindings[i];
    const std::string oid = from.pszOid ? from.pszOid : "";
    if (!to.pszOid || !inside(to.pszOid, oid.size() + 1) || oid != to.pszOid) std::abort();
    const DWORD length = from.pValue ? from.dwLength : 0;
    if (to.dwLength != length || to.dwType != from.dwType) std::abort();
    if (length && (!inside(to.pValue, length) || std::memcmp(to.pValue, from.pValue, length) != 0))
      std::abort();
  }
  GlobalFree(copy);
}

// The stand-in client's post: answers at once, from the input. The caller
// marks the request posted once this returns; a real client answers later
// from its own thread, so the mark is made here first.
inline int PostFromInput(int, SnmpRequest* request) {
  auto* port = reinterpret_cast<PortContext*>(request->context);
  const char* asked = request->dwBindingCount ? request->pBindings[0].pszOid : nullptr;
  __atomic_fetch_or(&port->dwSnmpFlags, SNMPF_POSTED, __ATOMIC_ACQ_REL);
  const uint8_t flags = g_in.Byte();
  if (g_in.Empty() || (flags & 1) || !asked) {
    request->pfnCallback(request->context, nullptr);  // time-out
    return 0;
  }
  const DWORD errorStatus = (flags & 2) ? g_in.Byte() % 20 : 0;
  // Other bindings around the one naming the OID asked (a reply naming
  // none would be waited past for 15 s).
  const size_t others = (flags >> 2) & 3, at = (flags >> 4) % (others + 1);
  std::vector<Binding> bindings;
  for (size_t i = 0; i <= others; ++i) bindings.push_back(ReadBinding(i == at ? asked : nullptr));
  std::vector<SnmpVarBind> vars;
  SnmpRequest reply = MakeReply(bindings, vars, errorStatus, false);
  CheckCopy(reply);
  request->pfnCallback(request->context, &reply);
  return 0;
}

// A network port of a monitor whose SNMP client is the stand-in above; it
// answers from g_in.
struct FakeNetworkPort {
  FakeNetworkPort() : monitor(std::make_unique<LanguageMonitor>()), port(std::make_unique<PortContext>()) {
    InitializeCriticalSection(&monitor->csMonitor);
    port->pMonitor = monitor.get();
    port->bNetwork = TRUE;
    port->pszIpAddress = address;
    port->hSnmpModule = reinterpret_cast<HMODULE>(port.get());  // never freed: the client stands in
    port->dwSnmpHandle = 1;
    port->pfnSnmpPost = reinterpret_cast<FARPROC>(PostFromInput);
  }
  ~FakeNetworkPort() {
    if (port->pSnmpReply) GlobalFree(port->pSnmpReply);
    DeleteCriticalSection(&monitor->csMonitor);
  }
  FakeNetworkPort(const FakeNetworkPort&) = delete;
  FakeNetworkPort& operator=(const FakeNetworkPort&) = delete;

  char address[10] = "192.0.2.7";
  std::unique_ptr<LanguageMonitor> monitor;
  std::unique_ptr<PortContext> port;
};

}  // namespace fuzz_snmp
