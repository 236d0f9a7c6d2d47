// Profiles: header, tag directory and classification, the profile class
// objects, tag lists and ICC_Profile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "icc/icc_base.h"
#include "icc/icc_lut.h"
#include "icc/icc_tags.h"
#include "icc/icc_vector.h"

namespace icc {
// In an ICC profile this signature stands at byte 36 of the header, and the kClass values below
// are those of the header's deviceClass field.
constexpr uint32_t kMagic = Sig('a', 'c', 's', 'p');
constexpr uint32_t kClassScanner = Sig('s', 'c', 'n', 'r');
constexpr uint32_t kClassMonitor = Sig('m', 'n', 't', 'r');
constexpr uint32_t kClassPrinter = Sig('p', 'r', 't', 'r');
constexpr uint32_t kClassLink = Sig('l', 'i', 'n', 'k');
constexpr uint32_t kClassSpace = Sig('s', 'p', 'a', 'c');
constexpr uint32_t kClassAbstract = Sig('a', 'b', 's', 't');
constexpr uint32_t kClassNamed = Sig('n', 'm', 'c', 'l');
// A directory takes 4 bytes for the count and 12 for each entry, so 100 tags occupy 4 + 100 x 12 =
// 1204 bytes.
constexpr int kMaxTags = 100;
// Sizes the two slot arrays of ICC_IdentifyTag; a required set with more signatures than this
// would not fit.
constexpr int kMaxRequired = 20;
constexpr int kMaxTagListEntries = 20;
}  // namespace icc

// Header --------------------------------------------------------------------------------

// The 128-byte header in its in-memory form (after SwapHeader).
struct ICC_Header {
  uint32_t size;
  uint32_t cmmType;
  // Kept as bytes because the parts of the version are read one by one; the first byte is the
  // major version.
  uint8_t version[4];  // as stored
  uint32_t deviceClass;
  uint32_t colorSpace;
  uint32_t pcs;
  uint16_t date[6];
  uint32_t magic;
  uint32_t platform;
  // Two halves of one 32-bit field of the format; the first element covers the two bytes stored
  // first, which are the high half in a big-endian file.
  uint16_t flags[2];
  uint32_t manufacturer;
  uint32_t model;
  uint16_t attributes[4];
  uint8_t intent[4];       // as stored, big-endian
  // Three numbers of four bytes each, to be assembled by hand. The bytes 00 00 F6 D6 are 63190,
  // and 63190 / 65536 = 0.9642, the X of D50.
  uint8_t illuminant[12];  // as stored, big-endian s15Fixed16
  uint32_t creator;
  uint32_t profileId[4];
  uint32_t reserved[7];
};
// The struct is laid over raw header bytes, so neither padding nor a changed field may move
// anything. The last field starts at 100 and takes 7 x 4 = 28 bytes, which ends at 128.
static_assert(sizeof(ICC_Header) == 128);
static_assert(offsetof(ICC_Header, deviceClass) == 12);
static_assert(offsetof(ICC_Header, date) == 24);
static_assert(offsetof(ICC_Header, magic) == 36);
static_assert(offsetof(ICC_Header, flags) == 44);
static_assert(offsetof(ICC_Header, attributes) == 56);
static_assert(offsetof(ICC_Header, intent) == 64);
static_assert(offsetof(ICC_Header, illuminant) == 68);
static_assert(offsetof(ICC_Header, creator) == 80);
static_assert(offsetof(ICC_Header, profileId) == 84);
static_assert(offsetof(ICC_Header, reserved) == 100);

// Gets no length, so the pointer has to lead to a full 128-byte header.
void SwapHeader(void* header);
void* InitHeader(void* header);

// Tag directory ---------------------------------------------------------------------------

struct ICC_TagEntry {
  uint32_t signature;
  // In the ICC format this counts from the start of the profile, header included. With a pointer
  // just behind the header, 128 has to be taken off: offset 300 lies 172 bytes after it.
  uint32_t offset;
  uint32_t size;
};
// Matches the stored entry of three 32-bit words, so entry i starts i x 12 bytes after the tag
// count.
static_assert(sizeof(ICC_TagEntry) == 12);

// Finer than the header's device class: a display profile, for instance, is split by the model it
// uses into MonoDisplay, MatrixDisplay and LutDisplay. The enum is unscoped, so names such as
// Unknown are visible globally.
enum ProfileClassCode : uint32_t {
  Unknown = 0,
  MonoInput = 1,
  MatrixInput = 2,
  LutInput = 3,
  MonoDisplay = 4,
  MatrixDisplay = 5,
  LutDisplay = 6,
  MonoOutput = 7,
  LutOutput = 8,
  DeviceLink = 9,
  ColorSpaceConversion = 10,
  AbstractProfile = 11,
  NamedColor = 12,
};

