// Pieces of the conversion shared by the module's files.
#pragma once

#include <cstdint>

#include "colorconv/colorconv.h"
#include "transform_block/transform_block.h"

namespace colorconv {

// A private, relocated copy of a transform block.
struct Transform {
  uint32_t magic;
  TransformBlock* block;
  bool plainRule;  // a valid block without tables
  uint64_t* storage;
};
constexpr uint32_t kTransformMagic = 0x56434D54;  // 'VCMT'

// The handle as a transform, NULL for an empty or foreign handle.
const Transform* AsTransform(HANDLE h);

// RGBx pixels (R, G, B, 0 bytes) to C, M, Y, K bytes through the transform,
// or through the plain rule without one.
bool EvaluatePixels(const Transform* t, const uint8_t* rgbx, uint8_t* cmyk, int count);

// A source bitmap as its header describes it.
struct SourceFormat {
  const uint8_t* bits;
  int32_t width, height;  // height positive
  bool topDown;
  int bitCount;
  uint64_t stride;
  uint32_t palette[256];  // RGBx
  uint32_t mask[3];       // red, green, blue
};

// Reads the header, palette and masks; false for a form the module cannot read.
bool DescribeSource(const BITMAPINFOHEADER* header, const void* bits, SourceFormat* out);
// Fetches pixels of source row y (0 = top) at the given columns as RGBx words.
void FetchRow(const SourceFormat& src, int32_t y, const int32_t* columns, int count, uint32_t* rgbx);
// Fetches count pixels of row y from column x on.
void FetchSpan(const SourceFormat& src, int32_t y, int32_t x, int count, uint32_t* rgbx);

// Writes one row of a plane: levels[i] is the level of pixel x0 + i,
// thresholds[i] its screen entry. Returns true when a pixel received ink.
bool WriteRow1(uint8_t* row, int32_t x0, int count, const uint8_t* levels, const uint8_t* thresholds);
bool WriteRow2(uint8_t* row, int32_t x0, int count, const uint8_t* levels, const uint8_t* cells,
               const uint8_t* levelTable, uint32_t nLevels);

// The stretch conversion behind every bitmap entry point.
DWORD ConvertStretch(HANDLE transform, const void* bits, const BITMAPINFOHEADER* header, const RECTL* src,
                     const RECTL* dst, const OutputPlaneSet* planes, const RECTL* clip,
                     const HalftoneSet* screens, bool grayOnly);

}  // namespace colorconv

namespace colorconv {
// A validated, relocated copy of the block, or NULL.
Transform* CopyTransform(const void* bytes);
void FreeTransform(HANDLE h);
}  // namespace colorconv
