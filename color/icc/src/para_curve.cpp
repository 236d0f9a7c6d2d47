// 'para' tags: parametric tone curves.
#include <cmath>
#include <cstring>
#include <new>

#include "icc/icc_tags.h"
#include "reader.h"
#include "tag_io.h"

using icc_internal::TagReader;

namespace {
// Powers of a negative base have no real value: the base is held at 0.
float PowF(float base, float e) {
  // Reads parametric tone curves and applies them, or their inverse, in place to samples a given
  // stride apart. read() stores the function type and its parameters, with the exponent first.
  // Both evaluators compare paramCount with ParamsFor() before they use params and return 1 on a
  // mismatch, so a curve whose parameters could not be loaded is refused instead of being read out
  // of bounds.
  return std::pow(base > 0 ? base : 0.0f, e);
}
double PowD(double base, double e) {
  return std::pow(base > 0 ? base : 0.0, e);
}

// The 0 for an unknown type also serves as the validity test in read().
int ParamsFor(uint16_t functionType) {
  static const int kCounts[5] = {1, 3, 4, 5, 7};
  return functionType < 5 ? kCounts[functionType] : 0;
}
}  // namespace

ICC_ttpParaCurve::~ICC_ttpParaCurve() {
  delete[] params;
}

uint32_t ICC_ttpParaCurve::read(const void* memory, int fd, uint32_t tagSize) {
  TagReader r(memory, fd, tagSize);
  uint32_t sig;
  if (!r.u32(sig) || sig != icc::kTypePara) return 0;
  type = sig;
  uint16_t ft, pad;
  if (!r.u32(reserved) || !r.u16(ft) || !r.u16(pad)) return 0;
  int n = ParamsFor(ft);
  delete[] params;
  params = nullptr;
  // Stays 0 until the last parameter has been read, which is what makes the evaluators refuse a
  // curve that was only partly loaded.
  paramCount = 0;
  functionType = ft;
  if (n == 0) return 0;
  params = new (std::nothrow) float[n];
  if (!params) return 0;
  for (int i = 0; i < n; ++i) {
    if (!r.s15(params[i])) {
      delete[] params;
      params = nullptr;
      return 0;
    }
  }
  paramCount = n;
  // Signature, reserved word, type and padding take 12 bytes; type 3 with its five parameters
  // comes to 32.
  return 12 + 4 * uint32_t(n);
}

int ICC_ttpParaCurve::writeFile(const char* path) {
  int fd = icc_internal::CreateTagFile(path);
  if (fd < 0) return 1;
  icc_internal::CloseTagFile(fd);
  return 0;
}

uint8_t* ICC_ttpParaCurve::serialize(uint32_t* byteCount) {
  if (byteCount) *byteCount = 0;
  return nullptr;
}

int ICC_ttpParaCurve::copyTo(ICC_ttpParaCurve& other) const {
  if (&other == this) return 0;
  float* fresh = nullptr;
  if (paramCount > 0) {
    // Allocated before the target gives up its own array. If this fails, the target keeps that
    // array for its destructor to free, but a count of 0 and type 255 stop it from being
    // evaluated.
    fresh = new (std::nothrow) float[paramCount];
    if (!fresh) {
      other.paramCount = 0;
      other.functionType = 255;
      return 1;
    }
    std::memcpy(fresh, params, sizeof(float) * size_t(paramCount));
  }
  delete[] other.params;
  other.params = fresh;
  other.paramCount = paramCount;
  other.functionType = functionType;
  other.type = type;
  other.size = size;
  return 0;
}

int ICC_ttpParaCurve::evaluate(float* samples, int n, int stride) {
  if (functionType > 4 || paramCount != ParamsFor(functionType)) return 1;
  const float* p = params;
  const float g = p[0];
  for (int s = 0; s < n; ++s) {
    float& v = samples[s * stride];
    float x = v;
    switch (functionType) {
      case 0:
        v = PowF(x, g);
        break;
      case 1:
        // -p[2] / p[1] is where the base of the power reaches 0: with p[1] = 2 and p[2] = -0.5 the
        // curve is 0 below x = 0.25.
        v = x >= -p[2] / p[1] ? PowF(p[1] * x + p[2], g) : 0.0f;
        break;
      case 2:
        // Type 1 raised by p[3], which is also the value of the flat part.
        v = x >= -p[2] / p[1] ? PowF(p[1] * x + p[2], g) + p[3] : p[3];
        break;
      case 3:
        // p[4] separates the power part from a straight line through the origin with slope p[3].
        v = x >= p[4] ? PowF(p[1] * x + p[2], g) : p[3] * x;
        break;
      case 4:
        // Type 3 with an offset for each part, p[5] for the power and p[6] for the line.
        v = x >= p[4] ? PowF(p[1] * x + p[2], g) + p[5] : p[3] * x + p[6];
        break;
    }
  }
  return 0;
}

int ICC_ttpParaCurve::evaluateInverse(float* samples, int n, int stride) {
  if (functionType > 4 || paramCount != ParamsFor(functionType)) return 1;
  const float* p = params;
  const float g = p[0];
  // With an exponent of 0 these types have no 1 / g to work with; the samples stay as they are and
  // the call reports success.
  if (functionType >= 2 && g == 0) return 0;
  const double e = 1.0 / double(g);
  const float a = functionType >= 1 ? p[1] : 1.0f, b = functionType >= 1 ? p[2] : 0.0f;
  for (int s = 0; s < n; ++s) {
    float& v = samples[s * stride];
    float y = v;
    switch (functionType) {
      case 0:
        v = float(PowD(double(y), e));
        break;
      case 1:
        // The forward curve is 0 over a whole range of x, so y = 0 has no single source; the
        // answer is the breakpoint -b / a.
        v = y != 0 ? (float(PowD(double(y), e)) - b) / a : -b / a;
        break;
      case 2: {
        v = y != p[3] ? (float(PowD(double(y - p[3]), e)) - b) / a : -b / a;
        break;
      }
      case 3: {
        // t is the forward result at the breakpoint p[4], so y is sent back through the part it
        // came from. With g = 2, a = 1, b = 0 and p[4] = 0.5, t is 0.25, and y = 0.36 takes the
        // power part and gives 0.6.
        float t = float(PowD(double(a * p[4] + b), double(g)));
        v = y >= t ? (float(PowD(double(y), e)) - b) / a : y / p[3];
        break;
      }
      case 4: {
        // The offset p[5] is part of the threshold here and has to come off y before the root is
        // taken.
        float t = float(PowD(double(a * p[4] + b), double(g))) + p[5];
        v = y >= t ? (float(PowD(double(y - p[5]), e)) - b) / a : (y - p[6]) / p[3];
        break;
      }
    }
  }
  return 0;
}

void ICC_ttpParaCurve::dump(FILE* out) {
  if (!out) return;
  char sig[5];
  SignatureToText(type, sig);
  std::fputs("------------------------\n", out);
  std::fputs("-- TTP_ParaCurve Dump --\n", out);
  std::fputs("------------------------\n", out);
  std::fprintf(out, "signature      = %s:%X\n", sig, type);
  std::fprintf(out, "functionType   = %d\n", int(functionType));
  std::fputs("parameters     =\n", out);
  for (int i = 0; i < paramCount; ++i) std::fprintf(out, "[%d] %f ", i, double(params[i]));
}
