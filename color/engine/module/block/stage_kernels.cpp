// Tetrahedral interpolation with integer weights. The walk
//   ((c0 << s) + sum over k of (c_k - c_(k-1)) * f_(k)) >> s
// telescopes into (sum over k of w_k * c_k) >> s with w_0 = 2^s - f_(1),
// w_k = f_(k) - f_(k+1) and w_n = f_(n): the same integer, every weight in
// 0..2^s, so all output channels of a pixel go through one multiply-add in
// SIMD lanes. The simplex comes from the comparison bits of the fractions
// and a table; equal fractions may be taken in either order, the walk's sum
// is the same.
#include "stage_kernels.h"

#include <cstring>
#include <type_traits>
#if defined(__SSE2__) && !defined(VRDX_PORTABLE_KERNELS)
#include <emmintrin.h>
#endif

namespace transform_block {
namespace {

// Pairs of axes compared for the simplex, first axis lower.
constexpr int kPairs[6][2] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
constexpr int PairCount(int inputs) {
  return inputs * (inputs - 1) / 2;
}

constexpr int FractionBits(bool input16, int g) {
  if (input16) return g == 17 ? 12 : 11;
  return g == 17 ? 4 : 3;
}

// A step of one grid point along axis j, in samples.
template <int IN, int G>
constexpr int32_t Stride(int j) {
  int32_t s = 4;
  for (int k = j + 1; k < IN; ++k) s *= G;
  return s;
}

// Byte offsets of the corners of the walk for every pattern of comparison
// bits; bit p is set when the first axis of pair p has the smaller
// fraction. Axes with equal fractions go in index order, so every pattern
// that occurs is a total order (the others are never looked up).
template <int IN, int G, int SampleBytes>
struct WalkTable {
  int32_t corner[1 << PairCount(IN)][IN] = {};
  constexpr WalkTable() {
    for (int pattern = 0; pattern < (1 << PairCount(IN)); ++pattern) {
      int rank[IN] = {};
      for (int p = 0; p < PairCount(IN); ++p) ++rank[(pattern >> p) & 1 ? kPairs[p][0] : kPairs[p][1]];
      int axis[IN] = {};
      bool used[IN] = {};
      bool total = true;
      for (int i = 0; i < IN; ++i) {
        total = total && !used[rank[i]];
        used[rank[i]] = true;
      }
      for (int i = 0; i < IN; ++i) axis[total ? rank[i] : i] = i;
      int32_t offset = 0;
      for (int k = 0; k < IN; ++k) {
        offset += Stride<IN, G>(axis[k]);
        corner[pattern][k] = offset * SampleBytes;
      }
    }
  }
};
template <int IN, int G, int SampleBytes>
constexpr WalkTable<IN, G, SampleBytes> kWalk{};

// Cell index and fraction of one input value: the top value lands on the
// last grid point (cell g - 2, fraction 2^s); v >> s already is g - 2 there.
template <typename PixIn, int G>
constexpr void Split(uint32_t v, int32_t& cell, int32_t& fraction) {
  constexpr int s = FractionBits(sizeof(PixIn) == 2, G);
  constexpr uint32_t top = sizeof(PixIn) == 1 ? 255 : 65535;
  cell = int32_t(v >> s);
  fraction = int32_t(v & ((1u << s) - 1)) + int32_t(v == top);
}

// Per-axis cell origins (in bytes) and the fractions of the 256 values of
// an 8-bit input.
template <int IN, int G, int SampleBytes>
struct AxisTable {
  int32_t origin[IN][256] = {};
  int32_t fraction[256] = {};
  constexpr AxisTable() {
    for (uint32_t v = 0; v < 256; ++v) {
      int32_t cell = 0, f = 0;
      Split<uint8_t, G>(v, cell, f);
      for (int j = 0; j < IN; ++j) origin[j][v] = cell * Stride<IN, G>(j) * SampleBytes;
      fraction[v] = f;
    }
  }
};
template <int IN, int G, int SampleBytes>
constexpr AxisTable<IN, G, SampleBytes> kAxes{};

// One pixel as a word, for the one-pixel cache and the stores.
template <typename T>
using PixelWord = std::conditional_t<sizeof(T) == 1, uint32_t, uint64_t>;

template <typename T>
inline PixelWord<T> LoadPixel(const T* p) {
  PixelWord<T> w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

template <typename T>
inline void StorePixel(T* p, PixelWord<T> w) {
  std::memcpy(p, &w, sizeof w);
}

// Corner samples are read as whole pixels: four samples, any alignment.
template <typename Sample, int IN>
struct Corners {
  const uint8_t* at[IN + 1];
};

#if defined(__SSE2__) && !defined(VRDX_PORTABLE_KERNELS)

// Two corners' samples interleaved per channel as 16-bit lanes (16-bit
// samples biased to signed), ready for one multiply-add with their weights.
template <typename Sample>
inline __m128i Interleave(const uint8_t* a, const uint8_t* b) {
  if constexpr (sizeof(Sample) == 1) {
    const __m128i x =
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(LoadPixel(a))), _mm_cvtsi32_si128(int(LoadPixel(b))));
    return _mm_unpacklo_epi8(x, _mm_setzero_si128());
  } else {
    const __m128i x = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    return _mm_xor_si128(x, _mm_set1_epi16(int16_t(0x8000)));
  }
}

inline __m128i WeightPair(int32_t wa, int32_t wb) {
  return _mm_set1_epi32(int32_t((uint32_t(wb) << 16) | uint32_t(wa)));
}

template <typename Sample, int IN, int s>
inline PixelWord<Sample> Blend(const Corners<Sample, IN>& c, const int32_t* w, PixelWord<Sample> keep) {
  __m128i sum = _mm_madd_epi16(Interleave<Sample>(c.at[0], c.at[1]), WeightPair(w[0], w[1]));
  sum = _mm_add_epi32(sum, _mm_madd_epi16(Interleave<Sample>(c.at[2], c.at[3]), WeightPair(w[2], w[3])));
  if constexpr (IN == 4) {
    // The fifth corner pairs with itself at weight 0.
    sum = _mm_add_epi32(sum, _mm_madd_epi16(Interleave<Sample>(c.at[4], c.at[4]), WeightPair(w[4], 0)));
  }
  if constexpr (sizeof(Sample) == 1) {
    const __m128i r = _mm_srli_epi32(sum, s);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(r, r), r);
    return uint32_t(_mm_cvtsi128_si32(bytes)) & keep;
  } else {
    // The bias drops out of the shift as a whole 32768 per channel.
    const __m128i r = _mm_packs_epi32(_mm_srai_epi32(sum, s), sum);
    const __m128i words = _mm_xor_si128(r, _mm_set1_epi16(int16_t(0x8000)));
    uint64_t w64;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&w64), words);
    return w64 & keep;
  }
}

