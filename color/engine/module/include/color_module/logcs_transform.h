// Transforms from a logical colour space: the source profile (a file, a
// monitor profile built from the colour space, or the module's own sRGB
// profile), an optional target and a destination sampled into one block.
#pragma once

#include <cstdint>

#include "icc/icc.h"
#include "platform/windows.h"

// The module's own sRGB profile: RCDATA resource 101.
constexpr WORD kSrgbProfileResource = 101;

// Raw profile bytes and the size of the block that holds them.
struct ProfileBytes {
  const void* data;
  uint64_t size;
};

// Loads profile bytes; refused when the header declares more bytes than the
// block holds or a tag lies outside it. 0 success, 1 failure.
int LoadProfileBytes(ICC_Profile* profile, ProfileBytes bytes);

// The matrix/TRC monitor profile of a calibrated colour space.
// 0 success, 1 failure.
int BuildMonitorProfile(ICC_Profile* profile, const LOGCOLORSPACEA* space);

// Source -> target (when target.data is not NULL) -> destination, sampled
// with white and black references. resources is the module holding the
// sRGB profile. NULL on any failure.
HGLOBAL BuildProfileTransform(const LOGCOLORSPACEA* source, ProfileBytes destination, ProfileBytes target,
                              HMODULE resources);
