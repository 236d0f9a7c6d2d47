// Tag types: the tag base, 'curv' and 'para' curves with their holder, and
// the description, text, XYZ, s15Fixed16 array, 'chad' and 'pseq' tags.
//
// Readers take a memory pointer, a descriptor (0 or -1: memory) and the
// number of bytes the tag may occupy; they return the bytes taken, 0 on
// failure, and never read beyond the bytes they were given.
#pragma once

#include <cstdint>
#include <cstdio>

#include "icc/icc_base.h"
#include "icc/icc_vector.h"

namespace icc {
// A type signature is the first word of a tag's data and tells how to read the rest; the signature
// in the directory says what the tag is for. 'XYZ ' needs its space to fill four bytes.
constexpr uint32_t kTypeCurv = Sig('c', 'u', 'r', 'v');
constexpr uint32_t kTypePara = Sig('p', 'a', 'r', 'a');
constexpr uint32_t kTypeDesc = Sig('d', 'e', 's', 'c');
constexpr uint32_t kTypeMluc = Sig('m', 'l', 'u', 'c');
constexpr uint32_t kTypeText = Sig('t', 'e', 'x', 't');
constexpr uint32_t kTypeXYZ = Sig('X', 'Y', 'Z', ' ');
constexpr uint32_t kTypeSf32 = Sig('s', 'f', '3', '2');
constexpr uint32_t kTypePseq = Sig('p', 's', 'e', 'q');
constexpr uint32_t kMaxEntries = 20000;
}  // namespace icc

// Common base of the tag types: it keeps the type header and size, and leaves reading and writing
// to the derived class. The holder classes rely on it to treat different types alike.
class ICC_ttpBase {
 public:
  ICC_ttpBase() = default;
  virtual ~ICC_ttpBase();
  // Derived types own buffers through raw pointers, which a member-wise copy would share. They
  // offer copyTo instead, whose int result can report a failed allocation.
  ICC_ttpBase(const ICC_ttpBase&) = delete;
  ICC_ttpBase& operator=(const ICC_ttpBase&) = delete;

  virtual uint32_t read(const void* memory, int fd, uint32_t size) = 0;
  virtual int writeFile(const char* path) = 0;
  // New buffer owned by the caller (delete[]), or null.
  virtual uint8_t* serialize(uint32_t* byteCount) = 0;

  uint32_t getType() const { return type; }
  uint32_t getSize() const { return size; }
  // The eight bytes are the type signature and the reserved word, four bytes each, with which tag
  // data starts.
  int writeTypeHeader(uint8_t out[8]) const;

 protected:
  uint32_t type = 0;
  uint32_t reserved = 0;
  uint32_t size = 0;
};

// Curves ---------------------------------------------------------------------------

class ICC_ttpCurveBase : public ICC_ttpBase {
 public:
  // In place on one channel: the first value at samples, then every stride floats.
  virtual int evaluate(float* samples, int count, int stride) = 0;
  // Uses the same addressing as evaluate. For the green channel of interleaved RGB, pass samples +
  // 1 and stride 3: a count of 3 then touches floats 1, 4 and 7. count is the number of values,
  // not of floats spanned.
  virtual int evaluateInverse(float* samples, int count, int stride) = 0;
  virtual void dump(FILE* out) = 0;
};

// The entry count decides what a 'curv' tag means: none is the identity, one is a gamma in
// u8Fixed8, and more form a sampled table. A single entry of 0x0233 is 563 / 256, a gamma of about
// 2.199.
class ICC_ttpCurve : public ICC_ttpCurveBase {
 public:
  ICC_ttpCurve() = default;
  ~ICC_ttpCurve() override;

  uint32_t read(const void* memory, int fd, uint32_t size) override;
  int writeFile(const char* path) override;
  uint8_t* serialize(uint32_t* byteCount) override;
  int evaluate(float* samples, int count, int stride) override;
  int evaluateInverse(float* samples, int count, int stride) override;
  void dump(FILE* out) override;

  int setFromVector(ICC_UINT16Vector& vector);
  int copyTo(ICC_ttpCurve& other) const;
  uint32_t getCount() const { return count; }
  // Leads into the curve's own array, which is null while there is none; getCount gives its
  // length.
  const uint16_t* getValues() const { return values; }
  float getGamma() const { return gamma; }

 private:
  uint32_t count = 0;
  uint16_t* values = nullptr;
  float gamma = 0;
};

// Stores a curve as a formula number and its parameters instead of samples. In the ICC format
// function type 3 has five parameters, so its tag takes 12 + 5 x 4 = 32 bytes.
class ICC_ttpParaCurve : public ICC_ttpCurveBase {
 public:
  ICC_ttpParaCurve() = default;
  ~ICC_ttpParaCurve() override;

