// Lookup tables: one-dimensional tables, the colour lookup table with its
// interpolation kernels, the lut8/lut16 and lutAtoB/lutBtoA tag types and
// the LUT holder.
#pragma once

#include <cstdint>

#include "icc/icc_base.h"
#include "icc/icc_tags.h"
#include "icc/icc_vector.h"

namespace icc {
// Four-character type signatures: in the ICC format 'mft1' and 'mft2' mark the lut8 and lut16
// types, 'mAB ' and 'mBA ' the lutAtoB and lutBtoA types. The trailing space is part of the
// signature, which has to fill four bytes.
constexpr uint32_t kTypeMft1 = Sig('m', 'f', 't', '1');
constexpr uint32_t kTypeMft2 = Sig('m', 'f', 't', '2');
constexpr uint32_t kTypeMAB = Sig('m', 'A', 'B', ' ');
constexpr uint32_t kTypeMBA = Sig('m', 'B', 'A', ' ');
// Grid counts are kept in uint8_t fields below, so this limit has to stay at 255 or less; a count
// of 300 would be stored as 44.
constexpr int kMaxGridPoints = 200;
}  // namespace icc

// One-dimensional tables -------------------------------------------------------------

class ICC_subOneDimTable {
 public:
  ICC_subOneDimTable() = default;
  virtual ~ICC_subOneDimTable();
  // A member-wise copy would duplicate the raw activeVector pointer and leave two tables referring
  // to one vector. copyTo is the way to duplicate a table, and its int result leaves room to
  // report a failure.
  ICC_subOneDimTable(const ICC_subOneDimTable&) = delete;
  ICC_subOneDimTable& operator=(const ICC_subOneDimTable&) = delete;

  // The caller makes sure channels x entries x precision bytes are there.
  int read(const void* memory, int fd, int entries, int precision, int channels);
  // The order here is precision, channels, entries, while read takes entries, precision, channels.
  // All of them are ints, so a mix-up compiles silently.
  int createIdentity(int precision, int channels, int entries);
  int copyTo(ICC_subOneDimTable& other) const;
  void evaluate(float* samples, int count) const;
  int serialize(void* buffer) const;
  int getEntryCount() const;
  // Gives 0 without an active vector, whatever entriesPerChannel holds; getChannelCount has no
  // such guard.
  int getEntriesPerChannel() const { return activeVector ? entriesPerChannel : 0; }
  int getChannelCount() const { return channelCount; }
  // The 0 for a missing table looks the same as a stored 0, so ask getEntriesPerChannel first
  // where the difference matters. The index is passed on unchecked.
  int getValue(int index) const { return activeVector ? activeVector->getValue(index) : 0; }

 private:
  void evaluate8(float* samples, int count) const;
  void evaluate16(float* samples, int count) const;
  void select(int precision);

  uint8_t channelCount = 0;
  ICC_supUINTVector* activeVector = nullptr;
  // Mutable so that const methods such as evaluate and serialize can call vector members that are
  // not const.
  mutable ICC_UINT8Vector entries8;
  mutable ICC_UINT16Vector entries16;
  int32_t entriesPerChannel = 0;
  int32_t lastIndex = 0;
  // Has the signature of evaluate8 and evaluate16, so the entry width can be settled once instead
  // of on each call. It starts out null, and calling through it in that state is undefined.
  void (ICC_subOneDimTable::*lookup)(float*, int) const = nullptr;
};

// Colour lookup table ------------------------------------------------------------------

class ICC_subLookupTable;

// A kernel writes the outputs of one located sample.
using ClutKernel = void (*)(const ICC_subLookupTable& table, float* sample, int base, const float* frac);

// Holds a grid with one node per combination of input positions and one value per output at each
// node. Three inputs of 17 points and three outputs give 17 x 17 x 17 x 3 = 14739 entries, so the
// size climbs steeply with the inputs. Interpolation is split in two: locate finds the cell of a
// sample, and a ClutKernel computes the outputs from it.
class ICC_subLookupTable {
 public:
  ICC_subLookupTable() = default;
  virtual ~ICC_subLookupTable();
  ICC_subLookupTable(const ICC_subLookupTable&) = delete;
  ICC_subLookupTable& operator=(const ICC_subLookupTable&) = delete;

