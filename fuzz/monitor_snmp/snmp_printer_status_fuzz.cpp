// The network status poll: the printer's answers (the input, through the
// stand-in client of snmp_stand_in.h) to the online state and the status
// table become the port's main and sub code, its code list and its status
// words in the shared block. Each published word is checked against what the
// poll returned.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "monitor/shared_block.h"
#include "monitor/snmp_status.h"
#include "monitor/status_publish.h"
#include "snmp_stand_in.h"

using namespace fuzz_snmp;

namespace {
constexpr DWORD kUntouched = 0xEEEEEEEEu;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_in = Input{data, size};
  FakeNetworkPort fake;
  PortContext* port = fake.port.get();
  // The block on the heap at its exact size, so that ASan sees a write past it.
  auto block = std::make_unique<SharedStatusBlock>();
  std::memset(block.get(), 0xEE, sizeof(SharedStatusBlock));
  port->pShared = block.get();
  port->hSharedMutex = CreateMutexW(nullptr, FALSE, nullptr);

  DWORD main = kUntouched, sub = kUntouched, online = kUntouched;
  const SharedStatusBlock& b = *block;
  if (ReadSnmpPrinterStatus(port, &main, &sub, &online)) {
    if (online > 1 || b.dwMainCode != main || b.dwSubCode != sub || b.dwOnline != online) std::abort();
    // Main, the sub code when there is one, a 0, the table, two zeros.
    const DWORD n = b.dwCodeCount;
    const DWORD head = sub ? 3 : 2;
    if (n < head + 3 || n > SHARED_LIST_ENTRIES) std::abort();
    if (b.adwCodes[0] != main || (sub && b.adwCodes[1] != sub) || b.adwCodes[head - 1] != 0) std::abort();
    if (b.adwCodes[n - 1] != 0 || b.adwCodes[n - 2] != 0) std::abort();
    for (DWORD i = n; i < SHARED_LIST_ENTRIES; ++i)
      if (b.adwCodes[i] != 0) std::abort();
  } else if (main != kUntouched || sub != kUntouched || online != kUntouched || b.dwCodeCount != kUntouched ||
             b.dwMainCode != kUntouched) {
    std::abort();  // a failed poll publishes nothing
  }
  CloseHandle(port->hSharedMutex);
  return 0;
}
