// The writer under every PJL line.
#include <cstdarg>
#include <cstring>

#include "pjl_internal.h"
#include "render_core/spool.h"

namespace {

// Everything the PJL writers emit passes through Bytes, which hands it to SpoolWrite and clears ok
// on failure. Nothing sets ok again, so callers can write a whole sequence and test it once at the
// end.
constexpr char kUel[] = "\x1b%-12345X";

bool IsLineBreaker(char c) {
  return c == '"' || c == '\r' || c == '\n';
}

}  // namespace

PjlOut PjlBegin(DriverPdev* pdev) {
  // Starts as failed when the job already had a write failure, so later writers report it too.
  return PjlOut{pdev, (pdev->dwJobFlags & JOB_WRITE_FAILED) == 0};
}

void PjlOut::Bytes(const void* p, DWORD cb) {
  DWORD written = 0;
  if (!SpoolWrite(pdev, p, cb, &written)) ok = false;
}

void PjlOut::Text(const char* psz) {
  Bytes(psz, DWORD(strlen(psz)));
}

void PjlOut::JobText(const char* psz) {
  if (psz == nullptr) return;
  // In pieces through a small buffer: the text's length is the sender's.
  char piece[256];
  DWORD n = 0;
  for (const char* p = psz; *p != '\0'; ++p) {
    piece[n++] = IsLineBreaker(*p) ? ' ' : *p;
    if (n == sizeof piece) {
      Bytes(piece, n);
      n = 0;
    }
  }
  // Sends the remainder; a 300-character text goes out as 256 and 44 bytes.
  if (n > 0) Bytes(piece, n);
}

void PjlOut::Format(const char* format, ...) {
  char line[128];
  va_list args;
  va_start(args, format);
  int n = FormatText(line, sizeof line, format, args);
  va_end(args);
  Bytes(line, DWORD(n));
}

void PjlOut::UelOnly() {
  // The array's terminating zero is not part of the sequence.
  Bytes(kUel, sizeof kUel - 1);
}

void PjlOut::Uel() {
  UelOnly();
  Text("@PJL\r\n");
}
