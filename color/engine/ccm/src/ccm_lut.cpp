// Grid lookup tables of the CCM engine.
#include "ccm/ccm_lut.h"

#include <cmath>
#include <new>

namespace {

// Both steps matter: nothrow turns a failed allocation into a null pointer that the caller must
// test, and the trailing parentheses zero the elements.
template <typename T>
std::unique_ptr<T[]> NewZeroed(size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]());
}

}  // namespace

CMS_CCM_LUT::~CMS_CCM_LUT() = default;

// Returns true on failure, as setData and setAxis do. Old storage goes first, so a failed call
// leaves an empty table. The product is checked after each factor: total is at most INT32_MAX
// before it, so the 64-bit multiplication cannot overflow.
bool CMS_CCM_LUT::create(uint8_t nIn, uint8_t nOut, const int32_t* gridSizes) {
  release();
  if (nIn == 0 || nOut == 0 || gridSizes == nullptr) return true;
  int64_t total = nOut;
  for (int k = 0; k < nIn; ++k) {
    if (gridSizes[k] < 1) return true;
    total *= gridSizes[k];
    if (total > INT32_MAX) return true;
  }
  // These three arrays have one slot more than there are inputs; it holds the output count, or a
  // stride of 1, behind the last axis.
  capacity = NewZeroed<uint32_t>(nIn + 1u);
  grid = NewZeroed<int32_t>(nIn + 1u);
  stride = NewZeroed<int32_t>(nIn + 1u);
  cell = NewZeroed<int32_t>(nIn);
  fraction = NewZeroed<double>(nIn);
  complement = NewZeroed<double>(nIn);
  if (!capacity || !grid || !stride || !cell || !fraction || !complement) {
    release();
    return true;
  }
  for (int k = 0; k < nIn; ++k) capacity[k] = static_cast<uint32_t>(gridSizes[k]);
  capacity[nIn] = nOut;
  inputs = nIn;
  outputs = nOut;
  entries = static_cast<int32_t>(total);
  used = 0;
  return false;
}

void CMS_CCM_LUT::release() {
  capacity.reset();
  grid.reset();
  stride.reset();
  cell.reset();
  fraction.reset();
  complement.reset();
  // The node bytes belong to the caller, so only the pointer is dropped. The -1 counts below make
  // setData and evaluate refuse until the table is set up again.
  data = nullptr;
  inputs = outputs = 0;
  usedInputs = usedOutputs = 0;
  entries = -1;
  used = -1;
}

// Keeps the caller's pointer without copying, so the bytes must outlive the lookups. Every check
// precedes the first assignment; a rejected call leaves the former table in force.
bool CMS_CCM_LUT::setData(const uint8_t* newData, uint8_t n, uint8_t m, const int32_t* newGrid) {
  if (entries < 1 || newData == nullptr || newGrid == nullptr) return true;
  if (n == 0 || m == 0 || n > inputs || m > outputs) return true;
  for (int k = 0; k < n; ++k) {
    // Interpolation needs two nodes on every axis.
    if (newGrid[k] < 2 || static_cast<uint32_t>(newGrid[k]) > capacity[k]) return true;
  }
  data = newData;
  usedInputs = n;
  usedOutputs = m;
  for (int k = 0; k < n; ++k) grid[k] = newGrid[k];
  grid[n] = m;
  stride[n] = 1;
  // Outputs lie together and the last input varies fastest. With 3 inputs of 5 nodes and 4 outputs
  // the strides become 100, 20, 4, 1 and used is 500.
  for (int k = n - 1; k >= 0; --k) stride[k] = grid[k + 1] * stride[k + 1];
  used = stride[0] * grid[0];
  return false;
}

CMS_CCM_LUT_OPT::~CMS_CCM_LUT_OPT() = default;

