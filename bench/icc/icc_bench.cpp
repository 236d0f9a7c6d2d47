// Sampling a printer profile's PCS grid and a 33^4 CMYK grid through a
// four-input lut16, beside Little CMS on the same profile and samples.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "icc/icc.h"

namespace {

// A version-2 CMYK printer profile with lut16 tables sampled from smooth functions.
std::vector<uint8_t> PrinterProfile() {
  // Builds the profile in memory and returns its serialised bytes. Version 2.1 matters: for a
  // version-4 profile Little CMS would write the 16-bit tables as another tag type, not lut16.
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 2.1);
  cmsSetDeviceClass(h, cmsSigOutputClass);
  cmsSetColorSpace(h, cmsSigCmykData);
  cmsSetPCS(h, cmsSigLabData);
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", "bench printer");
  cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
  cmsWriteTag(h, cmsSigCopyrightTag, mlu);
  cmsMLUfree(mlu);
  cmsCIEXYZ d50 = {0.9642, 1.0, 0.8249};
  cmsWriteTag(h, cmsSigMediaWhitePointTag, &d50);
  // Makes a pipeline holding a single grid stage, whose nodes are filled by calling f once for
  // each. The stage belongs to the pipeline after insertion, and the caller frees the pipeline.
  auto sampled = [](int in, int out, int grid, cmsSAMPLER16 f) {
    cmsPipeline* p = cmsPipelineAlloc(nullptr, cmsUInt32Number(in), cmsUInt32Number(out));
    cmsStage* s = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(grid), cmsUInt32Number(in),
                                         cmsUInt32Number(out), nullptr);
    cmsStageSampleCLut16bit(s, f, nullptr, 0);
    cmsPipelineInsertStage(p, cmsAT_END, s);
    return p;
  };
  cmsPipeline* a2b =
      sampled(4, 3, 17, [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
        // The coefficients keep each output within 0 to 1, so the cast cannot overflow: no ink
        // gives 0.95 and full ink 0.95 - 0.2 - 0.25 - 0.1 - 0.35 = 0.05. Adding 0.5 rounds to the
        // nearest integer.
        out[0] = cmsUInt16Number(65535 * (0.95 - 0.2 * c * c - 0.25 * m - 0.1 * y - 0.35 * k) + 0.5);
        out[1] = cmsUInt16Number(65535 * (0.5 - 0.15 * c + 0.2 * m * (1 - k)) + 0.5);
        out[2] = cmsUInt16Number(65535 * (0.5 - 0.05 * c - 0.1 * m + 0.25 * y * (1 - k)) + 0.5);
        return 1;
      });
  cmsPipeline* b2a =
      sampled(3, 4, 33, [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        double l = in[0] / 65535.0, a = in[1] / 65535.0, b = in[2] / 65535.0;
        // These also stay in range: channel 0 runs from 0.1 to 0.46, and at l = 1 the black
        // channel is 0.
        out[0] = cmsUInt16Number(65535 * (0.1 + 0.4 * (1 - l) * (1 - a) * 0.9) + 0.5);
        out[1] = cmsUInt16Number(65535 * (0.2 + 0.3 * a * (1 - l)) + 0.5);
        out[2] = cmsUInt16Number(65535 * (0.15 + 0.3 * b * (1 - l)) + 0.5);
        out[3] = cmsUInt16Number(65535 * (0.5 * (1 - l)) + 0.5);
        return 1;
      });
  cmsPipeline* gamt =
      sampled(3, 1, 17, [](const cmsUInt16Number[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        // Zero in a gamut table means the colour can be printed, so this table marks everything as
        // in gamut.
        out[0] = 0;
        return 1;
      });
  // cmsWriteTag stores its own copy, so one pipeline can serve three tags and be freed before the
  // profile is saved.
  for (cmsTagSignature s : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag}) cmsWriteTag(h, s, a2b);
  for (cmsTagSignature s : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag}) cmsWriteTag(h, s, b2a);
  cmsWriteTag(h, cmsSigGamutTag, gamt);
  cmsPipelineFree(a2b);
  cmsPipelineFree(b2a);
  cmsPipelineFree(gamt);
  cmsUInt32Number n = 0;
  // With a null buffer the call only reports the size needed; the second call fills a buffer of
  // that size.
  cmsSaveProfileToMem(h, nullptr, &n);
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(h, bytes.data(), &n);
  cmsCloseProfile(h);
  return bytes;
}

// Builds the profile on first use and keeps it until exit, so all benchmarks read identical bytes
// and pointers into them stay valid.
const std::vector<uint8_t>& Printer() {
  static const std::vector<uint8_t> bytes = PrinterProfile();
  return bytes;
}

void BM_SamplePcsGrid(benchmark::State& state) {
  ICC_Profile p;
  // A nonzero result from load means failure.
  if (p.load(Printer().data(), -1, uint32_t(Printer().size()))) {
    state.SkipWithError("load failed");
    return;
  }
  for (auto _ : state) {
    float* grid = nullptr;
    int count = 0;
    // Each call returns a newly allocated grid that the caller must delete, so allocation and
    // release are part of the measured time. The 4913 items counted below are 17 * 17 * 17 grid
    // points.
    p.getClassObject()->samplePcsGrid(1, 0, icc::kSigCMYK, icc::kSigLab, &grid, &count);
    benchmark::DoNotOptimize(grid);
    delete[] grid;
  }
  state.SetItemsProcessed(state.iterations() * 4913);
}
BENCHMARK(BM_SamplePcsGrid);

