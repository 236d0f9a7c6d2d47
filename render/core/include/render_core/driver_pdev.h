// The per-device record of the rendering driver: created by DrvEnablePDEV,
// handed back by every hook, shared with the device raster engine. It is
// allocated from fixed, zero-initialised global memory, so whatever the
// enable step does not set starts at 0 or NULL.
#pragma once

#include <cstddef>

#include "colorconv/colorconv.h"
#include "driverdata/devmode.h"
#include "jbigmod/jbigmod.h"
#include "platform/winddi.h"
#include "platform/windows.h"

struct ModelCapabilityRecord;
struct BrushCache;
struct RealizedBrush;
struct OverlayCache;

// "ZBDD" as one multi-character constant: bytes 44 44 42 5A in memory.
#define DRIVER_PDEV_TAG 0x5A424444u

// Size of the spool output buffer.
#define SPOOL_BUFFER_SIZE 4096u

// dwJobFlags
#define JOB_DOC_STARTED 0x0001u        // DrvStartDoc .. DrvEndDoc
#define JOB_WRITE_FAILED 0x0002u       // sticky: every later output step fails
#define JOB_PJL_HEADER_SENT 0x0004u    // cleared by DrvEndDoc
#define JOB_TAKEN_OVER 0x0008u         // document taken over from a reset device
#define JOB_BANDING_SURFACE 0x0010u    // the banding surface exists
#define JOB_FIRST_PAGE 0x0020u         // first page of the document still to come
#define JOB_ROP_OVERRIDE 0x0080u       // DRVESC_SET_ROP_OVERRIDE
#define JOB_KEEP_PLANES 0x0100u        // planes handed over by a reset device
#define JOB_RESEND_PAGE_SETUP 0x1000u  // PJL page setup again at the next page

// dwPjlFlags
#define PJL_PAGE_SETUP_DUE 0x20000u

// fNup
#define NUP_ACTIVE 0x1u
#define NUP_UNEQUAL_GRID 0x2u
#define NUP_SHEET_LANDSCAPE 0x4u

// wResMode
#define RESMODE_600_FINE 0x01u
#define RESMODE_2BPP 0x02u
#define RESMODE_300_DOUBLED 0x10u

// dwDuplexSide
#define DUPLEX_SIDE_FRONT 0x10000u
#define DUPLEX_SIDE_BACK 0x20000u

// dwPlaneFlags
#define PLANE_GRAPHICS_BLACK_CMYK 0x10000u

// An owned 8-bit text and its byte count.
struct JobString {
  char* psz;
  DWORD cb;
};

// One plane's output block: up to cBlockLines raster lines.
struct PlaneBlockBuffer {
  BYTE* pBase;
  BYTE* pWrite;
  DWORD cbUsed;
  DWORD cbCapacity;  // 0 stands for 257 lines of cbPlaneLine
};

// The nine job strings, in this order.
enum JobStringIndex {
  JOBSTR_USER_ID = 0,
  JOBSTR_ACCOUNT_ID,
  JOBSTR_ACCOUNT_JOB_NAME,
  JOBSTR_ALT_USER_ID,
  JOBSTR_DOCUMENT_NAME,
  JOBSTR_USER_NAME,
  JOBSTR_COMPUTER_NAME,
  JOBSTR_RECEPTION_TIME,
  JOBSTR_PORT_NAME,
  JOBSTR_COUNT
};

#define COLOR_TRANSFORM_SLOTS 6
#define COLOR_BLOB_SLOTS 6
#define DEFAULT_FONT_CCH 33
#define COLOR_MODULE_CCH 64
#define COMPRESS_MODULE_CCH 32
#define SUPER_COLOR_MODULE_CCH 32

struct DriverPdev {
  // Identity and engine objects
  HDEV hdev;
  HSURF hsurfBand;
  HSURF hsurfBandingDevice;
  DWORD dwSignature;
  HANDLE hPrinter;
  DriverDevmode devmode;
  ModelCapabilityRecord* pModel;  // shared, never freed here
  WORD wResolution;
  WORD wResMode;
  HPALETTE hpalDefault;

