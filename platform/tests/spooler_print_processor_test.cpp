// Print processors: the built-in one, the folder, and one added from a
// file that must lie in it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

class PrintProcessorTest : public plat_testing::PlatformTest {
 protected:
  // Reset on both sides of a test, so that an added processor neither reaches this test from an
  // earlier one nor stays behind for the next.
  void SetUp() override { PlatPrintProcessorsReset(); }
  void TearDown() override { PlatPrintProcessorsReset(); }

  // The first call is expected to fail for want of a buffer. That holds because the built-in
  // winprint keeps the list from being empty.
  std::vector<std::u16string> Names() {
    DWORD need = 0, count = 0;
    EXPECT_FALSE(EnumPrintProcessorsW(nullptr, nullptr, 1, nullptr, 0, &need, &count));
    std::vector<BYTE> buffer(need);
    EXPECT_TRUE(EnumPrintProcessorsW(nullptr, nullptr, 1, buffer.data(), need, &need, &count));
    std::vector<std::u16string> out;
    auto* info = reinterpret_cast<PRINTPROCESSOR_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) out.push_back(info[i].pName);
    return out;
  }
};

TEST_F(PrintProcessorTest, AddedFromTheFolder) {
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"winprint"});
  WCHAR folder[MAX_PATH];
  DWORD need = 0;
  ASSERT_TRUE(GetPrintProcessorDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder),
                                          sizeof folder, &need));
  EXPECT_EQ(std::u16string(folder), u"C:\\Windows\\System32\\spool\\prtprocs\\x64");
  EXPECT_FALSE(
      AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(u"pp.dll"), const_cast<LPWSTR>(u"PP")));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // Only the presence of the file counts: one letter of text is enough for the same call that
  // failed above to succeed.
  std::ofstream(root_.Host(std::u16string(folder) + u"\\pp.dll")) << "x";
  EXPECT_TRUE(AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(u"pp.dll"), const_cast<LPWSTR>(u"PP")));
  EXPECT_FALSE(
      AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(u"pp.dll"), const_cast<LPWSTR>(u"PP")));
  // The second add under the same name was refused, so PP is listed once, after the built-in one.
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"winprint", u"PP"}));
  WCHAR file[16];
  EXPECT_TRUE(PlatPrintProcessorFile(u"PP", file, 16));
  EXPECT_EQ(std::u16string(file), u"pp.dll");
  EXPECT_FALSE(EnumPrintProcessorsW(nullptr, nullptr, 2, nullptr, 0, &need, &need));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
}

// The empty name adds no font and must leave no record, so index 0 gives the first real name. The
// resets keep names from other tests out and this one from lingering.
TEST(FontResources, AddedNamesAreRecorded) {
  PlatFontResourcesReset();
  EXPECT_EQ(AddFontResourceW(u""), 0);
  EXPECT_EQ(AddFontResourceW(u"ZBSUBSAN.TTF"), 1);
  WCHAR name[16];
  EXPECT_EQ(PlatFontResourceAdded(0, name, 16), 1u);
  EXPECT_EQ(std::u16string(name), u"ZBSUBSAN.TTF");
  PlatFontResourcesReset();
}

}  // namespace
