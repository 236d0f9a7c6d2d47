// ICC_Profile: loading, building and evaluating a whole profile.
#include <cstring>
#include <new>

#include "icc/icc_profile.h"

// Owns a whole profile: it reads one from memory or a file, or builds one from tags, and then
// converts samples through the class object that fits it. Loading checks the header, the tag
// directory and the tag bounds before classifying the profile and creating that object, and finish
// marks success. Failures after the first argument checks go through reset, so a failed load
// leaves an empty profile, not the previous one. Conversions depend on the stored header PCS,
// intent and white.
ICC_ASICEmulator::~ICC_ASICEmulator() = default;

ICC_Profile::ICC_Profile() {
  std::memset(&header, 0, sizeof header);
  name.assign("null");
}

ICC_Profile::~ICC_Profile() {
  deleteClassObjects();
}

void ICC_Profile::deleteClassObjects() {
  delete mono;
  delete comMat;
  delete inputNCL;
  delete displayNCL;
  delete outputColor;
  delete deviceLink;
  delete colorSpaceConv;
  delete abstractProfile;
  delete namedColor;
  mono = nullptr;
  comMat = nullptr;
  inputNCL = nullptr;
  displayNCL = nullptr;
  outputColor = nullptr;
  deviceLink = nullptr;
  colorSpaceConv = nullptr;
  abstractProfile = nullptr;
  namedColor = nullptr;
  // classObject only aliases one of the nine slots, so it is cleared and not deleted.
  classObject = nullptr;
}

// Leaves intent and white as they are; load and the build methods set intent again afterwards.
void ICC_Profile::reset() {
  classCode = Unknown;
  name.assign("null");
  std::memset(&header, 0, sizeof header);
  directory.reset();
  deleteClassObjects();
  loaded = 0;
  id = 0;
}

namespace {
template <typename T>
ICC_prfBase* Make(T*& slot, ICC_IdentifyTag& d, const uint8_t* p, int fd, bool readTags) {
  delete slot;
  slot = new (std::nothrow) T();
  // A nonzero load result empties the slot, so callers see null for a failed allocation and a
  // rejected profile alike.
  if (slot && readTags && slot->load(d, p, fd)) {
    delete slot;
    slot = nullptr;
  }
  return slot;
}
}  // namespace

ICC_prfBase* ICC_Profile::makeClassObject(ProfileClassCode code, const uint8_t* p, int fd) {
  switch (code) {
    case MonoInput:
    case MonoDisplay:
    case MonoOutput:
      return Make(mono, directory, p, fd, true);
    case MatrixInput:
    case MatrixDisplay:
      return Make(comMat, directory, p, fd, true);
    case LutInput:
      return Make(inputNCL, directory, p, fd, true);
    case LutDisplay:
      return Make(displayNCL, directory, p, fd, true);
    case LutOutput:
      return Make(outputColor, directory, p, fd, true);
    case DeviceLink:
      return Make(deviceLink, directory, p, fd, true);
    case ColorSpaceConversion:
      // With readTags false, load is not called and the object gets no tags from the directory.
      return Make(colorSpaceConv, directory, p, fd, false);
    case AbstractProfile:
      return Make(abstractProfile, directory, p, fd, false);
    case NamedColor:
      return Make(namedColor, directory, p, fd, false);
    default:
      return nullptr;
  }
}

int ICC_Profile::load(const void* memory, int fd, uint32_t blockSize) {
  // A valid descriptor wins over memory, and blockSize then plays no part.
  const bool file = IsValidDescriptor(fd);
  const uint8_t* mem = file ? nullptr : static_cast<const uint8_t*>(memory);
  uint64_t block;
  ICC_Header h;
  if (file) {
    long length = ProfileFileLength(fd);
    if (length < 128 || ReadSource(nullptr, fd, &h, 128) != 128) {
      reset();
      return 1;
    }
    block = uint64_t(length);
  } else {
    if (!mem || blockSize < 128) {
      reset();
      return 1;
    }
    std::memcpy(&h, mem, 128);
    block = blockSize;
  }
  SwapHeader(&h);
  if (h.magic != icc::kMagic) {
    reset();
    return 1;
  }
  // The new header is still in the local h, so clearing the old state here does not lose it.
  reset();
  header = h;
  // Only the low 16 bits count: bytes 0, 0, 0, 3 give intent 3.
  intent = (int32_t(h.intent[2]) << 8) | h.intent[3];
  // Nothing is read beyond the block or the header's own size.
  uint64_t limit = h.size < block ? h.size : block;
  // The 128-byte header and the 4-byte tag count must both fit.
  if (limit < 132) {
    reset();
    return 1;
  }
  if (file && SeekProfileFileChecked(fd, 128) != 0) {
    reset();
    return 1;
  }
  if (ReadTagDirectory(directory, mem ? mem + 128 : nullptr, fd, uint32_t(limit - 128))) {
    reset();
    return 1;
  }
  for (int i = 0; i < directory.getCount(); ++i) {
    const ICC_TagEntry* e = directory.getEntry(i);
    // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits
    // and pass.
    if (uint64_t(e->offset) + e->size > limit) {
      reset();
      return 1;
    }
  }
  classCode = ClassifyProfile(directory, h.deviceClass, h.pcs, h.colorSpace);
  if (classCode == Unknown) {
    reset();
    return 1;
  }
  classObject = makeClassObject(classCode, mem ? mem + 128 : nullptr, fd);
  // Table shapes are compared with the header's spaces before any conversion can use them.
  if (!classObject || classObject->checkLutChannels(h.colorSpace, h.pcs)) {
    reset();
    return 1;
  }
  finish();
  return 0;
}

