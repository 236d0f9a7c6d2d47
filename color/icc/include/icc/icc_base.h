// Identities, allocators, owned strings and the numeric layer of the ICC
// model: byte order, fixed point, Lab/XYZ encodings, PCS conversions,
// matrices, sample grids and the profile byte source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace icc {

constexpr uint32_t Sig(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint32_t(uint8_t(d));
}

// Colour spaces.
constexpr uint32_t kSigXYZ = Sig('X', 'Y', 'Z', ' ');
constexpr uint32_t kSigLab = Sig('L', 'a', 'b', ' ');
constexpr uint32_t kSigLuv = Sig('L', 'u', 'v', ' ');
constexpr uint32_t kSigYCbr = Sig('Y', 'C', 'b', 'r');
constexpr uint32_t kSigYxy = Sig('Y', 'x', 'y', ' ');
constexpr uint32_t kSigRGB = Sig('R', 'G', 'B', ' ');
constexpr uint32_t kSigHSV = Sig('H', 'S', 'V', ' ');
constexpr uint32_t kSigHLS = Sig('H', 'L', 'S', ' ');
constexpr uint32_t kSigCMY = Sig('C', 'M', 'Y', ' ');
constexpr uint32_t kSigCMYK = Sig('C', 'M', 'Y', 'K');
constexpr uint32_t kSigGRAY = Sig('G', 'R', 'A', 'Y');
constexpr uint32_t kSig2CLR = Sig('2', 'C', 'L', 'R');
constexpr uint32_t kSig3CLR = Sig('3', 'C', 'L', 'R');
constexpr uint32_t kSig4CLR = Sig('4', 'C', 'L', 'R');

// D50, the PCS white.
constexpr float kD50X = 0.9642f;
constexpr float kD50Y = 1.0f;
constexpr float kD50Z = 0.8249f;

}  // namespace icc

// ---------------------------------------------------------------------------
// Identity

class CMS_Unification {
 public:
  CMS_Unification() = default;
  virtual ~CMS_Unification();
  virtual int32_t getObjectType();
  virtual int32_t getObjectSubtype();
  virtual uint32_t getObjectId();

  uint8_t flag = 0;
  uint8_t errorFlag = 0;
};

class CMS_CounterColorProfile : public CMS_Unification {
 public:
  ~CMS_CounterColorProfile() override;
  // Next profile id; skips 0 when the counter wraps.
  static uint32_t nextId();
  // Test hook: sets the counter's current value.
  static void setCounterForTesting(uint32_t value);
};

class CMS_CounterASICTable : public CMS_Unification {
 public:
  ~CMS_CounterASICTable() override;
  static uint32_t nextId();
  static void setCounterForTesting(uint32_t value);
};

class CMS_ProfileMemoryManager {
 public:
  virtual ~CMS_ProfileMemoryManager();
  static CMS_ProfileMemoryManager* create();
  static void destroy(CMS_ProfileMemoryManager* manager);
  void* allocate(size_t bytes);
  void deallocate(void* p);

  CMS_Unification* owner = nullptr;
  int32_t mode = 0;

 protected:
  CMS_ProfileMemoryManager();
};

class ICC_String {
 public:
  ICC_String() = default;
  virtual ~ICC_String();
  ICC_String(const ICC_String&) = delete;
  ICC_String& operator=(const ICC_String&) = delete;

  int assign(const char* text);
  int resize(uint32_t n);
  const char* getText() const { return data; }
  uint32_t getLength() const { return length; }
  char getAt(uint32_t pos) const { return pos < length ? data[pos] : 0; }
  void setAt(uint32_t pos, char ch) {
    if (pos < length) data[pos] = ch;
  }
  int copyTo(ICC_String& other) const;
  // Raw byte access for the tag readers (length bytes).
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(data); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(data); }

 private:
  char* data = nullptr;
  uint32_t length = 0;
};

// ---------------------------------------------------------------------------
// PCS white holder and conversions

class ICC_ColorConversion {
 public:
  ICC_ColorConversion();
  virtual ~ICC_ColorConversion();
  virtual uint32_t getObjectId() = 0;

  // Converts samples between 'XYZ ' and 'Lab ' with the given white.
  int convertPCS(float* samples, int count, uint32_t from, uint32_t to, const float white[3]);

  float white[3];
};

void XYZToLab(float* samples, int count, const float white[3]);
void LabToXYZ(float* samples, int count, const float white[3]);

// Lab and XYZ encodings.
void EncodeLab16(const float* samples, uint16_t* out, int count);
void ScaleLabTo16(float* samples, int count);
void EncodeLab8(const float* samples, uint8_t* out, int count);
void ScaleLabFrom16(float* samples, int count);
void DecodeLab8(const uint8_t* in, float* samples, int count);
void DecodeXYZ(float* samples, int count, int precision);
void EncodeXYZ(float* samples, int count, int precision);

// Byte order and fixed point.
void SwapBytes16(void* p);
void SwapBytes32(void* p);
uint32_t ReadBigEndian32(const void* p);
uint16_t ReadBigEndian16(const void* p);
void WriteBigEndian32(void* p, uint32_t v);
void WriteBigEndian16(void* p, uint16_t v);
void SignatureToText(uint32_t signature, char out[5]);
float ReadS15Fixed16(const void* bytes);
void WriteS15Fixed16(float value, void* bytes);
float ReadU8Fixed8(const void* bytes);
float RoundHalfUp(float x);

// Channels of a colour-space signature; 0 for unknown spaces.
uint8_t ChannelCount(uint32_t signature);

// Matrices, row-major.
void ApplyMatrix3x3(const float m[9], float* samples, int count);
void MultiplyMatrix3x3(const double a[9], const double b[9], double out[9]);
int InvertMatrix3x3(const float in[9], float out[9]);
int InvertMatrix3x3Double(const double in[9], double out[9]);

// Sample grids; the caller frees the result with delete[].
float* MakePcsGrid(uint32_t pcs, int precision);
float* MakeDeviceGrid(int channels, int gridPoints, int* count);
float* MakeDeviceGrid16(int channels, int gridPoints, int* count);

// ---------------------------------------------------------------------------
// Profile byte source: a memory pointer and a descriptor; a descriptor of 0
// or -1 means the bytes come from memory.

inline bool IsValidDescriptor(int fd) {
  return fd != 0 && fd != -1;
}

int OpenProfileFile(const char* path);
void CloseProfileFile(int fd);
long SeekProfileFile(int fd, long offset);
long SeekProfileFileBy(int fd, long distance);
int SeekProfileFileChecked(int fd, long offset);
int TellProfileFile(int fd, long* position);
// Length of the open file, -1 when it cannot be had; the position is kept.
long ProfileFileLength(int fd);
int ReadSource(const void* memory, int fd, void* destination, uint32_t n);
uint32_t PeekSignature(int fd);
float ReadS15Fixed16FromFile(int fd);
