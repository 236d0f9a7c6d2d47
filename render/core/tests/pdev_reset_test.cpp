// DrvResetPDEV: what a ResetDC hands from the old device to the new one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "enable_fixture.h"
#include "render_core/driver_entry.h"
#include "render_core/outside_modules.h"
#include "render_core/pdev_enable.h"

namespace enable_test {
namespace {

char* Text(const char* s) {
  size_t n = strlen(s);
  auto* p = static_cast<char*>(GlobalAlloc(GPTR, n + 2));
  memcpy(p, s, n);
  return p;
}

class PdevResetTest : public EnableTest {
 protected:
  // An N-up sheet of the colour model in plane mode: 4-up (2 x 2) unless
  // another N-up choice is given (1: 2-up, 1 x 2); quality and colour as
  // given.
  DriverDevmode Grid(SHORT quality = 600, SHORT color = DMCOLOR_COLOR, LONG multipage = 2) {
    DriverDevmode dm = DefaultDevmode(kColor);
    dm.dm.dmPaperSize = 9;
    dm.dm.dmPrintQuality = quality;
    dm.dm.dmColor = color;
    dm.UDmultipage = multipage;
    return dm;
  }
  DriverPdev* EnableWith(const DriverDevmode& dm) {
    Enabled e = Enable(kColor, &dm.dm);
    EXPECT_NE(e.pdev, nullptr);
    return e.pdev;
  }
  // A document two pages into a sheet, as the page hooks leave it.
  void StartDocument(DriverPdev* p) {
    ASSERT_NE(DrvEnableSurface(reinterpret_cast<DHPDEV>(p)), nullptr);
    p->dwJobFlags |= JOB_DOC_STARTED | JOB_PJL_HEADER_SENT;
    p->pOutBuf = static_cast<BYTE*>(GlobalAlloc(GPTR, SPOOL_BUFFER_SIZE));
    p->pOutWrite = p->pOutBuf;
    p->pwszDocName = static_cast<WCHAR*>(GlobalAlloc(GPTR, 16));
    p->jobStrings[JOBSTR_USER_ID] = {Text("alice"), 5};
    p->rawPjl = {Text("@PJL SET X=1\n"), 13};
    p->pszAppName = Text("Writer");
    p->cbAppName = 6;
    p->nCellIndex = 2;
    p->fInkPlanes = 0x12;
    p->cPagesOut = 3;
    p->dwSpoolJobId = 77;
  }
  // GDI's way after a reset: the old surface and device go, the new device
  // gets its surface, then the new device goes too.
  void FinishBoth(DriverPdev* pOld, DriverPdev* pNew) {
    DrvDisableSurface(reinterpret_cast<DHPDEV>(pOld));
    Disable(pOld);
    if (pNew->pwszDocName) GlobalFree(pNew->pwszDocName);
    pNew->pwszDocName = nullptr;
    pNew->pOutBuf = nullptr;
    Disable(pNew);
  }
};

TEST_F(PdevResetTest, PartialSheetContinuesInTheNewDevice) {
  DriverPdev* pOld = EnableWith(Grid());
  DriverPdev* pNew = EnableWith(Grid());
  ASSERT_TRUE(pOld && pNew);
  StartDocument(pOld);
  BYTE* planes[4] = {pOld->pPlaneC, pOld->pPlaneM, pOld->pPlaneY, pOld->pPlaneK};
  const WCHAR* doc = pOld->pwszDocName;

  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pOld), reinterpret_cast<DHPDEV>(pNew)));
  EXPECT_EQ(pNew->pPlaneC, planes[0]);
  EXPECT_EQ(pNew->pPlaneK, planes[3]);
  EXPECT_TRUE(pOld->dwJobFlags & JOB_KEEP_PLANES);
  EXPECT_TRUE(pNew->dwJobFlags & JOB_KEEP_PLANES);
  EXPECT_EQ(pOld->pPlaneK, nullptr) << "the old device keeps no pointer to them";
  EXPECT_EQ(pNew->dwJobFlags & (JOB_TAKEN_OVER | JOB_DOC_STARTED | JOB_PJL_HEADER_SENT),
            JOB_TAKEN_OVER | JOB_DOC_STARTED | JOB_PJL_HEADER_SENT);
  EXPECT_EQ(pNew->nCellIndex, 2);
  EXPECT_EQ(pNew->fInkPlanes, 0x12u);
  EXPECT_EQ(pNew->cPagesOut, 3);
  EXPECT_EQ(pNew->dwSpoolJobId, 77u);
  EXPECT_EQ(pNew->pwszDocName, doc);
  EXPECT_EQ(pOld->pwszDocName, nullptr);
  EXPECT_EQ(pOld->pOutBuf, nullptr) << "the old output buffer is freed";
  ASSERT_NE(pNew->jobStrings[JOBSTR_USER_ID].psz, nullptr);
  EXPECT_STREQ(pNew->jobStrings[JOBSTR_USER_ID].psz, "alice");
  EXPECT_EQ(pNew->jobStrings[JOBSTR_USER_ID].cb, 5u);
  EXPECT_EQ(pOld->jobStrings[JOBSTR_USER_ID].psz, nullptr);
  EXPECT_STREQ(pNew->rawPjl.psz, "@PJL SET X=1\n");
  EXPECT_EQ(pOld->rawPjl.psz, nullptr);
  ASSERT_NE(pNew->pszAppName, nullptr);
  EXPECT_NE(pNew->pszAppName, pOld->pszAppName) << "duplicated";
  EXPECT_STREQ(pNew->pszAppName, "Writer");
  EXPECT_EQ(pNew->fNup, ULONG(NUP_ACTIVE));

  // The old device lets go of the planes; the new surface takes them.
  DrvDisableSurface(reinterpret_cast<DHPDEV>(pOld));
  Disable(pOld);
  ASSERT_NE(DrvEnableSurface(reinterpret_cast<DHPDEV>(pNew)), nullptr);
  EXPECT_EQ(pNew->pPlaneC, planes[0]);
  EXPECT_EQ(pNew->pPlaneK, planes[3]);
  EXPECT_FALSE(pNew->dwJobFlags & JOB_KEEP_PLANES);
  DrvDisableSurface(reinterpret_cast<DHPDEV>(pNew));
  GlobalFree(pNew->pwszDocName);
  pNew->pwszDocName = nullptr;
  Disable(pNew);
}