  uint32_t read(const void* memory, int fd, uint32_t size) override;
  int writeFile(const char* path) override;
  uint8_t* serialize(uint32_t* byteCount) override;
  int evaluate(float* samples, int count, int stride) override;
  int evaluateInverse(float* samples, int count, int stride) override;
  void dump(FILE* out) override;

  int copyTo(ICC_ttpParaCurve& other) const;
  uint16_t getFunctionType() const { return functionType; }
  int32_t getParamCount() const { return paramCount; }
  const float* getParams() const { return params; }

 private:
  // The format defines function types 0 to 4, so 255 marks a curve that has not been filled.
  uint16_t functionType = 255;
  int32_t paramCount = 0;
  float* params = nullptr;
};

// Holds a curve of either type so that callers need not care which one a profile contains. active
// is the common view for evaluation, and the typed pointers serve what differs, such as copying.
class ICC_supCurve {
 public:
  ICC_supCurve() = default;
  virtual ~ICC_supCurve();
  ICC_supCurve(const ICC_supCurve&) = delete;
  ICC_supCurve& operator=(const ICC_supCurve&) = delete;

  uint32_t read(const void* memory, int fd, uint32_t size);
  // Takes 16-bit samples, the form that a 'curv' tag stores; a parametric curve cannot hold them.
  int setFromTable(ICC_UINT16Vector& table);
  int copyTo(ICC_supCurve& other) const;
  int evaluate(float* samples, int count, int stride);
  int evaluateInverse(float* samples, int count, int stride);
  uint32_t getType() const;
  uint8_t* serialize(uint32_t* byteCount);
  // Null while no curve is held, so test it before use.
  ICC_ttpCurveBase* getActive() const { return active; }
  void clear();

 private:
  ICC_ttpCurveBase* active = nullptr;
  ICC_ttpCurve* curv = nullptr;
  ICC_ttpParaCurve* para = nullptr;
};

// Descriptions ------------------------------------------------------------------------

class ICC_ttpTextDesc : public ICC_ttpBase {
 public:
  // Carries one description three times, as ASCII, Unicode and script text, each with a count of
  // its own. This is the description type of version 2 profiles.
  ICC_ttpTextDesc() = default;
  ~ICC_ttpTextDesc() override;

  uint32_t read(const void* memory, int fd, uint32_t size) override;
  int writeFile(const char* path) override;
  uint8_t* serialize(uint32_t* byteCount) override;

  int setTexts(const char* ascii, const char* unicode, const char* script, uint32_t unicodeLanguage,
               uint16_t scriptCode);
  // Receives no capacity, so the caller has to provide a buffer that is large enough. Writing into
  // a given buffer lets a description be embedded in a larger tag.
  uint32_t serializeInto(uint8_t* buffer) const;
  int copyTo(ICC_ttpTextDesc& other) const;
  void print(FILE* out = stdout) const;

  uint32_t getAsciiCount() const { return asciiCount; }
  const ICC_String& getAscii() const { return ascii; }
  uint32_t getUnicodeCount() const { return unicodeCount; }
  const ICC_String& getUnicode() const { return unicode; }
  uint32_t getUnicodeLanguage() const { return unicodeLanguage; }
  uint16_t getScriptCode() const { return scriptCode; }
  uint8_t getScriptCount() const { return scriptCount; }
  const ICC_String& getScript() const { return script; }

 private:
  // In the format this count includes the terminating zero, so "Display" has 8.
  uint32_t asciiCount = 0;
  ICC_String ascii;
  uint32_t unicodeLanguage = 0;
  // Counts characters and not bytes; each takes two bytes in the tag.
  uint32_t unicodeCount = 0;
  ICC_String unicode;
  uint16_t scriptCode = 0;
  uint8_t scriptCount = 0;
  ICC_String script;
};

// Keeps one text per language and country, the description type of version 4 profiles. records and
// names run in parallel: names[i] holds the bytes that records[i] describes.
class ICC_ttpMultiLocalUnicode : public ICC_ttpBase {
 public:
  // Mirrors the stored record of 2 + 2 + 4 + 4 = 12 bytes. In the format length counts bytes, so a
  // UTF-16 text of five plain letters has length 10, and offset starts at the beginning of the
  // tag.
  struct Record {
    uint16_t language;
    uint16_t country;
    uint32_t length;
    uint32_t offset;
  };

  ICC_ttpMultiLocalUnicode() = default;
  ~ICC_ttpMultiLocalUnicode() override;

