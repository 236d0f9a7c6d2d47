// wsprintf-style formatting. The format is the caller's own text; arguments
// are only ever copied as data.
#include <string>

#include "platform/text.h"

namespace {

// Bounded writer that reserves the last slot for the terminator. With a capacity of 4, three
// characters are stored; a fourth is dropped and sets cut_, while n_ stays at 3. Once cut, later
// characters are dropped too, so the result is a prefix of the full text.
template <class C>
class Output {
 public:
  Output(C* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  void Put(C c) {
    if (n_ + 1 < capacity_)
      buffer_[n_++] = c;
    else
      cut_ = true;
  }
  // Must run after the last Put, since Put never writes a terminator. A zero capacity leaves the
  // buffer untouched.
  void Finish() {
    if (capacity_) buffer_[n_ < capacity_ ? n_ : capacity_ - 1] = 0;
  }
  size_t size() const { return n_; }
  bool cut() const { return cut_; }

 private:
  C* buffer_;
  size_t capacity_;
  size_t n_ = 0;
  bool cut_ = false;
};

// Width is a minimum: a longer body is written whole. Fill on the right is spaces whatever pad
// says, because zeros after a number would change its value.
template <class C>
void PutPadded(Output<C>& out, const std::u16string& body, size_t width, bool left, C pad) {
  size_t fill = body.size() < width ? width - body.size() : 0;
  if (!left)
    for (size_t i = 0; i < fill; ++i) out.Put(pad);
  for (char16_t c : body) out.Put(C(c));
  if (left)
    for (size_t i = 0; i < fill; ++i) out.Put(C(' '));
}

// Returns the length without the terminator, or -1 for a null buffer, zero capacity, null format
// or truncated output. With a usable buffer the text is terminated even when -1 is returned. Each
// field is built in a string first so its length is known before padding.
template <class C>
int Format(C* buffer, size_t capacity, const C* fmt, va_list args) {
  if (!buffer || !capacity) return -1;
  Output<C> out(buffer, capacity);
  if (!fmt) {
    out.Finish();
    return -1;
  }
  while (*fmt) {
    if (*fmt != '%') {
      out.Put(*fmt++);
      continue;
    }
    // Kept so that an unknown conversion can be copied from its percent sign onwards.
    const C* start = fmt++;
    if (*fmt == '%') {
      out.Put(C('%'));
      ++fmt;
      continue;
    }
    bool left = false, zero = false, alt = false;
    // Flags may come in any order and may repeat. A leading 0 is taken here, so "%08x" gives the
    // zero flag and a width of 8.
    for (;; ++fmt) {
      if (*fmt == '-')
        left = true;
      else if (*fmt == '0')
        zero = true;
      else if (*fmt == '#')
        alt = true;
      else
        break;
    }
    size_t width = 0;
    while (*fmt >= '0' && *fmt <= '9') width = width * 10 + size_t(*fmt++ - '0');
    if (width > 4096) width = 4096;
    bool hasPrecision = false;
    size_t precision = 0;
    if (*fmt == '.') {
      hasPrecision = true;
      ++fmt;
      while (*fmt >= '0' && *fmt <= '9') precision = precision * 10 + size_t(*fmt++ - '0');
      if (precision > 4096) precision = 4096;
    }
    enum { kDefault, kShort, kLong, kWide64 } size = kDefault;
    if (*fmt == 'h') {
      size = kShort;
      ++fmt;
    } else if (*fmt == 'l') {
      ++fmt;
      size = kLong;
      if (*fmt == 'l') {
        size = kWide64;
        ++fmt;
      }
    } else if (*fmt == 'w') {
      size = kLong;  // %ws and %wc: wide whatever the call
      ++fmt;
    } else if (*fmt == 'I' && fmt[1] == '6' && fmt[2] == '4') {
      size = kWide64;
      fmt += 3;
    } else if (*fmt == 'I' && fmt[1] == '3' && fmt[2] == '2') {
      size = kLong;
      fmt += 3;
    }
    C conv = *fmt;
    std::u16string body;
    // A minus flag overrides the zero flag.
    C pad = zero && !left ? C('0') : C(' ');
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        bool isSigned = conv == 'd' || conv == 'i';
        unsigned long long mag;
        bool negative = false;
        if (size == kWide64) {
          if (isSigned) {
            long long v = va_arg(args, long long);
            negative = v < 0;
            // Negating in unsigned arithmetic avoids signed overflow for the smallest value, whose
            // magnitude does not fit in a long long.
            mag = negative ? 0ull - (unsigned long long)v : (unsigned long long)v;
          } else {
            mag = va_arg(args, unsigned long long);
          }
        } else {
          // int, LONG and DWORD are all 32 bits; 'h' narrows further.
          int v = va_arg(args, int);
          // The argument is read as int because smaller types are promoted when passed through an
          // ellipsis. 65535 prints as -1 with %hd, and 65537 prints as 1 with %hu.
          if (size == kShort) v = isSigned ? int(short(v)) : int((unsigned short)v);
          if (isSigned) {
            negative = v < 0;
            mag = negative ? 0ull - (unsigned long long)(long long)v : (unsigned long long)v;
          } else {
            mag = (unsigned)v;
          }
        }
        unsigned base = (conv == 'x' || conv == 'X') ? 16 : 10;
        const char* digits = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        std::u16string num;
        // The loop body runs at least once, so zero yields the digit 0.
        do {
          num.insert(num.begin(), char16_t(digits[mag % base]));
          mag /= base;
        } while (mag);
        // Precision sets a minimum digit count and turns off zero fill: -42 with "%06.4d" becomes
        // " -0042"... the width is then met with spaces.
        if (hasPrecision) {
          while (num.size() < precision) num.insert(num.begin(), u'0');
          pad = C(' ');
        }
        std::u16string prefix;
        if (negative) prefix = u"-";
        if (alt && base == 16) prefix += conv == 'X' ? u"0X" : u"0x";
        // With zero fill the sign or 0x goes out first and its length comes off the width. For -42
        // and "%05d", the minus is written and 42 is padded to 4, giving -0042. With spaces the
        // prefix stays attached to the digits.
        if (pad == C('0')) {
          for (char16_t c : prefix) out.Put(C(c));
          size_t w = width > prefix.size() ? width - prefix.size() : 0;
          PutPadded(out, num, w, false, pad);
        } else {
          PutPadded(out, prefix + num, width, left, pad);
        }
        ++fmt;
        continue;
      }
      // Always 16 uppercase digits, high nibble first; precision and the zero and # flags have no
      // effect.
      case 'p': {
        unsigned long long v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        std::u16string num;
        for (int i = 15; i >= 0; --i) num += char16_t("0123456789ABCDEF"[(v >> (i * 4)) & 0xF]);
        PutPadded(out, num, width, left, C(' '));
        ++fmt;
        continue;
      }
      case 'c':
      case 'C': {
        int v = va_arg(args, int);
        // The plain letter takes the output's own character width and the capital takes the other
        // one. An h, l or w prefix then overrides that choice.
        bool wideArg = (sizeof(C) == 2) == (conv == 'c');
        if (size == kShort) wideArg = false;
        if (size == kLong) wideArg = true;
        char16_t ch = wideArg ? char16_t(v) : char16_t((unsigned char)v);
        PutPadded(out, std::u16string(1, ch), width, left, C(' '));
        ++fmt;
        continue;
      }
      case 's':
      case 'S': {
        bool wideArg = (sizeof(C) == 2) == (conv == 's');
        if (size == kShort) wideArg = false;
        if (size == kLong) wideArg = true;
        std::u16string text;
        size_t limit = hasPrecision ? precision : size_t(-1);
        if (wideArg) {
          const char16_t* s = va_arg(args, const char16_t*);
          if (!s) s = u"(null)";
          // The limit is tested before the character is read, so a string with a precision needs
          // no terminator within that many characters.
          for (size_t i = 0; i < limit && s[i]; ++i) text += s[i];
        } else {
          const char* s = va_arg(args, const char*);
          if (!s) s = "(null)";
          for (size_t i = 0; i < limit && s[i]; ++i) text += char16_t((unsigned char)s[i]);
        }
        // Without this, the cast in PutPadded would drop the high byte, and 0x0100 would become a
        // zero that ends the text early.
        if (sizeof(C) == 1) {
          // 8-bit output keeps bytes; wide text narrows to its low byte.
          for (char16_t& c : text)
            if (c > 0xFF) c = u'?';
        }
        PutPadded(out, text, width, left, C(' '));
        ++fmt;
        continue;
      }
      default:
        // Not a conversion: its argument, if any, has an unknown size, so
        // no later field can tell which argument is its own. The rest of
        // the format is copied as it stands.
        for (const C* p = start; *p; ++p) out.Put(*p);
        // Moves to the terminator so the outer loop ends. A lone % at the end of the format also
        // comes this way and is printed as it is.
        fmt = start + std::char_traits<C>::length(start);
        continue;
    }
  }
  out.Finish();
  if (out.cut()) return -1;
  return int(out.size());
}

