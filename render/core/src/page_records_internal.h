// Helpers shared by the page record writers.
#pragma once

#include "render_core/page_records.h"

struct DriverPdev;

namespace page_records {

inline void PutWordBE(BYTE* p, DWORD v) {
  p[0] = BYTE(v >> 24);
  p[1] = BYTE(v >> 16);
  p[2] = BYTE(v >> 8);
  p[3] = BYTE(v);
}

inline void PutWordLE(BYTE* p, DWORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
  p[2] = BYTE(v >> 16);
  p[3] = BYTE(v >> 24);
}

inline bool OutputFailed(const DriverPdev* pdev) {
  return (pdev->dwJobFlags & JOB_WRITE_FAILED) != 0;
}

// 300-dpi data drawn at 600 dpi.
inline bool Doubled300(const DriverPdev* pdev) {
  return pdev->wResolution == 300 && (pdev->wResMode & RESMODE_300_DOUBLED) != 0;
}

// Two bits per pixel: only above 300 dpi.
inline bool TwoBitOutput(const DriverPdev* pdev) {
  return pdev->wResolution != 300 && (pdev->wResMode & RESMODE_2BPP) != 0;
}

// A whole record into the output buffer.
BOOL SpoolRecord(DriverPdev* pdev, const BYTE* pRecord, DWORD cb);
// Hands cb bytes straight to the spooler, a short write going on with the
// rest; a failed write marks the document's output as failed. The output
// buffer must be flushed first.
bool WriteDirect(DriverPdev* pdev, const BYTE* p, DWORD cb);

// Bytes a block can hold (capacity 0 stands for 257 lines).
DWORD BlockCapacity(const DriverPdev* pdev, const PlaneBlockBuffer* pBlock);

// The plane's encoder, opened when it has none. FALSE when it cannot be.
BOOL OpenJbigEncoder(DriverPdev* pdev, DWORD plane, BYTE bPlaneCode);
// Codes cLines lines of cbPlaneLine bytes at pData with the plane's encoder.
// No encoder, or an encoder that fails, fails the document's output.
BOOL EncodeJbigLines(DriverPdev* pdev, DWORD plane, const BYTE* pData, DWORD cLines);
// Finishes every open encoder, each with its own plane set, and clears its
// slot. FALSE when one of them fails.
BOOL FinishJbigEncoders(DriverPdev* pdev);

}  // namespace page_records
