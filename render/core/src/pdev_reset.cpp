// DrvResetPDEV: a ResetDC hands the document in progress to the new device.
// Everything that can fail (output, sheet end, copies, screens) is done
// before anything moves, so a refused reset leaves the old record whole.
#include <cstring>

#include "render_core/brush.h"
#include "render_core/driver_entry.h"
#include "render_core/halftone.h"
#include "render_core/imposition.h"
#include "render_core/outside_modules.h"
#include "render_core/pdev_enable.h"
#include "render_core/plane_geometry.h"
#include "render_core/spool.h"

namespace {

template <typename T>
void FreeOwned(T** p) {
  if (*p != nullptr) GlobalFree(*p);
  *p = nullptr;
}

// A copy of cb bytes in a new fixed block; false when it cannot be made.
template <typename T>
bool Duplicate(const T* src, DWORD cb, T** out) {
  *out = nullptr;
  // Nothing to copy counts as success with a null result, so callers must tell failure by the
  // return value and not by the pointer.
  if (src == nullptr || cb == 0) return true;
  void* p = GlobalAlloc(GMEM_FIXED, cb);
  if (p == nullptr) return false;
  memcpy(p, src, cb);
  *out = static_cast<T*>(p);
  return true;
}

// Texts are kept with two zero bytes behind them.
bool DuplicateText(const char* src, DWORD cb, char** out) {
  *out = nullptr;
  if (src == nullptr) return true;
  // GPTR zeroes the block, which supplies the two closing zero bytes. A non-null text of length 0
  // still gets a block of two bytes.
  auto* p = static_cast<char*>(GlobalAlloc(GPTR, SIZE_T(cb) + 2));
  if (p == nullptr) return false;
  memcpy(p, src, cb);
  *out = p;
  return true;
}

// One matrix in any screen is enough for the set to count as in use.
bool HoldsMatrices(const HalftoneSet& set) {
  for (const HalftoneScreen& s : set.screen)
    if (s.pMatrix != nullptr) return true;
  return false;
}

bool DocInProgress(const DriverPdev* pdev) {
  return (pdev->dwJobFlags & JOB_DOC_STARTED) != 0;
}

// An N-up sheet is partial once its cell index has moved past the first cell.
bool PartialSheet(const DriverPdev* pdev) {
  return pdev->nCellIndex > 0 && pdev->fNup != 0;
}

// What the new record takes that may fail to be made.
struct Prepared {
  // These blocks belong to Prepared until a move hands them to the new record and clears the
  // pointer here. Blob sizes are not kept; they are read from the old record when the blobs move.
  BYTE* apColorData[COLOR_BLOB_SLOTS];
  BYTE* apColorData2[COLOR_BLOB_SLOTS];
  JobString jobStrings[JOBSTR_COUNT];
  JobString rawPjl;
  char* pszAppName;
};

// Works at any stage, since pointers that were never filled or have been handed over are null.
void FreePrepared(Prepared* p) {
  for (int i = 0; i < COLOR_BLOB_SLOTS; ++i) {
    FreeOwned(&p->apColorData[i]);
    FreeOwned(&p->apColorData2[i]);
  }
  for (JobString& s : p->jobStrings) FreeOwned(&s.psz);
  FreeOwned(&p->rawPjl.psz);
  FreeOwned(&p->pszAppName);
}

// The structure is zeroed first and each step runs only while ok holds, so after a failure the
// remaining pointers are null and FreePrepared can run over all of them. On failure nothing is
// left for the caller to free.
bool PrepareCopies(const DriverPdev* pOld, Prepared* p) {
  memset(p, 0, sizeof *p);
  bool ok = true;
  if (DocInProgress(pOld) && pOld->hColorModule != nullptr) {
    for (int i = 0; i < COLOR_BLOB_SLOTS; ++i) {
      ok = ok && Duplicate(pOld->apColorData[i], pOld->acbColorData[i], &p->apColorData[i]);
      ok = ok && Duplicate(pOld->apColorData2[i], pOld->acbColorData2[i], &p->apColorData2[i]);
    }
  }
  if (DocInProgress(pOld)) {
    for (int i = 0; i < JOBSTR_COUNT; ++i) {
      p->jobStrings[i].cb = pOld->jobStrings[i].cb;
      ok = ok && DuplicateText(pOld->jobStrings[i].psz, pOld->jobStrings[i].cb, &p->jobStrings[i].psz);
    }
    p->rawPjl.cb = pOld->rawPjl.cb;
    ok = ok && DuplicateText(pOld->rawPjl.psz, pOld->rawPjl.cb, &p->rawPjl.psz);
  }
  // The application name is copied even when no document is in progress, because CopyPdevState
  // passes it on in both cases.
  ok = ok && DuplicateText(pOld->pszAppName, pOld->cbAppName, &p->pszAppName);
  if (!ok) FreePrepared(p);
  return ok;
}

// One screen set of the new record made from the old one's.
BOOL RebuildSet(DriverPdev* pNew, const DriverPdev* pOld, const HalftoneSet& src, HalftoneSet* dst) {
  // Two-bit screens are copied as a set, others have their matrices built again. Both ways use the
  // new record's plane width and rounded page lines, so those must be set up before the reset.
  if ((pOld->wResMode & RESMODE_2BPP) != 0)
    return CopyHalftoneSet(pNew, &src, dst, nullptr, 0, pNew->cxPlane, pNew->cPageLinesRounded);
  return BuildHalftoneMatrices(dst, &src, nullptr, 0, pNew->cxPlane, pNew->cPageLinesRounded);
}

BOOL RebuildScreens(DriverPdev* pNew, const DriverPdev* pOld) {
  // The plain set decides for its turned partner as well: if it holds no matrix, neither is
  // rebuilt.
  if (HoldsMatrices(pOld->htColor)) {
    if (!RebuildSet(pNew, pOld, pOld->htColor, &pNew->htColor) ||
        !RebuildSet(pNew, pOld, pOld->htColorTurned, &pNew->htColorTurned))
      return FALSE;
  }
  if (HoldsMatrices(pOld->htMono)) {
    if (!RebuildSet(pNew, pOld, pOld->htMono, &pNew->htMono) ||
        !RebuildSet(pNew, pOld, pOld->htMonoTurned, &pNew->htMonoTurned))
      return FALSE;
  }
  return TRUE;
}

// Frees all four sets whichever were rebuilt, so a failure halfway through RebuildScreens needs no
// record of how far it came.
void DropScreens(DriverPdev* pdev) {
  FreeHalftoneMatrices(&pdev->htColor);
  FreeHalftoneMatrices(&pdev->htColorTurned);
  FreeHalftoneMatrices(&pdev->htMono);
  FreeHalftoneMatrices(&pdev->htMonoTurned);
}

// The old record's partial sheet goes out now unless it continues.
BOOL EndPartialSheet(DriverPdev* pOld) {
  // With engine banding the sheet ends through a last band; otherwise the whole page is put out
  // from the device's planes.
  if (PdevEngineBanding(pOld)) return OutputBand(pOld, TRUE);
  return OutputDevicePage(pOld);
}

// Takes the drawn planes together with the cell position, the sheet geometry and the ink flags
// that describe them, so the next cell lands on the same sheet. SheetContinues must have agreed
// first, as the planes are not converted.
void ContinueSheet(DriverPdev* pOld, DriverPdev* pNew) {
  pNew->nCellIndex = pOld->nCellIndex;
  pNew->pPlaneC = pOld->pPlaneC;
  pNew->pPlaneM = pOld->pPlaneM;
  pNew->pPlaneY = pOld->pPlaneY;
  pNew->pPlaneK = pOld->pPlaneK;
  pNew->pSparePlaneK = pOld->pSparePlaneK;
  pNew->cxNupSheet = pOld->cxNupSheet;
  pNew->cyNupSheet = pOld->cyNupSheet;
  pNew->xCellOrigin = pOld->xCellOrigin;
  pNew->yCellOrigin = pOld->yCellOrigin;
  pNew->xBindingShift = pOld->xBindingShift;
  pNew->yBindingShift = pOld->yBindingShift;
  pNew->cxRaster = pOld->cxRaster;
  pNew->cyRaster = pOld->cyRaster;
  pNew->fInkPlanes = pOld->fInkPlanes;
  pNew->fPlanesDrawn = pOld->fPlanesDrawn;
  // The planes belong to the new record now; the old one keeps no pointer.
  pOld->pPlaneC = pOld->pPlaneM = pOld->pPlaneY = pOld->pPlaneK = pOld->pSparePlaneK = nullptr;
  pOld->dwJobFlags |= JOB_KEEP_PLANES;
  // In the new record the flag makes AllocatePagePlanes reuse these planes, and makes
  // DrvDisablePDEV free them if no surface ever takes them. In the old record all plane pointers
  // are null by now, so the same flag frees nothing there.
  pNew->dwJobFlags |= JOB_KEEP_PLANES;
}

void CopyNupOrder(const DriverPdev* pOld, DriverPdev* pNew) {
  DriverDevmode& nd = pNew->devmode;
  const DriverDevmode& od = pOld->devmode;
  // The direction flags flip only when the new record feeds turned paper and the orientation
  // changed. An old wPortDirect of 1 then becomes 0, and 0 becomes 1; otherwise both are copied
  // unchanged.
  bool invert = pNew->fFeedTurned && od.dm.dmOrientation != nd.dm.dmOrientation;
  nd.wNoLandDirect = invert ? (od.wNoLandDirect ? 0 : 1) : od.wNoLandDirect;
  nd.wPortDirect = invert ? (od.wPortDirect ? 0 : 1) : od.wPortDirect;
  nd.dwNupOrder = od.dwNupOrder;
  // Read after any partial sheet has been put out, so this is the index that output left behind.
  pNew->nCellIndex = pOld->nCellIndex;
  pNew->nSheetBindingEdge = pOld->nSheetBindingEdge;
  pNew->bNupTurn = pOld->bNupTurn;
  pNew->dwNupOrderFront = pOld->dwNupOrderFront;
  pNew->dwNupOrderBack = pOld->dwNupOrderBack;
  // Runs last so that it sees the copied order, turn and binding edge.
  BindingMargin(pNew);
}

void CopySide(DriverPdev* pOld, DriverPdev* pNew) {
  const DriverDevmode& od = pOld->devmode;
  DriverDevmode& nd = pNew->devmode;
  // A different paper, source, duplex mode or media cannot go on with the old sheet's side: a page
  // setup is requested and the side starts again at 0. Nothing further is copied, so the new
  // record keeps its own page turn.
  if (od.dm.dmPaperSize != nd.dm.dmPaperSize || od.dm.dmDefaultSource != nd.dm.dmDefaultSource ||
      od.dm.dmDuplex != nd.dm.dmDuplex || od.wMediaType != nd.wMediaType) {
    pOld->dwJobFlags |= JOB_RESEND_PAGE_SETUP;
    pNew->dwJobFlags |= JOB_RESEND_PAGE_SETUP;
    pOld->dwDuplexSide = pNew->dwDuplexSide = 0;
    return;
  }
  // A page setup still due (an earlier reset's, not yet sent because its
  // sheet is open) is due in the new record too.
  pNew->dwJobFlags |= pOld->dwJobFlags & JOB_RESEND_PAGE_SETUP;
  pNew->dwDuplexSide = pOld->dwDuplexSide;
  if (od.dm.dmOrientation == nd.dm.dmOrientation) {
    // Only the turn bits come from the old record; the other bits of wPageTurn stay the new one's.
    nd.wPageTurn = WORD((nd.wPageTurn & ~PAGE_TURN_BITS) | (od.wPageTurn & PAGE_TURN_BITS));
    pNew->fFeedTurned = pOld->fFeedTurned;
  } else if (pOld->dwDuplexSide == DUPLEX_SIDE_BACK &&
             nd.dm.dmDuplex == (pNew->fFeedTurned ? DMDUP_HORIZONTAL : DMDUP_VERTICAL)) {
    // On a back side whose duplex binding matches the feed direction, an orientation change
    // inverts the turn bits: a clear bit becomes set and a set one clear.
    nd.wPageTurn ^= PAGE_TURN_BITS;
  }
}

// Call this only after SpoolFlush(pOld): bytes still in the output buffer are lost with it.
// Pointers, counts and capacities are cleared along with the blocks, so the old record does not
// refer to freed memory.
void FreeOldOutput(DriverPdev* pOld) {
  FreeOwned(&pOld->pOutBuf);
  pOld->pOutWrite = nullptr;
  pOld->cbOutUsed = 0;
  for (PlaneBlockBuffer* b : {&pOld->blockC, &pOld->blockM, &pOld->blockY, &pOld->blockK}) {
    FreeOwned(&b->pBase);
    b->pWrite = nullptr;
    b->cbUsed = b->cbCapacity = 0;
  }
  FreeOwned(&pOld->pBandWork1);
  FreeOwned(&pOld->pBandWork2);
}

void MoveColorModule(DriverPdev* pOld, DriverPdev* pNew, Prepared* p) {
  // Without a module nothing moves. PrepareCopies made no blobs in that case either, so none are
  // left over.
  if (pOld->hColorModule == nullptr) return;
  pNew->hColorModule = pOld->hColorModule;
  pNew->pfnCopyColorTransformMToH = pOld->pfnCopyColorTransformMToH;
  pNew->pfnFreeColorTransform = pOld->pfnFreeColorTransform;
  pNew->pfnTranslateColors = pOld->pfnTranslateColors;
  pNew->pfnTranslateRGBBitmapToBinary = pOld->pfnTranslateRGBBitmapToBinary;
  pNew->pfnTranslateRGBBitmapBits = pOld->pfnTranslateRGBBitmapBits;
  pNew->pfnTranslateStretchRGBBitmapToBinary = pOld->pfnTranslateStretchRGBBitmapToBinary;
  pNew->pfnTranslateStretchRGBBitmapToGrayBinary = pOld->pfnTranslateStretchRGBBitmapToGrayBinary;
  pNew->pfnTranslateRGBBitmapBitsToCMYK = pOld->pfnTranslateRGBBitmapBitsToCMYK;
  pNew->hSuperColorModule = pOld->hSuperColorModule;
  pNew->pfnTranslateRGBBitmapToBinarySC = pOld->pfnTranslateRGBBitmapToBinarySC;
  pNew->pfnTranslateRGBBitmapBitsSC = pOld->pfnTranslateRGBBitmapBitsSC;
  pNew->pfnTranslateStretchRGBBitmapToBinarySC = pOld->pfnTranslateStretchRGBBitmapToBinarySC;
  for (int i = 0; i < COLOR_TRANSFORM_SLOTS; ++i) {
    pNew->ahTransform[i] = pOld->ahTransform[i];
    // Each transform handle has a single owner; clearing it here keeps the old record from holding
    // it as well.
    pOld->ahTransform[i] = nullptr;
  }
  memcpy(pNew->abToneTable, pOld->abToneTable, sizeof pNew->abToneTable);
  pNew->fDeferTransforms = pOld->fDeferTransforms;
  for (int i = 0; i < COLOR_BLOB_SLOTS; ++i) {
    // Unlike the transform handles, the blobs are the copies made earlier, so each record has its
    // own blocks. The sizes still come from the old record.
    pNew->apColorData[i] = p->apColorData[i];
    pNew->acbColorData[i] = pOld->acbColorData[i];
    pNew->apColorData2[i] = p->apColorData2[i];
    pNew->acbColorData2[i] = pOld->acbColorData2[i];
    // Cleared because CopyPdevState calls FreePrepared after success too and would otherwise free
    // blocks the new record uses.
    p->apColorData[i] = p->apColorData2[i] = nullptr;
  }
  pOld->hColorModule = nullptr;
  ForgetColorEntries(pOld);
}

void MoveCompressModule(DriverPdev* pOld, DriverPdev* pNew) {
  pNew->hCompressModule = pOld->hCompressModule;
  pNew->pfnJBIGlibInitEncode = pOld->pfnJBIGlibInitEncode;
  pNew->pfnJBIGlibDoEncode = pOld->pfnJBIGlibDoEncode;
  pNew->pfnJBIGlibEndEncode = pOld->pfnJBIGlibEndEncode;
  // The module handle and its entry points are cleared together, leaving the old record no way to
  // call into a module it no longer owns.
  pOld->hCompressModule = nullptr;
  pOld->pfnJBIGlibInitEncode = nullptr;
  pOld->pfnJBIGlibDoEncode = nullptr;
  pOld->pfnJBIGlibEndEncode = nullptr;
}

void MoveJobTexts(DriverPdev* pOld, DriverPdev* pNew, Prepared* p) {
  for (int i = 0; i < JOBSTR_COUNT; ++i) {
    // The old texts are freed rather than moved; the new record gets the copies. Their lengths
    // were stored with them in PrepareCopies.
    FreeOwned(&pOld->jobStrings[i].psz);
    pOld->jobStrings[i].cb = 0;
    pNew->jobStrings[i] = p->jobStrings[i];
    // Resetting the entry passes ownership on, so the later FreePrepared finds nothing here.
    p->jobStrings[i] = JobString{};
  }
  FreeOwned(&pOld->rawPjl.psz);
  pOld->rawPjl.cb = 0;
  pNew->rawPjl = p->rawPjl;
  p->rawPjl = JobString{};
}

void MoveDocumentSettings(DriverPdev* pOld, DriverPdev* pNew) {
  pNew->dwDivision = pOld->dwDivision;
  pNew->pOverlayDib = pOld->pOverlayDib;
  // The overlay moves as a pointer. FreePdev frees whatever the old record still holds, so it must
  // be cleared there.
  pOld->pOverlayDib = nullptr;
  pNew->xOverlay = pOld->xOverlay;
  pNew->yOverlay = pOld->yOverlay;
  pNew->fOptionRecord = pOld->fOptionRecord;
  pNew->fPageBlank = pOld->fPageBlank;
  pNew->fPaperFlag40 = pOld->fPaperFlag40;
  pNew->fPaperFlag80 = pOld->fPaperFlag80;
  pNew->fRawDatatype = pOld->fRawDatatype;
  // Only the started and header-sent bits are taken from the old flags, so the new record does not
  // begin the document a second time. They are ORed in to keep what ContinueSheet and CopySide
  // have already set.
  pNew->dwJobFlags |= JOB_TAKEN_OVER | (pOld->dwJobFlags & (JOB_DOC_STARTED | JOB_PJL_HEADER_SENT));
}

BOOL ResetBrushes(DriverPdev* pOld, DriverPdev* pNew) {
  // A cache the new record already has is kept and just emptied; creating one is the only step
  // here that can fail.
  if (pNew->pBrushCache == nullptr) pNew->pBrushCache = CreateBrushCache();
  if (pNew->pBrushCache == nullptr) return FALSE;
  EmptyBrushCache(pNew);
  EmptyBrushCache(pOld);
  pNew->wCustomInch = pOld->wCustomInch;
  return TRUE;
}

// The document in progress: everything fallible first, then the moves.
BOOL HandOverDocument(DriverPdev* pOld, DriverPdev* pNew, Prepared* p) {
  // Decided before any output, because ending the sheet may change the state that PartialSheet
  // reads.
  bool continues = PartialSheet(pOld) && SheetContinues(pOld, pNew);
  // The order matters: ending the partial sheet may add output to the buffer, so the flush comes
  // after it. The short-circuit stops at the first failure, and the screens built so far for the
  // new record are then dropped.
  if (!RebuildScreens(pNew, pOld) || !ResetBrushes(pOld, pNew) ||
      (PartialSheet(pOld) && !continues && !EndPartialSheet(pOld)) || !SpoolFlush(pOld)) {
    DropScreens(pNew);
    return FALSE;
  }

  pNew->pwszDocName = pOld->pwszDocName;
  pOld->pwszDocName = nullptr;
  if (continues) ContinueSheet(pOld, pNew);
  if (pOld->fNup & NUP_ACTIVE) CopyNupOrder(pOld, pNew);
  // Whether N-up is active is the new record's own choice; only the landscape bit comes from the
  // old one. With N-up off in the new record the whole field becomes 0, even if the old one had it
  // on.
  pNew->fNup = (pNew->fNup & NUP_ACTIVE) ? (NUP_ACTIVE | (pOld->fNup & NUP_SHEET_LANDSCAPE)) : 0;
  CopySide(pOld, pNew);
  // The flush above has succeeded by this point, so the buffers can go.
  FreeOldOutput(pOld);
  pNew->cPagesOut = pOld->cPagesOut;
  pNew->dwSpoolJobId = pOld->dwSpoolJobId;
  MoveColorModule(pOld, pNew, p);
  // These are plain pointer copies: both records refer to the same factors afterwards.
  pNew->pColorWidthFactors = pOld->pColorWidthFactors;
  pNew->pMonoWidthFactors = pOld->pMonoWidthFactors;
  pNew->n2bppScreens = pOld->n2bppScreens;
  MoveCompressModule(pOld, pNew);
  MoveJobTexts(pOld, pNew, p);
  MoveDocumentSettings(pOld, pNew);
  return TRUE;
}

}  // namespace

