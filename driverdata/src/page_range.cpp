/*
 * Reads a page list such as 1-3,7 into a set of bits and can write it back sorted, with overlaps
 * and neighbours joined. ParsePageRange makes one pass, holding a number back until the next
 * character shows whether it begins a range. NormalizePageRange then turns runs of set bits into
 * text and changes the caller's buffer only on success.
 */
#include "driverdata/page_range.h"

#include <string>

namespace {

void SetPages(PAGE_SET pages, int from, int to) {
  if (from > to) {
    int t = from;
    from = to;
    to = t;
  }
  // Sixteen pages share a word: page 35 is bit 3 of word 2.
  for (int p = from; p <= to; ++p) pages[p / 16] |= WORD(1u << (p % 16));
}

bool HasPage(const PAGE_SET pages, int p) { return (pages[p / 16] >> (p % 16)) & 1u; }

}  // namespace

DWORD ParsePageRange(LPCWSTR text, PAGE_SET pages) {
  for (int i = 0; i < PAGE_SET_WORDS; ++i) pages[i] = 0;
  if (!text) return PAGE_RANGE_OK;
  int first = -1;      // a number read and not yet placed
  bool dash = false;   // "first-" read
  bool closed = false; // a range just completed
  LPCWSTR p = text;
  while (*p) {
    WCHAR c = *p;
    if (c >= u'0' && c <= u'9') {
      int v = 0;
      while (*p >= u'0' && *p <= u'9') {
        v = v * 10 + (*p - u'0');
        // Tested at each digit, so v cannot overflow on a long number.
        if (v >= 1000) return PAGE_RANGE_BAD_NUMBER;
        ++p;
      }
      if (dash) {
        SetPages(pages, first, v);
        first = -1;
        dash = false;
        closed = true;
      } else {
        // A blank alone also parts numbers: 3 5 means two pages.
        if (first >= 0) SetPages(pages, first, first);
        first = v;
        closed = false;
      }
      continue;
    }
    if (c == u'-') {
      // Refuses -5, 1--3 and 1-2-3.
      if (closed || dash || first < 0) return PAGE_RANGE_BAD_TEXT;
      dash = true;
      ++p;
      continue;
    }
    if (c == u',' || c == u' ') {
      if (c == u',') {
        if (dash) {
          // An open range such as 8- runs to the last page.
          SetPages(pages, first, PAGE_RANGE_LAST_PAGE);
          first = -1;
          dash = false;
        } else if (first >= 0) {
          SetPages(pages, first, first);
          first = -1;
        }
        closed = false;
      }
      ++p;
      continue;
    }
    return PAGE_RANGE_BAD_TEXT;
  }
  if (dash)
    SetPages(pages, first, PAGE_RANGE_LAST_PAGE);
  else if (first >= 0)
    SetPages(pages, first, first);
  return PAGE_RANGE_OK;
}

DWORD NormalizePageRange(LPWSTR text, DWORD cchText) {
  if (!text || cchText == 0) return PAGE_RANGE_BAD_TEXT;
  // The list must end inside its buffer.
  DWORD len = 0;
  while (len < cchText && text[len]) ++len;
  if (len == cchText) return PAGE_RANGE_BAD_TEXT;

  PAGE_SET pages;
  DWORD rc = ParsePageRange(text, pages);
  if (rc != PAGE_RANGE_OK) return rc;

  std::u16string out;
  // Starts at 1, so a page 0 accepted by the parser is dropped here: 0-3 becomes 1-3.
  for (int p = 1; p <= PAGE_RANGE_LAST_PAGE; ++p) {
    if (!HasPage(pages, p)) continue;
    int end = p;
    while (end + 1 <= PAGE_RANGE_LAST_PAGE && HasPage(pages, end + 1)) ++end;
    if (!out.empty()) out += u',';
    std::string a = std::to_string(p);
    out.append(a.begin(), a.end());
    if (end > p) {
      out += u'-';
      std::string b = std::to_string(end);
      out.append(b.begin(), b.end());
    }
    p = end;
  }
  // Writing out the end of an open range can make the text longer than before.
  if (out.size() + 1 > cchText) return PAGE_RANGE_BAD_TEXT;
  for (size_t i = 0; i < out.size(); ++i) text[i] = out[i];
  text[out.size()] = 0;
  return PAGE_RANGE_OK;
}