#else

template <typename Sample>
inline int32_t SampleAt(const uint8_t* p, int c) {
  Sample v;
  std::memcpy(&v, p + c * sizeof(Sample), sizeof v);
  return v;
}

template <typename Sample, int IN, int s>
inline PixelWord<Sample> Blend(const Corners<Sample, IN>& c, const int32_t* w, PixelWord<Sample> keep) {
  Sample result[4];
  for (int ch = 0; ch < 4; ++ch) {
    int32_t acc = 0;
    for (int k = 0; k <= IN; ++k) acc += w[k] * SampleAt<Sample>(c.at[k], ch);
    result[ch] = Sample(acc >> s);
  }
  return LoadPixel(result) & keep;
}

#endif

// Fractions sorted in decreasing order without branches.
template <int IN>
inline void SortDecreasing(int32_t f[IN]) {
  const auto exchange = [&](int a, int b) {
    const int32_t hi = f[a] > f[b] ? f[a] : f[b];
    const int32_t lo = f[a] > f[b] ? f[b] : f[a];
    f[a] = hi;
    f[b] = lo;
  };
  if constexpr (IN == 3) {
    exchange(0, 1);
    exchange(1, 2);
    exchange(0, 1);
  } else {
    exchange(0, 1);
    exchange(2, 3);
    exchange(0, 2);
    exchange(1, 3);
    exchange(1, 2);
  }
}