bool CMS_CCM_LUT_OPT::create(uint8_t nIn, uint8_t nOut, const int32_t* gridSizes) {
  release();
  if (CMS_CCM_LUT::create(nIn, nOut, gridSizes)) return true;
  // The additional axis has room for one float per output channel, as capacity[nIn] is nOut.
  axes.reset(new (std::nothrow) std::unique_ptr<float[]>[nIn + 1u]);
  bool ok = axes != nullptr;
  for (int k = 0; ok && k <= nIn; ++k) {
    axes[k] = NewZeroed<float>(capacity[k]);
    ok = axes[k] != nullptr;
  }
  if (!ok) {
    release();
    return true;
  }
  return false;
}

void CMS_CCM_LUT_OPT::release() {
  axes.reset();
  CMS_CCM_LUT::release();
}

// Needs setData first, which sets the number of axes and their lengths. An axis equal to
// usedInputs is accepted and takes one value per output. The values are copied.
bool CMS_CCM_LUT_OPT::setAxis(const float* values, uint32_t axis) {
  if (!axes || values == nullptr || axis > usedInputs) return true;
  int32_t n = grid[axis];
  // With fewer inputs in use than created, grid[usedInputs] is an output count while the capacity
  // there is that of an input axis, so it can be the larger.
  if (n > static_cast<int32_t>(capacity[axis])) n = static_cast<int32_t>(capacity[axis]);
  for (int32_t i = 0; i < n; ++i) axes[axis][i] = values[i];
  return false;
}

// Finds, for each input, the lower node of its cell and the position within the cell from 0 to 1.
// The node values must ascend. The cell index stays at or below n - 2, so the kernels can step to
// the next node.
void CMS_CCM_LUT_OPT::locate(const float* in, int32_t* outCell, double* outFraction) {
  for (int k = 0; k < usedInputs; ++k) {
    const float* p = axes[k].get();
    const int32_t n = grid[k];
    const float v = in[k];
    // Below the first node (or no number at all) the lookup holds at node 0,
    // as it holds at the last node above the top.
    if (!(v >= p[0])) {
      outCell[k] = 0;
      outFraction[k] = 0.0;
      continue;
    }
    int32_t c;
    if (v < p[1]) {
      c = 0;
    } else if (v >= p[n - 2]) {
      c = n - 2;
    } else {
      // Reached only with four or more nodes. An input equal to mid goes to the lower cell: on
      // nodes 0, 10, 20, 30, 40 the value 20 gives cell 1 with fraction 1, the same point as cell
      // 2 with fraction 0.
      int32_t lo = 1, hi = n - 2;
      while (hi - lo > 1) {
        int32_t mid = (lo + hi) / 2;
        if (v > p[mid])
          lo = mid;
        else
          hi = mid;
      }
      c = lo;
    }
    const double step = static_cast<double>(p[c + 1]) - static_cast<double>(p[c]);
    const double dv = static_cast<double>(v) - static_cast<double>(p[c]);
    outCell[k] = c;
    // The difference is also small or negative above the last node and for a zero step, so this
    // holds the top value and avoids dividing by zero. With last nodes 30 and 40, an input of 55
    // gives 10 - 25 and thus 1.
    outFraction[k] = (std::fabs(step) - std::fabs(dv) < 0.00001) ? 1.0 : dv / step;
  }
}

// The count must match what the derived kernel writes, since evalDouble sums that many products.
// Failed allocations are noticed in evaluate.
CMS_CCM_LUT_OPT_ItpDBL::CMS_CCM_LUT_OPT_ItpDBL(int32_t count)
    : weightCount(count),
      weights(new (std::nothrow) double[count]()),
      corners(new (std::nothrow) const uint8_t*[count]()) {}

CMS_CCM_LUT_OPT_ItpDBL::~CMS_CCM_LUT_OPT_ItpDBL() = default;

// Returns true on success, unlike create and setData. Results go into member arrays, so one object
// cannot serve two threads at once.
bool CMS_CCM_LUT_OPT_ItpDBL::evaluate(const float* in) {
  // The kernels are three-dimensional.
  if (used < 1 || data == nullptr || usedInputs != 3 || !weights || !corners) return false;
  locate(in, cell.get(), fraction.get());
  kernel(cell.get(), fraction.get(), weights.get(), corners.get());
  return true;
}