  uint32_t read(const void* memory, int fd, uint32_t size) override;
  int writeFile(const char* path) override;
  uint8_t* serialize(uint32_t* byteCount) override;

  int copyTo(ICC_ttpMultiLocalUnicode& other) const;
  void print(FILE* out = stdout) const;
  uint32_t getRecordCount() const { return recordCount; }
  const Record* getRecords() const { return records; }
  // Returns raw bytes without a length; take that from the record with the same index. An index
  // beyond the records gives null.
  const uint8_t* getName(uint32_t i) const { return i < recordCount ? names[i] : nullptr; }

 private:
  // names is an array of separately held buffers, so these have to go before the array itself.
  void freeAll();

  uint32_t recordCount = 0;
  uint32_t recordSize = 0;
  Record* records = nullptr;
  uint8_t** names = nullptr;
};

// Holds a description of either type. Unlike ICC_supCurve it has no common active pointer, so a
// caller who needs the details tests getTextDesc and getMultiLocal for null.
class ICC_supDescription {
 public:
  ICC_supDescription() = default;
  virtual ~ICC_supDescription();
  ICC_supDescription(const ICC_supDescription&) = delete;
  ICC_supDescription& operator=(const ICC_supDescription&) = delete;

  uint32_t read(const void* memory, int fd, uint32_t size);
  int setTexts(const char* ascii, const char* unicode, const char* script, uint32_t unicodeLanguage,
               uint16_t scriptCode);
  int copyTo(ICC_supDescription& other) const;
  uint32_t getType() const;
  uint8_t* serialize(uint32_t* byteCount);
  // Gets no capacity: provide at least getSerializedSize() bytes.
  uint32_t serializeInto(uint8_t* buffer) const;
  // Bytes serializeInto writes.
  uint32_t getSerializedSize() const;
  void print(FILE* out = stdout) const;
  ICC_ttpTextDesc* getTextDesc() const { return textDesc; }
  ICC_ttpMultiLocalUnicode* getMultiLocal() const { return multiLocal; }
  void clear();

 private:
  ICC_ttpTextDesc* textDesc = nullptr;
  ICC_ttpMultiLocalUnicode* multiLocal = nullptr;
};

// Text, XYZ, arrays --------------------------------------------------------------------

class ICC_ttpText : public ICC_ttpBase {
 public:
  ICC_ttpText() = default;
  ~ICC_ttpText() override;

  uint32_t read(const void* memory, int fd, uint32_t size) override;
  int writeFile(const char* path) override;
  uint8_t* serialize(uint32_t* byteCount) override;

  int setText(const char* text);
  int copyTo(ICC_ttpText& other) const;
  void print(FILE* out = stdout) const;
  const ICC_String& getText() const { return text; }

 private:
  ICC_String text;
};

// Holds XYZ triples, usually one. The stored tag takes 8 bytes of type header and 12 for each
// triple, so 20 for a single white point.
class ICC_ttpXYZ : public ICC_ttpBase {
 public:
  ICC_ttpXYZ() = default;
  ~ICC_ttpXYZ() override;

  uint32_t read(const void* memory, int fd, uint32_t size) override;
  int writeFile(const char* path) override;
  uint8_t* serialize(uint32_t* byteCount) override;

  // n counts triples, so the pointer has to supply 3 x n floats.
  int setValues(uint32_t n, const float* triples);
  // The index-th triple; the s15Fixed16 D50 white beyond the values.
  void getValue(uint32_t index, float out[3]) const;
  uint32_t getCount() const { return count; }
  int copyTo(ICC_ttpXYZ& other) const;

 protected:
  uint32_t count = 0;
  float* values = nullptr;
};

// Adds the PCS white to the media white that the tag stores, because converting between relative
// and absolute values needs both. copyTo is inherited and takes a plain ICC_ttpXYZ, so set the PCS
// white of a copy separately.
class ICC_ttpXYZMediaWhite : public ICC_ttpXYZ {
 public:
  ICC_ttpXYZMediaWhite();
  ~ICC_ttpXYZMediaWhite() override;

  void setPcsWhite(const float w[3]);
  void getPcsWhite(float out[3]) const;
  // ICC absolute colorimetry scales each XYZ component by media white over PCS white: with a media
  // Y of 0.8 and a PCS Y of 1, a relative 0.5 becomes 0.4. fromAbsolute goes the other way. The
  // samples have to be XYZ, since scaling Lab this way would be meaningless.
  int toAbsolute(float* samples, int n) const;
  int fromAbsolute(float* samples, int n) const;
  int clipToWhite(float* samples, int n) const;

