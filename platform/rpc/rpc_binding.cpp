// String bindings and binding handles.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "rpc_internal.h"

namespace plat_rpc {
namespace {

// The mutex is allocated once and never deleted, so it can still be locked while static objects
// are being destroyed at exit.
std::mutex& Lock() {
  static std::mutex* m = new std::mutex();
  return *m;
}

// Holds the handles created by RpcBindingFromStringBindingA and not yet freed. It has no lock of
// its own: hold Lock() around every access.
std::set<Binding*>& Live() {
  static std::set<Binding*>* s = new std::set<Binding*>();
  return *s;
}

// Turns a null part into "", so an omitted part and an empty one compose to the same string.
const char* Text(RPC_CSTR s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// The length limit runs first and keeps atoi within int range: "65535" passes, "65536" fails on
// value and "123456" on length.
bool AllDigits(const std::string& s) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return std::atoi(s.c_str()) <= 65535;
}

}  // namespace

// Compares the pointer value without dereferencing it, so a freed or foreign handle yields
// nullptr. The lock covers only the lookup, so the result stays usable only until RpcBindingFree
// is called on that handle.
Binding* FindBinding(RPC_BINDING_HANDLE h) {
  std::lock_guard<std::mutex> g(Lock());
  Binding* b = static_cast<Binding*>(h);
  return Live().count(b) ? b : nullptr;
}

}  // namespace plat_rpc

using plat_rpc::Text;
using plat_rpc::Binding;

PLATAPI RPC_STATUS RpcStringBindingComposeA(RPC_CSTR ObjUuid, RPC_CSTR ProtSeq, RPC_CSTR NetworkAddr,
                                            RPC_CSTR Endpoint, RPC_CSTR Options,
                                            RPC_CSTR* StringBinding) {
  if (!StringBinding) return RPC_S_INVALID_ARG;
  *StringBinding = nullptr;
  std::string s;
  if (*Text(ObjUuid)) s += std::string(Text(ObjUuid)) + "@";
  s += Text(ProtSeq);
  s += ":";
  s += Text(NetworkAddr);
  // Options alone still need the brackets and the comma: endpoint "80" gives "[80]", "80" with "x"
  // gives "[80,x]", and "x" alone gives "[,x]".
  if (*Text(Endpoint) || *Text(Options)) {
    s += "[";
    s += Text(Endpoint);
    if (*Text(Options)) s += std::string(",") + Text(Options);
    s += "]";
  }
  // Allocated with malloc because RpcStringFreeA releases it with free; the extra byte holds the
  // terminating zero.
  char* out = static_cast<char*>(std::malloc(s.size() + 1));
  if (!out) return RPC_S_OUT_OF_MEMORY;
  std::memcpy(out, s.c_str(), s.size() + 1);
  *StringBinding = reinterpret_cast<RPC_CSTR>(out);
  return RPC_S_OK;
}

PLATAPI RPC_STATUS RpcStringFreeA(RPC_CSTR* String) {
  if (!String) return RPC_S_INVALID_ARG;
  // free accepts null, and the pointer is cleared afterwards, so freeing the same variable twice
  // succeeds.
  std::free(*String);
  *String = nullptr;
  return RPC_S_OK;
}

PLATAPI RPC_STATUS RpcBindingFromStringBindingA(RPC_CSTR StringBinding, RPC_BINDING_HANDLE* out) {
  if (!out) return RPC_S_INVALID_ARG;
  *out = nullptr;
  if (!StringBinding) return RPC_S_INVALID_STRING_BINDING;
  std::string s = reinterpret_cast<const char*>(StringBinding);
  size_t at = s.find('@');
  size_t colon = s.find(':');
  // An "@" counts as the end of the object UUID only before the first colon; a later one belongs
  // to the address. The UUID is dropped, and the colon is searched again because the cut shifts
  // every position.
  if (at != std::string::npos && at < colon) s = s.substr(at + 1), colon = s.find(':');
  if (colon == std::string::npos) return RPC_S_INVALID_STRING_BINDING;
  std::string protseq = s.substr(0, colon), rest = s.substr(colon + 1), endpoint;
  size_t open = rest.find('[');
  if (open != std::string::npos) {
    if (rest.back() != ']') return RPC_S_INVALID_STRING_BINDING;
    // The checked "]" lies after "[", so the length cannot go below zero. For "h[80]" open is 1
    // and the size 5, leaving 5 - 1 - 2 = 2 characters, "80".
    endpoint = rest.substr(open + 1, rest.size() - open - 2);
    if (endpoint.find('[') != std::string::npos) return RPC_S_INVALID_STRING_BINDING;  // "[" in the address
    rest.resize(open);
    size_t comma = endpoint.find(',');
    // Options are cut off here and do not reach the Binding.
    if (comma != std::string::npos) endpoint.resize(comma);
  }
  Binding b;
  if (protseq == "ncacn_np")
    b.protocol = plat_rpc::Protocol::NamedPipe;
  else if (protseq == "ncacn_ip_tcp")
    b.protocol = plat_rpc::Protocol::Tcp;
  else
    return RPC_S_PROTSEQ_NOT_SUPPORTED;
  // An empty TCP endpoint is accepted at this point; Connect later answers it with
  // RPC_S_SERVER_UNAVAILABLE.
  if (b.protocol == plat_rpc::Protocol::Tcp && !endpoint.empty() && !plat_rpc::AllDigits(endpoint))
    return RPC_S_INVALID_ENDPOINT_FORMAT;
  b.address = rest;
  b.endpoint = endpoint;
  Binding* h = new Binding(std::move(b));
  std::lock_guard<std::mutex> g(plat_rpc::Lock());
  plat_rpc::Live().insert(h);
  *out = h;
  return RPC_S_OK;
}

PLATAPI RPC_STATUS RpcBindingFree(RPC_BINDING_HANDLE* handle) {
  if (!handle) return RPC_S_INVALID_BINDING;
  std::lock_guard<std::mutex> g(plat_rpc::Lock());
  auto* b = static_cast<plat_rpc::Binding*>(*handle);
  // Erasing by pointer value decides whether the handle is live before anything is deleted, so a
  // second copy of a freed handle gets an error, not a double delete.
  if (!plat_rpc::Live().erase(b)) return RPC_S_INVALID_BINDING;
  delete b;
  *handle = nullptr;
  return RPC_S_OK;
}

PLATAPI void RpcRaiseException(RPC_STATUS exception) { throw PlatRpcException{exception}; }

// Each thread has its own code, starting at 0. A null argument only reads it; otherwise the value
// is stored first and then returned.
PLATAPI RPC_STATUS PlatRpcExceptionCodeSlot(const RPC_STATUS* set) {
  thread_local RPC_STATUS code = 0;
  if (set) code = *set;
  return code;
}
