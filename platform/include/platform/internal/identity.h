// The identity a thread runs under, for the registry (HKEY_CURRENT_USER),
// named objects (their owner), tokens and the spooler's port threads.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat {

// The account the spooler and its monitors run as; its HKEY_CURRENT_USER is
// HKEY_USERS\.DEFAULT.
inline constexpr const char16_t* kSpoolerAccount = u"SYSTEM";

// The identity a thread was started under (empty: the process's). Threads
// made with CreateThread take their creator's, never its impersonation.
PLATAPI_CPP std::u16string ThreadBaseIdentity();
PLATAPI_CPP void SetThreadBaseIdentity(const std::u16string& name);
// The user the calling thread impersonates (empty: none).
PLATAPI_CPP std::u16string ThreadImpersonation();
PLATAPI_CPP void SetThreadImpersonation(const std::u16string& name);
// The HKEY_USERS hive of an identity: ".DEFAULT" for the spooler account.
PLATAPI_CPP std::u16string HiveOfIdentity(const std::u16string& name);

}  // namespace plat
