// Least-squares fit of a three-input stage's node values to colours taken
// through the stage as the evaluators interpolate it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "color_module/color_module.h"

namespace {

// Places 16-bit inputs in a three-input grid and adjusts the grid's node values so that
// interpolation comes close to given colours. LocateNodeSample turns an input into four nodes with
// weights summing to one; FitNodes takes many such samples with their targets and moves the free
// nodes, channel by channel. The samples must be located with the grid size of the node array.
// Each channel gets a fixed kSweeps passes, with no convergence test.
constexpr int kSweeps = 40;

}  // namespace

// Tetrahedral interpolation: from the cell's low corner, step along the axes in order of falling
// fraction. With g 17, input (6144, 4096, 1024) has cells (1, 1, 0) and fractions (2048, 0, 1024),
// so nodes 306, 595, 596, 613 get weights 0.5, 0.25, 0.25, 0.
void LocateNodeSample(const uint16_t in[3], int g, NodeSample& out) {
  const int s = g == 17 ? 12 : 11;
  const int32_t one = 1 << s;
  int32_t cell[3], frac[3];
  for (int j = 0; j < 3; ++j) {
    // The shift alone would leave 65535 one step short of the last node; a full fraction lands on
    // it exactly.
    if (in[j] == 65535) {
      cell[j] = g - 2;
      frac[j] = one;
    } else {
      cell[j] = in[j] >> s;
      frac[j] = in[j] & (one - 1);
    }
  }
  int order[3] = {0, 1, 2};
  std::stable_sort(order, order + 3, [&](int a, int b) { return frac[a] > frac[b]; });
  const int32_t stride[3] = {g * g, g, 1};
  int32_t index = cell[0] * stride[0] + cell[1] * stride[1] + cell[2] * stride[2];
  out.node[0] = index;
  int32_t previous = one;
  for (int k = 0; k < 3; ++k) {
    const int32_t f = frac[order[k]];
    out.weight[k] = float(previous - f) / float(one);
    index += stride[order[k]];
    out.node[k + 1] = index;
    previous = f;
  }
  out.weight[3] = float(previous) / float(one);
}

void FitNodes(const std::vector<NodeSample>& samples, int count, int channels,
              const std::vector<bool>& fitted, float stayWeight, float* nodes) {
  // The samples each free node takes part in (sample index, corner).
  std::vector<int32_t> start(size_t(count) + 1, 0);
  for (const NodeSample& s : samples)
    for (int k = 0; k < 4; ++k)
      if (fitted[size_t(s.node[k])] && s.weight[k] > 0.0f) ++start[size_t(s.node[k]) + 1];
  for (int i = 0; i < count; ++i) start[size_t(i) + 1] += start[size_t(i)];
  // Cursors start at each node's offset, so start itself stays intact as the list bounds.
  std::vector<int32_t> fill(start.begin(), start.end() - 1);
  std::vector<int32_t> members(size_t(start.back()));
  for (size_t si = 0; si < samples.size(); ++si)
    for (int k = 0; k < 4; ++k) {
      const int32_t node = samples[si].node[k];
      if (fitted[size_t(node)] && samples[si].weight[k] > 0.0f)
        members[size_t(fill[size_t(node)]++)] = int32_t(si) * 4 + k;
    }

  std::vector<float> value(static_cast<size_t>(count)), own(static_cast<size_t>(count));
  std::vector<float> predicted(samples.size());
  for (int c = 0; c < channels; ++c) {
    for (int i = 0; i < count; ++i) {
      const float v = nodes[4 * i + c];
      // The negated comparison also turns NaN into 0.
      own[size_t(i)] = value[size_t(i)] = !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v;
    }
    for (size_t si = 0; si < samples.size(); ++si) {
      const NodeSample& s = samples[si];
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += s.weight[k] * value[size_t(s.node[k])];
      predicted[si] = sum;
    }
    // Projected Gauss-Seidel on the weighted least-squares error.
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
      for (int node = 0; node < count; ++node) {
        if (start[size_t(node)] == start[size_t(node) + 1]) continue;
        const float current = value[size_t(node)];
        float num = stayWeight * own[size_t(node)], den = stayWeight;
        for (int32_t m = start[size_t(node)]; m < start[size_t(node) + 1]; ++m) {
          const NodeSample& s = samples[size_t(members[size_t(m)] / 4)];
          const float w = s.weight[members[size_t(m)] % 4];
          const float iw = s.importance * w;
          // Takes the node's own share out of the prediction. With w 0.5, current 0.4, predicted
          // 0.6, a biased target of 0.7, importance 1 and stayWeight 0, the rest is 0.3 and next
          // is 0.15 / 0.25 = 0.6.
          num += iw * (s.target[c] + kNodeTruncationBias -
                       (predicted[size_t(members[size_t(m)] / 4)] - w * current));
          den += iw * w;
        }
        float next = num / den;
        next = !(next > 0.0f) ? 0.0f : next > 1.0f ? 1.0f : next;
        if (next == current) continue;
        value[size_t(node)] = next;
        for (int32_t m = start[size_t(node)]; m < start[size_t(node) + 1]; ++m) {
          const NodeSample& s = samples[size_t(members[size_t(m)] / 4)];
          // Keeps predictions in step, so later nodes in this sweep already see the new value.
          predicted[size_t(members[size_t(m)] / 4)] += s.weight[members[size_t(m)] % 4] * (next - current);
        }
      }
    }
    for (int i = 0; i < count; ++i)
      if (fitted[size_t(i)]) nodes[4 * i + c] = value[size_t(i)];
  }
}
