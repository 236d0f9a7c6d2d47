// Who the calling thread runs as: the process's identity, or the user it
// impersonates.
#include <mutex>

#include "platform/internal/kernel_hooks.h"
#include "platform/internal/shared_objects.h"

namespace {

std::mutex g_lock;
std::u16string g_processIdentity;  // empty: the configured user
thread_local std::u16string t_impersonated;

}  // namespace

namespace plat {

std::u16string CurrentIdentityName() {
  if (!t_impersonated.empty()) return t_impersonated;
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_processIdentity.empty()) return g_processIdentity;
  return GetSystemConfig().userName;
}

}  // namespace plat