// Keeps the tag directory and, beside it, a table of the tags that a profile class requires. Two
// kinds of number are in use: an index counts directory entries, a slot counts the signatures of
// the required set. Both are ints, so passing one for the other compiles. getRequiredIndex turns a
// slot into an index.
class ICC_IdentifyTag {
 public:
  ICC_IdentifyTag() = default;
  virtual ~ICC_IdentifyTag();
  ICC_IdentifyTag(const ICC_IdentifyTag&) = delete;
  ICC_IdentifyTag& operator=(const ICC_IdentifyTag&) = delete;

  void reset();
  int findTag(uint32_t signature) const;
  const uint8_t* getTagData(int index, const uint8_t* afterHeader) const;
  const uint8_t* getRequiredTagData(int slot, const uint8_t* afterHeader) const;
  int seekTag(int index, int fd) const;
  int seekRequiredTag(int slot, int fd) const;
  uint32_t getTagSize(int index) const;
  uint32_t getRequiredTagSize(int slot) const;
  bool tagsDiffer(int i, int j) const;
  int resolveRequiredTag(int slot);
  // The slots start at 0, which is also a valid directory index, so an answer means something only
  // for a slot that checkSet has filled. Slots outside the array give -1.
  int getRequiredIndex(int slot) const {
    return slot >= 0 && slot < icc::kMaxRequired ? requiredIndices[slot] : -1;
  }
  int getCount() const { return count; }
  // Accepts what getRequiredIndex returns without a test in between: slot 20 gives -1 there and
  // null here. The pointer leads into the directory's own array.
  const ICC_TagEntry* getEntry(int index) const {
    return index >= 0 && index < count ? &entries[index] : nullptr;
  }
  // Checks one required set: writes the slots, resolves them; true when none is missing.
  bool checkSet(const uint32_t* signatures, int total, int checked);

  // A friend because it fills the private count and entries, for which there is no setter.
  friend int ReadTagDirectory(ICC_IdentifyTag& directory, const void* tagCount, int fd, uint32_t available);

 private:
  int32_t count = 0;
  ICC_TagEntry* entries = nullptr;
  uint32_t requiredSignatures[icc::kMaxRequired] = {};
  int32_t requiredIndices[icc::kMaxRequired] = {};
  int32_t requiredCount = 0;
};

// Reads the tag count and entries; available bounds the bytes from tagCount.
int ReadTagDirectory(ICC_IdentifyTag& directory, const void* tagCount, int fd, uint32_t available);
// The directory is not const, since checkSet writes the required slots while a set is tested; a
// call can therefore change what the getRequired methods answer. Note that pcs comes before
// colorSpace, the reverse of the header's order, and both are uint32_t.
ProfileClassCode ClassifyProfile(ICC_IdentifyTag& directory, uint32_t deviceClass, uint32_t pcs,
                                 uint32_t colorSpace);

// Tag lists ----------------------------------------------------------------------------------

struct TagList {
  TagList() = default;
  ~TagList();
  TagList(const TagList&) = delete;
  TagList& operator=(const TagList&) = delete;

  // Has to come before setSignature and setData, because count starts at 0 and the arrays are null
  // until then.
  int create(uint32_t n);
  int setSignature(uint32_t index, uint32_t signature);
  // size is the tag's own length, without padding. LayoutProfile adds what the alignment needs:
  // after a tag of 13 bytes the next one starts 16 bytes on.
  int setData(uint32_t index, const uint8_t* bytes, uint32_t size);
  void clear();

  uint32_t count = 0;
  // entries, blobs and sharedFrom are parallel arrays: position i in each belongs to the same tag,
  // so they have to be allocated and released together.
  ICC_TagEntry* entries = nullptr;
  uint8_t** blobs = nullptr;
  // Signed, unlike the other indices of the list, so a negative number can stand apart from any
  // tag position.
  int32_t* sharedFrom = nullptr;
};

// Lays a header (in-memory form) and a tag list out as profile bytes: header,
// directory, then the tags on four-byte boundaries, shared tags at one offset.
// New buffer owned by the caller (delete[]), or null.
uint8_t* LayoutProfile(const void* header, const TagList& tags, uint32_t* size);

// Tag sets of the builds ---------------------------------------------------------------------