  // A single grid count serves all inputs here and in readLut. readClut has no such parameter,
  // because a lutAtoB/lutBtoA element carries its own count for each input.
  int create(int precision, int inputs, int outputs, int gridPoints);
  // The caller makes sure the entries are inside its bytes.
  int readLut(const void* memory, int fd, int inputs, int outputs, int gridPoints, int precision);
  // The CLUT element of a lutAtoB/lutBtoA tag; available bounds the element.
  int readClut(const void* memory, int fd, int inputs, int outputs, uint32_t available);
  int copyTo(ICC_subLookupTable& other) const;
  // coordinates needs one element per input and values one per output; no length travels with
  // either pointer.
  int setNode(const int* coordinates, const int* values);
  int getNode(const int* coordinates, int* values) const;
  // Of the three evaluators this one alone is told the input space, so a choice of interpolation
  // that depends on the space can be made only here.
  void evaluate(uint32_t inputSpace, float* samples, int count) const;
  void evaluateMultilinear(float* samples, int count) const;
  void evaluateSimplex(float* samples, int count) const;
  int serialize(void* buffer) const;
  int getEntryCount() const;
  int getInputCount() const { return inputCount; }
  int getOutputCount() const { return outputCount; }
  // The bound of 16 is the array size, not inputCount, so an input beyond those in use reads its
  // slot, which starts at 0.
  uint8_t getGridPoints(int input) const { return input >= 0 && input < 16 ? gridPoints[input] : 0; }
  int getMaxValue() const { return maxValue; }

  // Kernel access.
  int outputs() const { return outputCount; }
  // No range check, as this is meant for the kernels' inner work: j has to be within 0 to 15.
  int offsetOfCorner(int j) const { return cornerOffset[j]; }
  ICC_supUINTVector* vector() const { return activeVector; }
  // bytes and words each go to their own vector without asking which one is active, so a kernel
  // has to use the accessor that fits the entry width of the table.
  const uint8_t* bytes(int index) const { return entries8.bytePointer(index); }
  const uint16_t* words(int index) const { return entries16.wordPointer(index); }

  // Entry count of a grid, or -1 beyond what a table may hold.
  static long long EntryCount(int inputs, int outputs, const uint8_t* gridPoints);

 private:
  void setup();
  // The two results are the base and frac arguments that a ClutKernel takes.
  void locate(const float* sample, int& base, float* frac) const;

  uint8_t inputCount = 0;
  uint8_t outputCount = 0;
  uint8_t gridPoints[16] = {};
  int32_t stride[16] = {};
  int32_t maxValue = 0;
  // Sixteen places are enough for a cell of four inputs, which has 2 x 2 x 2 x 2 = 16 corners;
  // three inputs need 8.
  int32_t cornerOffset[16] = {};
  int32_t cornerCount = 0;
  float scale[16] = {};
  uint8_t cornerBits[16][4] = {};
  ICC_supUINTVector* activeVector = nullptr;
  mutable ICC_UINT8Vector entries8;
  mutable ICC_UINT16Vector entries16;
  // Kernels are plain functions that receive the table as an argument, which is why the class has
  // public kernel accessors.
  ClutKernel multilinearKernel = nullptr;
  ClutKernel simplexKernel = nullptr;
};

// Kernel tables, indexed (inputs - 1) x 4 + (outputs - 1).
extern const ClutKernel MultilinearKernel[16];
// Simplex kernels come in one table per entry width, while the multilinear ones share a table.
// Three inputs and four outputs select (3 - 1) x 4 + (4 - 1) = 11. Four of each give 15, the last
// slot, so five inputs or outputs must not be looked up here.
extern const ClutKernel SimplexKernel8[16];
extern const ClutKernel SimplexKernel16[16];

// Table-domain encodings ------------------------------------------------------------

enum LutForm { kLutLegacy = 0, kLutVersion4 = 1 };

// form takes a LutForm value as a plain int next to precision, so swapping the two compiles
// silently. Samples are changed in place.
void EncodeLutInput(uint32_t space, float* samples, int count, int precision, int form);
void DecodeLutOutput(uint32_t space, float* samples, int count, int precision, int form);

// LUT tag types -------------------------------------------------------------------

class ICC_ttpLutBase : public ICC_ttpBase {
 public:
  ICC_ttpLutBase();
  ~ICC_ttpLutBase() override;

  // The three evaluators share one buffer for input and output, so samples needs room for
  // whichever of the two takes more channels.
  virtual void evaluate(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) = 0;
  virtual void evaluateSnapWhite(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) = 0;
  virtual void evaluateClut(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) = 0;

  int getInputCount() const { return inputCount; }
  int getOutputCount() const { return outputCount; }
  int getPrecision() const { return precision; }
  // Reports the first input only; the inputs of a lutAtoB/lutBtoA grid can differ, and getClut
  // gives the others.
  int getGridPoints() const { return clut.getGridPoints(0); }
  void applyMatrix(float* samples, int count) const;
  const ICC_subLookupTable& getClut() const { return clut; }
  const float* getMatrix() const { return matrix; }

 protected:
  uint8_t inputCount = 0;
  uint8_t outputCount = 0;
  // Has no default initialiser, so a constructor has to fill it before hasMatrix or applyMatrix
  // reads it. Twelve floats hold a 3 x 3 matrix and three offsets.
  float matrix[12];
  ICC_subLookupTable clut;
  int32_t precision = 0;
};