// The planes move as they are, so a sheet goes on only where the new
// device lays them out alike; anything else ends the sheet first.
TEST_F(PdevResetTest, SheetContinuesOnlyWhenNothingShapingItChanged) {
  struct Case {
    const char* name;
    DriverDevmode dm;
    bool continues;
  } cases[] = {
      {"same settings", Grid(), true},
      {"other grid", Grid(600, DMCOLOR_COLOR, 1), false},
      {"two bits instead of fine", Grid(-4), false},
      {"300 dpi", Grid(-1), false},
      {"monochrome", Grid(600, DMCOLOR_MONOCHROME), false},
      {"other paper", Grid(), false},
      {"other source", Grid(), false},
      {"banding", Grid(), false},
  };
  cases[5].dm.dm.dmPaperSize = 1;
  cases[6].dm.dm.dmDefaultSource = cases[6].dm.dm.dmDefaultSource == 7 ? 1 : 7;
  cases[7].dm.wColorFlags |= COLORFLAG_MULTI_COLOR_ROP;
  DriverPdev* pOld = EnableWith(Grid());
  ASSERT_NE(pOld, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverPdev* pNew = EnableWith(c.dm);
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(SheetContinues(pOld, pNew), c.continues);
    Disable(pNew);
  }
  Disable(pOld);
}

// A sheet that must end cannot be written after a failed write: the reset
// is refused and the old device keeps its document.
TEST_F(PdevResetTest, SheetThatCannotEndRefusesTheReset) {
  DriverPdev* pOld = EnableWith(Grid());
  DriverPdev* pNew = EnableWith(Grid(600, DMCOLOR_COLOR, 1));
  ASSERT_TRUE(pOld && pNew);
  StartDocument(pOld);
  pOld->dwJobFlags |= JOB_WRITE_FAILED;
  BYTE* planeK = pOld->pPlaneK;
  const WCHAR* doc = pOld->pwszDocName;
  const char* user = pOld->jobStrings[JOBSTR_USER_ID].psz;

  EXPECT_FALSE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pOld), reinterpret_cast<DHPDEV>(pNew)));
  EXPECT_EQ(pOld->pPlaneK, planeK);
  EXPECT_EQ(pOld->nCellIndex, 2);
  EXPECT_EQ(pOld->pwszDocName, doc);
  EXPECT_EQ(pOld->jobStrings[JOBSTR_USER_ID].psz, user);
  EXPECT_NE(pOld->pOutBuf, nullptr);
  EXPECT_FALSE(pOld->dwJobFlags & JOB_KEEP_PLANES);
  EXPECT_EQ(pNew->pPlaneK, nullptr);
  EXPECT_EQ(pNew->pwszDocName, nullptr);
  EXPECT_EQ(pNew->jobStrings[JOBSTR_USER_ID].psz, nullptr);

  // GDI disables the new device; the old one goes on and ends later.
  Disable(pNew);
  GlobalFree(pOld->pOutBuf);
  pOld->pOutBuf = nullptr;
  GlobalFree(pOld->pwszDocName);
  pOld->pwszDocName = nullptr;
  DrvDisableSurface(reinterpret_cast<DHPDEV>(pOld));
  Disable(pOld);
}

