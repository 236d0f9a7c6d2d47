// The renderer's own printf subset for PJL text.
#include "render_core/spool.h"

namespace {

// Bounded output: keeps room for the terminator and drops what does not fit.
struct TextSink {
  char* out;
  size_t cap;  // characters that may be written, terminator excluded
  size_t len;

  void Put(char c) {
    if (len < cap) out[len++] = c;
  }
  void PutString(const char* s) {
    while (*s != '\0') Put(*s++);
  }
};

// Digits of v in the given base, most significant first, at least minDigits.
void PutUnsigned(TextSink& sink, unsigned v, unsigned base, int minDigits) {
  static const char kDigits[] = "0123456789ABCDEF";
  char buf[16];
  int n = 0;
  do {
    buf[n++] = kDigits[v % base];
    v /= base;
  } while (v != 0);
  while (n < minDigits) buf[n++] = '0';
  while (n > 0) sink.Put(buf[--n]);
}

// Magnitude of a 32-bit signed value, INT_MIN included.
unsigned Magnitude(int v) {
  return v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
}

// '-' counts towards the width, as printf's zero padding does.
void PutSigned(TextSink& sink, int v, int width) {
  int digits = width;
  if (v < 0) {
    sink.Put('-');
    --digits;
  }
  PutUnsigned(sink, Magnitude(v), 10, digits);
}

// Signed 24.8 fixed point: integer part, then the fraction in thousandths
// with trailing zeros left off.
void PutFixed(TextSink& sink, int v) {
  if (v < 0) sink.Put('-');
  unsigned m = Magnitude(v);
  PutUnsigned(sink, m >> 8, 10, 1);
  unsigned frac = m & 0xFF;
  if (frac == 0) return;
  unsigned d = (frac * 100000u / 256u + 50u) / 100u;
  sink.Put('.');
  for (unsigned unit = 100; unit > 0; unit /= 10) {
    sink.Put(static_cast<char>('0' + d / unit));
    d %= unit;
    if (d == 0) break;
  }
}

}  // namespace

int FormatText(char* out, size_t cbOut, const char* format, va_list args) {
  if (out == nullptr || cbOut == 0) return 0;
  TextSink sink{out, cbOut - 1, 0};
  int width = 0;
  for (const char* p = format; p != nullptr && *p != '\0'; ++p) {
    if (*p != '%') {
      sink.Put(*p);
      continue;
    }
    ++p;
    while (*p >= '0' && *p <= '9') width = *p++ - '0';
    if (*p == '\0') break;
    switch (*p) {
      case 'd':
        PutSigned(sink, va_arg(args, int), width);
        break;
      case 'l':
        PutSigned(sink, va_arg(args, int), 0);
        break;
      case 'u':
        PutUnsigned(sink, va_arg(args, unsigned), 10, 1);
        break;
      case 'x':
      case 'X':
        PutUnsigned(sink, va_arg(args, unsigned), 16, 2);
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        if (s != nullptr) sink.PutString(s);
        break;
      }
      case 'c':
        sink.Put(static_cast<char>(va_arg(args, unsigned) & 0xFF));
        break;
      case 'b':
        sink.PutString(va_arg(args, int) != 0 ? "true" : "false");
        break;
      case 'f':
        PutFixed(sink, va_arg(args, int));
        break;
      default:
        sink.Put(*p);
        break;
    }
  }
  out[sink.len] = '\0';
  return static_cast<int>(sink.len);
}

int FormatTextV(char* out, size_t cbOut, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatText(out, cbOut, format, args);
  va_end(args);
  return n;
}
