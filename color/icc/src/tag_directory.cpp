// The tag directory, required tag sets and profile classification.
#include <new>

#include "icc/icc_profile.h"
#include "reader.h"

// Loads a profile's tag table and finds tags in it by signature, then uses it to decide what kind
// of profile it is. ReadTagDirectory must run first, since lookups search the entries it stores.
// ClassifyProfile then tests sets of required signatures; checkSet records the set and the table
// index of the tags found. Later calls can address a tag by its slot in that set, so slot meanings
// depend on the last set tested.
ICC_IdentifyTag::~ICC_IdentifyTag() {
  delete[] entries;
}

void ICC_IdentifyTag::reset() {
  delete[] entries;
  entries = nullptr;
  count = 0;
  for (int i = 0; i < icc::kMaxRequired; ++i) {
    requiredSignatures[i] = 0;
    requiredIndices[i] = 0;
  }
  requiredCount = 0;
}

int ReadTagDirectory(ICC_IdentifyTag& d, const void* p, int fd, uint32_t available) {
  icc_internal::TagReader r(p, fd, available);
  uint32_t n;
  // The old table is dropped before parsing, so a failed read leaves an empty directory.
  delete[] d.entries;
  d.entries = nullptr;
  d.count = 0;
  // Bounding n first limits the allocation below. Entries take 12 bytes, so three tags need 4 + 36
  // = 40 bytes available.
  if (!r.u32(n) || n > uint32_t(icc::kMaxTags)) return 1;
  // An empty table still gets one element, so entries is non-null after success.
  ICC_TagEntry* e = new (std::nothrow) ICC_TagEntry[n ? n : 1];
  if (!e) return 1;
  for (uint32_t i = 0; i < n; ++i) {
    if (!r.u32(e[i].signature) || !r.u32(e[i].offset) || !r.u32(e[i].size)) {
      delete[] e;
      return 1;
    }
  }
  d.entries = e;
  d.count = int32_t(n);
  return 0;
}

// With duplicate signatures the first entry wins; -1 means absent.
int ICC_IdentifyTag::findTag(uint32_t signature) const {
  for (int i = 0; i < count; ++i)
    if (entries[i].signature == signature) return i;
  return -1;
}

const uint8_t* ICC_IdentifyTag::getTagData(int index, const uint8_t* afterHeader) const {
  if (index < 0 || index >= count || !afterHeader) return nullptr;
  // Offsets count from the profile start, 128 bytes before afterHeader. An offset of 200 therefore
  // lands 72 bytes past afterHeader.
  return (afterHeader - 128) + entries[index].offset;
}

const uint8_t* ICC_IdentifyTag::getRequiredTagData(int slot, const uint8_t* afterHeader) const {
  if (slot < 0 || slot >= icc::kMaxRequired) return nullptr;
  return getTagData(requiredIndices[slot], afterHeader);
}

// Seeks to the stored offset as an absolute file position, so the profile has to begin at the
// start of the file. Returns fd itself on success.
int ICC_IdentifyTag::seekTag(int index, int fd) const {
  if (index < 0 || index >= count || !IsValidDescriptor(fd) || fd < 0) return -1;
  if (SeekProfileFileChecked(fd, long(entries[index].offset)) != 0) return -1;
  return fd;
}

int ICC_IdentifyTag::seekRequiredTag(int slot, int fd) const {
  if (slot < 0 || slot >= icc::kMaxRequired) return -1;
  return seekTag(requiredIndices[slot], fd);
}

uint32_t ICC_IdentifyTag::getTagSize(int index) const {
  return index >= 0 && index < count ? entries[index].size : 0;
}

uint32_t ICC_IdentifyTag::getRequiredTagSize(int slot) const {
  if (slot < 0 || slot >= icc::kMaxRequired) return 0;
  return getTagSize(requiredIndices[slot]);
}

bool ICC_IdentifyTag::tagsDiffer(int i, int j) const {
  if (i < 0 || i >= count || j < 0 || j >= count) return true;
  // Tags may share data, which shows as equal offsets; sizes are not compared. An index out of
  // range counts as different.
  return entries[i].offset != entries[j].offset;
}

int ICC_IdentifyTag::resolveRequiredTag(int slot) {
  if (slot < 0 || slot >= icc::kMaxRequired) return 1;
  int i = findTag(requiredSignatures[slot]);
  if (i < 0) return 1;
  requiredIndices[slot] = i;
  return 0;
}

// Stores the whole set but looks up just the first checked signatures. For kGrey with checked 4,
// 'chad' is recorded in slot 4 without being searched for or required.
bool ICC_IdentifyTag::checkSet(const uint32_t* signatures, int total, int checked) {
  for (int i = 0; i < icc::kMaxRequired; ++i) requiredSignatures[i] = i < total ? signatures[i] : 0;
  requiredCount = checked;
  int missing = 0;
  // The loop goes on after a miss, so the tags that do exist still get their indices.
  for (int i = 0; i < checked; ++i) missing += resolveRequiredTag(i);
  return missing == 0;
}