#if defined(__SSE2__) && !defined(VRDX_PORTABLE_KERNELS)

// Three-input stages, eight pixels at a time: cells, fractions, the walk
// pattern and the weights of eight pixels side by side in 16-bit lanes
// (fractions are at most 4096, strides of three-input tables at most
// 8712 bytes), then the corners of each pixel blended as above.
struct Batch {
  int32_t origin[8];
  int32_t pair01[8];
  int32_t pair23[8];
  int16_t pattern[8];
};

// Channels 0..2 of eight pixels, one channel per register.
template <typename PixIn>
inline void LoadChannels(const PixIn* in, __m128i ch[3]) {
  __m128i r[4];
  if constexpr (sizeof(PixIn) == 1) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i zero = _mm_setzero_si128();
    r[0] = _mm_unpacklo_epi8(a, zero);
    r[1] = _mm_unpackhi_epi8(a, zero);
    r[2] = _mm_unpacklo_epi8(b, zero);
    r[3] = _mm_unpackhi_epi8(b, zero);
  } else {
    for (int k = 0; k < 4; ++k) r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * k));
  }
  // r[k] holds pixels 2k and 2k+1; transpose to channels.
  const __m128i t0 = _mm_unpacklo_epi16(r[0], r[1]), t1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i t2 = _mm_unpacklo_epi16(r[2], r[3]), t3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
  const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
  ch[0] = _mm_unpacklo_epi64(u0, u2);
  ch[1] = _mm_unpackhi_epi64(u0, u2);
  ch[2] = _mm_unpacklo_epi64(u1, u3);
}

template <int G, typename PixIn, typename Sample>
inline void PrepareBatch(const PixIn* in, Batch& b) {
  constexpr int s = FractionBits(sizeof(PixIn) == 2, G);
  __m128i ch[3];
  LoadChannels(in, ch);
  const __m128i top = _mm_set1_epi16(sizeof(PixIn) == 1 ? 255 : -1);
  const __m128i mask = _mm_set1_epi16((1 << s) - 1);
  __m128i cell[3], f[3];
  for (int j = 0; j < 3; ++j) {
    cell[j] = _mm_srli_epi16(ch[j], s);
    // The top value: fraction 2^s (the compare gives -1).
    f[j] = _mm_sub_epi16(_mm_and_si128(ch[j], mask), _mm_cmpeq_epi16(ch[j], top));
  }
  // Bits in the order of kPairs: f0 < f1, f0 < f2, f1 < f2.
  const __m128i pattern =
      _mm_or_si128(_mm_and_si128(_mm_cmplt_epi16(f[0], f[1]), _mm_set1_epi16(1)),
                   _mm_or_si128(_mm_and_si128(_mm_cmplt_epi16(f[0], f[2]), _mm_set1_epi16(2)),
                                _mm_and_si128(_mm_cmplt_epi16(f[1], f[2]), _mm_set1_epi16(4))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(b.pattern), pattern);
  // Sorted fractions: hi >= mid >= lo.
  const __m128i a = _mm_max_epi16(f[0], f[1]), c = _mm_min_epi16(f[0], f[1]);
  const __m128i lo = _mm_min_epi16(c, f[2]), d = _mm_max_epi16(c, f[2]);
  const __m128i hi = _mm_max_epi16(a, d), mid = _mm_min_epi16(a, d);
  const __m128i w0 = _mm_sub_epi16(_mm_set1_epi16(1 << s), hi);
  const __m128i w1 = _mm_sub_epi16(hi, mid);
  const __m128i w2 = _mm_sub_epi16(mid, lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(b.pair01), _mm_unpacklo_epi16(w0, w1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(b.pair01 + 4), _mm_unpackhi_epi16(w0, w1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(b.pair23), _mm_unpacklo_epi16(w2, lo));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(b.pair23 + 4), _mm_unpackhi_epi16(w2, lo));
  // Cell origins in bytes.
  constexpr int32_t sb = int32_t(sizeof(Sample));
  static_assert(Stride<3, G>(0) * sb <= 32767);
  const __m128i s01 =
      _mm_set1_epi32(int32_t((uint32_t(Stride<3, G>(1) * sb) << 16) | uint32_t(Stride<3, G>(0) * sb)));
  const __m128i s2 = _mm_set1_epi32(Stride<3, G>(2) * sb);
  const __m128i zero = _mm_setzero_si128();
  const __m128i o0 = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(cell[0], cell[1]), s01),
                                   _mm_madd_epi16(_mm_unpacklo_epi16(cell[2], zero), s2));
  const __m128i o1 = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(cell[0], cell[1]), s01),
                                   _mm_madd_epi16(_mm_unpackhi_epi16(cell[2], zero), s2));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(b.origin), o0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(b.origin + 4), o1);
}