// Output held in the old buffer that cannot reach the spooler (no job is
// open on the printer) refuses the reset.
TEST_F(PdevResetTest, UnflushableOutputRefusesTheReset) {
  DriverPdev* pOld = EnableWith(Grid());
  DriverPdev* pNew = EnableWith(Grid());
  ASSERT_TRUE(pOld && pNew);
  StartDocument(pOld);
  memcpy(pOld->pOutBuf, "\x1b%-12345X", 9);
  pOld->pOutWrite = pOld->pOutBuf + 9;
  pOld->cbOutUsed = 9;
  EXPECT_FALSE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pOld), reinterpret_cast<DHPDEV>(pNew)));
  EXPECT_NE(pOld->pOutBuf, nullptr);
  EXPECT_NE(pOld->pwszDocName, nullptr);
  EXPECT_EQ(pNew->pPlaneC, nullptr);
  Disable(pNew);
  GlobalFree(pOld->pOutBuf);
  pOld->pOutBuf = nullptr;
  GlobalFree(pOld->pwszDocName);
  pOld->pwszDocName = nullptr;
  DrvDisableSurface(reinterpret_cast<DHPDEV>(pOld));
  Disable(pOld);
}

TEST_F(PdevResetTest, OutsideModulesMoveAndColourDataIsCopied) {
  DriverPdev* pOld = EnableWith(Grid());
  DriverPdev* pNew = EnableWith(Grid());
  ASSERT_TRUE(pOld && pNew);
  StartDocument(pOld);
  ASSERT_TRUE(LoadColorModule(pOld));
  ASSERT_TRUE(LoadCompressModule(pOld));
  HMODULE color = pOld->hColorModule, compress = pOld->hCompressModule;
  const BYTE blob[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  pOld->apColorData[1] = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, sizeof blob));
  memcpy(pOld->apColorData[1], blob, sizeof blob);
  pOld->acbColorData[1] = sizeof blob;
  pOld->abToneTable[1000] = 0x5A;
  pOld->fDeferTransforms = 1;

  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pOld), reinterpret_cast<DHPDEV>(pNew)));
  EXPECT_EQ(pNew->hColorModule, color);
  EXPECT_EQ(pOld->hColorModule, nullptr);
  EXPECT_NE(pNew->pfnTranslateStretchRGBBitmapToBinary, nullptr);
  EXPECT_EQ(pNew->hCompressModule, compress);
  EXPECT_EQ(pOld->hCompressModule, nullptr);
  EXPECT_NE(pNew->pfnJBIGlibDoEncode, nullptr);
  ASSERT_NE(pNew->apColorData[1], nullptr);
  EXPECT_NE(pNew->apColorData[1], pOld->apColorData[1]) << "each device owns its copy";
  EXPECT_EQ(memcmp(pNew->apColorData[1], blob, sizeof blob), 0);
  EXPECT_EQ(pNew->acbColorData[1], sizeof blob);
  EXPECT_EQ(pNew->abToneTable[1000], 0x5A);
  EXPECT_EQ(pNew->fDeferTransforms, 1u);

  UnloadColorModule(pNew);
  FreeLibrary(pNew->hCompressModule);
  pNew->hCompressModule = nullptr;
  FinishBoth(pOld, pNew);
}

