// Values in tenths as PJL dimension text.
#include "render_core/pjl.h"
#include "render_core/spool.h"

int FormatTenths(char* out, size_t cbOut, LONG value) {
  const unsigned m = value < 0 ? 0u - unsigned(value) : unsigned(value);
  return FormatTextV(out, cbOut, "%s%u.%u", value < 0 ? "-" : "", m / 10, m % 10);
}
