// The job stream's way to the spooler: one 4096-byte buffer per device,
// written with WritePrinter on the device's printer handle, and the small
// formatter that builds the PJL text.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "render_core/driver_pdev.h"

// Appends cb bytes to the output buffer, writing every full 4096 bytes.
// *pcbWritten := cb. A failed write sets JOB_WRITE_FAILED and fails; once
// that flag is set nothing more is written.
BOOL SpoolWrite(DriverPdev* pdev, const void* pData, DWORD cb, DWORD* pcbWritten);
// Writes what the buffer holds and empties it.
BOOL SpoolFlush(DriverPdev* pdev);
// Writes prefix, text, suffix (each when non-null); always TRUE.
BOOL SpoolWriteStrings(DriverPdev* pdev, const char* pszPrefix, const char* pszSuffix, const char* pszText);

// Formats into out (cbOut bytes, the result always ends with a zero byte
// when cbOut > 0 and is cut to fit). Returns the bytes written, without the
// terminator. Conversions: %d (zero-padded to the width digit, which stays
// for the rest of the call), %l, %u, %x/%X, %s, %c, %b, %f (signed 24.8).
int FormatText(char* out, size_t cbOut, const char* format, va_list args);
int FormatTextV(char* out, size_t cbOut, const char* format, ...);
