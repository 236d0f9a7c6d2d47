// A version resource comes from a module's file: whatever lengths it
// declares, VerQueryValueW answers from inside the block that
// GetFileVersionInfoW handed out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "loader_test_support.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

using plat_test::PlaceModule;

uint32_t Get32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}

// CRC-32 (reflected, polynomial 0xEDB88320), bit by bit.
uint32_t Crc32(const std::string& b, size_t from, size_t to, uint32_t crc) {
  for (size_t i = from; i < to; ++i) {
    crc ^= uint8_t(b[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

// Where a UTF-16 key starts inside [from, to) of b.
size_t FindKey(const std::string& b, size_t from, size_t to, const std::u16string& key) {
  std::string bytes;
  for (char16_t c : key) bytes += {char(c & 0xFF), char(c >> 8)};
  size_t at = b.find(bytes, from);
  return at < to ? at : std::string::npos;
}

// The version resource of a module file, changed in place: its bytes lie
// at `offset` in the file, `size` of them; the section's CRC is made good
// again so only the change itself is seen.
struct VersionResource {
  std::string& file;
  size_t offset;
  uint32_t size;
  size_t sizeField;  // the entry's size, in the file

  // The block whose key is `key`: its header starts 6 bytes before it.
  size_t Block(const std::u16string& key) const {
    size_t at = FindKey(file, offset, offset + size, key);
    EXPECT_NE(at, std::string::npos);
    return at - 6;
  }
};

constexpr uint32_t kCrcOffset = 16;

void PatchVersion(std::string& file, void (*change)(VersionResource&)) {
  const size_t section = file.find("PLATRES1");
  ASSERT_NE(section, std::string::npos);
  const uint32_t sectionSize = Get32(file, section + 8), count = Get32(file, section + 12);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = section + 24 + size_t(i) * 24;
    const uint32_t flags = Get32(file, e) & 0xFFFF, ids = Get32(file, e + 2);
    if (flags != 0 || (ids & 0xFFFF) != 16 || (ids >> 16) != 1) continue;  // RT_VERSION 1
    VersionResource r{file, section + Get32(file, e + 16), Get32(file, e + 20), e + 20};
    change(r);
    uint32_t crc = Crc32(file, section, section + kCrcOffset, 0xFFFFFFFFu);
    crc = Crc32(file, section + kCrcOffset + 4, section + sectionSize, crc);
    Put32(file, section + kCrcOffset, ~crc);
    return;
  }
  FAIL() << "no version resource";
}

class VersionLengthsTest : public plat_testing::PlatformTest {
 protected:
  // Places PLTRES.DLL with its version resource changed as VERS.DLL.
  void Place(void (*change)(VersionResource&)) {
    std::string path = PlaceModule(root_, "PLTRES.DLL", u"C:\\Windows\\System32", "VERS.DLL");
    std::ifstream in(path, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    PatchVersion(file, change);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
  }
  // The block as GetFileVersionInfoW hands it out, in a buffer of exactly
  // the size GetFileVersionInfoSizeW asks for.
  std::vector<BYTE> Block() {
    DWORD size = GetFileVersionInfoSizeW(kPath, nullptr);
    EXPECT_GT(size, 0u);
    std::vector<BYTE> block(size);
    EXPECT_TRUE(GetFileVersionInfoW(kPath, 0, size, block.data()));
    return block;
  }
  static constexpr const WCHAR* kPath = u"C:\\Windows\\System32\\VERS.DLL";
};

struct LengthCase {
  const char* name;
  void (*change)(VersionResource&);
  const WCHAR* query;
  const char16_t* text;  // the answer, or nullptr when there is none
};

void RootPastResource(VersionResource& r) {
  Put16(r.file, r.offset, 0xFFFF);
}
void StringFileInfoPastRoot(VersionResource& r) {
  Put16(r.file, r.Block(u"StringFileInfo"), 0xFFF0);
}
void FileVersionValuePastBlock(VersionResource& r) {
  Put16(r.file, r.Block(u"FileVersion") + 2, 0x7FFF);
}

const LengthCase kLengthCases[] = {
    // The walk over the root's children ends at the resource's end.
    {"RootPastResourceFindsNoMissingKey", RootPastResource, u"\\Comments", nullptr},
    {"RootPastResourceStillAnswers", RootPastResource, u"\\StringFileInfo\\040904B0\\FileVersion", u"1.2.3.4"},
    // A child is cut at its parent's end, a value at its block's end.
    {"ChildPastParentIsCut", StringFileInfoPastRoot, u"\\StringFileInfo\\040904B0\\FileVersion", u"1.2.3.4"},
    {"ValuePastBlockIsCut", FileVersionValuePastBlock, u"\\StringFileInfo\\040904B0\\FileVersion", u"1.2.3.4"},
};

class VersionLengths : public VersionLengthsTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(VersionLengths, AnswersEndInsideTheBlock) {
  const LengthCase& c = GetParam();
  Place(c.change);
  std::vector<BYTE> block = Block();
  ASSERT_FALSE(block.empty());
  WCHAR* text = nullptr;
  UINT len = 0;
  SetLastError(0);
  BOOL ok = VerQueryValueW(block.data(), c.query, reinterpret_cast<LPVOID*>(&text), &len);
  if (!c.text) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    return;
  }
  ASSERT_TRUE(ok);
  // The characters with the NUL, all inside the block.
  EXPECT_EQ(len, std::char_traits<char16_t>::length(c.text) + 1);
  EXPECT_LE(reinterpret_cast<BYTE*>(text + len), block.data() + block.size());
  EXPECT_EQ(std::u16string(text, len), std::u16string(c.text, len));
}

INSTANTIATE_TEST_SUITE_P(Resources, VersionLengths, ::testing::ValuesIn(kLengthCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionLengthsTest, CopyCarriesARootLengthWithinTheResource) {
  Place(RootPastResource);
  std::vector<BYTE> block = Block();
  ASSERT_GE(block.size(), 2u);
  EXPECT_EQ(size_t(block[0] | (block[1] << 8)), block.size());
}

TEST_F(VersionLengthsTest, ResourceTooShortForARootIsRefused) {
  Place([](VersionResource& r) { Put32(r.file, r.sizeField, 4); });
  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSizeW(kPath, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  BYTE block[8] = {};
  EXPECT_FALSE(GetFileVersionInfoW(kPath, 0, sizeof block, block));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
}

}  // namespace
