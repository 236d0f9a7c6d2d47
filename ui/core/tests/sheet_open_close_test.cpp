// The document and device sheets opened on the fixture model with the
// English pages, every page shown, then closed with OK or with Cancel: every window, DC, GDI object,
// menu, icon, page record, kernel handle, printer handle and memory block
// the sheet made is gone again.
#include "platform/internal/gdi_ui_host.h"
#include "platform/internal/handles.h"
#include "platform/internal/spooler_counts.h"
#include "sheet_fixture.h"

namespace sheettest {
namespace {

using namespace plat::user;

struct Everything {
  size_t blocks, kernelHandles, printerHandles;
  UserCounts user;
  plat::gdi::UiGdiCounts gdi;
};

Everything CountEverything() {
  return Everything{plat::LiveMemoryBlocks(), plat::OpenHandleCount(), plat::OpenPrinterHandleCount(),
                    LiveUserObjects(), plat::gdi::LiveUiGdiObjects()};
}

void ExpectSame(const Everything& before, const Everything& after) {
  EXPECT_EQ(after.blocks, before.blocks) << "memory blocks";
  EXPECT_EQ(after.kernelHandles, before.kernelHandles) << "kernel handles";
  EXPECT_EQ(after.printerHandles, before.printerHandles) << "printer handles";
  EXPECT_EQ(after.user.windows, 0u) << "windows";
  EXPECT_EQ(after.user.dcs, 0u) << "window DCs";
  EXPECT_EQ(after.user.pages, 0u) << "page records";
  EXPECT_EQ(after.user.icons, 0u) << "icons";
  EXPECT_EQ(after.user.menus, 0u) << "menus";
  EXPECT_EQ(after.user.actCtxs, 0u) << "activation contexts and themes";
  EXPECT_EQ(after.user.changeWatches, 0u) << "printer change notifications";
  EXPECT_EQ(after.user.pendingScripts, 0u) << "scripts";
  EXPECT_EQ(after.user.classes, before.user.classes) << "window classes";
  EXPECT_EQ(after.gdi.regions, before.gdi.regions) << "regions";
  EXPECT_EQ(after.gdi.palettes, before.gdi.palettes) << "palettes";
  EXPECT_EQ(after.gdi.objects, before.gdi.objects) << "pens, brushes, fonts, bitmaps";
  EXPECT_EQ(after.gdi.dcs, before.gdi.dcs) << "DCs";
}

// Shows every page the driver added, then presses the button.
void VisitAllAndPress(HWND sheet, int button) {
  for (int i = SheetPageCount(sheet) - 1; i >= 0; --i) SelectSheetPage(sheet, i);
  UserClick(GetDlgItem(sheet, button));
}

struct CloseCase {
  const char* name;
  bool device;
  int button;
  ULONG_PTR comResult;
};

const CloseCase kCases[] = {
    {"DocumentOk", false, IDOK, CPSUI_OK},
    {"DocumentCancel", false, IDCANCEL, CPSUI_CANCEL},
    {"DeviceOk", true, IDOK, CPSUI_OK},
    {"DeviceCancel", true, IDCANCEL, CPSUI_CANCEL},
};

class SheetOpenCloseTest : public SheetTest, public ::testing::WithParamInterface<CloseCase> {
 protected:
  // The English dialog module: every page with all of its controls.
  void SetUp() override {
    SheetTest::SetUp();
    if (HasFatalFailure()) return;
    InstallModuleAs("VRDXRENU.DLL", u"VRDXRLOC.DLL");
  }
  SheetRun Run(bool device, int button) {
    DOCUMENTPROPERTYHEADER doc = DocumentHeader(DM_COPY | DM_PROMPT);
    DEVICEPROPERTYHEADER dev = DeviceHeader();
    return RunPropertySheet(device ? deviceSheets_ : documentSheets_, device ? LPARAM(&dev) : LPARAM(&doc),
                            [&](HWND sheet) { VisitAllAndPress(sheet, button); });
  }
};

TEST_P(SheetOpenCloseTest, LeavesNothingBehind) {
  const CloseCase& c = GetParam();
  // Process-wide state made once (model data, control classes, stock
  // objects, the first device sheet's option write) comes before counting.
  Run(false, IDCANCEL);
  Run(true, IDCANCEL);
  TakeUserCalls();
  Everything before = CountEverything();
  SheetRun run = Run(c.device, c.button);
  EXPECT_EQ(run.initResult, 1);
  EXPECT_EQ(run.comResult, c.comResult);
  ExpectSame(before, CountEverything());
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetOpenCloseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sheettest
