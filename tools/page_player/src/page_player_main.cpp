// page_player PRINTER PAGE.json...: prints the pages as one document on an
// installed printer of the platform root in PLATFORM_ROOT, and says which
// job it made and where the job's spool file is.
#include <cstdio>
#include <cstring>

#include "page_player/page_player.h"

namespace {

constexpr const char* kUsage = "usage: page_player PRINTER PAGE.json...";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::printf("%s\n", kUsage);
      return 0;
    }
  if (argc < 3) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  std::u16string printer;
  for (const char* p = argv[1]; *p; ++p) printer += char16_t(static_cast<unsigned char>(*p));
  std::vector<std::string> pages(argv + 2, argv + argc);
  std::string error;
  DWORD job = 0;
  if (!page_player::PrintPages(printer, pages, u"page_player", &error, nullptr, &job)) {
    std::fprintf(stderr, "page_player: %s\n", error.c_str());
    return 1;
  }
  std::printf("page_player: printed %zu page%s on \"%s\" as job %lu\n", pages.size(), pages.size() == 1 ? "" : "s",
              argv[1], static_cast<unsigned long>(job));
  std::string spoolFile;
  if (page_player::JobSpoolFile(printer, job, &spoolFile))
    std::printf("page_player: the job is in the spool folder: %s\n", spoolFile.c_str());
  else
    std::printf("page_player: the job is no longer in the spool folder\n");
  return 0;
}
