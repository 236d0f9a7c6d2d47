// Shared helpers of the colour management module tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "color_module/color_module.h"
#include "platform_testing/root.h"

namespace cmsc_test {

// A block laid out for the given stage table sizes, in plain memory.
struct OwnedBlock {
  std::vector<uint64_t> storage;  // 8-byte aligned
  TransformBlock* block = nullptr;
  uint32_t size = 0;
};
OwnedBlock MakeBlock(const std::vector<int32_t>& lutBytes, const std::vector<int32_t>& paramBytes);

// A stage record over a table owned by the caller.
struct OwnedStage {
  TransformStage stage{};
  std::vector<uint8_t> table;
};
// Samples from fn(node coordinates, output channel) for g points per axis.
template <typename Fn>
OwnedStage MakeStage(int sampleSize, int inputs, int outputs, int g, Fn fn);

// Copies the built DLLs into C:\drv of the test's platform root.
void InstallModules(const plat_testing::ScopedPlatformRoot& root, bool withTables);

// A CCM request in the form the printer interface sends.
CCMTransformParams Request(int32_t inkMode, int32_t lutFlag = 0);

template <typename Fn>
OwnedStage MakeStage(int sampleSize, int inputs, int outputs, int g, Fn fn) {
  OwnedStage s;
  int points = 1;
  for (int i = 0; i < inputs; ++i) points *= g;
  s.table.assign(size_t(points) * 4 * sampleSize, 0);
  for (int p = 0; p < points; ++p) {
    int node[4] = {0, 0, 0, 0};
    int rest = p;
    for (int a = inputs - 1; a >= 0; --a) {
      node[a] = rest % g;
      rest /= g;
    }
    for (int c = 0; c < outputs; ++c) {
      const int v = fn(node, c);
      if (sampleSize == 1)
        s.table[size_t(p) * 4 + c] = uint8_t(v);
      else
        std::memcpy(&s.table[(size_t(p) * 4 + c) * 2], &v, 2);
    }
  }
  s.stage.lutBytes = int32_t(s.table.size());
  s.stage.lutData = s.table.data();
  s.stage.sampleSize = sampleSize;
  s.stage.inputChannels = uint32_t(inputs);
  s.stage.outputChannels = uint32_t(outputs);
  s.stage.gridPoints = g;
  transform_block::ComputeCornerOffsets(g, uint32_t(inputs), s.stage.cornerOffsets);
  return s;
}

}  // namespace cmsc_test