TEST_F(PdevResetTest, PaperChangeAsksForPageSetupAgain) {
  for (bool samePaper : {true, false}) {
    SCOPED_TRACE(samePaper);
    DriverPdev* pOld = EnableWith(Grid());
    DriverDevmode dm = Grid();
    if (!samePaper) dm.dm.dmPaperSize = 1;
    DriverPdev* pNew = EnableWith(dm);
    ASSERT_TRUE(pOld && pNew);
    StartDocument(pOld);
    pOld->nCellIndex = 0;  // between sheets
    pOld->dwDuplexSide = DUPLEX_SIDE_BACK;
    pOld->devmode.wPageTurn = 0x0003;
    ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pOld), reinterpret_cast<DHPDEV>(pNew)));
    if (samePaper) {
      EXPECT_EQ(pNew->dwDuplexSide, DUPLEX_SIDE_BACK);
      EXPECT_EQ(pNew->devmode.wPageTurn & 0x0003, 0x0003);
      EXPECT_FALSE(pNew->dwJobFlags & JOB_RESEND_PAGE_SETUP);
    } else {
      EXPECT_EQ(pNew->dwDuplexSide, 0u);
      EXPECT_TRUE(pNew->dwJobFlags & JOB_RESEND_PAGE_SETUP);
      EXPECT_TRUE(pOld->dwJobFlags & JOB_RESEND_PAGE_SETUP);
    }
    FinishBoth(pOld, pNew);
  }
}

// A reset that changes nothing keeps a page setup that an earlier reset
// asked for and that is still due, on an open sheet or between sheets.
TEST_F(PdevResetTest, PendingPageSetupSurvivesAResetThatChangesNothing) {
  for (bool pending : {true, false}) {
    for (int cells : {1, 0}) {
      SCOPED_TRACE(std::string(pending ? "pending" : "not pending") +
                   (cells ? ", open sheet" : ", between sheets"));
      DriverPdev* pOld = EnableWith(Grid());
      DriverPdev* pNew = EnableWith(Grid());
      ASSERT_TRUE(pOld && pNew);
      StartDocument(pOld);
      pOld->nCellIndex = cells;
      if (pending) pOld->dwJobFlags |= JOB_RESEND_PAGE_SETUP;
      ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pOld), reinterpret_cast<DHPDEV>(pNew)));
      EXPECT_EQ((pNew->dwJobFlags & JOB_RESEND_PAGE_SETUP) != 0, pending);
      if (cells) {
        DrvDisableSurface(reinterpret_cast<DHPDEV>(pOld));
        Disable(pOld);
        ASSERT_NE(DrvEnableSurface(reinterpret_cast<DHPDEV>(pNew)), nullptr);
        DrvDisableSurface(reinterpret_cast<DHPDEV>(pNew));
        GlobalFree(pNew->pwszDocName);
        pNew->pwszDocName = nullptr;
        Disable(pNew);
      } else {
        FinishBoth(pOld, pNew);
      }
    }
  }
}

// Outside a document only the Anoto state, the job option word and the
// application name go over.
TEST_F(PdevResetTest, WithoutDocumentOnlyJobSettingsGoOver) {
  DriverPdev* pOld = EnableWith(Grid());
  DriverPdev* pNew = EnableWith(Grid());
  ASSERT_TRUE(pOld && pNew);
  pOld->nAnoto = 1;
  pOld->wAnotoMode = 2;
  pOld->devmode.wJobOption = 0x0009;
  pOld->pszAppName = Text("Writer");
  pOld->cbAppName = 6;
  pOld->jobStrings[JOBSTR_USER_ID] = {Text("alice"), 5};
  pNew->devmode.wJobOption = 0;
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pOld), reinterpret_cast<DHPDEV>(pNew)));
  EXPECT_EQ(pNew->nAnoto, 1);
  EXPECT_EQ(pNew->wAnotoMode, 2);
  EXPECT_EQ(pNew->devmode.wJobOption, 0x0009);
  EXPECT_STREQ(pNew->pszAppName, "Writer");
  EXPECT_EQ(pNew->jobStrings[JOBSTR_USER_ID].psz, nullptr);
  EXPECT_FALSE(pNew->dwJobFlags & JOB_TAKEN_OVER);

  // A job option word of the new DEVMODE marked as its own stays.
  pNew->devmode.wJobOption = 0x0002;
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pOld), reinterpret_cast<DHPDEV>(pNew)));
  EXPECT_EQ(pNew->devmode.wJobOption, 0x0002);
  Disable(pOld);
  Disable(pNew);
}

TEST_F(PdevResetTest, RefusedWithoutTwoGoodRecords) {
  DriverPdev* p = EnableWith(Grid());
  ASSERT_NE(p, nullptr);
  DriverPdev bad{};
  EXPECT_FALSE(DrvResetPDEV(nullptr, reinterpret_cast<DHPDEV>(p)));
  EXPECT_FALSE(DrvResetPDEV(reinterpret_cast<DHPDEV>(p), nullptr));
  EXPECT_FALSE(DrvResetPDEV(reinterpret_cast<DHPDEV>(&bad), reinterpret_cast<DHPDEV>(p)));
  Disable(p);
}

}  // namespace
}  // namespace enable_test
