// Internals of the colour management module: the argument records of its
// exports, the chain sampler, the CCM profiles, black tables and the CCM
// transform build with its cache file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "color_dcs/dcs.h"
#include "color_engine/ccm_param.h"
#include "color_engine/resolution_index.h"
#include "icc/icc.h"
#include "platform/windows.h"
#include "transform_block/transform_block.h"

class CMS_CCM;

// Arguments of the CCM transform functions (little-endian, packed).
struct CCMTransformParams {
  int32_t ccmEnabled;
  int32_t tableType;
  int32_t xResolution;
  int32_t yResolution;
  int32_t lutKind;
  int32_t paramSet;
  uint8_t ccmParam[228];  // CMS_CCMParam with big-endian words
  int32_t inkMode;
  int32_t lutFlag;
  int32_t blackSelect;
  int32_t keepBlackBit;
  int32_t tableType2;
};
static_assert(sizeof(CCMTransformParams) == 272);
static_assert(offsetof(CCMTransformParams, ccmParam) == 24);
static_assert(offsetof(CCMTransformParams, inkMode) == 252);
static_assert(offsetof(CCMTransformParams, tableType2) == 268);

struct ColorAdjustment {
  int32_t lightness;
  int32_t contrast;
  int32_t reserved1;
  int32_t reserved2;
};
static_assert(sizeof(ColorAdjustment) == 16);

// DCSGammaParams, the request of DCS_GetGammaResource2, is the tone-curve unit's.

// Chain sampling ------------------------------------------------------------------------

// Points per axis of the last stage of chains sampled from plain profiles:
// 33 unless set, or 17 (the only other grid the evaluators read). The fits'
// own samples follow the grid. A process that builds very many transforms
// (a fuzz target) may take 17; the module itself never changes it.
void SetChainLastGridPoints(int gridPoints);
int ChainLastGridPoints();

// Samples the chain into a new fixed global block; NULL on any failure.
HGLOBAL CreateTransformBlock(ICC_Profile** profiles, int count, const int* intents, int references);
// Lab within 0.01 of the connection space's white or black (four values a
// sample) put back on it exactly.
void SnapWhiteAndBlack(float* samples, int n);
// Last stage of g points per axis over a matrix/TRC destination:
// replaces the device values (four per node, 0..1) of every node but white
// and black by values fitted to the profile's own device colours.
// labNodes are the nodes' Lab colours. 1 when fitted, 0 when left alone.
int FitLastStageNodes(ICC_Profile* profile, int g, const float* labNodes, float* deviceNodes);

// A colour taken through a three-input stage: the simplex corners and
// weights the evaluators use for its 16-bit input, the values (0..1) it
// should come out as, and how much it counts in a fit.
struct NodeSample {
  int32_t node[4];
  float weight[4];
  float target[4];
  float importance;
};
// The evaluators truncate: fitted values aim this far above the colour.
inline constexpr float kNodeTruncationBias = 0.5f / 255.0f;
// Corners and weights of the simplex for a 16-bit input on g points.
void LocateNodeSample(const uint16_t in[3], int g, NodeSample& out);
// Fits the first channels of the nodes (four values each, 0..1) marked in
// fitted, so that the samples come out half an 8-bit step above their
// targets (the evaluators truncate); stayWeight pulls a node towards its
// own value.
void FitNodes(const std::vector<NodeSample>& samples, int count, int channels, const std::vector<bool>& fitted,
              float stayWeight, float* nodes);

// Two-profile chains from a three-channel device to another device, sampled
// as one device-to-device mapping: the first stage carries the source pixels
// on to the last stage unchanged (v * 257), and the last stage's grid lies on
// the source's own device axes. false when the chain is not of that kind.
bool IsDeviceLinkChain(ICC_Profile** profiles, int count);
bool SampleDeviceLinkStages(ICC_Profile* source, int sourceIntent, ICC_Profile* destination,
                            int destinationIntent, TransformStage& first, TransformStage& last);
