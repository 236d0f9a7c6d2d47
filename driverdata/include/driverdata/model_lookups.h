// Lookups on one model's capability record, its ModelRecord and the common
// tables. A "row" is a position in one of the model's lists; an invalid row
// selects the list's default row (its Order value). Both driver DLLs use the
// same functions; the registered host's variant selects the renderer's
// behaviour where the two differ (no user papers in the renderer).
//
// Nothing here reads the finisher switch from the shared record: callers
// pass whether a finisher is installed (DEVMODE DeviceOption bit 0).
#pragma once

#include "driverdata/model_cache.h"
#include "driverdata/model_record.h"
#include "platform/windows.h"

// Paper ids of the custom papers.
#define PAPER_ID_CUSTOM 256
#define PAPER_ID_CUSTOM_2 263
#define PAPER_ID_CUSTOM_3 264
// Paper-type ids are addressed as 256 + row when mixed with sources.
#define PAPER_TYPE_ROW_BASE 256

// Option mask bit of a paper or media type that allows duplex printing.
#define OPTION_MASK_DUPLEX 0x100

// Searches: the row, or -1.
// The paper id's row in the paper list. An id that is not listed (and not
// 0) gives -2 when it is a user-defined paper within the model's custom-size
// limits (the renderer, which knows no user papers, gives -2 for any such
// id), else -1.
int FindPaperIndex(const ModelCapabilityRecord* cap, int paperId, BOOL fFinisherInstalled);
int FindSourceIndex(const ModelCapabilityRecord* cap, int sourceId);
int FindPaperTypeIndex(const ModelCapabilityRecord* cap, int paperTypeId);
int FindMediaTypeIndex(const ModelCapabilityRecord* cap, int mediaId);
// The first quality index -4..-1 whose resolution is dpi, else -1.
int FindQualityByDpi(const ModelCapabilityRecord* cap, int dpi);

// Row accessors.
// Paper id at the row (default row for a negative one); 0 beyond the count.
int GetPaperIdAt(const ModelCapabilityRecord* cap, int row);
// The model's default paper: the paper at row PaperOrder. A PaperOrder of
// 356 or above is the id of a user-defined paper, the default when the user
// paper list has it within the limits (FindPaperIndex gives -2; never in the
// renderer, which knows no user papers); otherwise, and for a row beyond
// the list, the first listed paper. 0 only for an empty list.
int GetDefaultPaperId(const ModelCapabilityRecord* cap, BOOL fFinisherInstalled);
// Source id at the row; rows of 256 and above are paper-type rows.
int GetSourceIdAt(const ModelCapabilityRecord* cap, int row);
// Paper-type id at a row; 256 + row is accepted as well.
int GetPaperTypeIdAt(const ModelCapabilityRecord* cap, int row);
int GetMediaTypeIdAt(const ModelCapabilityRecord* cap, int row);
DWORD GetMediaTypeMask(const ModelCapabilityRecord* cap, int row);
int GetMediaTypeStringId(const ModelCapabilityRecord* cap, int row);
// The model's option mask of the paper at the row.
DWORD GetPaperSourceMask(const ModelCapabilityRecord* cap, int row);
// Width and length of the paper at the row in tenths of a millimetre.
BOOL GetPaperSizeTenthMm(const ModelCapabilityRecord* cap, int row, SHORT* pWidth, SHORT* pLength);
// Printable width and length in 300-dpi dots: portrait for orientation 1,
// else landscape.
BOOL GetPrintableSize(const ModelCapabilityRecord* cap, int row, int orientation, SHORT* pWidth,
                      SHORT* pLength);
// Display names, cut to cbOut bytes (with the NUL). Return the characters.
int CopySourceName(const ModelCapabilityRecord* cap, int row, LPWSTR out, DWORD cbOut);
int CopyPaperTypeName(const ModelCapabilityRecord* cap, int row, LPWSTR out, DWORD cbOut);

// Model level.
// The custom-size limits: the finisher table for an A3 printer with a
// finisher installed, else the free-size table.
const SizeLimitRecord* GetCustomSizeLimits(const ModelCapabilityRecord* cap, BOOL fFinisherInstalled);
// TRUE for the countries whose users get the inch paper list.
BOOL UsesInchPaperList();
// The same rule for a country code (LOCALE_ICOUNTRY as a number).
BOOL IsInchCountry(int countryCode);
// The model's default quality: -4..-1, 300, 600 or 1200.
int GetModelDefaultQuality(const ModelCapabilityRecord* cap);
// The resolution of a quality index -4..-1 or of 300/600/1200.
int GetQualityDpi(const ModelCapabilityRecord* cap, int quality);
// Flags of the resolution entry of the quality (or of the fallback index).
int GetQualityFlags(const ModelCapabilityRecord* cap, int quality, int fallback);
// The first quality whose resolution flags are 0.
int GetPlainQuality(const ModelCapabilityRecord* cap);
BOOL IsEnvelopePaper(const ModelCapabilityRecord* cap, int paperId, BOOL fCustomIsEnvelope);
// An output paper that allows duplex: the id when listed with the duplex
// bit, else the model's default paper.
int ResolveOutputPaper(const ModelCapabilityRecord* cap, int paperId);
// Poster direction 1 or 2 for a driver DEVMODE (public part followed by
// the private part).
int ChoosePosterDirection(const DEVMODEW* pDriverDevmode, const ModelCapabilityRecord* cap);
// Printer memory value for a memory tier 0..3 and a resolution.
LONG ComputePrinterMemory(const ModelCapabilityRecord* cap, int memoryTier, int dpi);