struct DisplayProfileTags {
  // Members are held by value and cannot be copied, so a set is filled in place by the caller and
  // handed to the build methods by const reference.
  ICC_supDescription desc;
  ICC_ttpXYZ rXYZ, gXYZ, bXYZ;
  ICC_supCurve rTRC, gTRC, bTRC;
  ICC_ttpXYZ wtpt;
  ICC_ttpText cprt;
  ICC_ttpS15Fixed16Chromatic chad;
};

// The digit in a LUT name is the ICC rendering intent: 0 perceptual, 1 colorimetric, 2 saturation.
// The gamut table gamt exists once for all intents.
struct OutputProfileTags {
  ICC_supDescription desc;
  ICC_supLut a2b0, b2a0, gamt, a2b1, b2a1, a2b2, b2a2;
  ICC_ttpXYZ wtpt;
  ICC_ttpText cprt;
  ICC_ttpS15Fixed16Chromatic chad;
};

// Profile classes --------------------------------------------------------------------------

class ICC_prfBase {
 public:
  ICC_prfBase() = default;
  virtual ~ICC_prfBase();
  ICC_prfBase(const ICC_prfBase&) = delete;
  ICC_prfBase& operator=(const ICC_prfBase&) = delete;

  // The base gives a body to each virtual method, so a class overrides just what its tags support.
  // The gamut check and the grid sampling are overridden by ICC_prfOutputColor alone.
  virtual int evaluateGamut(float* samples, int count);
  virtual int samplePcsGrid(uint8_t flag, int intent, uint32_t deviceSpace, uint32_t pcs, float** out,
                            int* count);
  virtual int serialize(TagList& list);
  // Converts in place. In both directions the first argument names the space the samples arrive in
  // and the later one the space they leave in, so toPCS ends with pcs and fromPCS starts with it.
  virtual void toPCS(uint32_t inputSpace, float* samples, int count, uint32_t pcs, int intent);
  virtual void fromPCS(uint32_t pcs, float* samples, int count, uint32_t outputSpace, int intent);
  virtual void printCprt(FILE* out = stdout);
  virtual void printDescription(FILE* out = stdout);
  // ICC_prf3ComMat is the one class here that overrides this, being the one with a curve per
  // colour channel.
  virtual int getTrcTable(uint16_t* table, int channel, int32_t* out);
  // Reads the class's tags; 0 ok, 1 failure.
  virtual int load(ICC_IdentifyTag& directory, const uint8_t* afterHeader, int fd);

  // Not virtual: it is the part of loading that classes can share, to be called from their own
  // load with the same three arguments.
  int loadCommonTags(ICC_IdentifyTag& directory, const uint8_t* afterHeader, int fd);
  void setPcsWhite(const float white[3]);
  int checkLutChannels(uint32_t colorSpace, uint32_t pcs) const;
  int getLutGridPoints() const;
  int getLutPrecision() const;

  // The pointer members start out null and stay so for a tag that is absent, so test them before
  // use. cprt is a value and needs no test.
  ICC_supDescription* mfgDesc = nullptr;
  ICC_supDescription* modelDesc = nullptr;
  ICC_supDescription* desc = nullptr;
  // Held as the media white type, which adds the PCS white to the stored XYZ value; the build sets
  // carry a plain ICC_ttpXYZ.
  ICC_ttpXYZMediaWhite* wtpt = nullptr;
  ICC_ttpText cprt;
  ICC_supLut* a2b0 = nullptr;
  ICC_supLut* b2a0 = nullptr;
  ICC_supLut* a2b1 = nullptr;
  ICC_supLut* b2a1 = nullptr;
  ICC_supLut* a2b2 = nullptr;
  ICC_supLut* b2a2 = nullptr;
  ICC_ttpS15Fixed16Chromatic* chad = nullptr;

 protected:
  // White of the PCS conversions: wtpt's PCS white, D50 without one.
  void pcsWhite(float out[3]) const;
  // Runs step on the samples as XYZ, with a Lab detour for a Lab PCS.
  template <typename Step>
  void inXYZ(uint32_t pcs, float* samples, int count, Step step);
  int copyCommon(const ICC_supDescription& d, const ICC_ttpXYZ& w, const ICC_ttpText& c,
                 const ICC_ttpS15Fixed16Chromatic& ch);
  // Adds the intent tables of one direction to a tag list being collected.
  bool collectLuts(struct PendingTags& pending, bool atob);
};