// The sheet goes on only if both records would place cells and store dots in the same way. A
// booklet on both sides lifts the paper size test alone; source, duplex, media and the N-up grid
// must still match.
bool SheetContinues(const DriverPdev* pOld, const DriverPdev* pNew) {
  const DriverDevmode& od = pOld->devmode;
  const DriverDevmode& nd = pNew->devmode;
  bool booklet = od.UDdwFinishingMode == 1 && nd.UDdwFinishingMode == 1;
  if (!booklet && od.dm.dmPaperSize != nd.dm.dmPaperSize) return false;
  if (od.dm.dmDefaultSource != nd.dm.dmDefaultSource || od.dm.dmDuplex != nd.dm.dmDuplex ||
      od.wMediaType != nd.wMediaType || od.dwNupColumns != nd.dwNupColumns || od.dwNupRows != nd.dwNupRows)
    return false;
  // The planes move as they are: they must mean the same in the new record.
  if (pOld->wResolution != pNew->wResolution || pOld->wResMode != pNew->wResMode ||
      od.wColorMode != nd.wColorMode || PdevEngineBanding(pOld) != PdevEngineBanding(pNew))
    return false;
  // One value serves both records, as the test above has returned when they differ.
  BOOL banding = PdevEngineBanding(pOld) ? TRUE : FALSE;
  // Equal widths, line lengths and allocated line counts mean the moved planes have the size the
  // new record would allocate itself.
  return pOld->cxPlane == pNew->cxPlane && pOld->cbPlaneLine == pNew->cbPlaneLine &&
         pOld->cyRaster == pNew->cyRaster && pOld->cPageLinesRounded == pNew->cPageLinesRounded &&
         PlaneAllocLines(pOld, banding) == PlaneAllocLines(pNew, banding);
}