namespace {
using icc::Sig;
// Order matters in these tables: the position of a signature is its slot number, and those to be
// checked must come first.
const uint32_t kGrey[] = {Sig('d', 'e', 's', 'c'), Sig('k', 'T', 'R', 'C'), Sig('w', 't', 'p', 't'),
                          Sig('c', 'p', 'r', 't'), Sig('c', 'h', 'a', 'd')};
const uint32_t kMatrix[] = {Sig('d', 'e', 's', 'c'), Sig('r', 'X', 'Y', 'Z'), Sig('g', 'X', 'Y', 'Z'),
                            Sig('b', 'X', 'Y', 'Z'), Sig('r', 'T', 'R', 'C'), Sig('g', 'T', 'R', 'C'),
                            Sig('b', 'T', 'R', 'C'), Sig('w', 't', 'p', 't'), Sig('c', 'p', 'r', 't'),
                            Sig('c', 'h', 'a', 'd')};
const uint32_t kInputLut[] = {Sig('d', 'e', 's', 'c'), Sig('A', '2', 'B', '0'), Sig('w', 't', 'p', 't'),
                              Sig('c', 'p', 'r', 't'), Sig('c', 'h', 'a', 'd')};
const uint32_t kDisplayLut[] = {Sig('d', 'e', 's', 'c'), Sig('A', '2', 'B', '0'), Sig('B', '2', 'A', '0'),
                                Sig('w', 't', 'p', 't'), Sig('c', 'p', 'r', 't'), Sig('c', 'h', 'a', 'd')};
const uint32_t kOutput[] = {Sig('d', 'e', 's', 'c'), Sig('A', '2', 'B', '0'), Sig('B', '2', 'A', '0'),
                            Sig('g', 'a', 'm', 't'), Sig('A', '2', 'B', '1'), Sig('B', '2', 'A', '1'),
                            Sig('A', '2', 'B', '2'), Sig('B', '2', 'A', '2'), Sig('w', 't', 'p', 't'),
                            Sig('c', 'p', 'r', 't'), Sig('c', 'h', 'a', 'd')};
const uint32_t kLink[] = {Sig('d', 'e', 's', 'c'), Sig('A', '2', 'B', '0'), Sig('p', 's', 'e', 'q'),
                          Sig('c', 'p', 'r', 't')};
const uint32_t kSpace[] = {Sig('d', 'e', 's', 'c'), Sig('B', '2', 'A', '0'), Sig('A', '2', 'B', '0'),
                           Sig('w', 't', 'p', 't'), Sig('c', 'p', 'r', 't'), Sig('c', 'h', 'a', 'd')};
const uint32_t kAbstract[] = {Sig('d', 'e', 's', 'c'), Sig('A', '2', 'B', '0'), Sig('w', 't', 'p', 't'),
                              Sig('c', 'p', 'r', 't'), Sig('c', 'h', 'a', 'd')};
const uint32_t kNamed[] = {Sig('d', 'e', 's', 'c'), Sig('n', 'c', 'l', '2'), Sig('w', 't', 'p', 't'),
                           Sig('c', 'p', 'r', 't'), Sig('c', 'h', 'a', 'd')};

// Takes the array by reference so that N, the full set length, is deduced.
template <size_t N>
bool Has(ICC_IdentifyTag& d, const uint32_t (&set)[N], int checked) {
  return d.checkSet(set, int(N), checked);
}
}  // namespace

ProfileClassCode ClassifyProfile(ICC_IdentifyTag& d, uint32_t deviceClass, uint32_t pcs, uint32_t space) {
  const bool gray = space == icc::kSigGRAY;
  switch (deviceClass) {
    case icc::kClassScanner:
    case icc::kClassMonitor: {
      const bool scanner = deviceClass == icc::kClassScanner;
      if (gray) return Has(d, kGrey, 4) ? (scanner ? MonoInput : MonoDisplay) : Unknown;
      // If a matrix tag is missing, control falls through to the LUT sets, and the next check
      // overwrites the slots. A connection space other than XYZ skips the matrix test entirely.
      if (pcs == icc::kSigXYZ && Has(d, kMatrix, 9)) return scanner ? MatrixInput : MatrixDisplay;
      if (scanner) return Has(d, kInputLut, 4) ? LutInput : Unknown;
      return Has(d, kDisplayLut, 5) ? LutDisplay : Unknown;
    }
    case icc::kClassPrinter:
      if (gray) return Has(d, kGrey, 4) ? MonoOutput : Unknown;
      return Has(d, kOutput, 10) ? LutOutput : Unknown;
    case icc::kClassLink:
      return Has(d, kLink, 4) ? DeviceLink : Unknown;
    case icc::kClassSpace:
      return Has(d, kSpace, 6) ? ColorSpaceConversion : Unknown;
    case icc::kClassAbstract:
      return Has(d, kAbstract, 5) ? AbstractProfile : Unknown;
    case icc::kClassNamed:
      return Has(d, kNamed, 5) ? NamedColor : Unknown;
    default:
      return Unknown;
  }
}
