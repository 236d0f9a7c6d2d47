// The colour lookup table: geometry, reading, building and evaluation.
#include <algorithm>
#include <cmath>

#include "icc/icc_lut.h"
#include "reader.h"

// Holds output colours at the nodes of a grid with up to four input axes and interpolates between
// them. Building, reading and copying each select the 8-bit or 16-bit vector, store the geometry
// and finish with setup, which derives strides, corner offsets, scales and kernels. Evaluation
// passes each sample through locate to get a cell and its fractions, then lets the chosen kernel
// overwrite the sample in place. Any change to the geometry or the width therefore needs setup
// again before the next evaluation.
ICC_subLookupTable::~ICC_subLookupTable() = default;

// Multiplies the output count by each axis size. The limit is tested after every step, so the
// 64-bit product cannot overflow. Three inputs of 17 nodes and three outputs give 3 * 17 * 17 * 17
// = 14739. An axis of size 0 gives 0, which the readers reject along with -1.
long long ICC_subLookupTable::EntryCount(int inputs, int outputs, const uint8_t* g) {
  long long n = outputs;
  for (int i = 0; i < inputs; ++i) {
    n *= g[i];
    if (n > 0x3fffffff) return -1;  // more than any tag can carry
  }
  return n;
}

void ICC_subLookupTable::setup() {
  const int n = inputCount;
  cornerCount = 1 << n;
  for (int i = 0; i < 16; ++i) {
    stride[i] = 0;
    scale[i] = 0;
  }
  // The last axis varies fastest. Strides count nodes, not entries: three axes of 17 nodes get
  // 289, 17 and 1.
  for (int i = n - 1; i >= 0; --i) stride[i] = i == n - 1 ? 1 : stride[i + 1] * gridPoints[i + 1];
  for (int j = 0; j < 16; ++j) {
    int sum = 0;
    for (int i = 0; i < 4; ++i) {
      // Bit i of the corner number says whether the corner lies on the far side of axis i. With
      // three axes of 17 nodes and three outputs, corner 5 sets axes 0 and 2, so its offset is 3 *
      // (289 + 1) = 870 entries.
      cornerBits[j][i] = i < n && j < cornerCount ? uint8_t((j >> i) & 1) : 0;
      // An axis of one node has no far corner: it stays on its node.
      if (cornerBits[j][i] && gridPoints[i] > 1) sum += stride[i];
    }
    cornerOffset[j] = j < cornerCount ? outputCount * sum : 0;
  }
  // Maps 0..maxValue onto 0..gridPoints - 1; 17 nodes with 8-bit entries give 16 / 255 per input
  // step.
  for (int i = 0; i < n; ++i) scale[i] = float(gridPoints[i] - 1) / float(maxValue);
  multilinearKernel = nullptr;
  simplexKernel = nullptr;
  if (n >= 1 && n <= 4 && outputCount >= 1 && outputCount <= 4) {
    // The kernel tables hold four output counts per input count, so three inputs and three outputs
    // select 2 * 4 + 2 = 10. This must match the row order of those tables.
    int k = (n - 1) * 4 + (outputCount - 1);
    multilinearKernel = MultilinearKernel[k];
    simplexKernel = maxValue == 255 ? SimplexKernel8[k] : SimplexKernel16[k];
  }
}

// Returns 0 on success and 1 on failure. Any precision other than 1 selects 16-bit entries.
int ICC_subLookupTable::create(int precision, int inputs, int outputs, int g) {
  if (inputs > 4 || outputs > 4 || inputs < 0 || outputs < 0 || g < 1 || g > 255) return 1;
  uint8_t grid[16] = {};
  for (int i = 0; i < inputs; ++i) grid[i] = uint8_t(g);
  long long n = EntryCount(inputs, outputs, grid);
  if (n < 0) return 1;
  // Emptied first because the new table may use the other vector, which would leave the old
  // entries held for nothing.
  if (activeVector) activeVector->resize(0);
  activeVector = precision == 1 ? static_cast<ICC_supUINTVector*>(&entries8) : &entries16;
  maxValue = precision == 1 ? 255 : 65535;
  inputCount = uint8_t(inputs);
  outputCount = uint8_t(outputs);
  std::copy(grid, grid + 16, gridPoints);
  if (activeVector->resize(int(n))) return 1;
  for (int i = 0; i < int(n); ++i) activeVector->setValue(i, 0);
  setup();
  return 0;
}

