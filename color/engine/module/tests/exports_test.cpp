// VRDXCMSC.DLL as the printer interface loads it: start-up, profile
// handles, transform handles and the copy-out protocol.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <vector>

#include "module_fixture.h"
#include "platform/internal/loader_hooks.h"

using namespace cmsc_test;

namespace {

// Calls the DLL through function pointers fetched by name, as a caller outside the module would.
// The fixture installs the files under root_, loads the module and frees it again, and BuildOne
// supplies the transform handles that the copy and delete tests work on. A handle passes from the
// create or open call to the test, which may lock it to look inside, must unlock it, and then
// gives it to the matching delete or close export while module_ is still loaded.
typedef HGLOBAL (*OpenFn)(const PROFILE*);
typedef BOOL (*CloseFn)(HGLOBAL);
typedef HGLOBAL (*CcmFn)(const CCMTransformParams*, const ColorAdjustment*, DWORD);
typedef HGLOBAL (*CcmCacheFn)(const CCMTransformParams*, const ColorAdjustment*, DWORD, int, const char*);
typedef BOOL (*DeleteFn)(HGLOBAL);
typedef BOOL (*CopyFn)(HGLOBAL, void*, DWORD*);
typedef int (*GammaFn)(const DCSGammaParams*, const char*, uint8_t*);

// Fn has to match the export's real signature, since the cast checks nothing. A missing name
// yields a null pointer, and calling that would crash the test instead of failing it.
template <typename Fn>
Fn Bind(HMODULE m, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(m, name));
}

class ModuleExports : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatLoaderResetHooks();
    InstallModules(root_, true);
    module_ = LoadLibraryA("C:\\drv\\VRDXCMSC.DLL");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    PlatLoaderResetHooks();
  }
  // Hands back the handle unchecked, because one test expects null from it. A caller that gets a
  // handle owns it and must pass it to DeleteColorTransform.
  HGLOBAL BuildOne(int ink = 4) {
    const CCMTransformParams p = Request(ink);
    return Bind<CcmFn>(module_, "CreateColorTransformCCM")(&p, nullptr, 3);
  }
  HMODULE module_ = nullptr;
};

TEST_F(ModuleExports, ExportsTheNineFunctions) {
  for (const char* name : {"OpenColorProfile", "CloseColorProfile", "CreateColorTransform",
                           "CreateColorTransform2", "CreateColorTransformCCM", "CreateColorTransformCCMCache",
                           "DeleteColorTransform", "CopyColorTransformHToM", "DCS_GetGammaResource2"})
    EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
  // Internals stay hidden.
  EXPECT_EQ(GetProcAddress(module_, "BuildCCMTransform"), nullptr);
}

TEST_F(ModuleExports, LoadFailsWithoutTheTableLibraryNameResource) {
  EXPECT_EQ(LoadLibraryA("C:\\drv\\CMSCNORS.DLL"), nullptr);
}

TEST_F(ModuleExports, FindsTheTableLibraryBesideItself) {
  HGLOBAL h = BuildOne(3);
  ASSERT_NE(h, nullptr);
  const TransformBlock* b = static_cast<const TransformBlock*>(GlobalLock(h));
  EXPECT_EQ(b->totalSize, 140860u);
  EXPECT_EQ(b->blackFlags, 2u);  // the library's three-ink table
  GlobalUnlock(h);
  EXPECT_TRUE(Bind<DeleteFn>(module_, "DeleteColorTransform")(h));
}

TEST_F(ModuleExports, WithoutTheTableLibraryTheBuildFails) {
  // The fixture has already loaded the module with the library present, so the test starts over.
  // module_ is overwritten with the new load, which keeps TearDown from freeing the old one a
  // second time.
  FreeLibrary(module_);
  std::filesystem::remove(root_.Host(u"C:\\drv\\VRDXCMDT.DLL"));
  module_ = LoadLibraryA("C:\\drv\\VRDXCMSC.DLL");
  ASSERT_NE(module_, nullptr);  // the load itself does not need the library
  EXPECT_EQ(BuildOne(), nullptr);
}

