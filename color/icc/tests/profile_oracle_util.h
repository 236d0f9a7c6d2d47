// Whole-profile comparisons with Little CMS and profiles generated through it.
#pragma once

#include <lcms2.h>

#include <cmath>
#include <random>
#include <vector>

#include "icc/icc.h"
#include "icc_test_util.h"

namespace icc_test {

// Any space outside the four cases is handled as three-channel RGB, so another layout needs its
// own case first.
inline cmsUInt32Number FloatFormat(uint32_t space) {
  switch (space) {
    case icc::kSigGRAY:
      return TYPE_GRAY_FLT;
    case icc::kSigCMYK:
      return TYPE_CMYK_FLT;
    case icc::kSigLab:
      return TYPE_Lab_FLT;
    case icc::kSigXYZ:
      return TYPE_XYZ_FLT;
    default:
      return TYPE_RGB_FLT;
  }
}

// Device samples 0..1 (or Lab/XYZ values for those spaces) as lcms takes them.
inline std::vector<float> ToLcmsInput(uint32_t space, const std::vector<float>& samples) {
  // Samples lie four floats apart whatever the space, while lcms wants them packed to n per pixel.
  // Its float CMYK runs 0..100, so an ink of 0.25 goes in as 25.
  const int n = ChannelCount(space);
  std::vector<float> out;
  for (size_t i = 0; i < samples.size() / 4; ++i)
    for (int c = 0; c < n; ++c)
      out.push_back(space == icc::kSigCMYK ? samples[4 * i + c] * 100 : samples[4 * i + c]);
  return out;
}

// lcms's Lab for the samples through the profile under the intent; empty on failure.
// The Lab profile of the same version as the profile, so that lcms does not
// rescale perceptual black between version-2 and version-4 media.
inline cmsHPROFILE LabFor(const std::vector<uint8_t>& profile) {
  // Byte 8 of the header is the major version; a block too short to hold it gets the version-4
  // Lab.
  return profile.size() > 8 && profile[8] < 4 ? cmsCreateLab2Profile(nullptr) : cmsCreateLab4Profile(nullptr);
}

inline std::vector<double> LcmsLab(const std::vector<uint8_t>& profile, uint32_t space, int intent,
                                   const std::vector<float>& samples) {
  LcmsProfile in(profile.data(), profile.size());
  LcmsProfile lab(LabFor(profile));
  if (!in.h || !lab.h) return {};
  // The two flags keep lcms from replacing the pipeline with a resampled table and from reusing
  // its last pixel, so the reference is a direct evaluation of the tags.
  LcmsTransform t(cmsCreateTransform(in.h, FloatFormat(space), lab.h, TYPE_Lab_DBL, cmsUInt32Number(intent),
                                     cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  if (!t.t) return {};
  std::vector<float> input = ToLcmsInput(space, samples);
  std::vector<double> out(3 * (samples.size() / 4));
  cmsDoTransform(t.t, input.data(), out.data(), cmsUInt32Number(samples.size() / 4));
  return out;
}

// lcms's device values (0..1) for Lab samples into the profile; empty on failure.
inline std::vector<float> LcmsDevice(const std::vector<uint8_t>& profile, uint32_t space, int intent,
                                     const std::vector<double>& lab) {
  LcmsProfile out(profile.data(), profile.size());
  LcmsProfile labp(LabFor(profile));
  if (!out.h || !labp.h) return {};
  LcmsTransform t(cmsCreateTransform(labp.h, TYPE_Lab_DBL, out.h, FloatFormat(space), cmsUInt32Number(intent),
                                     cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  if (!t.t) return {};
  const int n = ChannelCount(space);
  // The result is packed to n values per colour, not padded to four as in DeviceSamples.
  std::vector<float> dev(n * (lab.size() / 3));
  cmsDoTransform(t.t, lab.data(), dev.data(), cmsUInt32Number(lab.size() / 3));
  if (space == icc::kSigCMYK)
    for (float& v : dev) v /= 100;
  return dev;
}

// The fixed default seed makes a failure repeatable. Channels past the given count stay 0 in the
// four-float stride.
inline std::vector<float> DeviceSamples(int channels, int count, unsigned seed = 3) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> s(4 * count, 0.0f);
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < channels; ++c) s[4 * i + c] = unit(rng);
  return s;
}

// The count comes from ref, so the empty vector LcmsLab returns on failure gives 0 and would pass
// an upper limit. Check ref for emptiness first.
inline double MaxDeltaE(const std::vector<float>& ours, const std::vector<double>& ref) {
  double worst = 0;
  for (size_t i = 0; i < ref.size() / 3; ++i) worst = std::max(worst, DeltaE(&ours[4 * i], &ref[3 * i]));
  return worst;
}

// Stage helpers for generated profiles ----------------------------------------------------------

// CLUT sampled from f(in[], out[], n) with inputs and outputs in 0..1.
template <typename F>
cmsStage* SampledClut(int in, int out, int grid, F f) {
  cmsStage* s = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(grid), cmsUInt32Number(in),
                                       cmsUInt32Number(out), nullptr);
  // lcms takes a plain function pointer, so the lambda can't capture and gets f and the sizes
  // through the cargo pointer. The struct may live on the stack because sampling ends before the
  // call returns.
  struct Ctx {
    F* f;
    int in, out;
  } ctx{&f, in, out};
  cmsStageSampleCLut16bit(
      s,
      [](const cmsUInt16Number inV[], cmsUInt16Number outV[], void* cargo) -> cmsInt32Number {
        auto* c = static_cast<Ctx*>(cargo);
        // Four slots each way: in and out must not exceed 4.
        double x[4] = {}, y[4] = {};
        for (int i = 0; i < c->in; ++i) x[i] = inV[i] / 65535.0;
        (*c->f)(x, y);
        for (int k = 0; k < c->out; ++k) {
          // Clamping comes before the cast, which would otherwise wrap: -0.1 gives 0, 1.2 gives
          // 65535 and 0.5 rounds to 32768.
          double v = y[k] < 0 ? 0 : y[k] > 1 ? 1 : y[k];
          outV[k] = cmsUInt16Number(std::lround(v * 65535));
        }
        return 1;
      },
      &ctx, 0);
  return s;
}

// The pipeline owns the stage once it is inserted, so the caller frees the pipeline alone.
inline cmsPipeline* Pipeline(int in, int out, cmsStage* s) {
  cmsPipeline* p = cmsPipelineAlloc(nullptr, cmsUInt32Number(in), cmsUInt32Number(out));
  cmsPipelineInsertStage(p, cmsAT_END, s);
  return p;
}

// The first call, with a null buffer, only asks for the size; the second fills the buffer. The
// handle stays open for the caller to close.
inline std::vector<uint8_t> Save(cmsHPROFILE h) {
  cmsUInt32Number n = 0;
  std::vector<uint8_t> out;
  if (!cmsSaveProfileToMem(h, nullptr, &n)) return out;
  out.resize(n);
  if (!cmsSaveProfileToMem(h, out.data(), &n)) out.clear();
  return out;
}

// cmsWriteTag keeps its own copy, so one text object serves both tags and can be freed at once,
// and the white may be a local.
inline void WriteDescAndWhite(cmsHPROFILE h, const char* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", text);
  cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
  cmsWriteTag(h, cmsSigCopyrightTag, mlu);
  cmsMLUfree(mlu);
  cmsCIEXYZ d50 = {0.9642, 1.0, 0.8249};
  cmsWriteTag(h, cmsSigMediaWhitePointTag, &d50);
}

}  // namespace icc_test