 private:
  float pcsWhite[3];
};

// The counterpart of clipToWhite for callers without a white point object; it changes the samples
// in place.
void ClipToD50(float* samples, int count);

// Holds numbers stored as signed 32-bit integers in units of 1/65536, so 0x00018000 is 1.5. Nine
// values make a tag of 4 x 9 + 8 = 44 bytes.
class ICC_ttpS15Fixed16Array : public ICC_ttpBase {
 public:
  ICC_ttpS15Fixed16Array() = default;
  ~ICC_ttpS15Fixed16Array() override;

  uint32_t read(const void* memory, int fd, uint32_t size) override;
  int writeFile(const char* path) override;
  uint8_t* serialize(uint32_t* byteCount) override;

  int32_t getCount() const { return count; }
  const float* getValues() const { return values; }
  // Replaces the values; type 'sf32', size 4 n + 8.
  int setValues(int32_t n, const float* v);

 protected:
  // Protected so that a derived class can reuse it for the array and add its own fields in its
  // copyTo.
  int copyArrayTo(ICC_ttpS15Fixed16Array& other) const;

  float* values = nullptr;
  int32_t count = 0;
};

// Combines the stored 'chad' matrix with the white points and keeps the matrices derived from
// them, so converting samples needs no inversion each time.
class ICC_ttpS15Fixed16Chromatic : public ICC_ttpS15Fixed16Array {
 public:
  ICC_ttpS15Fixed16Chromatic();
  ~ICC_ttpS15Fixed16Chromatic() override;

  // The adaptation matrices depend on the white, so set it before converting samples; the int
  // result can report that no adaptation was possible.
  int setPcsWhite(const float w[3]);
  void toPCS(float* samples, int n) const;
  void fromPCS(float* samples, int n) const;
  void applyInverse(float* samples, int n) const;
  int copyTo(ICC_ttpS15Fixed16Chromatic& other) const;

  const float* getSourceWhite() const { return sourceWhite; }
  const float* getChadMatrix() const { return chadMatrix; }
  const float* getChadInverse() const { return chadInverse; }
  const float* getToPcsAdaptation() const { return toPcsAdaptation; }
  const float* getFromPcsAdaptation() const { return fromPcsAdaptation; }

 private:
  // None of these arrays has an initialiser, so the constructor has to fill them before a getter
  // or a conversion reads them. Whites have 3 floats, matrices 9.
  float defaultWhite[3];
  float sourceWhite[3];
  float chadMatrix[9];
  float chadInverse[9];
  float toPcsAdaptation[9];
  float fromPcsAdaptation[9];
};

// Bradford (or the given cone matrix) adaptation from source to destination white.
int BradfordAdaptation(const float source[3], const float destination[3], float matrix[9], float inverse[9],
                       const double* cone = nullptr);

// Profile sequence ------------------------------------------------------------------

class ICC_subProfDesc {
 public:
  // One profile of a sequence. The descriptions cannot be copied, and so neither can this class;
  // elements have to be filled in place.
  ICC_subProfDesc() = default;
  virtual ~ICC_subProfDesc();

  uint32_t manufacturer = 0;
  uint32_t model = 0;
  // In the format four words of fixed data precede the descriptions, with these eight bytes among
  // them: 4 + 4 + 8 + 4 = 20 bytes.
  uint16_t attributes[4] = {0, 0, 0, 0};
  uint32_t technology = 0;
  ICC_supDescription mfgDesc;
  ICC_supDescription modelDesc;
};

// Lists the profiles from which a link was made. The descriptions vary in length, so the start of
// an element is known only once the one before it has been read; the byte count that a
// description's read returns is what leads on to the next.
class ICC_ttpProfSeqDesc : public ICC_ttpBase {
 public:
  ICC_ttpProfSeqDesc() = default;
  ~ICC_ttpProfSeqDesc() override;

  uint32_t read(const void* memory, int fd, uint32_t size) override;
  int writeFile(const char* path) override;
  uint8_t* serialize(uint32_t* byteCount) override;

  uint32_t getCount() const { return count; }
  // Null beyond the end. The pointer allows changes in place, but it must not be kept across
  // setCount, which replaces the elements.
  ICC_subProfDesc* getDescription(uint32_t i) const { return i < count ? &descriptions[i] : nullptr; }
  // Replaces the sequence by n empty descriptions (for building links).
  int setCount(uint32_t n);
  int copyTo(ICC_ttpProfSeqDesc& other) const;

 private:
  uint32_t count = 0;
  ICC_subProfDesc* descriptions = nullptr;
};