// Returns the bytes consumed, or 0 on failure. No tag length is passed in, so the caller must
// already have checked that the entries lie inside the tag.
int ICC_subLookupTable::readLut(const void* memory, int fd, int inputs, int outputs, int g, int precision) {
  if (precision != 1 && precision != 2) return 0;
  if (inputs > 4 || outputs > 4 || inputs < 0 || outputs < 0 || g < 0 || g > 255) return 0;
  uint8_t grid[16] = {};
  for (int i = 0; i < inputs; ++i) grid[i] = uint8_t(g);
  long long n = EntryCount(inputs, outputs, grid);
  if (n <= 0) return 0;
  activeVector = precision == 1 ? static_cast<ICC_supUINTVector*>(&entries8) : &entries16;
  maxValue = precision == 1 ? 255 : 65535;
  inputCount = uint8_t(inputs);
  outputCount = uint8_t(outputs);
  std::copy(grid, grid + 16, gridPoints);
  if (activeVector->resize(int(n))) return 0;
  int bytes = int(n) * precision;
  if (activeVector->readFrom(memory, fd, bytes) != bytes) return 0;
  // The 16-bit simplex kernel reads native words directly, so the swap has to come before any
  // evaluation.
  activeVector->swapBytes();
  setup();
  return bytes;
}

int ICC_subLookupTable::readClut(const void* memory, int fd, int inputs, int outputs, uint32_t available) {
  if (inputs > 4 || outputs > 4 || inputs < 0 || outputs < 0) return 0;
  icc_internal::TagReader r(memory, fd, available);
  uint8_t head[20];
  // The head is 20 bytes: 16 axis sizes, the entry width in bytes, and three bytes skipped below.
  if (!r.read(head, 17)) return 0;
  int precision = head[16];
  if (precision != 1 && precision != 2) return 0;
  uint8_t grid[16] = {};
  for (int i = 0; i < inputs; ++i) {
    if (head[i] < 1 || head[i] > icc::kMaxGridPoints) return 0;
    grid[i] = head[i];
  }
  long long n = EntryCount(inputs, outputs, grid);
  // Computed in 64 bits, so the sum cannot wrap before it is compared. 14739 two-byte entries need
  // 20 + 29478 = 29498 bytes.
  if (n <= 0 || 20 + n * precision > available) return 0;
  if (!r.skip(3)) return 0;
  activeVector = precision == 1 ? static_cast<ICC_supUINTVector*>(&entries8) : &entries16;
  maxValue = precision == 1 ? 255 : 65535;
  inputCount = uint8_t(inputs);
  outputCount = uint8_t(outputs);
  std::copy(grid, grid + 16, gridPoints);
  if (activeVector->resize(int(n))) return 0;
  int bytes = int(n) * precision;
  const uint8_t* mem = r.memoryHere();
  if (activeVector->readFrom(mem, r.fd(), bytes) != bytes) return 0;
  activeVector->swapBytes();
  setup();
  // Includes the 20-byte head, unlike the result of readLut.
  return bytes + 20;
}

