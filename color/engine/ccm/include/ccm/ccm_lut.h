// Lookup tables of the CCM engine: an N-input, M-output grid of byte entries
// over outside data, per-axis node values with a cell search, and the cube
// (8-vertex) and tetrahedral (4-vertex) kernels.
#pragma once

#include <cstdint>
#include <memory>

class CMS_CCM_LUT {
 public:
  CMS_CCM_LUT() = default;
  virtual ~CMS_CCM_LUT();
  CMS_CCM_LUT(const CMS_CCM_LUT&) = delete;
  CMS_CCM_LUT& operator=(const CMS_CCM_LUT&) = delete;

  // Sizes the table; true on failure (bad sizes or no memory).
  virtual bool create(uint8_t inputs, uint8_t outputs, const int32_t* gridSizes);
  virtual void release();
  virtual void locate(const float* in, int32_t* cell, double* fraction) = 0;

  // Points the table at outside entries; true on failure, leaving the
  // previous data in place.
  bool setData(const uint8_t* data, uint8_t n, uint8_t m, const int32_t* grid);

  uint8_t inputs = 0;
  uint8_t outputs = 0;
  int32_t entries = -1;
  std::unique_ptr<uint32_t[]> capacity;
  const uint8_t* data = nullptr;
  uint8_t usedInputs = 0;
  uint8_t usedOutputs = 0;
  std::unique_ptr<int32_t[]> grid;
  int32_t used = -1;
  std::unique_ptr<int32_t[]> stride;
  std::unique_ptr<int32_t[]> cell;
  std::unique_ptr<double[]> fraction;
  std::unique_ptr<double[]> complement;
};

class CMS_CCM_LUT_OPT : public CMS_CCM_LUT {
 public:
  ~CMS_CCM_LUT_OPT() override;
  bool create(uint8_t inputs, uint8_t outputs, const int32_t* gridSizes) override;
  void release() override;
  void locate(const float* in, int32_t* cell, double* fraction) override;

  // Copies the node values of one axis; true on failure.
  bool setAxis(const float* values, uint32_t axis);

  std::unique_ptr<std::unique_ptr<float[]>[]> axes;
};

class CMS_CCM_LUT_OPT_Itp {
 public:
  virtual ~CMS_CCM_LUT_OPT_Itp() = default;
};

class CMS_CCM_LUT_OPT_ItpDBL : public CMS_CCM_LUT_OPT_Itp, public CMS_CCM_LUT_OPT {
 public:
  explicit CMS_CCM_LUT_OPT_ItpDBL(int32_t weightCount);
  ~CMS_CCM_LUT_OPT_ItpDBL() override;

  virtual void evalBytes(const float* in, uint8_t* out);
  virtual void evalFloat(const float* in, float* out);
  virtual void evalDouble(const float* in, double* out);
  virtual void kernel(const int32_t* cell, const double* fraction, double* weights,
                      const uint8_t** corners) = 0;

  int32_t weightCount;
  std::unique_ptr<double[]> weights;
  std::unique_ptr<const uint8_t*[]> corners;

 private:
  // Weighted sum of output o over the corners; false when no data is set.
  bool evaluate(const float* in);
};

class CMS_CCM_LUT_3D_OPT_Cube : public CMS_CCM_LUT_OPT_ItpDBL {
 public:
  CMS_CCM_LUT_3D_OPT_Cube() : CMS_CCM_LUT_OPT_ItpDBL(8) {}
  void kernel(const int32_t* cell, const double* fraction, double* weights, const uint8_t** corners) override;
};

class CMS_CCM_LUT_3D_OPT_Tetra : public CMS_CCM_LUT_OPT_ItpDBL {
 public:
  CMS_CCM_LUT_3D_OPT_Tetra() : CMS_CCM_LUT_OPT_ItpDBL(4) {}
  void kernel(const int32_t* cell, const double* fraction, double* weights, const uint8_t** corners) override;
};
