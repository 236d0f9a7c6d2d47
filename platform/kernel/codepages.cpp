// 8-bit code pages <-> UTF-16: MultiByteToWideChar, WideCharToMultiByte and
// the lead-byte tests.
#include <mutex>
#include <string>
#include <unordered_map>

#include "codepage_tables.h"
#include "kernel_internal.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace plat {

namespace {

// Stands for a UTF-8 byte that begins no valid sequence, and for a lone surrogate when text is
// encoded to UTF-8.
constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kCp932Default = 0x30FB;

bool IsSingleByteTable(UINT cp) {
  return cp == 1252 || cp == 437 || cp == 850;
}

// Null for any page without a table. DecodeInto indexes the result without a test, so its callers
// must first pass the page through Supported.
const uint16_t* HighTable(UINT cp) {
  switch (cp) {
    case 1252:
      return kCp1252High;
    case 437:
      return kCp437High;
    case 850:
      return kCp850High;
    default:
      return nullptr;
  }
}

bool Is932Lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Closes the gap between the two lead ranges so that they index the 60 rows of kCp932Double:
// 0x81..0x9F give 0..30 and 0xE0..0xFC give 31..59. The byte must satisfy Is932Lead.
int Lead932Index(unsigned char b) {
  return b <= 0x9F ? b - 0x81 : b - 0xE0 + 31;
}

// Maps a byte of 932 that stands alone. 0xA1..0xDF run parallel to U+FF61..U+FF9F, so 0xB1 becomes
// 0xFF61 + 0x10 = U+FF71.
char16_t Single932(unsigned char b, bool& ok) {
  ok = true;
  if (b < 0x80) return b;
  if (b >= 0xA1 && b <= 0xDF) return char16_t(0xFF61 + (b - 0xA1));
  // These five pairs are repeated in reverse in EncodeChar. Change both together, or the bytes no
  // longer survive a round trip.
  switch (b) {
    case 0x80:
      return 0x0080;
    case 0xA0:
      return 0xF8F0;
    case 0xFD:
      return 0xF8F1;
    case 0xFE:
      return 0xF8F2;
    case 0xFF:
      return 0xF8F3;
  }
  ok = false;
  return kCp932Default;
}

// Reverse maps, built once.
struct ReverseMaps {
  // The index order is shared with the tables array in Reverse and with the choice of t in
  // EncodeChar.
  std::unordered_map<char16_t, unsigned char> single[3];  // 1252, 437, 850
  // The value holds the lead byte in its high half and the trail byte in its low half.
  std::unordered_map<char16_t, uint16_t> cp932;
};

const ReverseMaps& Reverse() {
  // Built on the first call, with concurrent first callers waiting for it, as C++ guarantees for a
  // local static. The object is never freed, so it stays usable while the process exits.
  static const ReverseMaps* maps = [] {
    auto* m = new ReverseMaps;
    const uint16_t* tables[3] = {kCp1252High, kCp437High, kCp850High};
    for (int t = 0; t < 3; ++t)
      for (int i = 0; i < 128; ++i) m->single[t].emplace(char16_t(tables[t][i]), (unsigned char)(0x80 + i));
    // The NEC-selected IBM rows (0xED, 0xEE) lose to the IBM rows (0xFA..).
    for (int pass = 0; pass < 2; ++pass) {
      for (int li = 0; li < 60; ++li) {
        // Undoes Lead932Index: row 1 is lead 0x82 and row 31 is lead 0xE0.
        unsigned lead = li < 31 ? 0x81 + li : 0xE0 + (li - 31);
        bool necIbm = lead == 0xED || lead == 0xEE;
        // The first pass takes all rows but the two NEC ones, the second pass only those two.
        // Since emplace keeps an entry already there, the second pass adds just the characters
        // still missing.
        if (necIbm != (pass == 1)) continue;
        for (int ti = 0; ti < 189; ++ti) {
          uint16_t u = kCp932Double[li][ti];
          // Row 1, column 96 is stored as 0x8200 | (0x40 + 0x60) = 0x82A0. Cells of 0 are
          // undefined and must not become a mapping for U+0000.
          if (u) m->cp932.emplace(char16_t(u), uint16_t((lead << 8) | (0x40 + ti)));
        }
      }
    }
    return m;
  }();
  return *maps;
}

// Turns the symbolic page numbers into real ones. Other numbers pass through unchecked, so
// Supported has to follow.
UINT Resolve(UINT cp) {
  switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case CP_MACCP:
      return ProcessCodePage();
    case CP_OEMCP:
      return OemCodePage();
    default:
      return cp;
  }
}

// Expects a number that Resolve has already handled; the symbolic values are not accepted here.
bool Supported(UINT cp) {
  return IsSingleByteTable(cp) || cp == 932 || cp == CP_UTF8 || cp == 20127;
}

