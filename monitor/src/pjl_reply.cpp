// The status reply grammar. Bytes before an '@' are noise; a header line
// starts a block, whose body lines run until a line has no line feed or a
// form feed comes first. A block that breaks the grammar is dropped and the
// parse goes on from the line that broke it.
#include "monitor/pjl_reply.h"

#include <cstring>

namespace {

struct Header {
  const char* pszLine;
  DWORD dwType;
};

// In the order they are recognised.
const Header kHeaders[] = {
    {"@PJL INFO ZEBSTATUS\r\n", PJL_RECORD_INFO_ZEBSTATUS},
    {"@PJL USTATUS ZEBDEVICE\r\n", PJL_RECORD_USTATUS_ZEBDEVICE},
    {"@PJL INFO STATUS\r\n", PJL_RECORD_INFO_STATUS},
    {"@PJL USTATUS DEVICE\r\n", PJL_RECORD_USTATUS_DEVICE},
    {"@PJL USTATUS TIMED\r\n", PJL_RECORD_USTATUS_TIMED},
};

// A line of the reply: bytes [begin, end), end at its line feed.
struct Line {
  const BYTE* p;
  DWORD begin;
  DWORD end;
};

// The line feed of the line at pos; FALSE when there is none or a form
// feed comes first.
BOOL FindLineEnd(const BYTE* p, DWORD cb, DWORD pos, DWORD* pEnd) {
  for (DWORD i = pos; i < cb; ++i) {
    if (p[i] == '\f') return FALSE;
    if (p[i] == '\n') {
      *pEnd = i;
      return TRUE;
    }
  }
  return FALSE;
}

DWORD HeaderType(const Line& line) {
  const DWORD cch = line.end + 1 - line.begin;
  for (const Header& h : kHeaders) {
    if (cch == std::strlen(h.pszLine) && std::memcmp(line.p + line.begin, h.pszLine, cch) == 0)
      return h.dwType;
  }
  return 0;
}

// Reads a value: bytes up to the carriage return or the line's end.
class Cursor {
 public:
  Cursor(const Line& line) : p_(line.p), i_(line.begin), end_(line.end) {
    for (DWORD k = line.begin; k < line.end; ++k) {
      if (p_[k] == '\r') {
        end_ = k;
        break;
      }
    }
  }
  BOOL AtEnd() const { return i_ >= end_; }
  BYTE Peek() const { return AtEnd() ? 0 : p_[i_]; }
  DWORD Pos() const { return i_; }
  BOOL Take(const char* psz) {
    const DWORD n = DWORD(std::strlen(psz));
    if (end_ - i_ < n || std::memcmp(p_ + i_, psz, n) != 0) return FALSE;
    i_ += n;
    return TRUE;
  }
  void Skip(const char* pszSet) {
    while (!AtEnd() && std::strchr(pszSet, p_[i_])) ++i_;
  }
  BOOL IsDigit() const { return Peek() >= '0' && Peek() <= '9'; }
  void Advance() { ++i_; }

 private:
  const BYTE* p_;
  DWORD i_;
  DWORD end_;
};

// Optional index digits with blanks and tabs about them; none or 0 is 1.
DWORD TakeIndex(Cursor& c) {
  c.Skip(" \t");
  DWORD dwIndex = 0;
  while (c.IsDigit()) {
    const DWORD digit = DWORD(c.Peek() - '0');
    dwIndex = dwIndex > (0xFFFFFFFFu - digit) / 10 ? 0xFFFFFFFFu : dwIndex * 10 + digit;
    c.Advance();
  }
  c.Skip(" \t");
  return dwIndex ? dwIndex : 1;
}

// Exactly five digits; blanks, tabs and '=' may stand around them, nothing else.
BOOL TakeFiveDigitCode(Cursor& c, DWORD* pCode) {
  c.Skip(" \t=");
  DWORD dwCode = 0;
  for (int k = 0; k < 5; ++k) {
    if (!c.IsDigit()) return FALSE;
    dwCode = dwCode * 10 + DWORD(c.Peek() - '0');
    c.Advance();
  }
  c.Skip(" \t=");
  if (!c.AtEnd()) return FALSE;
  *pCode = dwCode;
  return TRUE;
}

class BlockParser {
 public:
  BlockParser(DWORD dwType, PjlStatusRecord* pRecord) : r_(pRecord) {
    r_->dwType = dwType;
    r_->dwOnline = 0;
    r_->cCodes = 0;
  }
  BOOL HasCodes() const { return r_->cCodes != 0; }

  // FALSE abandons the block.
  BOOL Line(const ::Line& line) {
    Cursor c(line);
    if (c.Take("CODE")) return CodeLine(c);
    if (c.Take("DISPLAY")) return DisplayLine(c);
    if (c.Take("ONLINE")) return OnlineLine(c);
    if (afterOnline_ && c.IsDigit()) return ExtraCodeLine(c);
    return TRUE;
  }