  // Page paper geometry, 1/300 inch
  WORD wSheetPaperFlags;
  SHORT wPhysWidth, wPhysHeight;
  SHORT wPrintWidth, wPrintHeight;
  SHORT wPrintOffsetX, wPrintOffsetY;
  SHORT wTurnedPrintWidth, wTurnedPrintHeight;
  LONG lPaperWidth, lPaperHeight;  // 0.01 mm

  DWORD dwSignature2;
  SURFOBJ* psoBand;

  // Document state
  LONG cPagesOut;
  WCHAR* pwszDocName;
  char* pszPinJobName;
  DWORD cbPinJobName;

  // Raster and band geometry
  LONG fLandscapeTurn;
  BYTE* pBandBits;
  LONG cxSurface, cySurface;
  LONG cxLogical, cyLogical;
  LONG cxNupSheet, cyNupSheet;
  LONG cxNupPage, cyNupPage;  // the page on the sheet when the driver scales it into its cell
  LONG cxBand, cyBand;
  DWORD cBands;
  DWORD cBandUnits;
  LONG xBandOrigin, yBandOrigin;
  DWORD cDoneUnits;
  LONG xCellOrigin, yCellOrigin;
  LONG cxPageArea, cyPageArea;
  LONG cxCell, cyCell;
  LONG nCellIndex;
  DWORD fNup;
  LONG nSheetBindingEdge;

  // Output buffer
  BYTE* pOutBuf;
  BYTE* pOutWrite;
  DWORD cbOutUsed;
  BYTE* pBandWork1;
  BYTE* pBandWork2;
  LONG cRasterLines, cRasterWidth;

  DWORD dwJobFlags;
  DWORD dwPjlFlags;

  // Dithering
  const BYTE* pDitherPattern;
  LONG cxDither, cyDither;
  BYTE* pDitherMatrix;  // owned unless it points into pDitherPattern

  WCHAR wszDefaultFont[DEFAULT_FONT_CCH];
  DWORD cbDefaultFont;

  // Brushes
  RealizedBrush* pSolidBrush;
  DWORD dwSpoolJobId;
  DWORD dwSolidBrushKey;  // 0xFFFFFFFF: no cached solid brush
  DWORD cCopies;

  // Scaling and binding
  LONG xBindingShift, yBindingShift;
  LONG nBindingEdge;
  SHORT wBindingMargin;
  LONG nCentreShift;

  // Colour module
  HMODULE hColorModule;
  PFN_CopyColorTransformMToH pfnCopyColorTransformMToH;
  PFN_FreeColorTransform pfnFreeColorTransform;
  PFN_TranslateColors pfnTranslateColors;
  PFN_TranslateRGBBitmapToBinary pfnTranslateRGBBitmapToBinary;
  PFN_TranslateRGBBitmapBits pfnTranslateRGBBitmapBits;
  PFN_TranslateStretchRGBBitmapToBinary pfnTranslateStretchRGBBitmapToBinary;
  PFN_TranslateStretchRGBBitmapToGrayBinary pfnTranslateStretchRGBBitmapToGrayBinary;
  HANDLE ahTransform[COLOR_TRANSFORM_SLOTS];
  BYTE abToneTable[1024];
  DWORD fDeferTransforms;
  BYTE* apColorData[COLOR_BLOB_SLOTS];  // 11040, 11041, 11047, 11042, 11043, 11048
  DWORD acbColorData[COLOR_BLOB_SLOTS];
  BYTE* apColorData2[COLOR_BLOB_SLOTS];  // 11070 .. 11075
  DWORD acbColorData2[COLOR_BLOB_SLOTS];
  HMODULE hSuperColorModule;
  PFN_TranslateRGBBitmapToBinarySC pfnTranslateRGBBitmapToBinarySC;
  PFN_TranslateRGBBitmapBitsSC pfnTranslateRGBBitmapBitsSC;
  PFN_TranslateStretchRGBBitmapToBinarySC pfnTranslateStretchRGBBitmapToBinarySC;
  PFN_TranslateRGBBitmapBitsToCMYK pfnTranslateRGBBitmapBitsToCMYK;
  WCHAR* pWideJobInfo;
  DWORD cbWideJobInfo;

