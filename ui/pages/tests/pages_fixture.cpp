/*
 * Builds the process state the dialog helpers work on and records the messages they send. SetUp
 * loads the interface DLL, runs DllMain for this process, and then fills a property sheet context
 * from the printer's default DEVMODE and the model's record. TearDown frees that context before it
 * closes the printer and detaches. TestDialog supplies the windows: RecorderProc, behind child 30,
 * appends to one list shared by all dialogs, which each new dialog empties.
 */
#include "pages_fixture.h"

#include <filesystem>

#include "driverdata/model_cache.h"
#include "driverdata/model_lookups.h"
#include "platform/internal/kernel_hooks.h"
#include "ui_core/process_state.h"

namespace pagestest {

plat_testing::DriverInstallOptions PagesTest::InstallOptions() const {
  plat_testing::DriverInstallOptions o;
  o.driverName = kPrinterName;
  return o;
}

void PagesTest::SetUp() {
  DriverTest::SetUp();
  if (HasFatalFailure()) return;
  plat::user::ResetUserState();
  ui_ = LoadLibraryW(DriverFile(u"VRDX_UI.DLL").c_str());
  ASSERT_NE(ui_, nullptr);
  // The helpers linked here work on this process's own printer interface
  // state, set up as the DLL's attach does.
  ASSERT_TRUE(DllMain(ui_, DLL_PROCESS_ATTACH, nullptr));
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = kPrinterName;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &all));
  SHORT stamp[6] = {};
  LoadDriverData(kPrinterName, stamp, FALSE);
  ctx_ = AllocPropertySheetContext();
  ASSERT_NE(ctx_, nullptr);
  ctx_->hPrinter = printer_;
  ASSERT_TRUE(BuildPrinterDefaultDevmode(&ctx_->devmodeWorking, kPrinterName, printer_));
  // Dm() returns this pointer, so edits made by a test land in devmodeWorking.
  ctx_->pdmWorking = &ctx_->devmodeWorking;
  const ModelCapabilityRecord* caps = GetModelCapabilities(kPrinterName);
  ASSERT_NE(caps, nullptr);
  ctx_->modelCaps = *caps;
  ctx_->isValid = 1;
  ctx_->hDriverModule = ui_;
  // The string DLL has to be in the driver folder before LoadLibraryW below asks for it there.
  std::filesystem::copy_file(plat_testing::BinaryDir() + "/bin/VRDXSSUM.DLL",
                             root_.Host(DriverFile(u"VRDXSSUM.DLL")),
                             std::filesystem::copy_options::overwrite_existing);
  ctx_->hStringModule = LoadLibraryW(DriverFile(u"VRDXSSUM.DLL").c_str());
  ASSERT_NE(ctx_->hStringModule, nullptr);
  g_hStringModule = ctx_->hStringModule;
}

void PagesTest::TearDown() {
  if (ctx_) FreePropertySheetContext(ctx_);
  if (printer_) ClosePrinter(printer_);
  // Faults are collected before the reset that follows, and one left over fails the test.
  EXPECT_EQ(plat::user::TakeUserFaults(), std::vector<std::string>{});
  plat::user::ResetUserState();
  if (ui_) DllMain(ui_, DLL_PROCESS_DETACH, nullptr);
}

int PagesTest::RowOf(int paperId) const {
  return FindPaperIndex(&ctx_->modelCaps, paperId, FALSE);
}

namespace {

// Messages below WM_USER take the default path, because window creation fails if WM_NCCREATE is
// answered with 0.
LRESULT CALLBACK RecorderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= WM_USER) {
    TestDialog::Recorded().push_back({msg, wp, lp});
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

void RegisterRecorder() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecorderProc;
  wc.lpszClassName = u"PagesTestRecorder";
  RegisterClassW(&wc);  // fails harmlessly when registered already
}

}  // namespace

// Static because the window procedure has no TestDialog object to reach.
std::vector<TestDialog::Message>& TestDialog::Recorded() {
  static std::vector<Message> recorded;
  return recorded;
}

TestDialog::TestDialog(std::initializer_list<std::pair<int, const char16_t*>> children) {
  RegisterRecorder();
  Recorded().clear();
  hwnd_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  for (auto& [id, cls] : children) {
    // Id 30 overrides the class given, so callers can pass nullptr for it.
    LPCWSTR c = id == 30 ? u"PagesTestRecorder" : cls;
    CreateWindowExW(0, c, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 80, 20, hwnd_,
                    reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
  }
}

TestDialog::~TestDialog() {
  // Destroys the child windows too.
  if (hwnd_) DestroyWindow(hwnd_);
}

}  // namespace pagestest
