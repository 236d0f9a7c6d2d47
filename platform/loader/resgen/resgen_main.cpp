// Build step: writes a module's declared resources into its ".plat_res"
// section, so the loader reads them from the file and never has to run the
// module to find them.
//   plat_resgen <module file> <objcopy>
// Loads the module just built (its own code, at build time), takes its
// exported table, writes the section bytes beside it (for the moment), checks that they read
// back, and puts them into the module with objcopy. A module without a table
// is left as it is.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../resource_section.h"
#include "section_writer.h"

extern char** environ;

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "plat_resgen: %s\n", what.c_str());
  std::fflush(stderr);
  _exit(1);
}

int Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: plat_resgen <module> <objcopy>");
  std::string module = argv[1], objcopy = argv[2];
  std::string blobFile = module + ".plat_res";
  std::vector<BYTE> section;
  {
    void* dl = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) return Fail(std::string("cannot load ") + module + ": " + dlerror());
    auto* table = static_cast<const PLAT_RESOURCE_TABLE*>(dlsym(dl, PLAT_RESOURCE_SYMBOL));
    if (!table) _exit(0);
    if (table->magic != PLAT_RESOURCE_MAGIC) return Fail("bad resource table in " + module);
    section = plat_resgen::WriteSection(plat_resgen::CollectResources(*table));
  }
  std::vector<plat_loader::ResourceItem> check;
  if (!plat_loader::ParseResourceSection(section, check)) return Fail("section does not read back");
  {
    std::ofstream out(blobFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(section.data()), std::streamsize(section.size()));
    if (!out.flush()) return Fail("cannot write " + blobFile);
  }
  std::string name = plat_loader::kResourceSectionName;
  if (Run({objcopy, "--remove-section", name, "--add-section", name + "=" + blobFile, "--set-section-flags",
           name + "=contents,readonly", module}) != 0)
    return Fail("objcopy failed on " + module);
  ::unlink(blobFile.c_str());
  // The module's own destructors stay out of the build step.
  std::fflush(stdout);
  _exit(0);
}
