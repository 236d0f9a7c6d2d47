// Kalto-C page records: the layout of every record of a page, their writers,
// the start and the end of a page's output, and the JBIG encoders (one per
// plane and page) that code the planes when compression is on.
//
// Records are runs of 32-bit words stored most significant byte first
// (the plane code word of a plane header excepted); word 0 is the record's
// length in bytes, word 1 its type.
#pragma once

#include "jbigmod/jbigmod.h"
#include "render_core/driver_pdev.h"
#include "render_core/pjl.h"

// Record types (word 1).
#define RECORD_PLANE_HEADER 0u
#define RECORD_RASTER_BLOCK 1u
#define RECORD_MEDIA_NAME 2u
#define RECORD_OPTION 3u
#define RECORD_END_PAGE 0xFFu
#define RECORD_CANCEL_PAGE 0x7Fu

// Record sizes (the raster block and media name without their data).
#define PLANE_HEADER_RECORD_SIZE 52u
#define RASTER_BLOCK_HEADER_SIZE 20u
#define MEDIA_NAME_HEADER_SIZE 16u
#define MEDIA_NAME_MAX_CHARS 23u
#define OPTION_RECORD_SIZE 16u
#define END_PAGE_RECORD_SIZE 8u

// Planes, in stream order.
#define PLANE_CYAN 0u
#define PLANE_MAGENTA 1u
#define PLANE_YELLOW 2u
#define PLANE_BLACK 3u
#define PLANE_COUNT 4u

// Raster modes (low 16 bits of a plane selector); two-bit output uses
// 16 x n2bppScreens + 1.
#define RASTER_MODE_300 0u
#define RASTER_MODE_600 17u
#define RASTER_MODE_FINE 33u
#define RASTER_MODE_JBIG 0x8000u

// Word 12 of a plane header: planes of the page, the plane, the raster mode.
#define PLANE_SELECTOR(planes, plane, mode) (((DWORD)(planes) << 24) | ((DWORD)(plane) << 16) | (DWORD)(mode))
#define SELECTOR_PLANE(selector) (((DWORD)(selector) >> 16) & 0xFFu)
// Word 12 of a raster block, the selector WriteRasterBlock takes: the plane
// in the top byte.
#define RASTER_BLOCK_PLANE(plane) ((DWORD)(plane) << 24)

// Rows of PlaneCodeTable, and its columns after the four planes.
enum PlaneCodeRow {
  PLANE_CODES_300 = 0,
  PLANE_CODES_600,
  PLANE_CODES_FINE,
  PLANE_CODES_2BPP,
  PLANE_CODE_ROWS
};
#define PLANE_CODE_ONE_PLANE 4u
// The plane code of each plane (C, M, Y, K, K of a one-plane page) by row.
extern const DWORD PlaneCodeTable[PLANE_CODE_ROWS][5];

// nJbigPlane while encoders are being discarded: their output is dropped.
#define JBIG_PLANE_DISCARD 0xFFFFFFFFu

// The page's raster mode and plane code row from the resolution and its mode
// bits; the mode carries RASTER_MODE_JBIG when compression is on.
DWORD PageRasterMode(const DriverPdev* pdev, PlaneCodeRow* pRow);
// Word 16 of a plane header: cxRaster adjusted by the sheet's paper flags.
DWORD PageWidthWord(const DriverPdev* pdev);
// A 20-byte T.82 image header for one plane of xd x yd dots, 256-line
// stripes, LRLTWO and TPBON.
void BuildPlaneBih(DWORD xd, DWORD yd, BYTE bih[JBIGMOD_BIH_SIZE]);
// Lines the encoder of a page codes: the raster lines (doubled in the fine
// and 300-doubled modes), or cPageLinesRounded in two-bit output.
DWORD JbigImageLines(const DriverPdev* pdev);

// Writes one plane header (52 bytes). With compression on, opens the
// plane's encoder if it has none, then flushes the output buffer so that
// the encoder's direct writes follow the header. FALSE when the encoder
// cannot be opened or the output has failed.
BOOL WritePlaneHeader(DriverPdev* pdev, DWORD dwSelector, DWORD dwPlaneCode);
// Writes a plane's lines: the block's bytes (then empties and zero-fills the
// block) or, without a block, cb bytes at pData. Uncompressed, one raster
// block record; compressed, cBlockLinesUsed lines of cbPlaneLine bytes into
// the plane's encoder, whose output arrives through OnJbigOutput. FALSE once
// the output has failed.
BOOL WriteRasterBlock(DriverPdev* pdev, DWORD dwPlaneWord, PlaneBlockBuffer* pBlock, const BYTE* pData,
                      DWORD cb);
// The media name record; nothing for a name of 0 or more than 23 characters.
BOOL WriteMediaNameRecord(DriverPdev* pdev, const char* pszName);
// Finishes the page's encoders and writes the end record, or the cancel
// record for a blank page that is skipped; after the first page of a
// deferred job re-makes the transforms and the halftone sets.
BOOL WriteEndOfPage(DriverPdev* pdev);
// A cancelled page: the cancel record; the open encoders are discarded and
// their output dropped. TRUE.
BOOL WriteAbortRecord(DriverPdev* pdev);
// Releases every open encoder without writing what it still delivers and
// clears its slot (a cancel, or a document ending in mid-page).
void DiscardJbigEncoders(DriverPdev* pdev);

// The start of a page in the stream: page setup when due, media name record,
// plane headers. fHeaderJustWritten: the job header was written right before.
BOOL BeginPageOutput(DriverPdev* pdev, BOOL fHeaderJustWritten);
// The end of a page: the rest of the current block of every plane filled
// with white lines, the end record, the page count and the next page's turn.
BOOL EndPageOutput(DriverPdev* pdev);

// The output callback of every encoder (context: the DriverPdev): a raster
// block record for the plane in nJbigPlane, written directly to the spooler.
void OnJbigOutput(JbigOutputChunk* pFirst, ULONGLONG cbTotal, void* pContext);
