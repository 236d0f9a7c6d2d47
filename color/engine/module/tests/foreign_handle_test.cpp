// Transform exports given handles that hold no transform block: a profile
// from OpenColorProfile, plain blocks, a cut or altered block. Each is
// refused before any field of it is read, and is left to its owner.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <vector>

#include "module_fixture.h"
#include "platform/internal/loader_hooks.h"

using namespace cmsc_test;

namespace {

// Checks that the delete and copy exports know a transform block by its contents and not by the
// call that made the handle. TransformBytes takes the bytes of a real block, the tests alter or
// shorten them and wrap them with BlockOf, and ExpectRefused runs both exports on the result. A
// refused handle stays with the test, which has to free it; the accepted one in the last test is
// freed by delete_ itself.
typedef HGLOBAL (*OpenFn)(const PROFILE*);
typedef BOOL (*CloseFn)(HGLOBAL);
typedef HGLOBAL (*CcmFn)(const CCMTransformParams*, const ColorAdjustment*, DWORD);
typedef BOOL (*DeleteFn)(HGLOBAL);
typedef BOOL (*CopyFn)(HGLOBAL, void*, DWORD*);

template <typename Fn>
Fn Bind(HMODULE m, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(m, name));
}

// Little CMS is called twice: a null buffer makes it report the size in n, and the second call
// fills a buffer of that size.
std::vector<uint8_t> SrgbBytes() {
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(p, nullptr, &n);
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(p, bytes.data(), &n);
  cmsCloseProfile(p);
  return bytes;
}

// A fixed block holding the given bytes.
HGLOBAL BlockOf(const void* bytes, size_t size) {
  // The size is passed on exactly, because the cut-short case differs from a real block by a
  // single byte.
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, size);
  if (h == nullptr) return nullptr;
  std::memcpy(GlobalLock(h), bytes, size);
  GlobalUnlock(h);
  return h;
}

class ForeignHandle : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatLoaderResetHooks();
    InstallModules(root_, true);
    module_ = LoadLibraryA("C:\\drv\\VRDXCMSC.DLL");
    ASSERT_NE(module_, nullptr);
    delete_ = Bind<DeleteFn>(module_, "DeleteColorTransform");
    copy_ = Bind<CopyFn>(module_, "CopyColorTransformHToM");
    ASSERT_NE(delete_, nullptr);
    ASSERT_NE(copy_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    PlatLoaderResetHooks();
  }
  // A real transform block's bytes.
  std::vector<uint8_t> TransformBytes() {
    const CCMTransformParams p = Request(4);
    HGLOBAL h = Bind<CcmFn>(module_, "CreateColorTransformCCM")(&p, nullptr, 3);
    std::vector<uint8_t> bytes;
    // A failed build gives an empty vector, so callers check the size before they use the bytes.
    if (h == nullptr) return bytes;
    bytes.assign(GlobalSize(h), 0);
    std::memcpy(bytes.data(), GlobalLock(h), bytes.size());
    GlobalUnlock(h);
    EXPECT_TRUE(delete_(h));
    return bytes;
  }
  // Both exports refuse the handle, write nothing, and leave it valid,
  // unlocked and unchanged.
  void ExpectRefused(HGLOBAL h, const char* name) {
    const SIZE_T size = GlobalSize(h);
    std::vector<uint8_t> before(size);
    std::memcpy(before.data(), GlobalLock(h), size);
    GlobalUnlock(h);

    // Cleared here so that the check after the last call shows that neither export sets an error
    // when it refuses.
    SetLastError(0);
    DWORD query = 0;
    EXPECT_FALSE(copy_(h, nullptr, &query)) << name;
    EXPECT_EQ(query, 0u) << name;
    // 200000 bytes is more than a whole block of 140860, so lack of room cannot be the reason for
    // the refusal.
    std::vector<uint8_t> out(200000, 0xA5);
    DWORD room = DWORD(out.size());
    EXPECT_FALSE(copy_(h, out.data(), &room)) << name;
    EXPECT_EQ(out[0], 0xA5) << name;
    EXPECT_EQ(out[4848], 0xA5) << name;
    EXPECT_FALSE(delete_(h)) << name;
    EXPECT_EQ(GetLastError(), 0u) << name;

    // Asserted before the handle is locked again, since a freed one must not be read. A failure
    // leaves this helper only; the calling test goes on.
    ASSERT_NE(GlobalFlags(h), UINT(GMEM_INVALID_HANDLE)) << name;
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u) << name;
    ASSERT_EQ(GlobalSize(h), size) << name;
    EXPECT_EQ(std::memcmp(GlobalLock(h), before.data(), size), 0) << name;
    GlobalUnlock(h);
  }

  HMODULE module_ = nullptr;
  DeleteFn delete_ = nullptr;
  CopyFn copy_ = nullptr;
};

