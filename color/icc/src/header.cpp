// The profile header: byte order and the default header of built profiles.
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "icc/icc_profile.h"

// Converts a profile header between native and big-endian order in place, and fills in the default
// header for a new profile. The swap leaves the version and the illuminant alone, so the
// illuminant must be converted separately.
void SwapHeader(void* p) {
  ICC_Header* h = static_cast<ICC_Header*>(p);
  for (uint32_t* w : {&h->size, &h->cmmType, &h->deviceClass, &h->colorSpace, &h->pcs, &h->magic,
                      &h->platform, &h->manufacturer, &h->model, &h->creator})
    SwapBytes32(w);
  for (uint16_t& d : h->date) SwapBytes16(&d);
  for (uint16_t& f : h->flags) SwapBytes16(&f);
  for (uint16_t& a : h->attributes) SwapBytes16(&a);
  for (uint32_t& w : h->profileId) SwapBytes32(&w);
  for (uint32_t& w : h->reserved) SwapBytes32(&w);
}

// Returns the same pointer, or null for null. Fields not set here, such as size and colour space,
// stay 0 for the caller to fill.
void* InitHeader(void* p) {
  if (!p) return nullptr;
  ICC_Header* h = static_cast<ICC_Header*>(p);
  std::memset(h, 0, sizeof *h);
  h->version[0] = 2;
  std::time_t now = std::time(nullptr);
  if (const std::tm* t = std::localtime(&now)) {
    // The C library counts years from 1900 and months from 0. The time is local, and the date
    // stays zero if the conversion fails.
    h->date[0] = uint16_t(t->tm_year + 1900);
    h->date[1] = uint16_t(t->tm_mon + 1);
    h->date[2] = uint16_t(t->tm_mday);
    h->date[3] = uint16_t(t->tm_hour);
    h->date[4] = uint16_t(t->tm_min);
    h->date[5] = uint16_t(t->tm_sec);
  }
  h->magic = icc::kMagic;
  // The illuminant is native here; the builds turn it big-endian.
  const uint32_t d50[3] = {63190, 65536, 54061};
  // In 16.16 fixed point these are about 0.9642, 1.0 and 0.8249.
  std::memcpy(h->illuminant, d50, sizeof d50);
  return h;
}