// wsprintf returns what fits rather than failing.
template <class C>
int FormatFixed(C* buffer, const C* fmt, va_list args) {
  // The limit of 1024 counts the terminator, so at most 1023 characters are stored. On failure the
  // length is counted from the buffer, which Format has terminated; a null format therefore gives
  // 0, and a null buffer gives -1.
  int n = Format(buffer, 1024, fmt, args);
  if (n < 0 && buffer) {
    int len = 0;
    while (buffer[len]) ++len;
    return len;
  }
  return n;
}

}  // namespace

int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) {
  return FormatFixed(lpOut, lpFmt, arglist);
}

int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int n = FormatFixed(lpOut, lpFmt, args);
  va_end(args);
  return n;
}

int WINAPI wvnsprintfW(LPWSTR lpOut, int cchLimitIn, LPCWSTR lpFmt, va_list arglist) {
  // Tested while still signed, since a negative limit would become a huge size_t. The buffer is
  // not written on this path.
  if (cchLimitIn <= 0) return -1;
  return Format(lpOut, size_t(cchLimitIn), lpFmt, arglist);
}

// Returns -1 when the text is cut, unlike wsprintfW, which returns the stored length.
int WINAPIV wnsprintfW(LPWSTR lpOut, int cchLimitIn, LPCWSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int n = wvnsprintfW(lpOut, cchLimitIn, lpFmt, args);
  va_end(args);
  return n;
}

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int n = FormatFixed(lpOut, lpFmt, args);
  va_end(args);
  return n;
}

// The limit counts bytes including the terminator, so a limit of 1 leaves room only for an empty
// string.
int WINAPI wvnsprintfA(LPSTR lpOut, int cchLimitIn, LPCSTR lpFmt, va_list arglist) {
  if (cchLimitIn <= 0) return -1;
  return Format(lpOut, size_t(cchLimitIn), lpFmt, arglist);
}

int WINAPIV wnsprintfA(LPSTR lpOut, int cchLimitIn, LPCSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int n = wvnsprintfA(lpOut, cchLimitIn, lpFmt, args);
  va_end(args);
  return n;
}
