// The interpolation kernels behind the stage evaluators. The caller has
// checked the stage (grid 17 or 33, 3 or 4 inputs and outputs, canonical
// corner offsets, a table of the right size for its sample width).
#pragma once

#include <cstdint>

#include "transform_block/transform_block.h"

namespace transform_block {

// 8-bit input pixels; out holds 8-bit pixels for 8-bit samples, 16-bit
// pixels for 16-bit samples. in and out may be the same pixels.
void RunStageKernel(const TransformStage& stage, const uint8_t* in, void* out, int count);
// 16-bit input pixels, output as above.
void RunStageKernel(const TransformStage& stage, const uint16_t* in, void* out, int count);

}  // namespace transform_block