// Decodes bytes; false when a byte sequence forms no character.
bool DecodeInto(UINT cp, std::string_view in, std::u16string& out) {
  bool clean = true;
  size_t i = 0;
  while (i < in.size()) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    if (cp == CP_UTF8) {
      if (b < 0x80) {
        out += char16_t(b);
        ++i;
        continue;
      }
      // The lead byte's high bits give the number of continuation bytes. 0 marks a byte that
      // cannot start a sequence, such as a stray continuation byte.
      size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
      // Each continuation byte then adds six bits: E2 82 AC goes from 0x2 to 0x82 to U+20AC.
      uint32_t c = extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
      bool bad = extra == 0;
      for (size_t k = 1; !bad && k <= extra; ++k) {
        // A sequence cut off by the end of the input is malformed, and nothing past the end is
        // read.
        if (i + k >= in.size()) {
          bad = true;
          break;
        }
        unsigned char t = static_cast<unsigned char>(in[i + k]);
        if ((t & 0xC0) != 0x80) {
          bad = true;
          break;
        }
        c = (c << 6) | (t & 0x3F);
      }
      // Overlong forms, surrogates and values past U+10FFFF form no character.
      if (!bad && ((extra == 1 && c < 0x80) || (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000) ||
                   (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
        bad = true;
      // Only one byte is skipped, so a good character after a broken lead is kept: E3 41 gives
      // U+FFFD and then "A". A sequence cut short may thus give several replacements.
      if (bad) {
        out += kReplacement;
        clean = false;
        ++i;
        continue;
      }
      i += extra + 1;
      if (c >= 0x10000) {
        // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and
        // DE00.
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
      } else {
        out += char16_t(c);
      }
    } else if (cp == 932) {
      if (Is932Lead(b)) {
        // A lead byte at the very end gets 0 as its trail, which fails the range test below and
        // takes the path of a lone lead.
        unsigned char t = i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) : 0;
        if (t >= 0x40 && t <= 0xFC && t != 0x7F) {
          uint16_t u = kCp932Double[Lead932Index(b)][t - 0x40];
          if (u) {
            out += char16_t(u);
          } else {
            out += kCp932Default;
            clean = false;
          }
          // A well-formed pair without a character consumes both bytes and yields one default
          // character, unlike a lone lead, which consumes one byte.
          i += 2;
        } else {
          // Not a trail byte: the lead stands alone and the byte is read anew.
          out += kCp932Default;
          clean = false;
          ++i;
        }
      } else {
        bool ok;
        out += Single932(b, ok);
        if (!ok) clean = false;
        ++i;
      }
    } else if (cp == 20127) {
      // Page 20127 has seven bits. The high bit is dropped, so 0xC1 becomes "A", and this does not
      // count as an invalid sequence.
      out += b < 0x80 ? char16_t(b) : char16_t(b & 0x7F);
      ++i;
    } else {
      out += b < 0x80 ? char16_t(b) : char16_t(HighTable(cp)[b - 0x80]);
      ++i;
    }
  }
  return clean;
}

// Encodes one code point (a BMP character or a surrogate pair's value);
// false when the code page lacks it.
bool EncodeChar(UINT cp, uint32_t c, std::string& out) {
  // Every code point can be written in UTF-8, so this branch cannot fail. U+20AC is written as E2
  // 82 AC. Lone surrogates must have been replaced by EncodeText beforehand.
  if (cp == CP_UTF8) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
    return true;
  }
  if (c < 0x80) {
    out += char(c);
    return true;
  }
  // The reverse maps are keyed by one UTF-16 unit. Without this test the casts below would cut
  // U+1F600 down to 0xF600 and look up the wrong character.
  if (c > 0xFFFF) return false;
  const ReverseMaps& r = Reverse();
  if (cp == 932) {
    if (c >= 0xFF61 && c <= 0xFF9F) {
      out += char(0xA1 + (c - 0xFF61));
      return true;
    }
    switch (c) {
      case 0x0080:
        out += char(0x80);
        return true;
      case 0xF8F0:
        out += char(0xA0);
        return true;
      case 0xF8F1:
        out += char(0xFD);
        return true;
      case 0xF8F2:
        out += char(0xFE);
        return true;
      case 0xF8F3:
        out += char(0xFF);
        return true;
    }
    auto it = r.cp932.find(char16_t(c));
    if (it == r.cp932.end()) return false;
    out += char(it->second >> 8);
    out += char(it->second & 0xFF);
    return true;
  }
  if (cp == 20127) return false;
  // Only 850 is left for index 2 here, because the other supported pages have returned above.
  int t = cp == 1252 ? 0 : cp == 437 ? 1 : 2;
  auto it = r.single[t].find(char16_t(c));
  if (it == r.single[t].end()) return false;
  out += char(it->second);
  return true;
}

