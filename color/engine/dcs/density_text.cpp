// Parse of the sensor-density text. Numbers are read by hand and through
// std::from_chars, so the process locale never changes a decimal point.
#include "color_dcs/density_text.h"

#include <charconv>
#include <cmath>

namespace dcs {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The decimal number at the front of [p, end) after blanks; 0 when there is none.
double ReadNumber(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* start = p;
  bool digits = false;
  while (p < end && IsDigit(*p)) ++p, digits = true;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && IsDigit(*p)) ++p, digits = true;
  }
  if (!digits) return 0.0;
  bool negativeExponent = false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < end && (*q == '+' || *q == '-')) {
      negativeExponent = *q == '-';
      ++q;
    }
    if (q < end && IsDigit(*q)) {
      while (q < end && IsDigit(*q)) ++q;
      p = q;
    } else {
      negativeExponent = false;
    }
  }
  double value = 0.0;
  const std::from_chars_result r = std::from_chars(start, p, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range)
    value = negativeExponent ? 0.0 : HUGE_VAL;
  else if (r.ec != std::errc())
    value = 0.0;
  return negative ? -value : value;
}

}  // namespace

bool ParseSensorDensityText(const char* text, SensorDensities* out) {
  if (text == nullptr || out == nullptr) return false;
  size_t length = 0;
  while (length < kDensityTextLimit && text[length] != '\0') ++length;
  const char* const end = text + length;

  SensorDensities read{};
  int fields = 0;
  const char* p = text;
  while (p < end && fields < 32) {
    // Consecutive commas count as one separator.
    while (p < end && *p == ',') ++p;
    if (p == end) break;
    const char* fieldEnd = p;
    while (fieldEnd < end && *fieldEnd != ',') ++fieldEnd;
    const double v = ReadNumber(p, fieldEnd);
    if (fields < 28) {
      read.density[fields / 7][fields % 7] = v < 0.0 ? 0.0 : (v > kDensityMax ? kDensityMax : v);
    } else {
      const double c = v + 0.5;
      read.counter[fields - 28] = c < 0.0 ? 0 : (c > kCounterMax ? kCounterMax : int32_t(c));
    }
    ++fields;
    p = fieldEnd;
  }
  if (fields < 32) return false;
  *out = read;
  return true;
}

}  // namespace dcs