 private:
  BOOL CodeLine(Cursor& c) {
    const DWORD dwIndex = TakeIndex(c);
    DWORD dwCode;
    if (!c.Take("=") || !TakeFiveDigitCode(c, &dwCode)) return FALSE;
    // Index 1 starts the list, once; other indexes only follow it.
    if ((dwIndex == 1) == HasCodes()) return FALSE;
    Append(dwIndex, dwCode);
    return TRUE;
  }

  BOOL DisplayLine(Cursor& c) {
    const DWORD dwIndex = TakeIndex(c);
    if (!c.Take("=")) return FALSE;
    c.Skip(" \t");
    if (!c.Take("\"")) return FALSE;
    const DWORD offText = c.Pos();
    while (!c.AtEnd() && c.Peek() != '"') c.Advance();
    if (c.AtEnd() || c.Pos() == offText) return FALSE;
    if (!HasCodes() || lastIndex_ != dwIndex) return FALSE;
    if (!lastKept_) return TRUE;  // its code did not fit in the record
    PjlCodeEntry& e = r_->aCodes[r_->cCodes - 1];
    e.offDisplay = offText;
    e.cchDisplay = c.Pos() - offText;
    return TRUE;
  }

  BOOL OnlineLine(Cursor& c) {
    if (!c.Take("=")) return FALSE;
    c.Skip(" \t");
    DWORD dwOnline;
    if (c.Take("TRUE"))
      dwOnline = 1;
    else if (c.Take("FALSE"))
      dwOnline = 0;
    else
      return FALSE;
    c.Skip(" \t");
    if (!c.AtEnd()) return FALSE;
    r_->dwOnline = dwOnline;
    afterOnline_ = TRUE;
    return TRUE;
  }

  BOOL ExtraCodeLine(Cursor& c) {
    DWORD dwCode;
    if (!HasCodes() || !TakeFiveDigitCode(c, &dwCode)) return FALSE;
    Append(++extraIndex_, dwCode);
    return TRUE;
  }

  void Append(DWORD dwIndex, DWORD dwCode) {
    lastIndex_ = dwIndex;
    lastKept_ = r_->cCodes < PJL_MAX_CODES;
    if (lastKept_) r_->aCodes[r_->cCodes++] = {dwIndex, dwCode, 0, 0};
  }

  PjlStatusRecord* r_;
  BOOL afterOnline_ = FALSE;
  DWORD extraIndex_ = 0;
  DWORD lastIndex_ = 0;
  BOOL lastKept_ = FALSE;
};

void CopyRecord(PjlStatusRecord* pTo, const PjlStatusRecord& from) {
  pTo->dwType = from.dwType;
  pTo->dwOnline = from.dwOnline;
  pTo->cCodes = from.cCodes;
  std::memcpy(pTo->aCodes, from.aCodes, from.cCodes * sizeof(PjlCodeEntry));
}

}  // namespace

BOOL ParsePjlStatusReply(const BYTE* pReply, DWORD cbReply, PjlReply* pResult, PjlRecordSink pfnSink,
                         void* pSinkContext) {
  if (pResult) pResult->cRecords = 0;
  if (!pReply) return FALSE;
  const DWORD cb = cbReply < PJL_REPLY_MAX ? cbReply : PJL_REPLY_MAX;
  DWORD cRecords = 0;
  PjlStatusRecord work;
  DWORD pos = 0;
  while (pos < cb) {
    if (pReply[pos] != '@') {
      ++pos;
      continue;
    }
    Line header{pReply, pos, 0};
    if (!FindLineEnd(pReply, cb, pos, &header.end)) break;
    pos = header.end + 1;
    const DWORD dwType = HeaderType(header);
    if (!dwType) continue;

    BlockParser block(dwType, &work);
    BOOL bComplete = TRUE;
    for (;;) {
      Line body{pReply, pos, 0};
      if (!FindLineEnd(pReply, cb, pos, &body.end)) break;
      if (!block.Line(body)) {
        bComplete = FALSE;
        break;
      }
      pos = body.end + 1;
    }
    if (!bComplete || !block.HasCodes()) continue;

    if (pResult) {
      if (cRecords) {
        pResult->dwPrevMainCode = PjlMainCode(&pResult->last);
        pResult->dwPrevSubCode = PjlSubCode(&pResult->last);
      }
      CopyRecord(&pResult->last, work);
      pResult->cRecords = cRecords + 1;
    }
    ++cRecords;
    if (pfnSink) pfnSink(pSinkContext, &work);
  }
  return cRecords != 0;
}

DWORD BuildPjlCodeList(const PjlStatusRecord* pRecord, DWORD* pCodes, DWORD cMax) {
  const DWORD dwSub = PjlSubCode(pRecord);
  const DWORD firstExtra = dwSub ? 2 : 1;
  if (pRecord->cCodes <= firstExtra || cMax < 5) return 0;
  DWORD n = 0;
  pCodes[n++] = PjlMainCode(pRecord);
  if (dwSub) pCodes[n++] = dwSub;
  pCodes[n++] = 0;
  for (DWORD i = firstExtra; i < pRecord->cCodes && n < cMax - 2; ++i)
    pCodes[n++] = pRecord->aCodes[i].dwCode;
  pCodes[n++] = 0;
  pCodes[n++] = 0;
  return n;
}
