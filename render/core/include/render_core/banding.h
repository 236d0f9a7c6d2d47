// Document, page and band control: the document hooks of both modes, and
// the banding mode's bodies — bands drawn by GDI's engine in 24-bit colour,
// converted and halftoned by the colour module into 1-bit (or 2-bit) planes,
// packed into 256-line blocks and written as raster blocks; N-up pages are
// gathered on sheet planes and written when the sheet is full.
#pragma once

#include "render_core/driver_pdev.h"

// Banding-mode bodies of the document hooks.
BOOL StartDocBanding(DriverPdev* pdev, LPWSTR pwszDocName);
BOOL StartPageBanding(DriverPdev* pdev);
BOOL SendPageBanding(DriverPdev* pdev);
BOOL EndDocBanding(DriverPdev* pdev);
// DrvStartBanding: the page's first band origin.
BOOL BeginBandedPage(DriverPdev* pdev, POINTL* pptl);
// DrvNextBand in the banding mode: flushes the band, moves to the next one;
// (-1, -1) once the page is done.
BOOL NextBandBanding(DriverPdev* pdev, POINTL* pptl);

// The plane-mode bodies.
BOOL StartDocDevice(DriverPdev* pdev, LPWSTR pwszDocName);
BOOL StartPageDevice(DriverPdev* pdev);
BOOL SendPageDevice(DriverPdev* pdev);
BOOL EndDocDevice(DriverPdev* pdev);
BOOL FlushDevicePage(DriverPdev* pdev);

// The finished band: the cancel record when the job was cancelled,
// otherwise its output. TRUE when the page has no lines left.
BOOL FlushBand(DriverPdev* pdev);
// Writes a band (or, with N-up, gathers it on the sheet and writes the sheet
// once complete). fSheetComplete: write the sheet as it is.
BOOL OutputBand(DriverPdev* pdev, BOOL fSheetComplete);
BOOL ConvertBandToPlanes(DriverPdev* pdev, SURFOBJ* psoBand);
BOOL ConvertBandToPlanes2bpp(DriverPdev* pdev, SURFOBJ* psoBand);
BOOL ConvertBandToSheet(DriverPdev* pdev, SURFOBJ* psoBand, BOOL* pfComplete);
BOOL ConvertBandToSheet2bpp(DriverPdev* pdev, SURFOBJ* psoBand, BOOL* pfComplete);
BOOL OutputNupSheet(DriverPdev* pdev);

// The document's buffers: output buffer, plane blocks, band scratch.
BOOL AllocateDocBuffers(DriverPdev* pdev);
void FreeDocBuffers(DriverPdev* pdev);
// Bytes of the band scratch buffer.
DWORD BandWorkSize(const DriverPdev* pdev);
