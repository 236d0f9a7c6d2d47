// 'desc' tags: ASCII, Unicode and ScriptCode descriptions.
#include <cstring>
#include <new>

#include "icc/icc_tags.h"
#include "reader.h"
#include "tag_io.h"

using icc_internal::TagReader;

namespace {
// Parses, builds, serializes, copies and prints a description made of three texts: ASCII, two-byte
// Unicode, and a script text in a field of fixed width. read() and setTexts() fill the same
// buffers and counts and derive size from them. serialize() allocates size bytes and passes them
// to serializeInto(), which refuses to write when size and the counts disagree, so code that
// changes a count must change size too. read() and serializeInto() return byte counts with 0 for
// failure, whereas setTexts(), writeFile() and copyTo() return 0 for success.
constexpr uint32_t kScriptField = 67;
}

ICC_ttpTextDesc::~ICC_ttpTextDesc() = default;

// Takes the fields in stream order and returns 0 at the first one that fails. Fields before it
// have already been stored by then, so a failed read can leave old and new content side by side.
uint32_t ICC_ttpTextDesc::read(const void* memory, int fd, uint32_t tagSize) {
  TagReader r(memory, fd, tagSize);
  uint32_t sig, a, lang, u;
  if (!r.u32(sig) || sig != icc::kTypeDesc) return 0;
  type = sig;
  if (!r.u32(reserved) || !r.u32(a)) return 0;
  // The count is compared with the bytes left before resize() runs, so a large count in a short
  // tag is refused without allocating for it.
  if (a > icc::kMaxEntries || a > r.remaining()) return 0;
  if (ascii.resize(a) || !r.read(ascii.bytes(), a)) return 0;
  asciiCount = a;
  if (!r.u32(lang) || !r.u32(u)) return 0;
  if (u > icc::kMaxEntries || 2 * u > r.remaining()) return 0;
  if (unicode.resize(2 * u) || !r.read(unicode.bytes(), 2 * u)) return 0;
  unicodeLanguage = lang;
  unicodeCount = u;
  uint16_t code;
  uint8_t n;
  if (!r.u16(code) || !r.u8(n)) return 0;
  if (n > kScriptField) return 0;
  script.resize(0);
  if (script.resize(kScriptField) || !r.read(script.bytes(), n)) return 0;
  scriptCode = code;
  scriptCount = n;
  // The unused rest of the 67-byte field may be cut short; it is never read.
  r.skip(kScriptField - n < r.remaining() ? kScriptField - n : r.remaining());
  // The 90 fixed bytes are 8 of header, 4 of ASCII count, 8 of Unicode language and count, 3 of
  // script code and count, and the 67-byte field. With a = 6 and u = 0 size is 96. If tagSize is
  // only 40, the call returns 40 but size stays 96, because serializeInto() writes the whole
  // field.
  size = a + 2 * u + 90;
  // A tag cut short inside the ScriptCode field took only the bytes it had.
  return size < tagSize ? size : tagSize;
}

int ICC_ttpTextDesc::setTexts(const char* asciiText, const char* unicodeBytes, const char* scriptText,
                              uint32_t language, uint16_t code) {
  if (!asciiText) asciiText = "";
  if (!unicodeBytes) unicodeBytes = "";
  if (!scriptText) scriptText = "";
  size_t a = std::strlen(asciiText);
  size_t ub = std::strlen(unicodeBytes);
  size_t sc = std::strlen(scriptText);
  if (a + 1 > icc::kMaxEntries || ub / 2 > icc::kMaxEntries) return 1;
  if (sc > kScriptField) sc = kScriptField;  // the field holds 67 bytes
  if (ascii.assign(asciiText) || ascii.resize(uint32_t(a + 1))) return 1;
  if (unicode.assign(unicodeBytes) || unicode.resize(uint32_t(ub / 2 * 2))) return 1;
  script.resize(0);
  if (script.assign(scriptText) || script.resize(kScriptField)) return 1;
  // Clears the field behind the text, since serializeInto() copies all 67 bytes and not just the
  // first scriptCount.
  for (uint32_t i = uint32_t(sc); i < kScriptField; ++i) script.setAt(i, 0);
  // The ASCII count includes the terminator, so "abc" counts 4. The Unicode count is in two-byte
  // units: 5 bytes count as 2 units, and the odd last byte is dropped.
  asciiCount = uint32_t(a + 1);
  unicodeCount = uint32_t(ub / 2);
  scriptCount = uint8_t(sc);
  unicodeLanguage = language;
  scriptCode = code;
  type = icc::kTypeDesc;
  reserved = 0;
  size = asciiCount + 2 * unicodeCount + 90;
  return 0;
}

