// Who the calling thread runs as: the user it impersonates, else the
// identity its thread was started under (a spooler host's threads run as the
// spooler account), else the process's identity.
#include "platform/internal/identity.h"

#include <mutex>

#include "platform/internal/kernel_hooks.h"
#include "platform/internal/shared_objects.h"

namespace {

std::mutex g_lock;
std::u16string g_processIdentity;  // empty: the configured user
thread_local std::u16string t_impersonated;
thread_local std::u16string t_base;

}  // namespace

namespace plat {

std::u16string CurrentIdentityName() {
  if (!t_impersonated.empty()) return t_impersonated;
  if (!t_base.empty()) return t_base;
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_processIdentity.empty()) return g_processIdentity;
  return GetSystemConfig().userName;
}

std::u16string ThreadBaseIdentity() {
  return t_base;
}

void SetThreadBaseIdentity(const std::u16string& name) {
  t_base = name;
}

std::u16string ThreadImpersonation() {
  return t_impersonated;
}

void SetThreadImpersonation(const std::u16string& name) {
  t_impersonated = name;
}

std::u16string HiveOfIdentity(const std::u16string& name) {
  for (const char16_t* a : {kSpoolerAccount, u"LocalSystem", u"NT AUTHORITY\\SYSTEM"}) {
    std::u16string b(a);
    if (b.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < b.size() && same; ++i) {
      char16_t x = name[i], y = b[i];
      if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
      if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
      same = x == y;
    }
    if (same) return u".DEFAULT";
  }
  return name;
}

}  // namespace plat