// Needs a non-null classObject. Each successful load or build takes a new id, so reloading the
// same file also changes it.
void ICC_Profile::finish() {
  classObject->setPcsWhite(white);
  loaded = 1;
  id = CMS_CounterColorProfile::nextId();
}

int ICC_Profile::loadFile(const char* path) {
  if (!path || !*path) return 1;
  int fd = OpenProfileFile(path);
  if (fd == -1 || fd == 0) return 1;
  int result = load(nullptr, fd, 0);
  CloseProfileFile(fd);
  // Set after load because reset overwrites the name; a failed load therefore keeps the path as
  // its name.
  name.assign(path);
  return result;
}

namespace {
// Turns three host-order words into big-endian bytes in place. On a little-endian machine D6 F6 00
// 00 becomes 00 00 F6 D6.
void IlluminantToBigEndian(ICC_Header& h) {
  for (int i = 0; i < 3; ++i) {
    uint32_t v;
    std::memcpy(&v, h.illuminant + 4 * i, 4);
    WriteBigEndian32(h.illuminant + 4 * i, v);
  }
}
}  // namespace

int ICC_Profile::buildDisplayProfile(const DisplayProfileTags& tags, const void* given) {
  if (!given) return 1;
  ICC_Header h;
  std::memcpy(&h, given, sizeof h);
  // Checked before reset, so an unsuitable header leaves the current profile untouched.
  if (h.magic != icc::kMagic || ChannelCount(h.colorSpace) != 3 || ChannelCount(h.pcs) != 3) return 1;
  reset();
  comMat = new (std::nothrow) ICC_prf3ComMat();
  if (!comMat) return 1;
  classObject = comMat;
  classCode = MatrixDisplay;
  if (comMat->build(tags)) {
    reset();
    return 1;
  }
  name.assign("sample - 3cm.icc");
  header = h;
  intent = 0;
  IlluminantToBigEndian(header);
  finish();
  return 0;
}

int ICC_Profile::buildOutputProfile(const OutputProfileTags& tags, const void* given) {
  if (!given) return 1;
  ICC_Header h;
  std::memcpy(&h, given, sizeof h);
  const int a = ChannelCount(h.colorSpace), b = ChannelCount(h.pcs);
  if (a < 1 || a > 4 || b < 1 || b > 4) return 1;
  // An untyped table passes only when it is optional; a typed one must match the channel counts
  // exactly. The gamut table takes PCS channels and gives one output.
  auto fits = [](const ICC_supLut& t, int in, int out, bool required) {
    if (!t.getType()) return !required;
    return t.getInputCount() == in && t.getOutputCount() == out;
  };
  if (!fits(tags.a2b0, a, b, true) || !fits(tags.b2a0, b, a, true) || !fits(tags.a2b1, a, b, false) ||
      !fits(tags.a2b2, a, b, false) || !fits(tags.b2a1, b, a, false) || !fits(tags.b2a2, b, a, false) ||
      !fits(tags.gamt, b, 1, true))
    return 1;
  reset();
  outputColor = new (std::nothrow) ICC_prfOutputColor();
  if (!outputColor) return 1;
  classObject = outputColor;
  classCode = LutOutput;
  if (outputColor->build(tags)) {
    reset();
    return 1;
  }
  name.assign("sample - outputcolor.icc");
  header = h;
  intent = 0;
  IlluminantToBigEndian(header);
  finish();
  return 0;
}

int ICC_Profile::setIntent(int32_t value) {
  int32_t previous = intent;
  intent = value;
  return previous;
}

void ICC_Profile::getIlluminant(float out[3]) const {
  for (int i = 0; i < 3; ++i) out[i] = ReadS15Fixed16(header.illuminant + 4 * i);
}

int ICC_Profile::getLutGridPoints() const {
  return classObject ? classObject->getLutGridPoints() : 0;
}
int ICC_Profile::getLutPrecision() const {
  return classObject ? classObject->getLutPrecision() : 0;
}

int ICC_Profile::toPCS(uint32_t inputSpace, float* samples, int count, uint32_t wantedPcs) {
  if (classCode == Unknown || !classObject) return 1;
  classObject->toPCS(inputSpace, samples, count, header.pcs, intent);
  // The class object works in the header's PCS, so conversion to the wanted one comes after it;
  // fromPCS converts before it.
  return convertPCS(samples, count, header.pcs, wantedPcs, white);
}

int ICC_Profile::fromPCS(uint32_t samplePcs, float* samples, int count, uint32_t outputSpace) {
  if (classCode == Unknown || !classObject) return 1;
  if (convertPCS(samples, count, samplePcs, header.pcs, white)) return 1;
  classObject->fromPCS(header.pcs, samples, count, outputSpace, intent);
  return 0;
}
