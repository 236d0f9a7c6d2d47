// Feeds arbitrary bytes to the PJL status reply parser, the code list built
// from its last record and the memory-answer search.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "monitor/pjl_memory.h"
#include "monitor/pjl_reply.h"

namespace {

struct Seen {
  size_t size;
  uint32_t records = 0;
};

void Check(void* ctx, const PjlStatusRecord* r) {
  auto* seen = static_cast<Seen*>(ctx);
  ++seen->records;
  if (r->cCodes == 0 || r->cCodes > PJL_MAX_CODES) std::abort();
  if (r->dwType < 1 || r->dwType > 5 || r->dwOnline > 1) std::abort();
  for (DWORD i = 0; i < r->cCodes; ++i) {
    const PjlCodeEntry& e = r->aCodes[i];
    if (e.dwCode > 99999 || e.dwIndex == 0) std::abort();
    if (e.cchDisplay && (e.offDisplay >= seen->size || e.cchDisplay > seen->size - e.offDisplay))
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so the sanitizer sees any read past the end.
  std::vector<BYTE> reply(data, data + size);
  static PjlReply result;
  Seen seen{size};
  const BOOL ok = ParsePjlStatusReply(reply.data(), DWORD(size), &result, Check, &seen);
  if (ok != (seen.records != 0) || result.cRecords != seen.records) std::abort();
  if (ok) {
    DWORD codes[255];
    const DWORD n = BuildPjlCodeList(&result.last, codes, 255);
    if (n > 255 || (n && (n < 5 || codes[n - 1] != 0 || codes[n - 2] != 0))) std::abort();
  }
  DWORD value = 0;
  if (FindPjlMemoryAnswer(reply.data(), DWORD(size), "@PJL INFO CONFIG\r\n", "MEMORY=", &value) &&
      value == 0xFFFFFFFFu)
    std::abort();
  return 0;
}