// 1 success, 0 failure.
int BuildTransformStages(ICC_Profile** profiles, int count, const int* intents, TransformStage* first);

// Profiles computed by the CCM engine ---------------------------------------------------------

class ICC_ccmProfile : public ICC_Profile {
 public:
  ICC_ccmProfile() = default;
  ~ICC_ccmProfile() override;
  // 6: result already in the module's Lab form; 2: other success; 1: failure.
  int toPCS(uint32_t inputSpace, float* samples, int count, uint32_t wantedPcs) override;
  int fromPCS(uint32_t samplePcs, float* samples, int count, uint32_t outputSpace) override;
};

int BuildCCMDisplayProfile(ICC_Profile* profile, CMS_CCM* engine, int curveLength);
int BuildResidentPrinterProfile(ICC_Profile* profile, CMS_CCM* engine, int gridPoints, int precision);
// Samples on the 0..65535 scale, four values each.
void ApplyMemoryColorCorrection(float* samples, int count);
// Grey-diagonal smoothing of a three-output table of g points per axis.
int SmoothGreyDiagonal(ICC_supLut& table, int gridPoints);

// Black tables ----------------------------------------------------------------------------

struct BlackTableSet {
  uint8_t* maps[4];
  uint16_t* curve;
  uint16_t* limits;
  uint32_t flags;
};

class CMS_MakeBlackTable {
 public:
  static CMS_MakeBlackTable* GetInstance();
  virtual ~CMS_MakeBlackTable();
  int32_t inkMode = 4;
  int32_t lutFlag = 1;
  int32_t blackSelect = 0;
  HMODULE colorDataModule = nullptr;

 private:
  CMS_MakeBlackTable();
};

// 0 filled, non-zero failure (nothing filled).
int MakeBlackTable(CMS_MakeBlackTable* maker, BlackTableSet* set);

class CMS_MkkProf : public CMS_CounterASICTable {
 public:
  CMS_MkkProf() = default;
  ~CMS_MkkProf() override;
  int32_t getObjectType() override { return 2; }
  int32_t getObjectSubtype() override { return 2; }
  uint32_t getObjectId() override { return id; }

  // Optional tables: a 32-bit presence word followed by 256 bytes.
  int fill(CMS_MakeBlackTable* maker, const void* toneUnit, const void* const tablesA[4],
           const void* const tablesB[4]);
  int copyTo(TransformBlock* block);

  BlackTableSet set = {{nullptr, nullptr, nullptr, nullptr}, nullptr, nullptr, 0};
  uint8_t* buffer = nullptr;
  uint32_t id = 0;

 private:
  void clear();
};

void SetupBlackTables(TransformBlock* block, int32_t inkMode, int32_t lutFlag, int32_t blackSelect,
                      int32_t keepBlackBit);

// CCM transform and its cache file ------------------------------------------------------------

// The version text kept in every cache file (20 bytes, NUL padded).
extern const char kModuleVersionText[20];

HGLOBAL BuildCCMTransform(const CCMTransformParams* params, const ColorAdjustment* adjustment, DWORD ignored,
                          int evaluateWhiteBlack);
HGLOBAL CreateCCMTransformCached(const CCMTransformParams* params, const ColorAdjustment* adjustment,
                                 DWORD ignored, int evaluateWhiteBlack, const char* path);

// Reads a cache file's bytes against a request: on a hit, the block in a new
// fixed global block, relocated, its consumer area zeroed; NULL on a miss.
HGLOBAL ReadCCMCacheFile(const char* path, const CCMTransformParams* params, const uint8_t adjustment[16],
                         int evaluateWhiteBlack);
// The same over bytes in memory (the fuzz target's entry).
HGLOBAL ReadCCMCacheBytes(const uint8_t* bytes, uint64_t length, const CCMTransformParams* params,
                          const uint8_t adjustment[16], int evaluateWhiteBlack);