class ICC_ttpLut8_16 : public ICC_ttpLutBase {
 public:
  ICC_ttpLut8_16() = default;
  ~ICC_ttpLut8_16() override;

  uint32_t read(const void* memory, int fd, uint32_t size) override;
  int writeFile(const char* path) override;
  uint8_t* serialize(uint32_t* byteCount) override;
  void evaluate(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) override;
  void evaluateSnapWhite(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) override;
  void evaluateClut(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) override;

  int create(int precision, int inputs, int outputs, int gridPoints);
  // Goes straight to the grid and bypasses the input and output tables, so values are node entries
  // and not finished results.
  int setClutNode(const int* coordinates, const int* values) { return clut.setNode(coordinates, values); }
  int getClutNode(const int* coordinates, int* values) const { return clut.getNode(coordinates, values); }
  int copyTo(ICC_ttpLut8_16& other) const;
  const ICC_subOneDimTable& getInputTables() const { return inputTables; }
  const ICC_subOneDimTable& getOutputTables() const { return outputTables; }

 private:
  ICC_subOneDimTable inputTables;
  ICC_subOneDimTable outputTables;
};

// Serves both directions with one class: the chain pointer holds either chainAtoB or chainBtoA,
// and the three curve sets, the matrix and the grid are shared members.
class ICC_ttpLutAtoB_BtoA : public ICC_ttpLutBase {
 public:
  ICC_ttpLutAtoB_BtoA() = default;
  ~ICC_ttpLutAtoB_BtoA() override;

  uint32_t read(const void* memory, int fd, uint32_t size) override;
  int writeFile(const char* path) override;
  uint8_t* serialize(uint32_t* byteCount) override;
  void evaluate(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) override;
  void evaluateSnapWhite(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) override;
  void evaluateClut(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace) override;

  bool hasChain() const { return chain != nullptr; }
  // The first coefficient doubles as a marker: exactly -1.0f means that there is no matrix, and
  // any other value, 0 included, means that there is one.
  bool hasMatrix() const { return matrix[0] != -1.0f; }

 private:
  using Chain = void (ICC_ttpLutAtoB_BtoA::*)(uint32_t inputSpace, float* samples, int count);
  // A chain gets no output space, unlike evaluate, so any conversion that depends on it has to
  // happen outside the chain.
  void chainAtoB(uint32_t inputSpace, float* samples, int count);
  void chainBtoA(uint32_t inputSpace, float* samples, int count);
  // ICC_supCurve::evaluate treats one channel per call, so each channel needs a call of its own
  // with a shifted start pointer.
  void applyCurves(ICC_supCurve* curves, int channels, float* samples, int count);
  void applyClut(uint32_t inputSpace, float* samples, int count);
  uint32_t readCurves(ICC_supCurve* curves, int n, const void* memory, int fd, uint32_t available);

  Chain chain = nullptr;
  ICC_supCurve aCurves[16];
  ICC_supCurve mCurves[16];
  ICC_supCurve bCurves[16];
};

// Holds a LUT of either family behind one interface. Shared questions go through active, while
// operations that one family alone offers, such as setting grid nodes, need the typed pointer.
// Without an active LUT the inline getters answer 0 or null.
class ICC_supLut {
 public:
  ICC_supLut() = default;
  virtual ~ICC_supLut();
  ICC_supLut(const ICC_supLut&) = delete;
  ICC_supLut& operator=(const ICC_supLut&) = delete;

  uint32_t read(const void* memory, int fd, uint32_t size);
  // The tag type's evaluate returns nothing, so the int result here is the one place where a
  // caller can learn that there was nothing to evaluate with.
  int evaluate(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace);
  int evaluateSnapWhite(uint32_t inputSpace, float* samples, int count, uint32_t outputSpace);
  uint8_t* serialize(uint32_t* byteCount);
  uint32_t getType() const { return active ? active->getType() : 0; }
  int getInputCount() const { return active ? active->getInputCount() : 0; }
  int getOutputCount() const { return active ? active->getOutputCount() : 0; }
  int getPrecision() const { return active ? active->getPrecision() : 0; }
  int getGridPoints() const { return active ? active->getGridPoints() : 0; }
  int createLut8_16(int precision, int inputs, int outputs, int gridPoints);
  int setClutNode(const int* coordinates, const int* values);
  int getClutNode(const int* coordinates, int* values) const;
  int copyTo(ICC_supLut& other) const;
  ICC_ttpLutBase* getActive() const { return active; }
  void clear();

 private:
  ICC_ttpLutBase* active = nullptr;
  ICC_ttpLut8_16* lut8_16 = nullptr;
  ICC_ttpLutAtoB_BtoA* lutAtoB_BtoA = nullptr;
};
