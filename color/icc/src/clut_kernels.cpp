// Interpolation kernels of the colour lookup table, unrolled per input and
// output count: multilinear for Lab/Luv inputs, simplex for the others.
#include "icc/icc_lut.h"

namespace {

// Interpolates one sample inside the grid cell that the lookup table has located. Both kernels
// take the cell's base entry and the fraction along each axis, write O outputs over the sample and
// clear the remaining channels up to four. The tables at the end hold an instance for each pairing
// of one to four inputs and outputs, from which the lookup table picks one.
template <int N, int O>
void Multilinear(const ICC_subLookupTable& t, float* sample, int base, const float* frac) {
  constexpr int kCorners = 1 << N;
  int c[kCorners][4];
  ICC_supUINTVector* v = t.vector();
  // Fetching through the virtual vector turns entries into ints, so one kernel serves both widths.
  for (int j = 0; j < kCorners; ++j) v->getN(base + t.offsetOfCorner(j), O, c[j]);
  for (int k = 0; k < O; ++k) {
    float val[kCorners];
    for (int j = 0; j < kCorners; ++j) val[j] = float(c[j][k]);
    // Each pass folds the far half of the corners onto the near half along one axis. For two
    // inputs, corners 2 and 3 fold into 0 and 1, then 1 into 0.
    for (int i = N - 1; i >= 0; --i) {
      const int half = 1 << i;
      for (int j = 0; j < half; ++j) val[j] = (val[j + half] - val[j]) * frac[i] + val[j];
    }
    sample[k] = val[0];
  }
  for (int k = O; k < 4; ++k) sample[k] = 0;
}

template <typename T, int N, int O>
void Simplex(const ICC_subLookupTable& t, float* sample, int base, const float* frac) {
  // Inputs by falling fraction; equal fractions keep the lower input first.
  int order[4] = {0, 1, 2, 3};
  for (int a = 1; a < N; ++a) {
    int x = order[a];
    int b = a;
    while (b > 0 && frac[order[b - 1]] < frac[x]) {
      order[b] = order[b - 1];
      --b;
    }
    order[b] = x;
  }
  const T* e;
  if constexpr (sizeof(T) == 1)
    e = t.bytes(0);
  else
    e = t.words(0);
  const T* p[N + 1];
  int corner = 0;
  // The path runs from the near corner to the far one, crossing the axis with the largest fraction
  // first. Fractions 0.2, 0.7, 0.5 give the order 1, 2, 0 and the corners 0, 2, 6, 7.
  p[0] = e + base + t.offsetOfCorner(0);
  for (int m = 1; m <= N; ++m) {
    corner |= 1 << order[m - 1];
    p[m] = e + base + t.offsetOfCorner(corner);
  }
  for (int k = 0; k < O; ++k) {
    // Each step adds the change along one axis times its fraction. In the example above the four
    // corners weigh 0.3, 0.2, 0.3 and 0.2, which sum to 1.
    float out = float(int(p[1][k]) - int(p[0][k])) * frac[order[0]] + float(p[0][k]);
    for (int m = 2; m <= N; ++m) out += float(int(p[m][k]) - int(p[m - 1][k])) * frac[order[m - 1]];
    sample[k] = out;
  }
  for (int k = O; k < 4; ++k) sample[k] = 0;
}

}  // namespace

#define ICC_ROW(F, N) F<N, 1>, F<N, 2>, F<N, 3>, F<N, 4>
const ClutKernel MultilinearKernel[16] = {ICC_ROW(Multilinear, 1), ICC_ROW(Multilinear, 2),
                                          ICC_ROW(Multilinear, 3), ICC_ROW(Multilinear, 4)};
#undef ICC_ROW
#define ICC_ROW(T, N) Simplex<T, N, 1>, Simplex<T, N, 2>, Simplex<T, N, 3>, Simplex<T, N, 4>
// These instances read raw entries, so the element type must match the active vector.
const ClutKernel SimplexKernel8[16] = {ICC_ROW(uint8_t, 1), ICC_ROW(uint8_t, 2), ICC_ROW(uint8_t, 3),
                                       ICC_ROW(uint8_t, 4)};
const ClutKernel SimplexKernel16[16] = {ICC_ROW(uint16_t, 1), ICC_ROW(uint16_t, 2), ICC_ROW(uint16_t, 3),
                                        ICC_ROW(uint16_t, 4)};
#undef ICC_ROW
