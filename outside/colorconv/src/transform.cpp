// Transforms: private relocated copies of transform blocks, and the plain
// rule used without one.
#include <algorithm>
#include <cstring>
#include <new>

#include "colorconv_internal.h"

namespace colorconv {

// Creates, evaluates and frees colour transforms. CopyTransform validates a block, copies it into
// its own storage and probes it; EvaluatePixels then uses its tables or the plain rule, and
// FreeTransform releases both allocations. The magic number links them: set on creation, tested by
// AsTransform, cleared on release.
const Transform* AsTransform(HANDLE h) {
  const auto* t = static_cast<const Transform*>(h);
  return t != nullptr && t->magic == kTransformMagic ? t : nullptr;
}

namespace {

// C, M, Y = 255 - R, G, B; K the smallest of them.
void PlainRule(const uint8_t* rgbx, uint8_t* cmyk, int count) {
  for (int i = 0; i < count; ++i) {
    const uint8_t c = uint8_t(255 - rgbx[4 * i]), m = uint8_t(255 - rgbx[4 * i + 1]),
                  y = uint8_t(255 - rgbx[4 * i + 2]);
    cmyk[4 * i] = c;
    cmyk[4 * i + 1] = m;
    cmyk[4 * i + 2] = y;
    // K is added without being taken out of the others: RGB 200, 100, 50 gives 55, 155, 205, 55.
    cmyk[4 * i + 3] = std::min(c, std::min(m, y));
  }
}

}  // namespace

bool EvaluatePixels(const Transform* t, const uint8_t* rgbx, uint8_t* cmyk, int count) {
  if (t == nullptr || t->plainRule) {
    PlainRule(rgbx, cmyk, count);
    return true;
  }
  return EvaluateBlock(t->block, rgbx, cmyk, count);
}

Transform* CopyTransform(const void* bytes) {
  if (bytes == nullptr) return nullptr;
  const uint32_t size = static_cast<const TransformBlock*>(bytes)->totalSize;
  if (ValidateTransformBlock(bytes, size) != BlockCheck::kOk) return nullptr;
  auto* t = new (std::nothrow) Transform;
  if (t == nullptr) return nullptr;
  t->magic = kTransformMagic;
  // Whole 64-bit words keep the block 8-byte aligned, rounding up: 20 bytes take 3 words.
  t->storage = new (std::nothrow) uint64_t[(uint64_t(size) + 7) / 8]();
  t->block = reinterpret_cast<TransformBlock*>(t->storage);
  if (t->storage == nullptr) {
    delete t;
    return nullptr;
  }
  const uint8_t probe[4] = {128, 128, 128, 0};
  uint8_t out[4];
  if (!CopyTransformBlock(static_cast<const TransformBlock*>(bytes), t->block, size)) {
    delete[] t->storage;
    delete t;
    return nullptr;
  }
  // A block that cannot evaluate one mid-gray pixel is still accepted, but its pixels go through
  // the plain rule.
  t->plainRule = !EvaluateBlock(t->block, probe, out, 1);
  return t;
}

void FreeTransform(HANDLE h) {
  auto* t = const_cast<Transform*>(AsTransform(h));
  if (t == nullptr) return;
  t->magic = 0;
  delete[] t->storage;
  delete t;
}

}  // namespace colorconv
