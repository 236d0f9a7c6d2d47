/*
 * Calls the driver's entry points directly, without loading a DLL, and checks what GDI depends on
 * at start-up: the user-mode query with its size reporting, the version and record-size checks,
 * and the table that pairs hook indexes with functions. The last test pins the flag sets that tell
 * which drawing calls are hooked on banding and device surfaces.
 */
#include <gtest/gtest.h>

#include "render_core/driver_entry.h"

namespace {

// Brings hooks of different signatures to the one PFN type so they can be compared. GCC accepts
// the step through void (*)() without a function-cast warning.
template <typename F>
PFN Fn(F f) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

TEST(DrvQueryDriverInfo, AnswersUserModeOnly) {
  DWORD buf[2] = {0x55, 0x55};
  DWORD needed = 0;
  EXPECT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, buf, 4, &needed));
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(buf[0], DWORD(TRUE));

  // A short or null buffer fails, yet the needed size of 4 is still written.
  needed = 0;
  EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, buf, 2, &needed));
  EXPECT_EQ(needed, 4u);
  needed = 0;
  EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, nullptr, 4, &needed));
  EXPECT_EQ(needed, 4u);

  // An unknown query leaves the size untouched.
  needed = 77;
  EXPECT_FALSE(DrvQueryDriverInfo(2, buf, 8, &needed));
  EXPECT_EQ(needed, 77u);
}

TEST(DrvEnableDriver, RefusesOldEnginesAndShortRecords) {
  DRVENABLEDATA ded{};
  EXPECT_FALSE(DrvEnableDriver(0x1FFFF, sizeof ded, &ded));
  // The version is an accepted one here, so the refusal comes from the record size of 12.
  EXPECT_FALSE(DrvEnableDriver(0x20000, 12, &ded));
  EXPECT_EQ(ded.pdrvfn, nullptr);
}

TEST(DrvEnableDriver, HandsOverTheHookTableInOrder) {
  DRVENABLEDATA ded{};
  ASSERT_TRUE(DrvEnableDriver(0x30000, sizeof ded, &ded));
  EXPECT_EQ(ded.iDriverVersion, 0x20000u);
  ASSERT_EQ(ded.c, 25u);
  // The two arrays run in parallel: entry i of one belongs to entry i of the other, so a new hook
  // goes at the same position in both.
  const ULONG wantIndex[25] = {0,  7,  1,  2,  3,  4,  13, 33, 35, 32, 34, 57, 58,
                               18, 20, 69, 12, 19, 14, 15, 16, 23, 24, 25, 17};
  const PFN wantFn[25] = {Fn(DrvEnablePDEV),    Fn(DrvResetPDEV),     Fn(DrvCompletePDEV),
                          Fn(DrvDisablePDEV),   Fn(DrvEnableSurface), Fn(DrvDisableSurface),
                          Fn(DrvDitherColor),   Fn(DrvStartPage),     Fn(DrvStartDoc),
                          Fn(DrvSendPage),      Fn(DrvEndDoc),        Fn(DrvStartBanding),
                          Fn(DrvNextBand),      Fn(DrvBitBlt),        Fn(DrvStretchBlt),
                          Fn(DrvStretchBltROP), Fn(DrvRealizeBrush),  Fn(DrvCopyBits),
                          Fn(DrvStrokePath),    Fn(DrvFillPath),      Fn(DrvStrokeAndFillPath),
                          Fn(DrvTextOut),       Fn(DrvEscape),        Fn(DrvDrawEscape),
                          Fn(DrvPaint)};
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(ded.pdrvfn[i].iFunc, wantIndex[i]) << i;
    EXPECT_EQ(ded.pdrvfn[i].pfn, wantFn[i]) << i;
  }
}

// Hook flags: bit-blt 0x1, stretch-blt 0x2, text 0x8, paint 0x10,
// stroke 0x20, fill 0x40, stroke-and-fill 0x80, copy-bits 0x400,
// stretch-blt-ROP 0x2000.
TEST(HookFlags, BandingAndDeviceSurfaces) {
  EXPECT_EQ(RENDER_HOOKS_BANDING, 0x1u | 0x2u | 0x8u | 0x10u | 0x20u | 0x400u | 0x2000u);
  EXPECT_EQ(RENDER_HOOKS_DEVICE, RENDER_HOOKS_BANDING | 0x40u | 0x80u);
}

}  // namespace