void CMS_CCM_LUT_OPT_ItpDBL::evalDouble(const float* in, double* out) {
  if (!evaluate(in)) {
    for (int o = 0; o < usedOutputs; ++o) out[o] = 0.0;
    return;
  }
  for (int o = 0; o < usedOutputs; ++o) {
    double s = 0.0;
    for (int j = 0; j < weightCount; ++j) s += weights[j] * corners[j][o];
    out[o] = s;
  }
}

void CMS_CCM_LUT_OPT_ItpDBL::evalFloat(const float* in, float* out) {
  // An output count comes from a uint8_t, so 256 sums are enough.
  double s[256];
  evalDouble(in, s);
  for (int o = 0; o < usedOutputs; ++o) {
    if (s[o] >= 255.0)
      out[o] = 255.0f;
    else if (s[o] > 0.0)
      out[o] = static_cast<float>(s[o]);
    else
      out[o] = 0.0f;  // also for a sum that is no number
  }
}

void CMS_CCM_LUT_OPT_ItpDBL::evalBytes(const float* in, uint8_t* out) {
  double s[256];
  evalDouble(in, s);
  for (int o = 0; o < usedOutputs; ++o) {
    if (s[o] >= 255.0)
      out[o] = 255;
    else if (s[o] > 0.0)
      out[o] = static_cast<uint8_t>(s[o] + 0.5);
    else
      out[o] = 0;
  }
}

// Trilinear blend of the eight cell corners. Weights and corners pair up by index, and the weights
// sum to 1: fractions 0.5, 0.5, 0 give 0.25 to corners 0, 3, 4 and 7.
void CMS_CCM_LUT_3D_OPT_Cube::kernel(const int32_t* c, const double* f, double* w, const uint8_t** corner) {
  const double x = f[0], y = f[1], z = f[2];
  for (int k = 0; k < 3; ++k) complement[k] = 1.0 - f[k];
  const double cx = complement[0], cy = complement[1], cz = complement[2];
  const uint8_t* c0 = data + c[0] * stride[0] + c[1] * stride[1] + c[2] * stride[2];
  const int32_t s0 = stride[0], s1 = stride[1], s2 = stride[2];
  corner[0] = c0;
  corner[1] = c0 + s2;
  corner[2] = c0 + s1 + s2;
  corner[3] = c0 + s1;
  corner[4] = c0 + s0;
  corner[5] = c0 + s0 + s2;
  corner[6] = c0 + s0 + s1 + s2;
  corner[7] = c0 + s0 + s1;
  w[0] = cx * cy * cz;
  w[1] = cx * cy * z;
  w[2] = cx * y * z;
  w[3] = cx * y * cz;
  w[4] = x * cy * cz;
  w[5] = x * cy * z;
  w[6] = x * y * z;
  w[7] = x * y * cz;
}

// Walks from the low corner to the opposite one, stepping along the axis with the largest fraction
// first. Fractions 0.2, 0.7, 0.5 give the order 1, 2, 0 and weights 0.3, 0.2, 0.3, 0.2. On a tie,
// the corner that depends on the order has weight 0.
void CMS_CCM_LUT_3D_OPT_Tetra::kernel(const int32_t* c, const double* f, double* w, const uint8_t** corner) {
  // Inputs by fraction, largest first; on a tie the higher input comes first.
  int order[3] = {0, 1, 2};
  for (int i = 0; i < 2; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      if (f[order[j]] >= f[order[i]]) {
        int t = order[i];
        order[i] = order[j];
        order[j] = t;
      }
    }
  }
  const uint8_t* c0 = data + c[0] * stride[0] + c[1] * stride[1] + c[2] * stride[2];
  corner[0] = c0;
  corner[1] = corner[0] + stride[order[0]];
  corner[2] = corner[1] + stride[order[1]];
  corner[3] = corner[2] + stride[order[2]];
  w[0] = 1.0 - f[order[0]];
  w[1] = f[order[0]] - f[order[1]];
  w[2] = f[order[1]] - f[order[2]];
  w[3] = f[order[2]];
}