void BM_LcmsPcsGrid(benchmark::State& state) {
  float* grid = MakePcsGrid(icc::kSigLab, 2);
  std::vector<double> lab(3 * 4913);
  // The grid has four floats per point, while Little CMS is given packed triples of doubles, so
  // the fourth value is dropped.
  for (int i = 0; i < 4913; ++i)
    for (int c = 0; c < 3; ++c) lab[3 * i + c] = grid[4 * i + c];
  delete[] grid;
  cmsHPROFILE in = cmsCreateLab2Profile(nullptr);
  cmsHPROFILE out = cmsOpenProfileFromMem(Printer().data(), cmsUInt32Number(Printer().size()));
  // The flags stop Little CMS from simplifying the pipeline and from reusing the result of a
  // repeated pixel, so every point goes through the full calculation. Perceptual intent selects
  // the BToA0 table.
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_Lab_DBL, out, TYPE_CMYK_FLT, INTENT_PERCEPTUAL,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  std::vector<float> cmyk(4 * 4913);
  for (auto _ : state) {
    cmsDoTransform(t, lab.data(), cmyk.data(), 4913);
    benchmark::DoNotOptimize(cmyk.data());
  }
  state.SetItemsProcessed(state.iterations() * 4913);
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
}
BENCHMARK(BM_LcmsPcsGrid);

// Copies the grid into a vector so that the raw array can be freed here. It has 33^4 = 1,185,921
// points of four floats, about 19 MB.
std::vector<float> CmykGrid33() {
  int n = 0;
  float* g = MakeDeviceGrid(4, 33, &n);
  std::vector<float> v(g, g + 4 * n);
  delete[] g;
  return v;
}

void BM_Lut16FourInputGrid33(benchmark::State& state) {
  ICC_Profile p;
  if (p.load(Printer().data(), -1, uint32_t(Printer().size()))) {
    state.SkipWithError("load failed");
    return;
  }
  const std::vector<float> grid = CmykGrid33();
  std::vector<float> work(grid.size());
  const int n = int(grid.size() / 4);
  for (auto _ : state) {
    // evaluate gets one buffer for input and output, so the samples must be restored before each
    // pass. This copy is inside the measured time.
    std::memcpy(work.data(), grid.data(), grid.size() * sizeof(float));
    p.getClassObject()->a2b0->evaluate(icc::kSigCMYK, work.data(), n, icc::kSigLab);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Lut16FourInputGrid33)->Unit(benchmark::kMillisecond);

void LcmsFourInput(benchmark::State& state, cmsUInt32Number flags) {
  const std::vector<float> grid = CmykGrid33();
  const int n = int(grid.size() / 4);
  std::vector<float> cmyk(grid.size());
  // Little CMS takes floating-point CMYK as ink percentages, so 0.5 becomes 50.
  for (size_t i = 0; i < grid.size(); ++i) cmyk[i] = grid[i] * 100.0f;
  cmsHPROFILE in = cmsOpenProfileFromMem(Printer().data(), cmsUInt32Number(Printer().size()));
  cmsHPROFILE out = cmsCreateLab2Profile(nullptr);
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_CMYK_FLT, out, TYPE_Lab_FLT, INTENT_PERCEPTUAL, flags);
  std::vector<float> lab(3 * size_t(n));
  for (auto _ : state) {
    // Input and output are separate buffers here, so nothing has to be restored between passes.
    cmsDoTransform(t, cmyk.data(), lab.data(), cmsUInt32Number(n));
    benchmark::DoNotOptimize(lab.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
}

void BM_LcmsFourInputGrid33(benchmark::State& state) {
  LcmsFourInput(state, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
}
BENCHMARK(BM_LcmsFourInputGrid33)->Unit(benchmark::kMillisecond);

void BM_LcmsFourInputGrid33Optimised(benchmark::State& state) {
  // Without the no-optimise flag Little CMS may simplify the pipeline. It would do so when
  // creating the transform, before timing starts.
  LcmsFourInput(state, cmsFLAGS_NOCACHE);
}
BENCHMARK(BM_LcmsFourInputGrid33Optimised)->Unit(benchmark::kMillisecond);

// The inverse of a sampled tone curve (the TRC of a display profile, 1024
// entries as the CCM display profile has, or 4096) over one channel of a
// 33-point RGB grid, in place with stride 4.
void BM_CurveInverseGrid33(benchmark::State& state) {
  const int n = int(state.range(0));
  ICC_UINT16Vector entries;
  // The entries rise from 0 to 65535 but not strictly: with 4096 of them, entries 0 to 19 all
  // round to 0, so the inverse also meets a flat start.
  entries.resize(n);
  for (int i = 0; i < n; ++i)
    entries.setValue(i, int(std::lround(65535.0 * std::pow(i / double(n - 1), 2.2))));
  ICC_ttpCurve curve;
  curve.setFromVector(entries);
  const int count = 33 * 33 * 33;
  std::vector<float> grid(size_t(count) * 4), work(grid.size());
  // Fills only the first of every four floats, the one that stride 4 visits. The values step from
  // 0 to 1 in 32nds and start again at every 33rd point.
  for (int i = 0; i < count; ++i) grid[size_t(i) * 4] = float(i % 33) / 32.0f;
  for (auto _ : state) {
    // The inverse overwrites its input, so without a fresh copy the next pass would invert results
    // already inverted. The copy is kept out of the measured time.
    state.PauseTiming();
    work = grid;
    state.ResumeTiming();
    curve.evaluateInverse(work.data(), count, 4);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CurveInverseGrid33)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
