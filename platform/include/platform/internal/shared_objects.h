// Named kernel objects shared between processes (mutexes, file mappings):
// hooks for the kernel and for tests.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat {

// The run every name is scoped to: PLATFORM_RUN_ID, set from the first
// process's id when absent so children inherit it.
PLATAPI_CPP std::string SharedRunId();

// 0 when no live shared object has this name, else its kind (KindMutex or
// KindFileMapping). "Global\" / "Local\" prefixes are ignored.
PLATAPI_CPP uint32_t SharedObjectKind(const std::u16string& name);

// The user that created the object behind a handle of a shared mutex or
// mapping; false for other handles.
PLATAPI_CPP bool SharedObjectOwner(HANDLE handle, std::u16string* owner);

// The identity objects are created under (the calling thread's user).
PLATAPI_CPP std::u16string CurrentIdentityName();

// Shared mutexes: made or opened by name. The result is a handle or null
// with the last error set; *existed tells an open of an existing object.
HANDLE CreateSharedMutex(const std::u16string& name, bool initialOwner, bool* existed);
HANDLE OpenSharedMutex(const std::u16string& name);

// Wait support for shared mutexes: WAIT_OBJECT_0, WAIT_ABANDONED or
// WAIT_TIMEOUT without blocking; realWaitNs > 0 blocks up to that long.
bool IsSharedMutex(HANDLE handle);
DWORD TryTakeSharedMutex(HANDLE handle, long long realWaitNs);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseSharedMutex(HANDLE handle);

}  // namespace plat
