// Resources come from the module file's own section: a data-file load reads
// them without running any of the module's code, and a damaged or foreign
// file gives a clear error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "loader_test_support.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

using plat_test::PlaceModule;

constexpr DWORD kBadExeFormat = 193;  // ERROR_BAD_EXE_FORMAT

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ResourceSectionTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    log_ = root_.path() + "/init.log";
    setenv("PLTMAIN_LOG", log_.c_str(), 1);
  }
  void TearDown() override { unsetenv("PLTMAIN_LOG"); }
  std::string Log() const { return ReadFile(log_); }

  static std::u16string String(HMODULE h, UINT id) {
    WCHAR buf[64] = {};
    int n = LoadStringW(h, id, buf, 64);
    return std::u16string(buf, size_t(n > 0 ? n : 0));
  }
  static std::vector<BYTE> Data(HMODULE h, WORD id) {
    HRSRC r = FindResourceW(h, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (!r) return {};
    const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(h, r)));
    return std::vector<BYTE>(p, p + SizeofResource(h, r));
  }
  // Places a copy of a test module whose bytes are changed by fn.
  void PlaceChanged(const std::string& module, const std::string& asName, void (*fn)(std::string&)) {
    std::string path = PlaceModule(root_, module, u"C:\\Windows\\System32", asName);
    std::string bytes = ReadFile(path);
    fn(bytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  std::string log_;
};

TEST_F(ResourceSectionTest, DataFileLoadsReadResourcesWithoutRunningTheModule) {
  PlaceModule(root_, "PLTINIT.DLL", u"C:\\Windows\\System32");
  for (DWORD flags :
       {LOAD_LIBRARY_AS_DATAFILE, LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE, LOAD_LIBRARY_AS_IMAGE_RESOURCE,
        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE}) {
    SCOPED_TRACE(flags);
    HMODULE h = LoadLibraryExW(u"C:\\Windows\\System32\\PLTINIT.DLL", nullptr, flags);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(String(h, 5), u"Read from the file");
    EXPECT_EQ(Data(h, 1), (std::vector<BYTE>{9, 8, 7}));
    EXPECT_TRUE(FreeLibrary(h));
  }
  EXPECT_EQ(Log(), "");
  // A load for code runs it and reads the same resources.
  HMODULE h = LoadLibraryW(u"C:\\Windows\\System32\\PLTINIT.DLL");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Log(), "initialised PLTINIT\n");
  EXPECT_EQ(String(h, 5), u"Read from the file");
  EXPECT_EQ(Data(h, 1), (std::vector<BYTE>{9, 8, 7}));
  EXPECT_TRUE(FreeLibrary(h));
}

// Damaged and foreign files: each load as data fails with the error or, for
// a module without resources, loads and finds none. Nothing runs.
TEST_F(ResourceSectionTest, DamagedOrForeignFilesGiveAClearError) {
  struct Case {
    const char* name;
    const char* module;
    void (*damage)(std::string&);
    DWORD loadError;  // 0: the load succeeds
  };
  auto flipInSection = [](std::string& b) {
    size_t at = b.find("PLATRES1");
    ASSERT_NE(at, std::string::npos);
    b[at + 40] = char(b[at + 40] ^ 0x10);
  };
  auto cutInSection = [](std::string& b) { b.resize(b.find("PLATRES1") + 30); };
  const Case cases[] = {
      {"text file", "PLTINIT.DLL", [](std::string& b) { b = "MZ this is no module\n"; }, kBadExeFormat},
      {"empty file", "PLTINIT.DLL", [](std::string& b) { b.clear(); }, kBadExeFormat},
      {"cut after the ELF header", "PLTINIT.DLL", [](std::string& b) { b.resize(80); }, kBadExeFormat},
      {"resource byte changed", "PLTINIT.DLL", flipInSection, kBadExeFormat},
      {"cut inside the resources", "PLTINIT.DLL", cutInSection, kBadExeFormat},
      {"module without resources", "PLTMAIN.DLL", [](std::string&) {}, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = "CASE" + std::to_string(n++) + ".DLL";
    PlaceChanged(c.module, file, c.damage);
    std::u16string path = u"C:\\Windows\\System32\\" + std::u16string(file.begin(), file.end());
    SetLastError(0);
    HMODULE h = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (c.loadError) {
      EXPECT_EQ(h, nullptr);
      EXPECT_EQ(GetLastError(), c.loadError);
      // A load for code refuses the file before running anything.
      EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
      EXPECT_EQ(GetLastError(), c.loadError);
    } else {
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(1), RT_RCDATA), nullptr);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
      EXPECT_TRUE(FreeLibrary(h));
    }
  }
  EXPECT_EQ(Log(), "");
}

}  // namespace
