// Synthetic colour tables for the CCM engine tests: sRGB input, a printer
// whose gamut is the RGB gamut itself or a shrunk copy of it, and a
// Lab-encoding grid (node bytes L * 2.55, a + 128, b + 128, 0) so that the
// colorant bytes read back as the Lab the engine looked up.
#pragma once

#include <cstdint>
#include <vector>

#include "ccm/ccm_tables.h"
#include "color_engine/ccm_param.h"

namespace ccm_test {

enum class PrinterGamut { kSameAsRgb, kShrunk };

struct SyntheticTables {
  std::vector<uint8_t> other;   // 392,256 bytes
  std::vector<uint8_t> lut;     // 57,728 bytes
  std::vector<uint8_t> params;  // two 240-byte parameter blocks
  float rgbToXyz[9];
  float white[3];  // D65, Y = 1: printer, viewing and RGB white alike
};

// Chroma of the shrunk printer gamut relative to the RGB cube, per channel
// about the channel mean.
inline constexpr float kShrink = 0.6f;

// The parameter record of an identity mapping: sRGB, gamma 1, straight knees,
// no hue shift, no cusp shift, exponents 1, focus weight 0.
CMS_CCMParam IdentityRecord();

SyntheticTables MakeTables(PrinterGamut kind);
void SetParamRecord(SyntheticTables& t, int index, const CMS_CCMParam& record);

// The 150 RGB cube samples of the border in ring order, written out here
// independently of the engine.
std::vector<std::vector<float>> BorderRgb();

// Installs fake exports of the colour table library over the tables.
class ScopedTables {
 public:
  explicit ScopedTables(const SyntheticTables* tables);
  ~ScopedTables();
  CcmTableExports exports;
  static int instances;  // getinst calls not yet matched by delinst
};

// CIE Lab of an XYZ (independent textbook formula).
void TextbookLab(const double xyz[3], const double white[3], double lab[3]);

}  // namespace ccm_test