// Models a device with one channel through a single curve; the two private helpers take the PCS
// but no intent, so the intent has no influence on them.
class ICC_prfMono : public ICC_prfBase {
 public:
  int load(ICC_IdentifyTag& directory, const uint8_t* afterHeader, int fd) override;
  void toPCS(uint32_t inputSpace, float* samples, int count, uint32_t pcs, int intent) override;
  void fromPCS(uint32_t pcs, float* samples, int count, uint32_t outputSpace, int intent) override;

  ICC_supCurve grayTRC;

 private:
  void grayToPCS(float* samples, int count, uint32_t pcs);
  void pcsToGray(float* samples, int count, uint32_t pcs);
};

// Describes a three-channel device by a curve per channel and a 3 x 3 matrix. Towards the PCS the
// curves come first and the matrix second; the way back applies the inverse matrix and then the
// inverse curves. load and build are the two ways to fill it.
class ICC_prf3ComMat : public ICC_prfBase {
 public:
  int load(ICC_IdentifyTag& directory, const uint8_t* afterHeader, int fd) override;
  void toPCS(uint32_t inputSpace, float* samples, int count, uint32_t pcs, int intent) override;
  void fromPCS(uint32_t pcs, float* samples, int count, uint32_t outputSpace, int intent) override;
  int serialize(TagList& list) override;
  int getTrcTable(uint16_t* table, int channel, int32_t* out) override;
  int build(const DisplayProfileTags& tags);

  ICC_ttpXYZ rXYZ, gXYZ, bXYZ;
  ICC_supCurve rTRC, gTRC, bTRC;
  // Both matrices follow from the three XYZ tags, so a change to a tag leaves them stale until
  // makeMatrix has run again.
  float matrix[9] = {};
  float inverseMatrix[9] = {};

 private:
  // Takes no arguments and so works from the members alone. The int result matters because a
  // matrix with determinant 0 has no inverse, for example when two colorants are equal.
  int makeMatrix();
  void deviceToXYZ(float* samples, int count);
  void xyzToDevice(float* samples, int count);
};

class ICC_prfInputNCL : public ICC_prfBase {
 public:
  int load(ICC_IdentifyTag& directory, const uint8_t* afterHeader, int fd) override;
  // Input profiles convert one way here: the samples stay as they are, and the void result gives
  // the caller no sign of it.
  void fromPCS(uint32_t, float*, int, uint32_t, int) override {}
};

// Overrides nothing but load, so both conversion directions run through the base class.
class ICC_prfDisplayNCL : public ICC_prfBase {
 public:
  int load(ICC_IdentifyTag& directory, const uint8_t* afterHeader, int fd) override;
};

// Adds a gamut table and an optional gray curve to the base's LUTs, and with them the gamut check
// and the grid sampling.
class ICC_prfOutputColor : public ICC_prfBase {
 public:
  ~ICC_prfOutputColor() override;
  int load(ICC_IdentifyTag& directory, const uint8_t* afterHeader, int fd) override;
  int evaluateGamut(float* samples, int count) override;
  int samplePcsGrid(uint8_t flag, int intent, uint32_t deviceSpace, uint32_t pcs, float** out,
                    int* count) override;
  int serialize(TagList& list) override;
  int build(const OutputProfileTags& tags);

  ICC_supLut gamt;
  // A pointer here, so null can mean that the profile has no gray curve; ICC_prfMono, which cannot
  // work without one, holds it by value.
  ICC_supCurve* grayTRC = nullptr;
};

// A link joins two device spaces and works in one direction, so toPCS does the whole conversion
// and fromPCS leaves the samples alone. In a link the header's pcs field names the output space.
class ICC_prfDeviceLink : public ICC_prfBase {
 public:
  int load(ICC_IdentifyTag& directory, const uint8_t* afterHeader, int fd) override;
  void toPCS(uint32_t inputSpace, float* samples, int count, uint32_t pcs, int intent) override;
  void fromPCS(uint32_t, float*, int, uint32_t, int) override {}
  int serialize(TagList& list) override;

  ICC_ttpProfSeqDesc sequence;
};

// Classes that read no tags and leave samples as they are.
class ICC_prfColorSpaceConv : public ICC_prfBase {
 public:
  void toPCS(uint32_t, float*, int, uint32_t, int) override {}
  void fromPCS(uint32_t, float*, int, uint32_t, int) override {}
};
class ICC_prfAbstract : public ICC_prfBase {
 public:
  void toPCS(uint32_t, float*, int, uint32_t, int) override {}
  void fromPCS(uint32_t, float*, int, uint32_t, int) override {}
};
class ICC_prfNamedColor : public ICC_prfBase {
 public:
  void toPCS(uint32_t, float*, int, uint32_t, int) override {}
  void fromPCS(uint32_t, float*, int, uint32_t, int) override {}
};

