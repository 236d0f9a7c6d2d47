// Test module whose initialiser leaves a mark: loading it as a data file
// must not run it. Carries one string and one data resource.
#include <cstdio>
#include <cstdlib>

#include "platform/windows.h"

namespace {

struct Mark {
  Mark() {
    if (const char* path = std::getenv("PLTMAIN_LOG"))
      if (FILE* f = std::fopen(path, "a")) {
        std::fputs("initialised PLTINIT\n", f);
        std::fclose(f);
      }
  }
};
Mark g_mark;

constexpr PLAT_STRING_ENTRY kStrings[] = {{5, u"Read from the file"}};
constexpr unsigned char kData[] = {9, 8, 7};
constexpr PLAT_RESOURCE_ENTRY kResources[] = {plat_res::StringTable(0x0409, kStrings),
                                              plat_res::RcData(1, kData)};

}  // namespace

PLAT_RESOURCES(kResources);