TEST_F(ModuleExports, OpenColorProfileRefusesMissingArguments) {
  const auto open = Bind<OpenFn>(module_, "OpenColorProfile");
  char empty[] = "";
  char missing[] = "C:\\nothing\\here.icm";
  char bytes[] = "abc";
  // Sizes of file names count the terminator, so the empty name has size 1 and stays apart from
  // the size 0 rows. Type 3 is neither PROFILE_FILENAME (1) nor PROFILE_MEMBUFFER (2).
  const struct {
    const char* name;
    PROFILE profile;
  } cases[] = {
      {"empty file name", {PROFILE_FILENAME, empty, 1}},
      {"size 0, file", {PROFILE_FILENAME, missing, 0}},
      {"size 0, memory", {PROFILE_MEMBUFFER, bytes, 0}},
      {"no data", {PROFILE_MEMBUFFER, nullptr, 3}},
      {"missing file", {PROFILE_FILENAME, missing, DWORD(sizeof missing)}},
      {"unknown type", {3, bytes, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(open(&c.profile), nullptr) << c.name;
  EXPECT_EQ(open(nullptr), nullptr);
}

TEST_F(ModuleExports, OpenColorProfileCopiesBytesFromMemoryAndFile) {
  const auto open = Bind<OpenFn>(module_, "OpenColorProfile");
  const auto close = Bind<CloseFn>(module_, "CloseColorProfile");
  char bytes[] = "profile bytes";
  PROFILE mem = {PROFILE_MEMBUFFER, bytes, 7};
  HGLOBAL h = open(&mem);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 7u);
  EXPECT_EQ(std::memcmp(GlobalLock(h), "profile", 7), 0);
  GlobalUnlock(h);
  EXPECT_TRUE(close(h));

  const std::string host = root_.Host(u"C:\\drv\\p.icm");
  std::ofstream(host, std::ios::binary) << "0123456789";
  char name[] = "C:\\drv\\p.icm";
  PROFILE file = {PROFILE_FILENAME, name, DWORD(sizeof name)};
  h = open(&file);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 10u);
  EXPECT_EQ(std::memcmp(GlobalLock(h), "0123456789", 10), 0);
  GlobalUnlock(h);
  EXPECT_TRUE(close(h));

  // A name is read no further than the size given with it.
  char unterminated[] = "C:\\drv\\p.icmGARBAGE";
  // The real path is 12 characters long, so the size ends right before GARBAGE and no terminator
  // lies within it. Reading on would name a file that does not exist.
  PROFILE cut = {PROFILE_FILENAME, unterminated, 12};
  h = open(&cut);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 10u);
  EXPECT_TRUE(close(h));
}

TEST_F(ModuleExports, CopyOutAnswersSizeQueryAndRefusesShortBuffers) {
  const auto copy = Bind<CopyFn>(module_, "CopyColorTransformHToM");
  HGLOBAL h = BuildOne();
  ASSERT_NE(h, nullptr);
  TransformBlock* src = static_cast<TransformBlock*>(GlobalLock(h));
  // A non-zero byte in the source gives the later check its meaning: zeros in the copy then show
  // that the area was cleared and not copied.
  src->consumerArea[5] = 9;  // a holder's scratch data
  GlobalUnlock(h);

  DWORD size = 0;
  // A null buffer with size 0 is the size query. The same null buffer with size 140860, further
  // down, is refused, so size must be 0 before asking.
  EXPECT_TRUE(copy(h, nullptr, &size));
  EXPECT_EQ(size, 140860u);
  EXPECT_FALSE(copy(h, nullptr, nullptr));

  // Eight-byte elements give the buffer the alignment that the pointers inside TransformBlock
  // need. 140860 / 8 is 17607, plus 2 makes 17609 elements, so the last one begins at byte 140864,
  // past the block.
  std::vector<uint64_t> buffer(140860 / 8 + 2, 0x1111111111111111ull);
  size = 140859;
  EXPECT_FALSE(copy(h, buffer.data(), &size));
  EXPECT_EQ(buffer[0], 0x1111111111111111ull);
  size = 140860;
  EXPECT_FALSE(copy(h, nullptr, &size));

  size = 140864;
  ASSERT_TRUE(copy(h, buffer.data(), &size));
  const TransformBlock* out = reinterpret_cast<const TransformBlock*>(buffer.data());
  EXPECT_EQ(out->totalSize, 140860u);
  // Pointers in the copy must lead into the copy itself, or they would dangle once the handle is
  // deleted. The second table starts at 4848 + 256 + 39304 = 44408, where 39304 is 17 x 17 x 17
  // nodes of four two-byte samples.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(out->stages), reinterpret_cast<const uint8_t*>(out) + 4848);
  EXPECT_EQ(out->stages[1].lutData, reinterpret_cast<const uint8_t*>(out) + 4848 + 256 + 39304);
  for (uint8_t v : out->consumerArea) ASSERT_EQ(v, 0);
  EXPECT_EQ(buffer.back(), 0x1111111111111111ull);  // nothing past totalSize
  // The handle is unlocked again after every call.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  EXPECT_TRUE(Bind<DeleteFn>(module_, "DeleteColorTransform")(h));
}

