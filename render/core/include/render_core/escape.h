// The rendering driver's escapes: the standard QUERYESCSUPPORT,
// SETCOPYCOUNT and PASSTHROUGH and the private DRVESC_* codes through which
// the printer interface DLL hands job data to the driver. Every block an
// escape stores in the DriverPdev is GlobalAlloc'd and freed with GlobalFree.
#pragma once

#include "render_core/driver_pdev.h"

#define ESC_QUERYESCSUPPORT 8u
#define ESC_SETCOPYCOUNT 17u
#define ESC_PASSTHROUGH 19u

#define DRVESC_GET_ANOTO_STATE 4800u
#define DRVESC_SET_ANOTO_MODE 4801u
#define DRVESC_GET_ANOTO_FONT 4802u
#define DRVESC_SET_ROP_OVERRIDE 10000u
#define DRVESC_CLEAR_ROP_OVERRIDE 10001u
#define DRVESC_SET_PIN_JOB_NAME 11000u
#define DRVESC_SET_WIDE_JOB_INFO 11001u
#define DRVESC_SET_ACCOUNT_ID 11020u
#define DRVESC_SET_USER_ID 11021u
#define DRVESC_GET_JOB_ID 11023u
#define DRVESC_SET_ACCOUNT_JOB_NAME 11024u
#define DRVESC_SET_ALT_USER_ID 11025u
#define DRVESC_SET_DOCUMENT_NAME 11030u
#define DRVESC_SET_USER_NAME 11031u
#define DRVESC_SET_COMPUTER_NAME 11032u
#define DRVESC_SET_RECEPTION_TIME 11033u
#define DRVESC_SET_PORT_NAME 11034u
#define DRVESC_SET_JOB_OPTION 11036u
#define DRVESC_CLEAR_JOB_OPTION 11037u
#define DRVESC_QUERY_JOB_OPTION 11038u
#define DRVESC_SET_TONE_TABLE 11044u  // and 11045
#define DRVESC_SET_DEFER_TRANSFORMS 11046u
#define DRVESC_SET_OVERLAY 11050u
#define DRVESC_SET_OVERLAY_POS 11051u
#define DRVESC_SET_OPTION_RECORD 11052u
#define DRVESC_SET_RAW_PJL 11060u
#define DRVESC_SET_CUSTOM_INCH 11100u
#define DRVESC_SET_APP_NAME 11200u
#define DRVESC_SET_DATATYPE 11300u
// Colour data: 11040-11043, 11047, 11048 and 11070-11075.

// Bit of the DriverDevmode job-option word that 11036-11038 work on.
#define JOB_OPTION_ESCAPE_BIT 0x0008u

// Output bytes of DRVESC_GET_ANOTO_FONT.
#define ANOTO_FONT_OUT_SIZE 72u

// 1 when the code is accepted now (4800-4802 only in an Anoto job).
ULONG IsEscapeSupported(const DriverPdev* pdev, ULONG code);

// Turn code of the turned halftone sets: 0..3 from the landscape turn and
// the 180-degree page-turn bits.
DWORD HalftoneTurnCode(const DriverPdev* pdev);

// Empties the brush cache and forgets the cached solid brush; called
// whenever the transforms or screens the brushes were made with change.
void ForgetCachedBrushes(DriverPdev* pdev);

// After the first page of a deferred job: frees the six transforms and
// makes each again from the blob of its not-deferred code (11040, 11041,
// 11047, 11070, 11071, 11072) when that blob was received.
void RemakeDeferredTransforms(DriverPdev* pdev);

// Frees what the text, raw PJL, overlay and Anoto escapes stored (the job
// strings, pin job name, wide job info, application name, raw PJL, overlay
// DIB and a set-aside black plane) and empties their fields. Colour blobs
// and transforms belong to the colour module's release.
void FreeEscapeData(DriverPdev* pdev);

// Checks a colour data blob (a transform block) before anything copies or
// reads it: its own size equals cb and its stages account for that size.
bool ColorBlobLooksValid(const BYTE* pBlob, DWORD cb);

// Checks an overlay DIB: header, bit count, size and that header, palette
// and bits lie within cb.
bool OverlayDibLooksValid(const BYTE* pDib, DWORD cb);

// Provided by the halftone and brush code; until it exists the definitions
// in escape_pending.cpp refuse. Builds htColor, htColorTurned, htMono and
// htMonoTurned (freeing old matrices) from the 1024-byte tone table.
BOOL BuildFourHalftoneSets(DriverPdev* pdev, const BYTE* pToneTable, DWORD dwTurn);
// Frees every entry of the brush cache.
void EmptyBrushCache(DriverPdev* pdev);
