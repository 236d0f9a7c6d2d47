// Feeds arbitrary bytes to every tag reader of the ICC model, then uses what
// was read: evaluation, inversion, serialisation and copies.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "icc/icc.h"

namespace {

float g_samples[16 * 4];

void FillSamples(const uint8_t* data, size_t size) {
  for (int i = 0; i < 64; ++i) {
    uint8_t b = size ? data[i % size] : 0;
    g_samples[i] = (b / 255.0f) * 1.2f - 0.1f;
  }
}

template <typename T>
void ReadAndSerialize(const uint8_t* p, uint32_t n) {
  T t;
  if (t.read(p, -1, n) == 0) return;
  uint32_t out = 0;
  delete[] t.serialize(&out);
}

void Lut(const uint8_t* p, uint32_t n, uint32_t in, uint32_t out) {
  ICC_supLut lut;
  if (lut.read(p, -1, n) == 0) return;
  lut.evaluate(in, g_samples, 16, out);
  lut.evaluateSnapWhite(in, g_samples, 16, out);
  uint32_t size = 0;
  delete[] lut.serialize(&size);
  ICC_supLut copy;
  if (lut.copyTo(copy) == 0) copy.evaluate(in, g_samples, 4, out);
}

const uint32_t kSpaces[] = {icc::kSigLab, icc::kSigXYZ, icc::kSigRGB, icc::kSigCMYK, icc::kSigGRAY, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t selector = data[0];
  std::vector<uint8_t> tag(data + 1, data + size);  // exact-size copy so overreads are caught
  const uint8_t* p = tag.data();
  const uint32_t n = uint32_t(tag.size());
  FillSamples(data, size);
  switch (selector % 12) {
    case 0: {
      ICC_supCurve c;
      if (c.read(p, -1, n)) {
        c.evaluate(g_samples, 16, 4);
        c.evaluateInverse(g_samples, 16, 4);
        uint32_t out = 0;
        delete[] c.serialize(&out);
      }
      break;
    }
    case 1: {
      ICC_supDescription d;
      if (d.read(p, -1, n)) {
        uint32_t out = 0;
        delete[] d.serialize(&out);
        ICC_supDescription copy;
        d.copyTo(copy);
      }
      break;
    }
    case 2:
      ReadAndSerialize<ICC_ttpText>(p, n);
      break;
    case 3:
      ReadAndSerialize<ICC_ttpXYZ>(p, n);
      break;
    case 4: {
      ICC_ttpS15Fixed16Chromatic c;
      if (c.read(p, -1, n)) {
        const float w[3] = {0.9642f, 1.0f, 0.8249f};
        if (c.setPcsWhite(w) == 0) c.toPCS(g_samples, 16);
        uint32_t out = 0;
        delete[] c.serialize(&out);
      }
      break;
    }
    case 5:
      ReadAndSerialize<ICC_ttpProfSeqDesc>(p, n);
      break;
    case 6:
      ReadAndSerialize<ICC_ttpMultiLocalUnicode>(p, n);
      break;
    default: {
      // The selector's upper part picks the input and output spaces, so that
      // every pair (Lab and XYZ on either side included) is reachable.
      const int q = selector / 12;
      Lut(p, n, kSpaces[q % 6], kSpaces[(q / 6 + q) % 6]);
      break;
    }
  }
  return 0;
}
