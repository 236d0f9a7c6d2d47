// The paper table file (InitDataFile2, [AllPaper]) is outside input: any
// bytes load into the fixed table without overrunning it, and every record
// read keeps its name terminated.
#include <cstdint>
#include <cstdlib>

#include "driver_root.h"
#include "driverdata/common_tables.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpDriverRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteSystemFile("FZPAPR.INI", std::string(reinterpret_cast<const char*>(data), size));
  const std::u16string path = fuzz::SystemPath(u"FZPAPR.INI");
  int n = LoadAllPaperTable(path.c_str());
  if (n < 0 || n > PAPER_TABLE_SIZE) std::abort();
  for (int i = 0; i < n; ++i) {
    const PaperRecord& r = g_PaperTable.records[i];
    bool terminated = false;
    for (WCHAR c : r.szName) terminated = terminated || c == 0;
    if (!terminated) std::abort();
  }
  return 0;
}
