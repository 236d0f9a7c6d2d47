// Per-channel one-dimensional tables of lut8/lut16 tags.
#include "icc/icc_lut.h"

// Holds lookup entries channel after channel in one block and passes samples through them with
// linear interpolation. select() sets the active store and the matching lookup function together,
// and evaluate() relies on that pairing. The table is filled by read(), createIdentity() or
// copyTo(); while no store is selected, evaluate() leaves the samples unchanged.
ICC_subOneDimTable::~ICC_subOneDimTable() = default;

void ICC_subOneDimTable::select(int p) {
  if (p == 1) {
    activeVector = &entries8;
    lookup = &ICC_subOneDimTable::evaluate8;
  } else {
    activeVector = &entries16;
    lookup = &ICC_subOneDimTable::evaluate16;
  }
}

int ICC_subOneDimTable::read(const void* memory, int fd, int entries, int precision, int channels) {
  if (precision != 1 && precision != 2) return 0;
  if (channels < 1 || channels > 255 || entries < 1) return 0;
  if (precision == 1 && entries != 256) return 0;  // 8-bit tables always hold 256 entries
  long long n = (long long)entries * channels;
  // The product is made in 64 bits, and half the int range is the limit because two-byte entries
  // double it below.
  if (n > 0x7fffffff / 2) return 0;
  select(precision);
  int bytes = int(n) * precision;
  if (activeVector->resize(int(n)) || activeVector->readFrom(memory, fd, bytes) != bytes) {
    // A table that could not be read is not left half filled.
    activeVector->resize(0);
    activeVector = nullptr;
    lookup = nullptr;
    channelCount = 0;
    return 0;
  }
  activeVector->swapBytes();
  channelCount = uint8_t(channels);
  entriesPerChannel = int(n) / channels;
  lastIndex = entriesPerChannel - 1;
  return bytes;
}

int ICC_subOneDimTable::createIdentity(int precision, int channels, int entries) {
  if (channels < 1 || channels > 255) return 1;
  int top;
  if (precision == 1) {
    // The caller's entry count is ignored for 8 bits, since evaluate8() steps exactly 256 entries
    // from one channel to the next.
    entries = 256;
    top = 255;
  } else {
    // The ramp below divides by entries - 1, so a single entry cannot be allowed.
    if (entries < 2 || entries > 65536) return 1;
    top = 65535;
  }
  select(precision == 1 ? 1 : 2);
  channelCount = uint8_t(channels);
  int n = entries * channels;
  if (activeVector->resize(n)) return 1;
  // The remainder restarts the ramp for each channel: three 16-bit entries become 0, 32767 and
  // 65535. The product needs 64 bits, since 65535 * 65535 does not fit an int.
  for (int i = 0; i < n; ++i) activeVector->setValue(i, int((long long)top * (i % entries) / (entries - 1)));
  entriesPerChannel = n / channels;
  lastIndex = entriesPerChannel - 1;
  return 0;
}

int ICC_subOneDimTable::copyTo(ICC_subOneDimTable& other) const {
  if (!activeVector) return 1;
  if (&other == this) return 0;
  int failed;
  if (activeVector == &entries8) {
    // The target selects its own store; copying activeVector would leave it pointing into the
    // source object.
    other.select(1);
    failed = entries8.copyTo(other.entries8);
  } else {
    other.select(2);
    failed = entries16.copyTo(other.entries16);
  }
  if (failed) {
    // A failed copy leaves no store selected, so the target passes samples through unchanged.
    other.activeVector = nullptr;
    other.lookup = nullptr;
    return 1;
  }
  other.channelCount = channelCount;
  other.entriesPerChannel = entriesPerChannel;
  other.lastIndex = lastIndex;
  return 0;
}

void ICC_subOneDimTable::evaluate(float* samples, int count) const {
  if (lookup && activeVector && activeVector->getCount() > 0) (this->*lookup)(samples, count);
}

void ICC_subOneDimTable::evaluate8(float* samples, int count) const {
  const uint8_t* e = entries8.bytePointer(0);
  const int channels = channelCount < 4 ? channelCount : 4;
  for (int s = 0; s < count; ++s, samples += 4) {
    for (int c = 0; c < channels; ++c) {
      const uint8_t* t = e + c * 256;
      float x = samples[c];
      // The top is handled apart because t[i + 1] would lie beyond this channel's entries. A NaN
      // fails both comparisons and takes the first entry.
      if (x >= 255.0f) {
        samples[c] = t[255];
      } else if (!(x > 0)) {
        samples[c] = t[0];
      } else {
        int i = int(x);
        float f = x - float(i);
        // x = 10.25 takes a quarter of entry 11 and three quarters of entry 10.
        samples[c] = float(t[i + 1]) * f + float(t[i]) * (1.0f - f);
      }
    }
  }
}

void ICC_subOneDimTable::evaluate16(float* samples, int count) const {
  const uint16_t* e = entries16.wordPointer(0);
  // Turns a 16-bit code into an entry position: with 256 entries the factor is 1 / 257, so code
  // 32896 falls on entry 128.
  const float factor = float(entriesPerChannel - 1) / 65535.0f;
  const float last = float(lastIndex);
  const int channels = channelCount < 4 ? channelCount : 4;
  for (int s = 0; s < count; ++s, samples += 4) {
    for (int c = 0; c < 4; ++c) samples[c] *= factor;
    for (int c = 0; c < channels; ++c) {
      const uint16_t* t = e + c * entriesPerChannel;
      float x = samples[c];
      // With a single entry both factor and last are 0, so finite samples end here and t[i + 1] is
      // not touched.
      if (x >= last) {
        samples[c] = t[lastIndex];
      } else if (!(x > 0)) {
        samples[c] = t[0];
      } else {
        int i = int(x);
        samples[c] = (float(t[i + 1]) - float(t[i])) * (x - float(i)) + float(t[i]);
      }
    }
  }
}

int ICC_subOneDimTable::serialize(void* buffer) const {
  return activeVector ? activeVector->serialize(buffer) : 0;
}

int ICC_subOneDimTable::getEntryCount() const {
  return activeVector ? int(channelCount) * entriesPerChannel : 0;
}