template <typename Sample, int s>
inline PixelWord<Sample> BlendPairs(const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                                    const uint8_t* c3, int32_t pair01, int32_t pair23,
                                    PixelWord<Sample> keep) {
  __m128i sum = _mm_madd_epi16(Interleave<Sample>(c0, c1), _mm_set1_epi32(pair01));
  sum = _mm_add_epi32(sum, _mm_madd_epi16(Interleave<Sample>(c2, c3), _mm_set1_epi32(pair23)));
  if constexpr (sizeof(Sample) == 1) {
    const __m128i r = _mm_srli_epi32(sum, s);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(r, r), r);
    return uint32_t(_mm_cvtsi128_si32(bytes)) & keep;
  } else {
    const __m128i r = _mm_packs_epi32(_mm_srai_epi32(sum, s), sum);
    const __m128i words = _mm_xor_si128(r, _mm_set1_epi16(int16_t(0x8000)));
    uint64_t w64;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&w64), words);
    return w64 & keep;
  }
}

template <int G, typename PixIn, typename Sample>
int Kernel3Batched(const TransformStage& st, const PixIn* in, Sample* out, int count) {
  constexpr int s = FractionBits(sizeof(PixIn) == 2, G);
  constexpr const auto& walk = kWalk<3, G, sizeof(Sample)>.corner;
  const PixelWord<Sample> keep =
      st.outputChannels == 4 ? ~PixelWord<Sample>(0) : (PixelWord<Sample>(1) << (24 * sizeof(Sample))) - 1;
  const uint8_t* lut = st.lutData;
  bool havePrevious = false;
  PixelWord<PixIn> previousIn = 0;
  PixelWord<Sample> previousOut = 0;
  int done = 0;
  Batch b;
  for (; done + 8 <= count; done += 8, in += 32, out += 32) {
    // All eight are read before any is written (the lone stage works in place).
    PrepareBatch<G, PixIn, Sample>(in, b);
    for (int i = 0; i < 8; ++i) {
      const PixelWord<PixIn> px = LoadPixel(in + 4 * i);
      if (havePrevious && px == previousIn) {
        StorePixel(out + 4 * i, previousOut);
        continue;
      }
      const uint8_t* c0 = lut + b.origin[i];
      const int32_t* corner = walk[b.pattern[i]];
      const PixelWord<Sample> result = BlendPairs<Sample, s>(c0, c0 + corner[0], c0 + corner[1],
                                                             c0 + corner[2], b.pair01[i], b.pair23[i], keep);
      StorePixel(out + 4 * i, result);
      previousIn = px;
      previousOut = result;
      havePrevious = true;
    }
  }
  return done;
}

#endif

