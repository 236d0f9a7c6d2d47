// The project transport: named-pipe endpoints as local sockets, TCP
// endpoints as loopback ports published under the run's platform root.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>

#include "platform/internal/host.h"
#include "rpc_internal.h"

namespace plat_rpc {
namespace {

std::mutex& HostLock() {
  static std::mutex* m = new std::mutex();
  return *m;
}

// Holds lower-cased names; access it only under HostLock().
std::set<std::string>& Hosts() {
  static std::set<std::string>* s = new std::set<std::string>();
  return *s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Names never come from the endpoint text itself: a hash of the run's root
// and the endpoint keeps outside text out of the path.
std::string RunFile(const std::string& kind, const std::string& endpoint) {
  // Lower-casing makes endpoints case-insensitive, and the root separates runs: the same endpoint
  // under two roots gives two different keys. Line breaks keep the three parts apart.
  std::string key = plat::RootDir() + "\n" + kind + "\n" + Lower(endpoint);
  uint64_t h = 1469598103934665603ull;
  // Unsigned multiplication wraps at 64 bits by definition, so server and client compute the same
  // name from the same key.
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  std::string folder = "/tmp/vrdx-rpc-" + std::to_string(getuid());
  // The result is not used, because mkdir fails whenever the folder already exists, as it does
  // after the first call.
  mkdir(folder.c_str(), 0700);
  // With kind "tcp" the text takes 1 + 16 + 1 + 3 characters and a zero, 22 of the 40 bytes.
  char name[40];
  std::snprintf(name, sizeof name, "/%016llx.%s", static_cast<unsigned long long>(h), kind.c_str());
  return folder + name;
}

// Fills addr even if no socket can be created, so the caller must test the returned descriptor.
// Clearing addr first and copying at most one byte less than the field leaves the path
// zero-terminated.
int NamedPipeSocket(const std::string& endpoint, sockaddr_un& addr) {
  std::string path = RunFile("np", endpoint);
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), std::min(path.size(), sizeof addr.sun_path - 1));
  return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// Port and address are stored in network byte order, as the socket calls expect.
sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

// An empty address means the local machine and always passes. Any other name must have been
// registered through PlatRpcSetHostReachable; no name is resolved, and Connect uses local
// endpoints whatever the address.
bool HostReachable(const std::string& address) {
  if (address.empty()) return true;
  std::lock_guard<std::mutex> g(HostLock());
  return Hosts().count(Lower(address)) != 0;
}

bool SendAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size) {
    // send may accept only part of the data, so the loop advances and repeats. MSG_NOSIGNAL turns
    // a closed peer into an error return instead of a SIGPIPE that could end the process.
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool FdSource::Read(void* out, size_t size) {
  char* p = static_cast<char*>(out);
  while (size) {
    ssize_t n = recv(fd, p, size, 0);
    // Zero means the peer closed the connection. Since callers ask for exact sizes, that is a
    // failure even if some bytes have already been stored in out.
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

int Connect(const Binding& b, RPC_STATUS& status) {
  // Set in advance so that every early return reports it; only a connected socket replaces it.
  status = RPC_S_SERVER_UNAVAILABLE;
  if (!HostReachable(b.address) || b.endpoint.empty()) return -1;
  int fd = -1;
  if (b.protocol == Protocol::NamedPipe) {
    sockaddr_un addr;
    fd = NamedPipeSocket(b.endpoint, addr);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) close(fd), fd = -1;
  } else {
    // The endpoint number is a key, not the port used: "135" may lead to a file containing 40123,
    // and the connection then goes to 40123.
    std::ifstream published(RunFile("tcp", b.endpoint));
    unsigned port = 0;
    // A missing file, unreadable text and a number outside 1 to 65535 all count as no server.
    if (!(published >> port) || port == 0 || port > 65535) return -1;
    sockaddr_in addr = Loopback(uint16_t(port));
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) close(fd), fd = -1;
  }
  if (fd >= 0) status = RPC_S_OK;
  return fd;
}

int Listen(Protocol p, const std::string& endpoint, std::string& published, RPC_STATUS& status) {
  status = RPC_S_INVALID_ENDPOINT_FORMAT;
  if (endpoint.empty()) return -1;
  int fd = -1;
  if (p == Protocol::NamedPipe) {
    sockaddr_un addr;
    fd = NamedPipeSocket(endpoint, addr);
    // Handed back so that PlatRpcServerStop can remove the socket file, which closing the
    // descriptor leaves behind.
    published = addr.sun_path;
    unlink(addr.sun_path);  // a socket file left by a dead server of this run
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      if (fd >= 0) close(fd);
      status = RPC_S_ALREADY_LISTENING;
      return -1;
    }
  } else {
    // A non-digit returns with the format error set at the top, before any socket exists.
    for (char c : endpoint)
      if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    // Port 0 lets the system choose a free port, and getsockname then writes the choice into addr.
    // Servers of different runs can therefore share one endpoint number.
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof addr;
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      if (fd >= 0) close(fd);
      status = RPC_S_ALREADY_LISTENING;
      return -1;
    }
    published = RunFile("tcp", endpoint);
    // The temporary stream is closed at the end of this statement, so the port is written out
    // before listen is called.
    std::ofstream(published) << ntohs(addr.sin_port) << "\n";
  }
  // Up to about 8 connections wait here while the single server thread is busy. On failure the
  // published file is removed too, so clients do not find an endpoint without a server.
  if (listen(fd, 8) != 0) {
    close(fd);
    Unpublish(published);
    status = RPC_S_ALREADY_LISTENING;
    return -1;
  }
  status = RPC_S_OK;
  return fd;
}

void Unpublish(const std::string& published) {
  if (!published.empty()) unlink(published.c_str());
}

}  // namespace plat_rpc

// Names are lower-cased here and in HostReachable, so "Alpha" added can be removed as "ALPHA".
// Adding twice or removing an unknown name changes nothing.
PLATAPI void PlatRpcSetHostReachable(const char* host, BOOL reachable) {
  if (!host) return;
  std::lock_guard<std::mutex> g(plat_rpc::HostLock());
  if (reachable)
    plat_rpc::Hosts().insert(plat_rpc::Lower(host));
  else
    plat_rpc::Hosts().erase(plat_rpc::Lower(host));
}

// Afterwards only bindings with an empty address can connect, until hosts are added again.
PLATAPI void PlatRpcResetHosts(void) {
  std::lock_guard<std::mutex> g(plat_rpc::HostLock());
  plat_rpc::Hosts().clear();
}
