// The density model: per tone plane, seven measured patch densities become
// sixteen fitted density nodes (filter correction, node interpolation, two
// regularised weighted least-squares fits in the library's basis, floor and
// outlier pass).
#pragma once

#include <cstdint>

namespace dcs {

inline constexpr int kNodeCount = 16;
inline constexpr int kPatchCount = 7;
// Node levels (of 255) and the nodes the seven patches sit at.
inline constexpr int kNodeLevels[kNodeCount] = {0,   13,  26,  38,  51,  77,  102, 128,
                                                153, 178, 191, 204, 217, 229, 242, 255};
inline constexpr int kPatchNodes[kPatchCount] = {0, 3, 5, 7, 9, 12, 15};

// Weights of the measurement and of the two halves of the fit.
extern const double kMeasureWeight[kNodeCount];
extern const double kLowHalfWeight[kNodeCount];
extern const double kHighHalfWeight[kNodeCount];

struct DensityPlane {
  double measured[kPatchCount] = {};
  double corrected[kPatchCount] = {};
  double y[kNodeCount] = {};
  double basis[2][3][kNodeCount] = {};  // low half, high half
  double t[kNodeCount] = {};            // reference densities
  double w1[kNodeCount] = {};           // reference weights
  double lambdaGain = 0.0;
  double lambdaThreshold = 0.0;
  double lambda = 0.0;
  double c[3] = {};
  double result[kNodeCount] = {};
};

// Filter correction of one plane's patches with the CONVERT table.
void CorrectForFilter(const uint8_t* convert, int plane, const double measured[kPatchCount],
                      double corrected[kPatchCount]);
// The sixteen nodes from the seven corrected patches, linear in node index.
void InterpolateNodes(const double corrected[kPatchCount], double y[kNodeCount]);
// The regularisation weight; false when a reference density at a measured
// node is zero or no number, where the relative deviation has no meaning.
bool RegularisationWeight(const double y[kNodeCount], const double t[kNodeCount], double gain,
                          double threshold, double* lambda);
// Gauss-Jordan elimination without row exchanges on the size x size system
// n * c = b. False, with c untouched, on a zero, tiny or non-finite pivot.
bool SolveGaussJordan(double n[3][3], double b[3], int size, double c[3]);
// One half of the fit (0 low: nodes 0..7, 1 high: nodes 8..15) into
// plane->result and plane->c. False when the normal matrix is singular.
bool FitHalf(DensityPlane* plane, int half);
// Node 0 at least 0, every later node at least node 0.
void FloorNodes(double result[kNodeCount]);
// A node that is a local peak or dip takes the value of its nearer neighbour.
void RemoveOutliers(double result[kNodeCount]);
// The plane's basis, reference densities, weights and lambda parameters
// from DATARF_C; the data set is the counter when it lies in 0..24.
void LoadReference(const uint8_t* datarf, int plane, int32_t counter, DensityPlane* out);
// Filter correction through to the outlier pass. Nodes a fit cannot give
// (singular system, zero reference, a result that is no number) take the
// interpolated measurement instead.
void FitPlane(const uint8_t* convert, int planeIndex, DensityPlane* plane);

struct DensityModel {
  DensityPlane planes[4];
  const uint8_t* convert = nullptr;
};

}  // namespace dcs
