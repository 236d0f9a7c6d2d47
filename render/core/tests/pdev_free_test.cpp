/*
 * Builds device records by hand and checks, through the platform layer's counts of live memory
 * blocks and palettes, that DrvDisablePDEV gives back what a record owns. Both tests reset the
 * memory hooks and take the starting counts before they allocate, so the later comparisons show
 * only what the record itself added or left behind.
 */
#include "render_core/pdev_free.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/internal/gdi_engine.h"
#include "platform/internal/kernel_hooks.h"
#include "render_core/driver_entry.h"
#include "render_core/page_geometry.h"

namespace {

// GPTR memory is fixed and zeroed, so the result is usable as a pointer at once and unset record
// fields are null. The size is in bytes: Block<WCHAR>(64) holds 32 characters.
template <typename T>
T* Block(size_t cb) {
  return static_cast<T*>(GlobalAlloc(GPTR, cb));
}

DriverPdev* NewPdev() {
  auto* p = Block<DriverPdev>(sizeof(DriverPdev));
  p->dwSignature = p->dwSignature2 = DRIVER_PDEV_TAG;
  return p;
}

// Everything the record owns goes with it.
TEST(DrvDisablePDEV, FreesWhatTheRecordOwns) {
  plat::ResetMemoryHooks();
  size_t blocks = plat::LiveMemoryBlocks();
  LONG palettes = plat::gdi::LiveEngineObjects().palettes;

  DriverPdev* p = NewPdev();
  p->pszPinJobName = Block<char>(8);
  for (JobString& s : p->jobStrings) s.psz = Block<char>(4);
  p->rawPjl.psz = Block<char>(16);
  p->pszAppName = Block<char>(5000);
  p->pWideJobInfo = Block<WCHAR>(64);
  p->apColorData[0] = Block<BYTE>(32);
  p->apColorData2[5] = Block<BYTE>(32);
  p->pDitherMatrix = Block<BYTE>(256);
  p->pWork = Block<BYTE>(1024);
  p->pOverlayDib = Block<BYTE>(48);  // an overlay escape with no document end after it
  ASSERT_TRUE(FillDevInfo(p, 0, nullptr));
  EXPECT_EQ(plat::gdi::LiveEngineObjects().palettes, palettes + 1);

  DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
  EXPECT_EQ(plat::LiveMemoryBlocks(), blocks);
  EXPECT_EQ(plat::gdi::LiveEngineObjects().palettes, palettes);
  EXPECT_EQ(plat::BadMemoryHandleCount(), 0u);
}

// A matrix that is the built-in pattern is not freed; a bad tag frees
// nothing at all.
TEST(DrvDisablePDEV, BuiltInPatternAndBadTags) {
  plat::ResetMemoryHooks();
  static BYTE pattern[16 * 16];
  size_t blocks = plat::LiveMemoryBlocks();
  DriverPdev* p = NewPdev();
  p->pDitherPattern = pattern;
  p->pDitherMatrix = pattern;
  // One wrong tag is enough to refuse the record. The extra block counted afterwards is the record
  // itself; the pattern is static memory and is not counted.
  p->dwSignature = 0;
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
  EXPECT_EQ(plat::LiveMemoryBlocks(), blocks + 1);
  p->dwSignature = DRIVER_PDEV_TAG;
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
  EXPECT_EQ(plat::LiveMemoryBlocks(), blocks);
  EXPECT_EQ(plat::BadMemoryHandleCount(), 0u);
  DrvDisablePDEV(nullptr);
}

}  // namespace