// Encodes text; usedDefault tells whether a default character went in;
// invalid tells whether a lone surrogate was met.
std::string EncodeText(UINT cp, std::u16string_view in, const std::string& defaultChar, bool& usedDefault,
                       bool& invalid) {
  std::string out;
  usedDefault = false;
  invalid = false;
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The pair is encoded as one character,
      // so a page that lacks it gets one default character, not two.
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      invalid = true;
      // The replacement is then encoded like ordinary text, so for UTF-8 invalid is set but
      // usedDefault stays false.
      if (cp == CP_UTF8) c = kReplacement;
    }
    // invalid stays set for the rest of the text, so the range test is needed to catch just the
    // lone surrogates and not every later character.
    if (invalid && cp != CP_UTF8 && c >= 0xD800 && c <= 0xDFFF) {
      out += defaultChar;
      usedDefault = true;
      continue;
    }
    if (!EncodeChar(cp, c, out)) {
      out += defaultChar;
      usedDefault = true;
    }
  }
  return out;
}

}  // namespace

// Has no failure result: an unsupported page is read as 1252, and bytes that form no character
// become default characters.
std::u16string Decode8(UINT codePage, std::string_view text) {
  UINT cp = Resolve(codePage);
  if (!Supported(cp)) cp = 1252;
  std::u16string out;
  DecodeInto(cp, text, out);
  return out;
}

// Falls back to 1252 as Decode8 does, and writes "?" for a character the page lacks.
std::string Encode8(UINT codePage, std::u16string_view text) {
  UINT cp = Resolve(codePage);
  if (!Supported(cp)) cp = 1252;
  bool usedDefault, invalid;
  return EncodeText(cp, text, "?", usedDefault, invalid);
}

}  // namespace plat

using plat::Resolve;

// Tests the number as given, without Resolve, so CP_ACP and the other symbolic values answer
// FALSE.
BOOL WINAPI IsValidCodePage(UINT CodePage) {
  return plat::Supported(CodePage) ? TRUE : FALSE;
}

// Of the supported pages only 932 has lead bytes. The others, UTF-8 included, answer FALSE without
// setting an error.
BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  UINT cp = Resolve(CodePage);
  if (!plat::Supported(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return cp == 932 && plat::Is932Lead(TestChar) ? TRUE : FALSE;
}

BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) {
  return IsDBCSLeadByteEx(CP_ACP, TestChar);
}

namespace {

// The size protocol of both conversions: the length needed for a capacity
// of 0, else the converted text, or what fits with ERROR_INSUFFICIENT_BUFFER.
template <typename Char>
int CopyConverted(const std::basic_string<Char>& out, Char* dest, int capacity) {
  // The result is returned as an int, so a longer text could not be reported.
  if (out.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int needed = static_cast<int>(out.size());
  // Answered before dest is touched, so a caller asking for the length may pass a null buffer.
  if (capacity == 0) return needed;
  // The buffer is filled to its capacity without a terminator, yet the result is 0, so callers
  // must not take the text as complete.
  if (needed > capacity) {
    std::char_traits<Char>::copy(dest, out.data(), size_t(capacity));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::char_traits<Char>::copy(dest, out.data(), out.size());
  return needed;
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  UINT cp = Resolve(CodePage);
  // The two buffers may not be the same one. A null target is accepted only with a capacity of 0,
  // and -1 is the only negative length allowed.
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr) ||
      (cchWideChar > 0 &&
       static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!plat::Supported(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cp == CP_UTF8 && (dwFlags & ~DWORD(MB_ERR_INVALID_CHARS))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // With -1 the terminator is part of the input, so it is converted and counted in the result.
  // With an explicit length no terminator is added.
  size_t len = cbMultiByte == -1 ? std::char_traits<char>::length(lpMultiByteStr) + 1 : size_t(cbMultiByte);
  std::u16string out;
  bool clean = plat::DecodeInto(cp, std::string_view(lpMultiByteStr, len), out);
  if (!clean && (dwFlags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return CopyConverted(out, lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
  UINT cp = Resolve(CodePage);
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr) ||
      (cbMultiByte > 0 &&
       static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!plat::Supported(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cp == CP_UTF8) {
    if (dwFlags & ~DWORD(WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // UTF-8 can encode every character, so both default-character arguments are refused rather
    // than ignored.
    if (lpDefaultChar || lpUsedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  size_t len =
      cchWideChar == -1 ? std::char_traits<char16_t>::length(lpWideCharStr) + 1 : size_t(cchWideChar);
  // Only the first byte of the caller's default is used. A null or empty one means "?".
  std::string defaultChar =
      lpDefaultChar && *lpDefaultChar ? std::string(1, *lpDefaultChar) : std::string("?");
  bool usedDefault = false, invalid = false;
  std::string out =
      plat::EncodeText(cp, std::u16string_view(lpWideCharStr, len), defaultChar, usedDefault, invalid);
  if (invalid && (dwFlags & WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // Set before the size protocol runs, so the flag is also valid when only the length was asked
  // for.
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  return CopyConverted(out, lpMultiByteStr, cbMultiByte);
}
