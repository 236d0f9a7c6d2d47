// The paper records a job prints on: the model's record of a paper id, with
// the custom size filled in.
#pragma once

#include "driverdata/common_tables.h"
#include "driverdata/model_record.h"
#include "render_core/driver_pdev.h"

// The printable size of a paper in 0.01 mm.
struct PaperSizeRecord {
  SHORT id;
  LONG width;
  LONG height;
};

#define PAPER_FLAG_CUSTOM 0x0001
#define PAPER_FLAG_BACK_TURNED 0x0002
#define PAPER_FLAG_FEED_TURNED 0x0020

#define PAPER_CUSTOM_ID 256
#define PAPER_CUSTOM_FIXED_ID 263
#define PAPER_CUSTOM_USER_ID 264

// 1/300 inch to 0.01 mm.
inline LONG DotsToHundredthsMm(LONG dots) {
  return dots * 254 / 30;
}

// Copies the model's record of the paper id (263 and 264 are the custom
// size 256) and its printable size. An id the model does not list leaves
// both records as they were; TRUE in every case.
BOOL GetPaperRecordForJob(LPCWSTR modelName, const ModelCapabilityRecord* cap, int paperId, PaperRecord* out,
                          PaperSizeRecord* size);
// The custom size record: 263 (flags 1) when asked for, else 264 (flags 7);
// with the model's size limit its physical size, the printable size less
// the offsets, and landscape fields as the portrait ones.
void SetCustomPaperFromLimit(const SizeLimitRecord* limit, int askedId, PaperRecord* rec);
// The DEVMODE's custom size (0.1 mm) into a custom-size record.
void ApplyCustomPaperSize(const DriverPdev* pdev, PaperRecord* rec, PaperSizeRecord* size);
