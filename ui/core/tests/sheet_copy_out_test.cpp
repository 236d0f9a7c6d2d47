// What the caller's buffer receives when a document sheet with DM_COPY,
// DM_PROMPT and DM_MODIFY closes with OK after the user typed 7 copies: a
// DEVMODE too short to declare its sizes is no input, so the whole edited
// DEVMODE comes back; a copy that cannot be made fails the sheet and leaves
// the buffer as it was.
#include <cstring>

#include "sheet_fixture.h"
#include "ui_pages/job_options.h"

namespace sheettest {
namespace {

using namespace plat::user;

constexpr int kJobOptionsPage = 1;
constexpr BYTE kUntouched = 0xCD;

struct CopyOutCase {
  const char* name;
  WORD inSize;         // the caller's dmSize (dmDriverExtra 0, no fields)
  WORD inSpecVersion;  // the caller's dmSpecVersion
  bool copied;         // the sheet succeeds and the buffer is written
  WORD outSize, outExtra;
};

const CopyOutCase kCopyOutCases[] = {
    // Too short to declare sizes: the whole DEVMODE, as without a sheet.
    {"NoSizeIsNoInput", 0, 0, true, DRIVER_DEVMODE_PUBLIC, DRIVER_DEVMODE_EXTRA},
    {"SixtyBytesIsNoInput", 60, 0x0401, true, DRIVER_DEVMODE_PUBLIC, DRIVER_DEVMODE_EXTRA},
    // A readable header: the copy takes the caller's sizes.
    {"HundredBytesTakesTheCallersSize", 100, 0x0401, true, 100, 0},
    // A header no copy can be made to (no version for its size).
    {"HundredBytesWithoutVersionFails", 100, 0, false, 0, 0},
};

class SheetCopyOutTest : public SheetTest, public ::testing::WithParamInterface<CopyOutCase> {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    if (HasFatalFailure()) return;
    // The English dialog module, whose job options page has the copies edit.
    InstallModuleAs("VRDXRENU.DLL", u"VRDXRLOC.DLL");
  }
};

TEST_P(SheetCopyOutTest, OkWithTypedCopies) {
  const CopyOutCase& c = GetParam();
  DriverDevmode in{};
  in.dm.dmSpecVersion = c.inSpecVersion;
  in.dm.dmSize = c.inSize;
  std::memset(&out_, kUntouched, sizeof out_);
  const DriverDevmode before = out_;
  DOCUMENTPROPERTYHEADER header = DocumentHeader(DM_COPY | DM_PROMPT | DM_MODIFY, &in.dm);
  bool typed = false;
  SheetRun run = RunPropertySheet(documentSheets_, LPARAM(&header), [&](HWND sheet) {
    SelectSheetPage(sheet, kJobOptionsPage);
    HWND copies = GetDlgItem(SheetPage(sheet, kJobOptionsPage), IDC_JOB_COPIES);
    ASSERT_NE(copies, nullptr);
    UserType(copies, u"7");
    typed = true;
    UserClick(GetDlgItem(sheet, IDOK));
  });
  ASSERT_TRUE(typed);
  EXPECT_EQ(run.initResult, 1);
  EXPECT_EQ(run.result, CPSUI_OK) << "the user pressed OK";
  if (!c.copied) {
    EXPECT_LT(LONG_PTR(run.comResult), 0) << "the sheet reports the failure";
    EXPECT_EQ(std::memcmp(&out_, &before, sizeof out_), 0) << "the caller's buffer is untouched";
    return;
  }
  EXPECT_EQ(run.comResult, ULONG_PTR(CPSUI_OK));
  EXPECT_EQ(out_.dm.dmSize, c.outSize);
  EXPECT_EQ(out_.dm.dmDriverExtra, c.outExtra);
  EXPECT_EQ(out_.dm.dmCopies, 7);
  const size_t written = size_t(c.outSize) + c.outExtra;
  if (written < sizeof out_) {
    const auto* tail = reinterpret_cast<const BYTE*>(&out_) + written;
    for (size_t i = 0; i < sizeof out_ - written; ++i) ASSERT_EQ(tail[i], kUntouched) << "byte " << written + i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetCopyOutTest, ::testing::ValuesIn(kCopyOutCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sheettest
