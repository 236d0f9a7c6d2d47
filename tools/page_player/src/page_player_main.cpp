// page_player PRINTER PAGE.json...: prints the pages as one document on an
// installed printer of the platform root in PLATFORM_ROOT.
#include <cstdio>

#include "page_player/page_player.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: page_player PRINTER PAGE.json...\n");
    return 2;
  }
  std::u16string printer;
  for (const char* p = argv[1]; *p; ++p) printer += char16_t(static_cast<unsigned char>(*p));
  std::vector<std::string> pages(argv + 2, argv + argc);
  std::string error;
  if (!page_player::PrintPages(printer, pages, u"page_player", &error)) {
    std::fprintf(stderr, "page_player: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
