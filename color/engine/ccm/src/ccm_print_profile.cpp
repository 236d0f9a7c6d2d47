// Printer profiles and their special colours.
#include "ccm/ccm_print_profile.h"

#include <cstring>
#include <new>

#include "color_engine/color_math.h"

namespace {

// Used both to create the table and to set its data, so the loaded grid always fits the capacity.
const int32_t kGrid[3] = {kLutGridSize, kLutGridSize, kLutGridSize};

float ReadFloat(const uint8_t* p) {
  // Copying the bytes avoids an aligned float read, which a position inside a byte block does not
  // guarantee.
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void ReadFloats(const uint8_t* p, float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = ReadFloat(p + 4 * i);
}

// Leaves out[3] alone; a caller that wants the fourth channel changed must do so itself.
void Set3(float out[4], float c, float m, float y) {
  out[0] = c;
  out[1] = m;
  out[2] = y;
}

// Forced C, M, Y of the pure primaries 10..15.
const float kPrimaryCMY[6][3] = {
    {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0},
};

}  // namespace

// The white and black bytes and the grid stay inside lutBlock, which must therefore outlive the
// profile's use; the printer white and the axes are copied. Both profiles of a manager share one
// table, so loading either replaces the grid and axes for the other.
void CMS_CCM_PrintProf::LoadCommon(const uint8_t* lutBlock, const uint8_t* otherTable) {
  whiteBytes = lutBlock + kLutWhiteBytes;
  blackBytes = lutBlock + kLutBlackBytes;
  ReadFloats(otherTable + kOtherPrinterWhite, white, 3);
  updateCone();
  if (lut == nullptr) return;
  // Must come before setAxis, which takes the axis count and lengths from it.
  lut->setData(lutBlock + kLutGrid, 3, 4, kGrid);
  // The axes are read from the block as stored (little-endian floats).
  float axis[kLutGridSize];
  const uint32_t offsets[3] = {kLutAxisL, kLutAxisA, kLutAxisB};
  for (uint32_t k = 0; k < 3; ++k) {
    ReadFloats(lutBlock + offsets[k], axis, kLutGridSize);
    lut->setAxis(axis, k);
  }
}

void CMS_CCM_PrintProf::ToLab(const float xyz[3], float lab[3]) const {
  XYZToLab(xyz, white, lab);
}

void CMS_CCM_PrintProf::Lookup(const float lab[3], float out[4]) const {
  if (lut == nullptr) {
    for (int i = 0; i < 4; ++i) out[i] = 0.0f;
    return;
  }
  lut->evalFloat(lab, out);
}

void CMS_CCM_PrintProfCMY::Load(const CMS_CCMParam*, const uint8_t* lutBlock, const uint8_t* otherTable) {
  LoadCommon(lutBlock, otherTable);
}

void CMS_CCM_PrintProfCMYK::Load(const CMS_CCMParam*, const uint8_t* lutBlock, const uint8_t* otherTable) {
  LoadCommon(lutBlock, otherTable);
}

// Overrides the looked-up colour according to status. Statuses 0, 20, 22 and 24 keep it, and an
// unknown status clears the first three channels. out[3] is never written here.
void CMS_CCM_PrintProfCMY::ApplySpecial(float out[4], int32_t status, int32_t mode) const {
  switch (status) {
    case -1:
      Set3(out, 255.0f, 255.0f, 255.0f);
      break;
    case 0:
    case 20:
    case 22:
    case 24:
      break;
    case 1:
      Set3(out, 0.0f, 0.0f, 0.0f);
      break;
    case 2:
      if (mode == 1) {
        // The mean replaces all three inks: 30, 60, 90 become 60 each.
        const float grey = (out[0] + out[1] + out[2]) / 3.0f;
        Set3(out, grey, grey, grey);
      }
      break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: {
      const float* p = kPrimaryCMY[status - 10];
      Set3(out, p[0], p[1], p[2]);
      break;
    }
    // Statuses 21, 23 and 25 each keep a single ink of the lookup: the third, the first and the
    // second.
    case 21:
      out[0] = 0.0f;
      out[1] = 0.0f;
      break;
    case 23:
      out[1] = 0.0f;
      out[2] = 0.0f;
      break;
    case 25:
      out[0] = 0.0f;
      out[2] = 0.0f;
      break;
    default:
      Set3(out, 0.0f, 0.0f, 0.0f);
      break;
  }
}

// Unlike the three-ink version, statuses -1 and 1 take all four channels from the loaded block, or
// zeros while there is no block pointer.
void CMS_CCM_PrintProfCMYK::ApplySpecial(float out[4], int32_t status, int32_t mode) const {
  switch (status) {
    case -1:
      for (int i = 0; i < 4; ++i) out[i] = blackBytes ? static_cast<float>(blackBytes[i]) : 0.0f;
      break;
    case 0:
    case 20:
    case 22:
    case 24:
      break;
    case 1:
      for (int i = 0; i < 4; ++i) out[i] = whiteBytes ? static_cast<float>(whiteBytes[i]) : 0.0f;
      break;
    case 2:
      // The fourth channel keeps its looked-up value, so the grey is carried by it alone.
      if (mode == 1) Set3(out, 0.0f, 0.0f, 0.0f);
      break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: {
      const float* p = kPrimaryCMY[status - 10];
      Set3(out, p[0], p[1], p[2]);
      // The primaries table has three inks only, so a looked-up fourth value would otherwise
      // remain.
      out[3] = 0.0f;
      break;
    }
    case 21:
      out[0] = 0.0f;
      out[1] = 0.0f;
      out[3] = 0.0f;
      break;
    case 23:
      out[1] = 0.0f;
      out[2] = 0.0f;
      out[3] = 0.0f;
      break;
    case 25:
      out[0] = 0.0f;
      out[2] = 0.0f;
      out[3] = 0.0f;
      break;
    default:
      for (int i = 0; i < 4; ++i) out[i] = 0.0f;
      break;
  }
}

// Owns the one table that both profiles point to. If allocation or create fails, the pointer is
// null and Lookup gives zeros.
CMS_CCM_PrintProfMg::CMS_CCM_PrintProfMg(bool cube) {
  if (cube)
    lut = new (std::nothrow) CMS_CCM_LUT_3D_OPT_Cube();
  else
    lut = new (std::nothrow) CMS_CCM_LUT_3D_OPT_Tetra();
  if (lut != nullptr && lut->create(3, 4, kGrid)) {
    delete lut;
    lut = nullptr;
  }
  cmy.lut = lut;
  cmyk.lut = lut;
}

CMS_CCM_PrintProfMg::~CMS_CCM_PrintProfMg() {
  // The profiles are destroyed after this body, so they must not keep a pointer to the deleted
  // table.
  cmy.lut = nullptr;
  cmyk.lut = nullptr;
  delete lut;
}
