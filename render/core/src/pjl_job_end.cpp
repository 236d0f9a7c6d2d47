// The PJL end of job, named after the document.
#include "pjl_internal.h"
#include "render_core/pjl.h"
#include "render_core/spool.h"

namespace {

// The document name's bytes in the process code page: the 256-byte buffer
// keeps its terminator, so at most 255 bytes of text, cut between
// characters.
constexpr int kDocNameBuffer = 256;

bool IsHighSurrogate(WCHAR c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(WCHAR c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

void ConvertDocName(const WCHAR* name, char (&out)[kDocNameBuffer]) {
  int len = 0;
  for (const WCHAR* p = name; p != nullptr && *p != 0;) {
    const int units = IsHighSurrogate(p[0]) && IsLowSurrogate(p[1]) ? 2 : 1;
    char bytes[8];
    const int n = WideCharToMultiByte(CP_ACP, 0, p, units, bytes, sizeof bytes, nullptr, nullptr);
    if (n <= 0 || len + n > kDocNameBuffer - 1) break;
    for (int i = 0; i < n; ++i) out[len++] = bytes[i];
    p += units;
  }
  out[len] = '\0';
}

}  // namespace

BOOL WritePjlJobEnd(DriverPdev* pdev) {
  char docName[kDocNameBuffer];
  ConvertDocName(pdev->pwszDocName, docName);
  PjlOut out = PjlBegin(pdev);
  out.Uel();
  out.Text("@PJL EOJ NAME = \"End ");
  out.JobText(docName);
  out.Text("\"\n");
  out.UelOnly();
  if (!SpoolFlush(pdev)) out.ok = false;
  return out.ok;
}
