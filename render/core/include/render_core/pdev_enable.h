// Building a device record (DrvEnablePDEV), what GDI is told about it, and
// the hand-over of a document to a reset device (DrvResetPDEV).
#pragma once

#include "render_core/driver_pdev.h"

// Fills a fresh, zeroed record for the printer: tags, the job's DEVMODE
// (the model's default with the caller's merged in and rewritten for the
// renderer), resolution mode, paper, plane geometry and the brush cache.
// FALSE on any failure; the caller frees the record.
BOOL InitPdev(DriverPdev* pdev, const DEVMODEW* pdmIn, LPCWSTR modelName);

// The GDIINFO of DrvEnablePDEV: the page geometry with the binding margin
// taken from the printable sheet, and the derived layout fields of the
// record. Reads and writes min(cjCaps, sizeof(GDIINFO)) bytes of pgdi.
void BuildGdiInfo(DriverPdev* pdev, ULONG cjCaps, GDIINFO* pgdi);

// Moves the document state of the old record to the new one. FALSE, with
// the old record's document state kept, when the old output cannot be
// flushed, a partial sheet cannot be ended, or memory runs out.
BOOL CopyPdevState(DriverPdev* pOld, DriverPdev* pNew);

// Whether a partly filled N-up sheet of the old record may go on in the
// new one: same sheet paper (booklets excepted), source, duplex, media,
// grid, resolution, colour mode, rendering mode and plane sizes.
bool SheetContinues(const DriverPdev* pOld, const DriverPdev* pNew);

// The sheet output of the page hooks: the band output in its final-sheet
// form (banding mode) and the page output (plane mode).
BOOL OutputBand(DriverPdev* pdev, BOOL fSheetComplete);
BOOL OutputDevicePage(DriverPdev* pdev);