// Returns 1 for an empty source. If the entry copy fails, the target loses its active vector and
// kernels, so evaluating it leaves samples unchanged.
int ICC_subLookupTable::copyTo(ICC_subLookupTable& other) const {
  if (!activeVector) return 1;
  if (&other == this) return 0;
  int failed;
  if (activeVector == &entries8) {
    other.activeVector = &other.entries8;
    failed = entries8.copyTo(other.entries8);
  } else {
    other.activeVector = &other.entries16;
    failed = entries16.copyTo(other.entries16);
  }
  if (failed) {
    other.activeVector = nullptr;
    other.multilinearKernel = other.simplexKernel = nullptr;
    return 1;
  }
  other.inputCount = inputCount;
  other.outputCount = outputCount;
  other.maxValue = maxValue;
  std::copy(gridPoints, gridPoints + 16, other.gridPoints);
  // Strides, offsets and kernels are derived again from the copied geometry rather than copied one
  // by one.
  other.setup();
  return 0;
}

// Only the combined node number is range-checked, so callers must keep each coordinate below its
// axis size. On two axes of 17 nodes, (0, 17) reaches the same node as (1, 0).
int ICC_subLookupTable::setNode(const int* coordinates, const int* values) {
  if (!activeVector) return 1;
  long long node = 0;
  for (int i = 0; i < inputCount; ++i) node += (long long)coordinates[i] * stride[i];
  if (node < 0 || (node + 1) * outputCount > activeVector->getCount()) return 1;
  for (int k = 0; k < outputCount; ++k) activeVector->setValue(int(node * outputCount + k), values[k]);
  return 0;
}

int ICC_subLookupTable::getNode(const int* coordinates, int* values) const {
  if (!activeVector) return 1;
  long long node = 0;
  for (int i = 0; i < inputCount; ++i) node += (long long)coordinates[i] * stride[i];
  if (node < 0 || (node + 1) * outputCount > activeVector->getCount()) return 1;
  for (int k = 0; k < outputCount; ++k) values[k] = activeVector->getValue(int(node * outputCount + k));
  return 0;
}

void ICC_subLookupTable::locate(const float* sample, int& base, float* frac) const {
  int b = 0;
  for (int i = 0; i < inputCount; ++i) {
    // Inputs outside the domain are held at its edges.
    float v = sample[i];
    // Written as a negated comparison so that NaN also becomes 0 and never reaches the integer
    // conversion.
    if (!(v > 0)) v = 0;
    if (v > float(maxValue)) v = float(maxValue);
    float x = v * scale[i];
    int top = gridPoints[i] - 1;
    int bi = int(x);
    float f = x - float(bi);
    if (top <= 0) {
      bi = 0;
      f = 0;
    } else if (bi >= top) {
      // At the upper edge the last cell is used with fraction 1, so the far corner stays on the
      // grid. With 17 nodes, position 16 becomes cell 15 plus 1.0.
      bi = top - 1;
      f = 1.0f;
    }
    frac[i] = f;
    b += bi * stride[i];
  }
  // Strides count nodes, so this turns the node number into an entry index.
  base = b * outputCount;
}

void ICC_subLookupTable::evaluate(uint32_t inputSpace, float* samples, int count) const {
  if (inputSpace == icc::kSigLab || inputSpace == icc::kSigLuv)
    evaluateMultilinear(samples, count);
  else
    evaluateSimplex(samples, count);
}

void ICC_subLookupTable::evaluateMultilinear(float* samples, int count) const {
  // Without a kernel, as when an input or output count is 0, the samples stay as they were.
  if (!multilinearKernel || !activeVector) return;
  float frac[4];
  int base;
  for (int s = 0; s < count; ++s, samples += 4) {
    locate(samples, base, frac);
    multilinearKernel(*this, samples, base, frac);
  }
}

void ICC_subLookupTable::evaluateSimplex(float* samples, int count) const {
  if (!simplexKernel || !activeVector) return;
  float frac[4];
  int base;
  for (int s = 0; s < count; ++s, samples += 4) {
    locate(samples, base, frac);
    simplexKernel(*this, samples, base, frac);
  }
}

int ICC_subLookupTable::serialize(void* buffer) const {
  return activeVector ? activeVector->serialize(buffer) : 0;
}

int ICC_subLookupTable::getEntryCount() const {
  return activeVector ? activeVector->getCount() : 0;
}
