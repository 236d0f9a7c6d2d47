// A list loader that refuses the sheet: the document sheet answers -1 and
// frees everything it had made. The watermark loader refuses when its key
// buffer, the largest block the sheet asks for, cannot be had.
#include "platform/internal/kernel_hooks.h"
#include "sheet_fixture.h"
#include "ui_core/process_state.h"
#include "ui_pages/pages.h"

namespace sheettest {
namespace {

using namespace plat::user;

class SheetRefusalTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(DllMain(ui_, DLL_PROCESS_ATTACH, nullptr));
  }
  void TearDown() override {
    plat::FailAllocationsAbove(0);
    DllMain(ui_, DLL_PROCESS_DETACH, nullptr);
    SheetTest::TearDown();
  }
};

TEST_F(SheetRefusalTest, RefusedListEndsTheSheetWithNothingLeft) {
  DOCUMENTPROPERTYHEADER header = DocumentHeader(DM_COPY);
  RunPropertySheet(DrvDocumentPropertySheets, LPARAM(&header),
                   [](HWND sheet) { UserClick(GetDlgItem(sheet, IDCANCEL)); });
  Counts before = Take();
  plat::FailAllocationsAbove(16000);
  bool shown = false;
  SheetRun run = RunPropertySheet(DrvDocumentPropertySheets, LPARAM(&header), [&](HWND) { shown = true; });
  EXPECT_EQ(run.initResult, -1);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(HasEvent(run.events, "ADD_HPROPSHEETPAGE 0"));
  ExpectNothingLeft(before);
}

}  // namespace
}  // namespace sheettest