  // Layout, planes and blocks
  LONG nBookletGutter;
  SHORT wCustomInch;
  DWORD cxPlane;
  DWORD cbPlaneLine;
  DWORD cBlockLines;
  DWORD cBlockLinesUsed;
  DWORD cPageLinesRounded;
  DWORD dwDuplexSide;
  DWORD fCompress;
  PlaneBlockBuffer blockC, blockM, blockY, blockK;
  WCHAR wszColorModule[COLOR_MODULE_CCH];
  WCHAR wszCompressModule[COMPRESS_MODULE_CCH];
  BYTE* pPlaneC;
  BYTE* pPlaneM;
  BYTE* pPlaneY;
  BYTE* pPlaneK;
  BYTE* pSparePlaneK;
  HalftoneSet htColor, htColorTurned, htMono, htMonoTurned;
  HMODULE hCompressModule;
  PFN_JBIGlibInitEncode pfnJBIGlibInitEncode;
  PFN_JBIGlibDoEncode pfnJBIGlibDoEncode;
  PFN_JBIGlibEndEncode pfnJBIGlibEndEncode;
  DWORD nJbigPlane;
  HANDLE ahJbigEncoder[4];  // C, M, Y, K
  LONG cxRaster, cyRaster;
  DWORD bNupTurn;
  DWORD dwNupOrderFront, dwNupOrderBack;
  LONG nBookletAdjust;
  DWORD fPlanesDrawn;
  BYTE* pWork;
  DWORD cbWork;
  DWORD fInkPlanes;
  const DWORD* pColorWidthFactors;  // built-in, eight each
  const DWORD* pMonoWidthFactors;
  DWORD cBandLinesDone;

  // Escape strings and blobs
  JobString jobStrings[JOBSTR_COUNT];
  DWORD dwDivision;
  JobString rawPjl;
  char* pszAppName;
  DWORD cbAppName;
  BYTE* pOverlayDib;
  LONG xOverlay, yOverlay;
  OverlayCache* pOverlayCache;  // checked overlay and its planes (overlay.h)
  DWORD fOptionRecord;
  WCHAR wszSuperColorModule[SUPER_COLOR_MODULE_CCH];

  // Page and plane state
  DWORD fPageBlank;
  DWORD n2bppScreens;
  DWORD fFeedTurned;
  DWORD fPaperFlag40;
  BrushCache* pBrushCache;
  DWORD cBandLinesDone2;
  LONG cyPrintable, cxPrintable;
  DWORD dwPlaneFlags;
  DWORD fPaperFlag80;
  LONG nAnoto;
  SHORT wAnotoMode;
  DWORD fRawDatatype;
};

// Widths that the rest of the driver relies on.
static_assert(sizeof(((DriverPdev*)nullptr)->devmode) == DRIVER_DEVMODE_SIZE);
static_assert(sizeof(((DriverPdev*)nullptr)->abToneTable) == 4 * 256);
static_assert(sizeof(JobString) == 16 && sizeof(PlaneBlockBuffer) == 24);

// Both tags good on a non-null record.
inline bool PdevTagsGood(const DriverPdev* pdev) {
  return pdev != nullptr && pdev->dwSignature == DRIVER_PDEV_TAG && pdev->dwSignature2 == DRIVER_PDEV_TAG;
}

// EngineBandingMode (the colour module halftones GDI's bands) when the
// devmode asks for multi-colour ROPs; DevicePlaneMode otherwise.
inline bool PdevEngineBanding(const DriverPdev* pdev) {
  return (pdev->devmode.wColorFlags & COLORFLAG_MULTI_COLOR_ROP) != 0;
}