// Both records must carry good tags before anything is read. Copies are prepared first, the
// document is handed over only if one is in progress, and the settings common to both cases
// follow. FALSE means the reset is refused, with the prepared copies already released.
BOOL CopyPdevState(DriverPdev* pOld, DriverPdev* pNew) {
  if (!PdevTagsGood(pOld) || !PdevTagsGood(pNew)) return FALSE;
  Prepared p;
  if (!PrepareCopies(pOld, &p)) return FALSE;
  pNew->wAnotoMode = pOld->wAnotoMode;
  pNew->nAnoto = pOld->nAnoto;
  if (DocInProgress(pOld) && !HandOverDocument(pOld, pNew, &p)) {
    FreePrepared(&p);
    return FALSE;
  }
  // Bit 0x0002 in the new job option keeps the new word; when it is clear the whole old word
  // replaces it, not single bits.
  if ((pNew->devmode.wJobOption & 0x0002) == 0) pNew->devmode.wJobOption = pOld->devmode.wJobOption;
  // An old record without a name leaves the new record's own name in place.
  if (p.pszAppName != nullptr) {
    FreeOwned(&pNew->pszAppName);
    pNew->pszAppName = p.pszAppName;
    pNew->cbAppName = pOld->cbAppName;
    p.pszAppName = nullptr;
  }
  // On success this releases only what no move has taken.
  FreePrepared(&p);
  return TRUE;
}

DLLEXPORT BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  return CopyPdevState(reinterpret_cast<DriverPdev*>(dhpdevOld), reinterpret_cast<DriverPdev*>(dhpdevNew));
}
