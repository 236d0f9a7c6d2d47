// The engine's working CCM parameter record and its percentage conversions.
#include "color_engine/ccm_param.h"

#include <cmath>
#include <cstring>

// Starts the record as all zero bytes and converts between signed percentages and factors from
// 0.83333 to 1.2. The two halves are reciprocal: 50 gives 1.1 and -50 gives 1 / 1.1.
CMS_CCM_CCMParam::CMS_CCM_CCMParam() {
  std::memset(static_cast<CMS_CCMParam*>(this), 0, sizeof(CMS_CCMParam));
}

CMS_CCM_CCMParam::~CMS_CCM_CCMParam() = default;

float CMS_CCM_CCMParam::PercentToFactor(int8_t percent) const {
  const double p = percent;
  if (p <= -100.0) return 0.83333f;
  if (p >= 100.0) return 1.2f;
  if (p < 0.0) return static_cast<float>(1.0 / (1.0 - 0.002 * p));
  return static_cast<float>(1.0 + 0.002 * p);
}

int8_t CMS_CCM_CCMParam::FactorToPercent(float factor) const {
  // NaN would pass both limit tests and reach the integer cast.
  if (std::isnan(factor)) return 0;
  if (factor <= 0.83333f) return -100;
  if (factor >= 1.2f) return 100;
  const double f = factor;
  // Adding 0.5 before truncation rounds to the nearest percent, so 1 / 1.1 gives 50.5 and then
  // -50.
  if (f < 1.0) return static_cast<int8_t>(-std::trunc((1.0 / f - 1.0) * 500.0 + 0.5));
  return static_cast<int8_t>(std::trunc((f - 1.0) * 500.0 + 0.5));
}
