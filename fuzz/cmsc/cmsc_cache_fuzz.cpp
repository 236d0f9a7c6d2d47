// Cache files and transform blocks from outside: the reader must refuse or
// accept them without reading or writing outside what it was given, and an
// accepted block must evaluate and copy within its own bytes.
//
// Input byte 0 chooses the road: even, the rest is a cache file as it
// stands (bit 1: with this module's version text and a matching length
// patched in; bit 2: read from a file by the file reader, as the module
// reads it); odd, a valid block of a shape chosen by byte 1 is built and
// the remaining bytes are (offset, value) edits of its header and stage
// records before it is wrapped in a cache file. The seeds include real
// cache files the module wrote (make_cache_seeds.cpp).
#include <cstdint>
#include <cstring>
#include <vector>

#include "color_module/color_module.h"
#include "fuzz_root.h"

namespace {

constexpr uint32_t kHeader = 312;

void Use(HGLOBAL h) {
  if (h == nullptr) return;
  const TransformBlock* block = static_cast<const TransformBlock*>(GlobalLock(h));
  if (block != nullptr) {
    uint8_t pixels[64];
    for (int i = 0; i < 64; ++i) pixels[i] = uint8_t(i * 37 + (i & 3) * 200);
    uint8_t out[64];
    EvaluateBlock(block, pixels, out, 16);
    std::vector<uint64_t> copy((block->totalSize + 7) / 8);
    CopyTransformBlock(block, copy.data(), block->totalSize);
    GlobalUnlock(h);
  }
  GlobalFree(h);
}

// The file reader over the same bytes: the file is the input.
void ExerciseFile(const std::vector<uint8_t>& file) {
  static const std::string host = fuzz::HostPath("C/Windows/Temp/FUZZ.CAC");
  fuzz::WriteHostFile(host, file.data(), file.size());
  CCMTransformParams params;
  uint8_t adjust[16] = {};
  int32_t flag = 0;
  std::memset(&params, 0, sizeof params);
  if (file.size() >= kHeader) {
    std::memcpy(&params, file.data(), sizeof params);
    std::memcpy(adjust, file.data() + 272, 16);
    std::memcpy(&flag, file.data() + 308, 4);
  }
  Use(ReadCCMCacheFile("C:\\Windows\\Temp\\FUZZ.CAC", &params, adjust, flag));
}

void Exercise(std::vector<uint8_t>& file) {
  CCMTransformParams params;
  uint8_t adjust[16];
  int32_t flag = 0;
  if (file.size() < kHeader) {
    ValidateTransformBlock(file.data(), file.size());
    return;
  }
  std::memcpy(&params, file.data(), sizeof params);
  std::memcpy(adjust, file.data() + 272, 16);
  std::memcpy(&flag, file.data() + 308, 4);
  ValidateTransformBlock(file.data() + kHeader, file.size() - kHeader);
  Use(ReadCCMCacheBytes(file.data(), file.size(), &params, adjust, flag));
}

std::vector<uint8_t> Synthetic(const uint8_t* data, size_t size) {
  const uint8_t shape = size > 1 ? data[1] : 0;
  const uint32_t stages = 1 + shape % 3;
  const uint32_t inputs = (shape & 8) ? 4 : 3;
  const uint32_t outputs = (shape & 16) ? 4 : 3;
  const bool refs = (shape & 32) != 0;
  // 33 points only where the stage has three inputs: a four-input 33-point
  // table would be megabytes of filler per input.
  const int lastGrid = (shape & 64) && !(stages == 1 && inputs == 4) ? 33 : 17;
  std::vector<int32_t> lut(stages), param(stages);
  uint64_t lutSum = 0, paramSum = 0;
  for (uint32_t i = 0; i < stages; ++i) {
    const auto pos = transform_block::PositionOf(i, stages);
    const bool last = pos == transform_block::StagePosition::kLast;
    const bool lone = pos == transform_block::StagePosition::kLone;
    const uint32_t in = (i == 0) ? inputs : 3;
    const int size1 = (lone || last) ? 1 : 2;
    lut[i] = int32_t(transform_block::LutBytesFor(size1, in, last ? lastGrid : 17));
    param[i] = refs ? transform_block::ReferenceBytes(pos) : 0;
    lutSum += uint32_t(lut[i]);
    paramSum += uint32_t(param[i]);
  }
  const uint64_t total = transform_block::kFixedSize + 128ull * stages + lutSum + paramSum;
  std::vector<uint64_t> storage((total + 7) / 8);
  TransformBlock* b = reinterpret_cast<TransformBlock*>(storage.data());
  InitTransformBlock(b, stages, uint32_t(total), uint32_t(lutSum), lut.data(), refs, param.data());
  for (uint32_t i = 0; i < stages; ++i) {
    TransformStage& s = b->stages[i];
    const auto pos = transform_block::PositionOf(i, stages);
    const bool last = pos == transform_block::StagePosition::kLast;
    const bool lone = pos == transform_block::StagePosition::kLone;
    s.sampleSize = (lone || last) ? 1 : 2;
    s.inputChannels = i == 0 ? inputs : 3;
    s.outputChannels = (lone || !last) ? 3 : outputs;
    s.gridPoints = last ? lastGrid : 17;
    transform_block::ComputeCornerOffsets(s.gridPoints, s.inputChannels, s.cornerOffsets);
    uint32_t x = 0x9E3779B9u * (i + 1) + shape;
    for (int32_t k = 0; k < s.lutBytes; ++k) {
      x = x * 1664525u + 1013904223u;
      s.lutData[k] = uint8_t(x >> 24);
    }
  }
  // Edits of the header and the stage records.
  uint8_t* bytes = reinterpret_cast<uint8_t*>(b);
  const uint32_t editable = transform_block::kHeaderSize + 128 * stages;
  for (size_t k = 2; k + 2 < size; k += 3) {
    const uint32_t offset = (uint32_t(data[k]) | uint32_t(data[k + 1]) << 8) % editable;
    bytes[offset] = data[k + 2];
  }
  std::vector<uint8_t> file(kHeader + total, 0);
  std::memcpy(file.data() + 288, kModuleVersionText, 20);
  const int32_t flag = refs ? 1 : 0;
  std::memcpy(file.data() + 308, &flag, 4);
  std::memcpy(file.data() + kHeader, b, total);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    std::vector<uint8_t> file = Synthetic(data, size);
    Exercise(file);
    return 0;
  }
  std::vector<uint8_t> file(data + 1, data + size);
  if ((data[0] & 2) && file.size() >= kHeader + 4) {
    std::memcpy(file.data() + 288, kModuleVersionText, 20);
    const uint32_t total = uint32_t(file.size() - kHeader);
    std::memcpy(file.data() + kHeader, &total, 4);
  }
  if (data[0] & 4)
    ExerciseFile(file);
  else
    Exercise(file);
  return 0;
}
