// Case folding of UTF-16 names: the invariant upper-casing the system applies
// when it compares file, registry and profile names without regard to case.
#include <array>

#include "platform/internal/host.h"

namespace plat {

namespace {

// Lower-case code units first..last map to c + delta. With step 2 only every
// second unit from first on is a lower-case letter (upper/lower pairs).
struct FoldRange {
  // Both ends are inclusive, and first has to be a lower-case letter: with step 2 the walk starts
  // there and leaves the capitals between alone.
  char16_t first, last;
  int delta;
  int step;
};

// Units missing here fold to themselves, such as the division sign 0x00F7 that splits the Latin-1
// range. For {0x0101, 0x012F, -1, 2}, 0x0101 becomes 0x0100, 0x0102 is stepped over as a capital,
// and 0x0103 becomes 0x0102.
constexpr FoldRange kFoldRanges[] = {
    {0x0061, 0x007A, -0x20, 1},  // Basic Latin
    {0x00B5, 0x00B5, 0x39C - 0xB5, 1},
    {0x00E0, 0x00F6, -0x20, 1},  // Latin-1 Supplement
    {0x00F8, 0x00FE, -0x20, 1},
    {0x00FF, 0x00FF, 0x178 - 0xFF, 1},
    {0x0101, 0x012F, -1, 2},  // Latin Extended-A
    {0x0133, 0x0137, -1, 2},
    {0x013A, 0x0148, -1, 2},
    {0x014B, 0x0177, -1, 2},
    {0x017A, 0x017E, -1, 2},
    {0x0183, 0x0185, -1, 2},  // Latin Extended-B
    {0x0188, 0x0188, -1, 1},
    {0x018C, 0x018C, -1, 1},
    {0x0192, 0x0192, -1, 1},
    {0x0199, 0x0199, -1, 1},
    {0x01A1, 0x01A5, -1, 2},
    {0x01A8, 0x01A8, -1, 1},
    {0x01AD, 0x01AD, -1, 1},
    {0x01B0, 0x01B0, -1, 1},
    {0x01B4, 0x01B6, -1, 2},
    {0x01B9, 0x01B9, -1, 1},
    {0x01BD, 0x01BD, -1, 1},
    {0x01C6, 0x01C6, -2, 1},
    {0x01C9, 0x01C9, -2, 1},
    {0x01CC, 0x01CC, -2, 1},
    {0x01CE, 0x01DC, -1, 2},
    {0x01DD, 0x01DD, 0x18E - 0x1DD, 1},
    {0x01DF, 0x01EF, -1, 2},
    {0x01F3, 0x01F3, -2, 1},
    {0x01F5, 0x01F5, -1, 1},
    {0x01F9, 0x021F, -1, 2},
    {0x0223, 0x0233, -1, 2},
    {0x0247, 0x024F, -1, 2},
    {0x03AC, 0x03AC, 0x386 - 0x3AC, 1},  // Greek
    {0x03AD, 0x03AF, -0x25, 1},
    {0x03B1, 0x03C1, -0x20, 1},
    {0x03C2, 0x03C2, 0x3A3 - 0x3C2, 1},
    {0x03C3, 0x03CB, -0x20, 1},
    {0x03CC, 0x03CC, -0x40, 1},
    {0x03CD, 0x03CE, -0x3F, 1},
    {0x03D9, 0x03EF, -1, 2},
    {0x0430, 0x044F, -0x20, 1},  // Cyrillic
    {0x0450, 0x045F, -0x50, 1},
    {0x0461, 0x0481, -1, 2},
    {0x048B, 0x04BF, -1, 2},
    {0x04C2, 0x04CE, -1, 2},
    {0x04CF, 0x04CF, -0xF, 1},
    {0x04D1, 0x052F, -1, 2},
    {0x0561, 0x0586, -0x30, 1},  // Armenian
    {0x1E01, 0x1E95, -1, 2},     // Latin Extended Additional
    {0x1EA1, 0x1EFF, -1, 2},
    {0x2170, 0x217F, -0x10, 1},  // small Roman numerals
    {0x24D0, 0x24E9, -0x1A, 1},  // circled letters
    {0xFF41, 0xFF5A, -0x20, 1},  // fullwidth Latin
};

using FoldTable = std::array<char16_t, 0x10000>;

FoldTable BuildFoldTable() {
  FoldTable t{};
  // Identity comes first, so the ranges need to list just the units that change.
  for (unsigned c = 0; c < t.size(); ++c) t[c] = char16_t(c);
  for (const FoldRange& r : kFoldRanges)
    for (unsigned c = r.first; c <= r.last; c += unsigned(r.step)) t[c] = char16_t(int(c) + r.delta);
  return t;
}

// The table is built on the first call and shared afterwards; the language makes that first
// initialisation safe across threads.
const FoldTable& Table() {
  static const FoldTable table = BuildFoldTable();
  return table;
}

}  // namespace

// No bounds check is needed: the table has an entry for each of the 0x10000 values a char16_t can
// hold.
char16_t FoldCase(char16_t c) {
  return Table()[c];
}

// Folding replaces unit for unit, so the length stays the same and surrogate halves pass through
// unchanged.
std::u16string FoldCase(std::u16string_view text) {
  const FoldTable& t = Table();
  std::u16string out(text);
  for (char16_t& c : out) c = t[c];
  return out;
}

// Orders by folded code unit, not by any language's alphabet: '_' (0x5F) sorts after 'a', which
// folds to 0x41. If one name is a prefix of the other, the shorter comes first, so "ab" against
// "ABC" gives -1.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const FoldTable& t = Table();
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = t[a[i]], y = t[b[i]];
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  // Unequal lengths settle the answer because folding keeps the number of units.
  if (a.size() != b.size()) return false;
  const FoldTable& t = Table();
  for (size_t i = 0; i < a.size(); ++i)
    if (t[a[i]] != t[b[i]]) return false;
  return true;
}

// Compares UTF-8 names, folding in place as long as both are ASCII and equally long. The first
// byte from 0x80 up, or a length difference, sends both whole names through FromUtf8 and the
// UTF-16 comparison.
bool EqualsNoCase8(std::string_view a, std::string_view b) {
  if (a == b) return true;
  bool ascii = a.size() == b.size();
  for (size_t i = 0; ascii && i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 0x80 || y >= 0x80)
      ascii = false;
    else if (FoldCase(char16_t(x)) != FoldCase(char16_t(y)))
      return false;
  }
  return ascii || EqualsNoCase(FromUtf8(a), FromUtf8(b));
}

}  // namespace plat