TEST_F(ModuleExports, DeleteFreesBothConsumerHandlesThenTheBlock) {
  const auto del = Bind<DeleteFn>(module_, "DeleteColorTransform");
  HGLOBAL h = BuildOne();
  ASSERT_NE(h, nullptr);
  HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 64);
  HGLOBAL second = GlobalAlloc(GMEM_MOVEABLE, 32);
  // The locks stay in place on purpose, so the delete has to free handles whose lock count is not
  // zero.
  ASSERT_NE(GlobalLock(first), nullptr);  // a holder keeps them locked
  ASSERT_NE(GlobalLock(second), nullptr);
  uint8_t* b = static_cast<uint8_t*>(GlobalLock(h));
  std::memcpy(b + 2720, &first, sizeof first);
  std::memcpy(b + 2728, &second, sizeof second);
  GlobalUnlock(h);
  EXPECT_TRUE(del(h));
  EXPECT_EQ(GlobalFlags(first), UINT(GMEM_INVALID_HANDLE));
  EXPECT_EQ(GlobalFlags(second), UINT(GMEM_INVALID_HANDLE));
  EXPECT_EQ(GlobalFlags(h), UINT(GMEM_INVALID_HANDLE));

  HGLOBAL plain = BuildOne();
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(del(plain));
}

TEST_F(ModuleExports, CacheExportKeepsTheBlockInTheNamedFile) {
  const auto cached = Bind<CcmCacheFn>(module_, "CreateColorTransformCCMCache");
  const CCMTransformParams p = Request(4);
  std::filesystem::create_directories(root_.Host(u"C:\\cache"));
  HGLOBAL h = cached(&p, nullptr, 3, 1, "C:\\cache\\a.bin");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::filesystem::file_size(root_.Host(u"C:\\cache\\a.bin")), 140980u + 312);
  EXPECT_TRUE(Bind<DeleteFn>(module_, "DeleteColorTransform")(h));
  // The file written above is still there, yet a null request gets no handle: a stored block does
  // not stand in for the parameters.
  EXPECT_EQ(cached(nullptr, nullptr, 3, 1, "C:\\cache\\a.bin"), nullptr);
}

TEST_F(ModuleExports, GammaResourceWritesStraightRampsOnEveryFailure) {
  const auto gamma = Bind<GammaFn>(module_, "DCS_GetGammaResource2");
  DCSGammaParams params{};
  params.xResolution = 600;
  params.yResolution = 600;
  // Room for four ramps of 256 bytes: entry 300 must become 300 % 256 = 44. The 0xEE fill shows
  // that the call wrote the values.
  std::vector<uint8_t> tables(1024, 0xEE);
  EXPECT_EQ(gamma(&params, nullptr, nullptr), 3);
  EXPECT_EQ(gamma(nullptr, "1,2", tables.data()), 3);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(tables[size_t(i)], i % 256);
  // Kind 3 asks for ramps: 0 with any text, even one that would not parse;
  // without a text the request is still missing an argument.
  params.kind = 3;
  // Filled again, because the failed call above left ramps here that would hide a call writing
  // nothing.
  std::fill(tables.begin(), tables.end(), 0xEE);
  EXPECT_EQ(gamma(&params, "not densities", tables.data()), 0);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(tables[size_t(i)], i % 256);
  EXPECT_EQ(gamma(&params, nullptr, tables.data()), 3);
}

}  // namespace