// Profile -----------------------------------------------------------------------------------

class ICC_ASICEmulator : public CMS_CounterASICTable, public ICC_ColorConversion {
 public:
  ICC_ASICEmulator() = default;
  ~ICC_ASICEmulator() override;
  // Type 4 with subtype 0 distinguishes this object from ICC_Profile, which answers 1 and 1.
  int32_t getObjectType() override { return 4; }
  int32_t getObjectSubtype() override { return 0; }
  uint32_t getObjectId() override { return id; }

  uint32_t id = 0;
  uint8_t flags[3] = {0, 0, 0};
  int32_t layout[7] = {4, 64, 68, 1024, 1028, 1088, 1092};
  ICC_UINT8Vector table;
  int32_t marker = -1;
};

// Ties the parts together: the header and directory describe the profile, ClassifyProfile reduces
// them to a class code, and makeClassObject turns the code into the object that does the
// conversions. Callers either load an existing profile or build one from a tag set.
class ICC_Profile : public CMS_CounterColorProfile, public ICC_ColorConversion {
 public:
  ICC_Profile();
  ~ICC_Profile() override;
  int32_t getObjectType() override { return 1; }
  int32_t getObjectSubtype() override { return 1; }
  uint32_t getObjectId() override { return id; }
  // Takes no intent, unlike the method of the class object, so a caller states it beforehand
  // through setIntent. The int result can report a failure that the class object's void method
  // cannot.
  virtual int toPCS(uint32_t inputSpace, float* samples, int count, uint32_t wantedPcs);
  virtual int fromPCS(uint32_t samplePcs, float* samples, int count, uint32_t outputSpace);

  void reset();
  // From memory (fd -1 or 0): blockSize is the size of the caller's block,
  // and nothing outside it, the header's size or a tag's size is read.
  // From a file: the profile starts at offset 0 and blockSize is ignored.
  int load(const void* memory, int fd, uint32_t blockSize);
  int loadFile(const char* path);
  int buildDisplayProfile(const DisplayProfileTags& tags, const void* header);
  int buildOutputProfile(const OutputProfileTags& tags, const void* header);
  int setIntent(int32_t value);
  int32_t getIntent() const { return intent; }
  // Delivers floats, while the header keeps the illuminant as big-endian bytes; use this instead
  // of reading the header field.
  void getIlluminant(float out[3]) const;
  uint32_t getDeviceClass() const { return header.deviceClass; }
  uint32_t getColorSpace() const { return header.colorSpace; }
  uint32_t getPCS() const { return header.pcs; }
  int getLutGridPoints() const;
  int getLutPrecision() const;

  const ICC_Header& getHeader() const { return header; }
  ProfileClassCode getClassCode() const { return classCode; }
  ICC_prfBase* getClassObject() const { return classObject; }
  const ICC_String& getName() const { return name; }
  int32_t isLoaded() const { return loaded; }
  const ICC_IdentifyTag& getDirectory() const { return directory; }

 private:
  void deleteClassObjects();
  ICC_prfBase* makeClassObject(ProfileClassCode code, const uint8_t* afterHeader, int fd);
  void finish();

  uint32_t id = 0;
  ICC_String name;
  // Has no default initialiser, unlike the members around it, so the constructor has to give it
  // defined contents before the getters read it.
  ICC_Header header;
  ICC_IdentifyTag directory;
  int32_t intent = 0;
  ProfileClassCode classCode = Unknown;
  // Refers through the base class to the object in use, while the typed pointers below keep its
  // exact class. There are nine of them for twelve known class codes, so one class can serve
  // several codes.
  ICC_prfBase* classObject = nullptr;
  ICC_prfMono* mono = nullptr;
  ICC_prf3ComMat* comMat = nullptr;
  ICC_prfInputNCL* inputNCL = nullptr;
  ICC_prfDisplayNCL* displayNCL = nullptr;
  ICC_prfOutputColor* outputColor = nullptr;
  ICC_prfDeviceLink* deviceLink = nullptr;
  ICC_prfColorSpaceConv* colorSpaceConv = nullptr;
  ICC_prfAbstract* abstractProfile = nullptr;
  ICC_prfNamedColor* namedColor = nullptr;
  int32_t loaded = 0;
  ICC_ASICEmulator asicEmulator;
};
