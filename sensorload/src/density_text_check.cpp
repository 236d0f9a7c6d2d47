// The characters a printer's density value line may hold.
#include "sensorload_internal.h"

namespace sensorload {

bool IsDensityText(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (!((c >= '0' && c <= '9') || c == ' ' || c == ',' || c == '.')) return false;
  }
  return true;
}

}  // namespace sensorload