uint32_t ICC_ttpTextDesc::serializeInto(uint8_t* out) const {
  if (size == 0 || size != asciiCount + 2 * unicodeCount + 90) return 0;
  writeTypeHeader(out);
  uint8_t* p = out + 8;
  WriteBigEndian32(p, asciiCount);
  p += 4;
  if (asciiCount) std::memcpy(p, ascii.bytes(), asciiCount);
  p += asciiCount;
  WriteBigEndian32(p, unicodeLanguage);
  WriteBigEndian32(p + 4, unicodeCount);
  p += 8;
  if (unicodeCount) std::memcpy(p, unicode.bytes(), 2 * unicodeCount);
  p += 2 * unicodeCount;
  WriteBigEndian16(p, scriptCode);
  p[2] = scriptCount;
  p += 3;
  std::memset(p, 0, kScriptField);
  if (script.getLength() >= kScriptField) std::memcpy(p, script.bytes(), kScriptField);
  return size;
}

// The caller owns the returned array and releases it with delete[]. byteCount may be null; it is
// zeroed first so that every failing return leaves it at 0.
uint8_t* ICC_ttpTextDesc::serialize(uint32_t* byteCount) {
  if (byteCount) *byteCount = 0;
  if (size == 0) return nullptr;
  uint8_t* out = new (std::nothrow) uint8_t[size];
  if (!out) return nullptr;
  uint32_t n = serializeInto(out);
  if (n == 0) {
    delete[] out;
    return nullptr;
  }
  if (byteCount) *byteCount = n;
  return out;
}

int ICC_ttpTextDesc::writeFile(const char* path) {
  int fd = icc_internal::CreateTagFile(path);
  if (fd < 0) return 1;
  uint8_t w[8];
  WriteBigEndian32(w, type);
  std::memcpy(w + 4, &reserved, 4);
  icc_internal::WriteTagFile(fd, w, 8);
  WriteBigEndian32(w, asciiCount);
  icc_internal::WriteTagFile(fd, w, 4);
  if (asciiCount) {
    icc_internal::WriteTagFile(fd, ascii.bytes(), asciiCount - 1);
    uint8_t zero = 0;
    icc_internal::WriteTagFile(fd, &zero, 1);
  }
  WriteBigEndian32(w, unicodeLanguage);
  WriteBigEndian32(w + 4, unicodeCount);
  icc_internal::WriteTagFile(fd, w, 8);
  if (unicodeCount) {
    icc_internal::WriteTagFile(fd, unicode.bytes(), 2 * unicodeCount);
    uint8_t zeros[2] = {0, 0};
    icc_internal::WriteTagFile(fd, zeros, 2);
  }
  WriteBigEndian16(w, scriptCode);
  w[2] = scriptCount;
  icc_internal::WriteTagFile(fd, w, 3);
  if (scriptCount) {
    icc_internal::WriteTagFile(fd, script.bytes(), scriptCount);
    uint8_t zero = 0;
    icc_internal::WriteTagFile(fd, &zero, 1);
  }
  icc_internal::CloseTagFile(fd);
  return 0;
}

int ICC_ttpTextDesc::copyTo(ICC_ttpTextDesc& other) const {
  if (&other == this) return 0;
  if (ascii.copyTo(other.ascii) || unicode.copyTo(other.unicode) || script.copyTo(other.script)) return 1;
  // Reached only when all three buffers were copied. The Unicode length is in bytes and is halved
  // to get units.
  other.asciiCount = other.ascii.getLength();
  other.unicodeCount = other.unicode.getLength() / 2;
  other.scriptCount = scriptCount;
  other.unicodeLanguage = unicodeLanguage;
  other.scriptCode = scriptCode;
  other.type = type;
  other.size = size;
  other.reserved = 0;
  return 0;
}

void ICC_ttpTextDesc::print(FILE* out) const {
  if (!out) return;
  if (asciiCount) std::fprintf(out, "ASCII(%dbytes) : %s\n", int(asciiCount), ascii.getText());
  if (unicodeCount) std::fprintf(out, "UNICode(%dbytes) : %s\n", int(unicodeCount), unicode.getText());
  if (scriptCount) std::fprintf(out, "Mac(%dbytes) : %s\n", int(scriptCount), script.getText());
}