template <int IN, int G, typename PixIn, typename Sample>
void Kernel(const TransformStage& st, const PixIn* in, Sample* out, int count) {
  constexpr int s = FractionBits(sizeof(PixIn) == 2, G);
  constexpr int32_t one = 1 << s;
  constexpr const auto& walk = kWalk<IN, G, sizeof(Sample)>.corner;
  constexpr const auto& axes = kAxes<IN, G, sizeof(Sample)>;

  // Three outputs leave the fourth channel 0.
  const PixelWord<Sample> keep =
      st.outputChannels == 4 ? ~PixelWord<Sample>(0) : (PixelWord<Sample>(1) << (24 * sizeof(Sample))) - 1;
  const uint8_t* lut = st.lutData;

  bool havePrevious = false;
  PixelWord<PixIn> previousIn = 0;
  PixelWord<Sample> previousOut = 0;
  for (int i = 0; i < count; ++i, in += 4, out += 4) {
    // Read the pixel first: the lone stage writes over its input.
    const PixelWord<PixIn> px = LoadPixel(in);
    if (havePrevious && px == previousIn) {
      StorePixel(out, previousOut);
      continue;
    }
    int32_t origin = 0;
    int32_t f[IN];
#pragma GCC unroll 4
    for (int j = 0; j < IN; ++j) {
      const uint32_t v = in[j];
      if constexpr (sizeof(PixIn) == 1) {
        origin += axes.origin[j][v];
        f[j] = axes.fraction[v];
      } else {
        int32_t cell;
        Split<PixIn, G>(v, cell, f[j]);
        origin += cell * Stride<IN, G>(j) * int32_t(sizeof(Sample));
      }
    }
    // Bits in the order of kPairs.
    int pattern = int(f[0] < f[1]) | int(f[0] < f[2]) << 1 | int(f[1] < f[2]) << 2;
    if constexpr (IN == 4) pattern |= int(f[0] < f[3]) << 3 | int(f[1] < f[3]) << 4 | int(f[2] < f[3]) << 5;
    SortDecreasing<IN>(f);
    int32_t w[IN + 1];
    w[0] = one - f[0];
#pragma GCC unroll 4
    for (int k = 1; k < IN; ++k) w[k] = f[k - 1] - f[k];
    w[IN] = f[IN - 1];

    Corners<Sample, IN> c;
    c.at[0] = lut + origin;
#pragma GCC unroll 4
    for (int k = 0; k < IN; ++k) c.at[k + 1] = c.at[0] + walk[pattern][k];
    const PixelWord<Sample> result = Blend<Sample, IN, s>(c, w, keep);
    StorePixel(out, result);
    previousIn = px;
    previousOut = result;
    havePrevious = true;
  }
}

template <int G, typename PixIn, typename Sample>
void ByInputs(const TransformStage& st, const PixIn* in, void* out, int count) {
  if (st.inputChannels == 4)
    Kernel<4, G, PixIn, Sample>(st, in, static_cast<Sample*>(out), count);
  else {
    int done = 0;
#if defined(__SSE2__) && !defined(VRDX_PORTABLE_KERNELS)
    done = Kernel3Batched<G, PixIn, Sample>(st, in, static_cast<Sample*>(out), count);
#endif
    Kernel<3, G, PixIn, Sample>(st, in + 4 * done, static_cast<Sample*>(out) + 4 * done, count - done);
  }
}

template <typename PixIn, typename Sample>
void ByGrid(const TransformStage& st, const PixIn* in, void* out, int count) {
  if (st.gridPoints == 33)
    ByInputs<33, PixIn, Sample>(st, in, out, count);
  else
    ByInputs<17, PixIn, Sample>(st, in, out, count);
}

template <typename PixIn>
void BySamples(const TransformStage& st, const PixIn* in, void* out, int count) {
  if (st.sampleSize == 2)
    ByGrid<PixIn, uint16_t>(st, in, out, count);
  else
    ByGrid<PixIn, uint8_t>(st, in, out, count);
}

}  // namespace

void RunStageKernel(const TransformStage& st, const uint8_t* in, void* out, int count) {
  BySamples(st, in, out, count);
}

void RunStageKernel(const TransformStage& st, const uint16_t* in, void* out, int count) {
  BySamples(st, in, out, count);
}

}  // namespace transform_block
