// The PJL frame of every job: the job header before the first page, the page
// setup that ends by entering the raster language, and the end of job; with
// the tables that turn the job's paper, source and media into PJL values.
#pragma once

#include <cstddef>

#include "render_core/driver_pdev.h"

#define PJL_PAPER_ROWS 44

// One row of PjlPaperTable: paper id, PAPER value, value with long-edge feed.
struct PjlPaperRow {
  WORD wPaperId;
  const char* pszPaper;
  const char* pszPaperLongEdge;
};

extern const PjlPaperRow PjlPaperTable[PJL_PAPER_ROWS];

// Index of the first row whose paper id is paperId; 0 (A4) when none is.
DWORD FindPjlPaperRow(DWORD paperId);

// The paper handling of one page, built at the page start and read by the
// page setup. The texts are static; pszMediaType and pszMediaWeight are null
// when the page has none, pszMediaName is never null (possibly empty).
struct PageMediaInfo {
  DWORD dwSourceKind;  // the paper source after MapMediaToPjl
  DWORD dwMediaId;     // media index
  const char* pszMediaType;
  const char* pszMediaWeight;
  const char* pszMediaName;
  DWORD iPaperRow;  // row of PjlPaperTable
  BOOL fCustomSize;
};

// Fills the source kind, media id, media type, media weight and media name
// of *pInfo from the paper source and media index; the other fields are left
// as they are. The manual-feed setting takes no part in the mapping (the feed
// lines read it from the devmode).
void MapMediaToPjl(LONG source, LONG mediaIndex, LONG manualFeed, PageMediaInfo* pInfo);

// A value in tenths as "<integer>.<tenths>" ("8.5", "0.5", "0.0"; negative
// values get a '-'). Bounded like FormatText: the result always ends with a
// zero byte when cbOut > 0. Returns the bytes written without the terminator.
int FormatTenths(char* out, size_t cbOut, LONG value);

// The job header, once per job at the first page's output. Sets
// JOB_PJL_HEADER_SENT. FALSE only when the document's output has failed.
BOOL WritePjlJobHeader(DriverPdev* pdev);

// The page setup for a page, ending with ENTER LANGUAGE (and the option
// record when one was asked for). fHeaderJustWritten leaves out the UEL and
// RESET that would otherwise open it. FALSE only when the output has failed.
BOOL WritePjlPageSetup(DriverPdev* pdev, const PageMediaInfo* pInfo, BOOL fHeaderJustWritten);

// The end of job with the document name; flushes the output buffer. FALSE
// when the document's output has failed.
BOOL WritePjlJobEnd(DriverPdev* pdev);