TEST_F(ForeignHandle, ProfileHandleIsNoTransform) {
  const std::vector<uint8_t> srgb = SrgbBytes();
  PROFILE mem = {PROFILE_MEMBUFFER, const_cast<uint8_t*>(srgb.data()), DWORD(srgb.size())};
  HGLOBAL profile = Bind<OpenFn>(module_, "OpenColorProfile")(&mem);
  ASSERT_NE(profile, nullptr);
  ExpectRefused(profile, "profile");
  EXPECT_TRUE(Bind<CloseFn>(module_, "CloseColorProfile")(profile));
}

TEST_F(ForeignHandle, BlocksThatAreNotWholeTransformsAreRefused) {
  const std::vector<uint8_t> block = TransformBytes();
  // Guards the edits below: they write at offsets beyond 4848, and with an empty vector
  // block.size() - 1 would wrap to a huge number.
  ASSERT_GT(block.size(), 81648u);

  std::vector<uint8_t> longer = block;  // the size field claims one byte less
  const uint32_t claimed = uint32_t(block.size() - 1);
  std::memcpy(longer.data(), &claimed, 4);
  std::vector<uint8_t> noStages = block;
  std::memset(noStages.data() + offsetof(TransformBlock, stageCount), 0, 4);
  std::vector<uint8_t> badGrid = block;  // the first stage claims 9 grid points
  const int32_t nine = 9;
  // Stage records start at byte 4848, so this reaches gridPoints of the first one.
  std::memcpy(badGrid.data() + 4848 + offsetof(TransformStage, gridPoints), &nine, 4);
  const std::vector<uint8_t> zeros(block.size(), 0);
  const std::vector<uint8_t> small(64, 0x11);

  const struct {
    const char* name;
    const uint8_t* bytes;
    size_t size;
  } cases[] = {
      {"small block", small.data(), small.size()},
      {"zeros of a block's size", zeros.data(), zeros.size()},
      {"block cut short", block.data(), block.size() - 1},
      {"size field not the size identity", longer.data(), longer.size()},
      {"no stages", noStages.data(), noStages.size()},
      {"stage of an unknown kind", badGrid.data(), badGrid.size()},
  };
  for (const auto& c : cases) {
    HGLOBAL h = BlockOf(c.bytes, c.size);
    ASSERT_NE(h, nullptr) << c.name;
    ExpectRefused(h, c.name);
    // GlobalFree returns null on success, which shows that the refused handle still belonged to
    // the test.
    EXPECT_EQ(GlobalFree(h), nullptr) << c.name;
  }
}

TEST_F(ForeignHandle, WholeBlockCopiedIntoAnotherHandleStillCounts) {
  const std::vector<uint8_t> block = TransformBytes();
  ASSERT_FALSE(block.empty());
  HGLOBAL h = BlockOf(block.data(), block.size());
  ASSERT_NE(h, nullptr);
  DWORD size = 0;
  EXPECT_TRUE(copy_(h, nullptr, &size));
  EXPECT_EQ(size, block.size());
  // Delete frees h here, so unlike the refused blocks it must not go to GlobalFree afterwards.
  EXPECT_TRUE(delete_(h));
  EXPECT_EQ(GlobalFlags(h), UINT(GMEM_INVALID_HANDLE));
}

}  // namespace
