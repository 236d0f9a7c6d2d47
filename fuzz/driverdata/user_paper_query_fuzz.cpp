// Feeds arbitrary bytes as the shared user paper list block to every kind
// of user paper query.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driverdata/host.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_record.h"
#include "driverdata/user_papers.h"

namespace {
std::vector<uint8_t>* g_block;
const BYTE* Lock(DWORD* cb) {
  *cb = DWORD(g_block->size());
  return g_block->empty() ? nullptr : g_block->data();
}
void Unlock() {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(data, data + size);  // exact size so overreads are caught
  g_block = &block;
  DriverDataHost host{};
  host.variant = DriverVariantInterface;
  host.services.LockUserPaperList = Lock;
  host.services.UnlockUserPaperList = Unlock;
  SetDriverDataHost(&host);
  auto* record = new ModelRecord;
  std::memset(record, 0, sizeof(*record));
  record->aSizeLimits[SIZE_LIMIT_FREE_SIZE_PORTRAIT] = {3000, 4000, 0, 0, 500, 600, 0, 0};
  record->aSizeLimits[SIZE_LIMIT_FINISHER_PORTRAIT] = {2970, 4318, 0, 0, 1000, 1480, 0, 0};
  record->cap.dwCapabilities = CAP_A3_PRINTER;
  // The query takes its limits from records of the model table only.
  ModelRecordTable table{};
  table.nRecords = 1;
  table.apRecords[0] = record;
  g_pModelRecordTable = &table;
  BYTE out[1024];
  int id = size >= 2 ? (data[0] | (data[1] << 8)) : 357;
  for (int kind = 1; kind <= 16; ++kind)
    for (int flags : {0, int(UPQ_ALSO_OUTSIDE), int(UPQ_ONLY_OUTSIDE)}) {
      QueryUserPaperList(&record->cap, kind | flags, out, sizeof(out), 0, FALSE, nullptr);
      QueryUserPaperList(&record->cap, kind | flags, out, sizeof(out), id, TRUE, nullptr);
      QueryUserPaperList(&record->cap, kind | flags, out, 8, id, FALSE, nullptr);
    }
  g_pModelRecordTable = nullptr;
  delete record;
  SetDriverDataHost(nullptr);
  return 0;
}
