/*
 * Turns short option texts into numbers: a yes/no choice and two bit masks. The mask parsers walk
 * the text with one cursor, pick a word by its first letter, match its fixed head and then read
 * its positions through a table that gives each letter its bit. Characters that start no known
 * word are stepped over, so spaces and plus signs need no handling of their own. A damaged word
 * yields fallback bits instead of failing the call.
 */
#include "driverdata/model_data.h"

namespace {

WCHAR Upper(WCHAR c) {
  return (c >= u'a' && c <= u'z') ? WCHAR(c - 32) : c;
}

bool IsWordChar(WCHAR c) {
  WCHAR u = Upper(c);
  return (u >= u'A' && u <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool EndsMask(WCHAR c) {
  return c == 0 || c == u';' || c == u',' || c == u'"';
}

// Matches a word's fixed head (case-insensitive); advances past it.
bool MatchHead(LPCWSTR* p, const char* head) {
  // Works on a copy, so a mismatch leaves the caller's cursor at the word start, where SkipWord
  // can take over.
  LPCWSTR q = *p;
  for (; *head; ++head, ++q)
    if (EndsMask(*q) || Upper(*q) != WCHAR(*head)) return false;
  *p = q;
  return true;
}

struct Position {
  char letter;  // expected character (upper case)
  DWORD bit;
  bool underscoreAllowed;
};

// Reads the positions of a word: each holds its letter or an underscore.
// Returns false when one holds anything else or the text ends early.
bool ReadPositions(LPCWSTR* p, const Position* pos, int n, DWORD* bits) {
  bool ok = true;
  LPCWSTR q = *p;
  for (int i = 0; i < n; ++i) {
    if (EndsMask(*q)) {
      ok = false;
      break;
    }
    // A wrong character clears ok but reading goes on, so the cursor still passes the remaining
    // positions and the bits of good ones are kept.
    WCHAR c = Upper(*q++);
    if (c == WCHAR(pos[i].letter))
      *bits |= pos[i].bit;
    else if (!(c == u'_' && pos[i].underscoreAllowed))
      ok = false;
  }
  *p = q;
  return ok;
}

// Skips the rest of a word that did not start as expected.
void SkipWord(LPCWSTR* p) {
  LPCWSTR q = *p;
  while (!EndsMask(*q) && *q != u' ' && *q != u'+') ++q;
  *p = q;
}

// The index is the place in the word, so the order matters: "TRAY.1__4______" gives 0x1 | 0x20 =
// 0x21.
constexpr Position kTray[] = {{'1', 0x1, true},   {'2', 0x2, true},  {'3', 0x10, true}, {'4', 0x20, true},
                              {'5', 0x40, true},  {'A', 0x80, true}, {'M', 0x4, true},  {'P', 0x8, true},
                              {'D', 0x100, true}, {'F', 0x200, true}};
constexpr Position kStk[] = {{'U', 0x10000, true}, {'D', 0x20000, true}};
constexpr Position kFin[] = {{'U', 0x40000, true}, {'D', 0x80000, true}};
// The L is a fixed letter: it adds no bit and cannot be an underscore. "EJS2_L_3P_" gives
// 0x19000000.
constexpr Position kEjs[] = {{'2', 0x1000000, true}, {'3', 0x4000000, true}, {'L', 0, false},
                             {'2', 0x2000000, true}, {'3', 0x8000000, true}, {'P', 0x10000000, true},
                             {'S', 0x40000000, true}};
constexpr Position kPunch[] = {{'2', 0x1, true}, {'3', 0x2, true}, {'4', 0x4, true}};
constexpr Position kFinTray[] = {
    {'1', 0x100, true}, {'2', 0x200, true}, {'3', 0x400, true}, {'4', 0x800, true}, {'5', 0x1000, true}};

}  // namespace

int ParseYesNo(LPCWSTR text) {
  if (!text) return 2;
  LPCWSTR p = text;
  while (*p && *p != u';' && Upper(*p) != u'N' && Upper(*p) != u'Y') ++p;
  // Whole words only: "Nope" keeps the default.
  auto wordEnds = [](WCHAR c) { return !IsWordChar(c); };
  // Each test stops at the first mismatch, so nothing behind the terminating zero is read.
  if (Upper(p[0]) == u'N' && Upper(p[1]) == u'O' && wordEnds(p[2])) return 0;
  if (Upper(p[0]) == u'Y' && Upper(p[1]) == u'E' && Upper(p[2]) == u'S' && wordEnds(p[3])) return 1;
  return 2;
}

DWORD ParseOptionMask(LPCWSTR text) {
  DWORD mask = 0;
  if (!text) return 0;
  LPCWSTR p = text;
  while (!EndsMask(*p)) {
    WCHAR c = Upper(*p);
    DWORD bits = 0;
    if (c == u'T') {
      if (!MatchHead(&p, "TRAY.")) {
        SkipWord(&p);
        mask |= 0xFF;
        continue;
      }
      // Bits already read stay beside the fallback: "TRAY.X_______D_" gives 0x100 | 0xFF = 0x1FF.
      if (!ReadPositions(&p, kTray, 10, &bits)) bits |= 0xFF;
      mask |= bits;
    } else if (c == u'S') {
      if (!MatchHead(&p, "STK.")) {
        SkipWord(&p);
        mask |= 0x30000;
        continue;
      }
      if (!ReadPositions(&p, kStk, 2, &bits)) bits |= 0x30000;
      mask |= bits;
    } else if (c == u'F') {
      if (!MatchHead(&p, "FIN.")) {
        SkipWord(&p);
        mask |= 0xC0000;
        continue;
      }
      if (!ReadPositions(&p, kFin, 2, &bits)) bits |= 0xC0000;
      mask |= bits;
    } else if (c == u'E') {
      if (!MatchHead(&p, "EJS") || !ReadPositions(&p, kEjs, 7, &bits)) {
        SkipWord(&p);
        // This fallback replaces the mask, so bits of earlier words are dropped; later words still
        // add theirs.
        mask = 0x5F000000;
        continue;
      }
      mask |= bits;
    } else {
      ++p;
    }
  }
  return mask;
}

SHORT ParseFinisherMask(LPCWSTR text) {
  DWORD mask = 0;
  if (!text) return 0;
  LPCWSTR p = text;
  while (!EndsMask(*p)) {
    WCHAR c = Upper(*p);
    DWORD bits = 0;
    if (c == u'P') {
      if (!MatchHead(&p, "PUNCH.") || !ReadPositions(&p, kPunch, 3, &bits)) {
        SkipWord(&p);
        mask = 1;
        continue;
      }
      mask |= bits;
    } else if (c == u'T') {
      if (!MatchHead(&p, "TRAY.")) {
        SkipWord(&p);
        mask |= 0x1A00;
        continue;
      }
      if (!ReadPositions(&p, kFinTray, 5, &bits)) bits |= 0x1A00;
      mask |= bits;
    } else {
      ++p;
    }
  }
  // The largest possible result, 0x1F07, fits a SHORT without reaching the sign bit.
  return SHORT(mask);
}
