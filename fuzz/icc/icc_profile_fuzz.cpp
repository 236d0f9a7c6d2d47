// Feeds arbitrary bytes to ICC_Profile::load from memory, then converts a few
// samples both ways under every intent.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "icc/icc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(data, data + size);  // exact size so overreads are caught
  ICC_Profile profile;
  if (profile.load(block.data(), -1, uint32_t(block.size())) != 0) return 0;
  float samples[8 * 4];
  for (int intent = 0; intent < 4; ++intent) {
    profile.setIntent(intent);
    for (int i = 0; i < 32; ++i) samples[i] = float((i * 37) % 101) / 100.0f;
    profile.toPCS(profile.getColorSpace(), samples, 8, icc::kSigLab);
    profile.fromPCS(icc::kSigLab, samples, 8, profile.getColorSpace());
  }
  if (ICC_prfBase* cls = profile.getClassObject()) {
    float* grid = nullptr;
    int count = 0;
    if (cls->samplePcsGrid(1, 0, profile.getColorSpace(), profile.getPCS(), &grid, &count) == 0)
      delete[] grid;
    TagList list;
    cls->serialize(list);
  }
  return 0;
}
