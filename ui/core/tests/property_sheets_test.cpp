// The document and device property sheets opened headless on the fixture
// model: what each entry point answers, what the caller gets back on OK and
// on Cancel, and that a closed sheet leaves nothing behind.
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/internal/kernel_hooks.h"
#include "platform_testing/install.h"
#include "sheet_fixture.h"

namespace sheettest {
namespace {

using namespace plat::user;

// The events appear in this order (others may lie between them).
bool InOrder(const std::vector<std::string>& events, std::initializer_list<std::string> wanted) {
  // Each search resumes one past the last match, so a name wanted twice needs two separate events,
  // and a name found only earlier in the list fails. An empty wanted list is true at once.
  auto at = events.begin();
  for (const std::string& w : wanted) {
    at = std::find(at, events.end(), w);
    if (at == events.end()) return false;
    ++at;
  }
  return true;
}

struct DocumentCase {
  const char* name;
  int button;
  DWORD fMode;
  bool editedCopiesOut;  // the caller gets the edited copies
  ULONG_PTR comResult;   // the sheet's last CPSFUNC_SET_RESULT
};

// Both rows ask for DM_COPY, and the test reads out_ in both: Cancel must still hand out a
// DEVMODE, one with the initial copies.
const DocumentCase kDocumentCases[] = {
    {"OkHandsOutTheEditedDevmode", IDOK, DM_COPY | DM_PROMPT, true, CPSUI_OK},
    {"CancelWithPromptHandsOutTheInitialDevmode", IDCANCEL, DM_COPY | DM_PROMPT, false, CPSUI_CANCEL},
};

class DocumentSheetTest : public SheetTest, public ::testing::WithParamInterface<DocumentCase> {};

// The callback edits the working DEVMODE behind the dialog and then clicks the row's button. The
// events recorded during the run and the contents of out_ afterwards show whether the edit reached
// the caller.
TEST_P(DocumentSheetTest, ClosesWithNothingLeftBehind) {
  const DocumentCase& c = GetParam();
  WarmUp();
  // Taken after WarmUp, so whatever that sets up belongs to the baseline and does not count as
  // left behind by the sheet.
  Counts before = Take();
  DOCUMENTPROPERTYHEADER header = DocumentHeader(c.fMode);
  short initialCopies = 0;
  SheetRun run = RunPropertySheet(documentSheets_, LPARAM(&header), [&](HWND sheet) {
    // Every page shown once, so each page's controls are made and go again.
    SelectSheetPage(sheet, 1);
    SelectSheetPage(sheet, 2);
    PropertySheetContext* ctx = ContextOfPage(SheetPage(sheet, 0));
    // A failed ASSERT returns from this lambda only, not from the test body.
    ASSERT_NE(ctx, nullptr);
    // The working pointer leads into the context itself, so the edit below changes the context's
    // own copy and not the caller's buffer.
    EXPECT_EQ(ctx->pdmWorking, &ctx->devmodeWorking);
    EXPECT_TRUE(ctx->canModify);
    initialCopies = ctx->pdmWorking->dm.dmCopies;
    // Adding 2 to the value the sheet started with keeps the two outcomes apart whatever the
    // printer's default is: from 1 copy, OK must hand out 3 and Cancel 1.
    ctx->pdmWorking->dm.dmCopies = short(initialCopies + 2);
    UserClick(GetDlgItem(sheet, c.button));
  });
  EXPECT_EQ(run.initResult, 1);
  EXPECT_EQ(run.title, printerName_);
  EXPECT_EQ(run.headerFlags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
  EXPECT_EQ(run.iconId, ULONG_PTR(DOCUMENT_SHEET_ICON));
  EXPECT_TRUE(HasEvent(run.events, "ADD_HPROPSHEETPAGE 2"));
  EXPECT_FALSE(HasEvent(run.events, "ADD_HPROPSHEETPAGE 3")) << "no support module named";
  // The page's release comes before the result is reported, and both come before DESTROY; the
  // result carries 1 for OK and 0 for Cancel.
  EXPECT_TRUE(
      InOrder(run.events, {"release 0", c.button == IDOK ? "SET_RESULT 1" : "SET_RESULT 0", "DESTROY"}));
  EXPECT_EQ(run.comResult, c.comResult);
  EXPECT_EQ(out_.dm.dmCopies, c.editedCopiesOut ? initialCopies + 2 : initialCopies);
  // The public part and the driver's part must add up to the whole structure on Cancel as well as
  // on OK.
  EXPECT_EQ(out_.dm.dmSize + out_.dm.dmDriverExtra, DRIVER_DEVMODE_SIZE);
  ExpectNothingLeft(before);
}

// The row's name becomes part of the test name, which googletest limits to letters, digits and
// underscores and wants unique in the suite; hence no blanks in the tables.
INSTANTIATE_TEST_SUITE_P(Sheets, DocumentSheetTest, ::testing::ValuesIn(kDocumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed read, such as a value that does not exist, gives 0xFFFFFFFF, so it stays distinct from
// a stored 0.
DWORD PrinterDataDword(HANDLE printer, LPCWSTR name) {
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value),
                      sizeof value, &needed) != ERROR_SUCCESS)
    return 0xFFFFFFFF;
  return value;
}

struct DeviceCase {
  const char* name;
  int button;
  // True when the printer data must carry the flipped option bit after the sheet has closed.
  bool saved;
};

const DeviceCase kDeviceCases[] = {
    {"OkSavesTheInstalledOptions", IDOK, true},
    {"CancelKeepsTheInstalledOptions", IDCANCEL, false},
};

class DeviceSheetTest : public SheetTest, public ::testing::WithParamInterface<DeviceCase> {};

// The sheet is run twice on the same header: the first run settles the stored options, the second
// is the one examined.
TEST_P(DeviceSheetTest, ClosesWithNothingLeftBehind) {
  const DeviceCase& c = GetParam();
  WarmUp();
  DEVICEPROPERTYHEADER header = DeviceHeader();
  // The first sheet writes the options it finds missing.
  RunPropertySheet(deviceSheets_, LPARAM(&header),
                   [](HWND sheet) { UserClick(GetDlgItem(sheet, IDCANCEL)); });
  // Read after the first sheet has closed. Read earlier, a missing option would give 0xFFFFFFFF,
  // and the Cancel row would then fail against the value that sheet wrote.
  DWORD before = PrinterDataDword(printer_, u"DeviceOption");
  DWORD initial = 0;
  Counts counts = Take();
  SheetRun run = RunPropertySheet(deviceSheets_, LPARAM(&header), [&](HWND sheet) {
    PropertySheetContext* ctx = ContextOfPage(SheetPage(sheet, 0));
    ASSERT_NE(ctx, nullptr);
    EXPECT_TRUE(ctx->sheetFlags & SHEET_DEVICE);
    initial = ctx->pdmWorking->DeviceOption;
    // Flipping the bit changes the value whichever way it starts: a clear DEVOPT_HDD must be
    // stored as set after OK, a set one as clear.
    ctx->pdmWorking->DeviceOption ^= DEVOPT_HDD;
    UserClick(GetDlgItem(sheet, c.button));
  });
  EXPECT_EQ(run.initResult, 1);
  EXPECT_EQ(run.iconId, ULONG_PTR(DEVICE_SHEET_ICON));
  EXPECT_TRUE(HasEvent(run.events, "ADD_HPROPSHEETPAGE 0"));
  EXPECT_FALSE(HasEvent(run.events, "ADD_HPROPSHEETPAGE 1"));
  // OK is measured against what the sheet itself started from, Cancel against what the printer
  // data held before the sheet opened.
  EXPECT_EQ(PrinterDataDword(printer_, u"DeviceOption"), c.saved ? (initial ^ DEVOPT_HDD) : before);
  EXPECT_EQ(run.comResult, c.saved ? 1u : 0u);
  ExpectNothingLeft(counts);
}

INSTANTIATE_TEST_SUITE_P(Sheets, DeviceSheetTest, ::testing::ValuesIn(kDeviceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SheetTest, DeviceSheetWithoutPermissionIsReadOnly) {
  DEVICEPROPERTYHEADER header = DeviceHeader(DPS_NOPERMISSION);
  // The permission checks sit inside the callback, so a sheet that never opened would pass
  // unnoticed without this flag.
  bool checked = false;
  RunPropertySheet(deviceSheets_, LPARAM(&header), [&](HWND sheet) {
    PropertySheetContext* ctx = ContextOfPage(SheetPage(sheet, 0));
    ASSERT_NE(ctx, nullptr);
    EXPECT_FALSE(ctx->canModify);
    checked = true;
    UserClick(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_TRUE(checked);
}

// The common property sheet may come without its function table; the
// sheet then adds no pages and still closes cleanly.
TEST_F(SheetTest, SheetsWithoutComPropSheetAddNothingAndClose) {
  WarmUp();
  Counts before = Take();
  DOCUMENTPROPERTYHEADER doc = DocumentHeader(DM_COPY);
  DEVICEPROPERTYHEADER dev = DeviceHeader();
  // Pairs each entry point with the header type it expects, since both take it as a bare LPARAM.
  struct {
    PFNPROPSHEETUI fn;
    LPARAM header;
  } sheets[] = {{documentSheets_, LPARAM(&doc)}, {deviceSheets_, LPARAM(&dev)}};
  for (auto& s : sheets) {
    // The test plays the host here and calls the entry point itself. The two nulls are the common
    // sheet's handle and its function pointer; the header travels in lParamInit. The same info
    // serves all the calls below, because UserData carries the sheet's state from one to the next.
    PROPSHEETUI_INFO info{
        sizeof info, PROPSHEETUI_INFO_VERSION, 0, PROPSHEETUI_REASON_INIT, nullptr, nullptr, s.header, 0, 0};
    ASSERT_EQ(s.fn(&info, 0), 1);
    EXPECT_NE(info.UserData, 0u);
    PROPSHEETUI_INFO_HEADER hdr{};
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    EXPECT_EQ(s.fn(&info, LPARAM(&hdr)), 1);
    SETRESULT_INFO result{sizeof result, 0, nullptr, CPSUI_OK};
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    EXPECT_EQ(s.fn(&info, LPARAM(&result)), 1);
    // The result passed in must be copied to info.Result, where the host picks it up.
    EXPECT_EQ(info.Result, ULONG_PTR(CPSUI_OK));
    // DESTROY has to follow a successful INIT; what INIT allocated would otherwise show up in the
    // final count.
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(s.fn(&info, 0), 1);
    // 7 is none of the defined reasons. It comes after DESTROY, so the refusal must not need the
    // context that has just gone.
    info.Reason = 7;
    EXPECT_EQ(s.fn(&info, 0), -1);
  }
  ExpectNothingLeft(before);
}

// With a null info the header comes in the LPARAM and a refusal is -1. With an info and
// PROPSHEETUI_REASON_INIT the header comes in lParamInit, and a missing printer gives 0 instead.
TEST_F(SheetTest, NoHeaderOrPrinterIsRefused) {
  EXPECT_EQ(documentSheets_(nullptr, 0), -1);
  EXPECT_EQ(deviceSheets_(nullptr, 0), -1);
  DOCUMENTPROPERTYHEADER doc = DocumentHeader(DM_COPY);
  doc.hPrinter = nullptr;
  EXPECT_EQ(documentSheets_(nullptr, LPARAM(&doc)), -1);
  DEVICEPROPERTYHEADER dev = DeviceHeader();
  dev.hPrinter = nullptr;
  PROPSHEETUI_INFO info{sizeof info,
                        PROPSHEETUI_INFO_VERSION,
                        0,
                        PROPSHEETUI_REASON_INIT,
                        nullptr,
                        nullptr,
                        LPARAM(&dev),
                        0,
                        0};
  EXPECT_EQ(deviceSheets_(&info, 0), 0);
}

// A null info makes the entry point do its work without opening a sheet. Mode 0 asks for the size,
// DM_COPY fills out_, and DM_MODIFY merges the DEVMODE passed in.
TEST_F(SheetTest, NoUiRoadAnswersTheSizeAndMergesTheCallersDevmode) {
  DOCUMENTPROPERTYHEADER size = DocumentHeader(0);
  // Cleared so that the size found here afterwards must have been written by the call.
  size.cbOut = 0;
  EXPECT_EQ(documentSheets_(nullptr, LPARAM(&size)), DRIVER_DEVMODE_SIZE);
  EXPECT_EQ(size.cbOut, DWORD(DRIVER_DEVMODE_SIZE));

  DOCUMENTPROPERTYHEADER plain = DocumentHeader(DM_COPY);
  ASSERT_EQ(documentSheets_(nullptr, LPARAM(&plain)), 1);
  // The plain copy supplies a valid DEVMODE, so the copies set next are the one difference the
  // merge has to carry over.
  DriverDevmode in = out_;
  in.dm.dmCopies = 5;
  // Emptied so that the 5 copies can come only from the next call.
  out_ = DriverDevmode{};
  DOCUMENTPROPERTYHEADER modify = DocumentHeader(DM_COPY | DM_MODIFY | DM_UPDATE, &in.dm);
  // Throws away the calls recorded so far; the list read below then holds just what this one call
  // causes, which must be a single broadcast naming the printer.
  TakeUserCalls();
  EXPECT_EQ(documentSheets_(nullptr, LPARAM(&modify)), 1);
  EXPECT_EQ(out_.dm.dmCopies, 5);
  std::vector<UserCall> calls = TakeUserCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "Broadcast");
  EXPECT_EQ(calls[0].value, WM_DEVMODECHANGE);
  EXPECT_EQ(calls[0].text, printerName_);
}

// A caller's DEVMODE that declares no size carries nothing: the answer is
// the printer's own whole DEVMODE, as without one.
TEST_F(SheetTest, NoUiRoadTakesADevmodeWithoutSizeAsNone) {
  DOCUMENTPROPERTYHEADER plain = DocumentHeader(DM_COPY);
  ASSERT_EQ(documentSheets_(nullptr, LPARAM(&plain)), 1);
  const DriverDevmode expected = out_;
  // The second size ends one byte before dmFields, which lies at offset 72 in DEVMODEW, so 71 is
  // the largest size that reaches no part of that field.
  for (WORD declared : {WORD(0), WORD(offsetof(DEVMODEW, dmFields) - 1)}) {
    SCOPED_TRACE(declared);
    DriverDevmode in = expected;
    in.dm.dmSize = declared;
    in.dm.dmDriverExtra = 0;
    // A marker: if the undersized DEVMODE were merged after all, the 5 would appear in the answer
    // and break the comparison.
    in.dm.dmCopies = 5;
    // The fill pattern exposes bytes the call leaves unwritten, since the comparison below covers
    // the whole structure.
    std::memset(&out_, 0xCD, sizeof out_);
    DOCUMENTPROPERTYHEADER modify = DocumentHeader(DM_COPY | DM_MODIFY, &in.dm);
    EXPECT_EQ(documentSheets_(nullptr, LPARAM(&modify)), 1);
    EXPECT_EQ(out_.dm.dmSize, DRIVER_DEVMODE_PUBLIC);
    EXPECT_EQ(out_.dm.dmDriverExtra, DRIVER_DEVMODE_EXTRA);
    EXPECT_EQ(std::memcmp(&out_, &expected, sizeof out_), 0) << "the whole printer DEVMODE";
  }
}

// A printer DEVMODE of older data files (another stamp) is replaced by a
// fresh default at the next DM_COPY call; a caller's copy of the stale one
// is dropped with it.
TEST_F(SheetTest, StalePrinterDevmodeIsReplacedOnCopy) {
  DOCUMENTPROPERTYHEADER plain = DocumentHeader(DM_COPY);
  ASSERT_EQ(documentSheets_(nullptr, LPARAM(&plain)), 1);
  DriverDevmode current = out_;
  DriverDevmode stale = current;
  // One differing stamp word is enough to make the DEVMODE stale. The 9 copies then mark it, so
  // its contents can be recognised if they survive.
  stale.wDataStamp[0] = SHORT(stale.wDataStamp[0] + 1);
  stale.dm.dmCopies = 9;
  HANDLE admin = nullptr;
  // Storing printer settings with SetPrinterW needs administrative access to the printer, hence a
  // handle of its own with full rights.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(printerName_.data(), &admin, &all));
  DWORD needed = 0;
  // The first call, without a buffer, fails on purpose and reports the size needed for the second.
  GetPrinterW(admin, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterW(admin, 2, buffer.data(), needed, &needed));
  // Only the DEVMODE pointer is exchanged; the other fields go back as they were read. Both stale
  // and buffer must outlive the SetPrinterW call.
  reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode = &stale.dm;
  EXPECT_TRUE(SetPrinterW(admin, 2, buffer.data(), 0));
  ClosePrinter(admin);

  out_ = DriverDevmode{};
  DOCUMENTPROPERTYHEADER modify = DocumentHeader(DM_COPY | DM_MODIFY, &stale.dm);
  ASSERT_EQ(documentSheets_(nullptr, LPARAM(&modify)), 1);
  // Neither the printer's nor the caller's 9 copies may come through, though DM_MODIFY would
  // normally merge the caller's DEVMODE.
  EXPECT_EQ(out_.dm.dmCopies, current.dm.dmCopies);
  EXPECT_EQ(std::vector<SHORT>(out_.wDataStamp, out_.wDataStamp + 4),
            std::vector<SHORT>(current.wDataStamp, current.wDataStamp + 4));

  // Reads the printer again to see that the fresh default was stored and not merely handed out.
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  buffer.assign(needed, 0);
  ASSERT_TRUE(GetPrinterW(printer_, 2, buffer.data(), needed, &needed));
  const DEVMODEW* stored = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode;
  ASSERT_NE(stored, nullptr);
  EXPECT_FALSE(DevmodeDataStampsDiffer(stored, &current.dm));
  EXPECT_EQ(stored->dmCopies, current.dm.dmCopies);
}

TEST_F(SheetTest, LongPrinterNameIsCutForTheTitle) {
  // 70 characters exceed the 63 the title keeps, which make 64 with the terminator.
  std::u16string longName(70, u'P');
  std::string error;
  ASSERT_TRUE(plat_testing::AddPrinter(longName, kPrinterName, kPortName, &error)) << error;
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(longName.data(), &printer, nullptr));
  DOCUMENTPROPERTYHEADER header = DocumentHeader(DM_COPY);
  header.hPrinter = printer;
  // Without a name in the header, the title has to come from the printer handle.
  header.pszPrinterName = nullptr;
  SheetRun run = RunPropertySheet(documentSheets_, LPARAM(&header),
                                  [](HWND sheet) { UserClick(GetDlgItem(sheet, IDCANCEL)); });
  ClosePrinter(printer);
  EXPECT_EQ(run.initResult, 1);
  EXPECT_EQ(run.title, longName.substr(0, 63));
}

// A capability file naming a support module and address adds the support
// page; a module name that is a path is not followed.
TEST_F(SheetTest, SupportPageComesFromTheNamedModule) {
  InstallModuleAs("VRDXSUPT.DLL", u"VRDXSUPT.DLL");
  std::string cap = root_.Host(DriverFile(u"zbtest.cap"));
  std::string text;
  {
    std::ifstream in(cap, std::ios::binary);
    // The original text is kept unchanged, so the second variant starts without the lines the
    // first one inserts.
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string withSupport = text;
  // The 6 is the length of the section line with its line break, so the new keys land directly
  // beneath the heading and belong to that section.
  withSupport.replace(withSupport.find("[KC1]\n") + 6, 0,
                      "AskZebURL=https://example.invalid/ask\nAskZebRES=VRDXSUPT.DLL\n");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // cache is dropped.
  std::ofstream(cap, std::ios::binary | std::ios::trunc) << withSupport;
  // The capability file may already be cached from earlier reads; without the flush the sheet
  // could still see the old text.
  plat::FlushIniCache();
  WarmUp();
  Counts before = Take();
  DOCUMENTPROPERTYHEADER header = DocumentHeader(DM_COPY);
  SheetRun run = RunPropertySheet(documentSheets_, LPARAM(&header), [](HWND sheet) {
    // Selecting the page creates its window, and the control can be looked up only after that.
    SelectSheetPage(sheet, 3);
    EXPECT_NE(GetDlgItem(SheetPage(sheet, 3), 1002), nullptr);
    UserClick(GetDlgItem(sheet, IDOK));
  });
  EXPECT_TRUE(HasEvent(run.events, "ADD_HPROPSHEETPAGE 3"));
  ExpectNothingLeft(before);

  std::string withPath = text;
  withPath.replace(withPath.find("[KC1]\n") + 6, 0,
                   "AskZebURL=https://example.invalid/ask\nAskZebRES=..\\3\\VRDXSUPT.DLL\n");
  std::ofstream(cap, std::ios::binary | std::ios::trunc) << withPath;
  plat::FlushIniCache();
  run = RunPropertySheet(documentSheets_, LPARAM(&header),
                         [](HWND sheet) { UserClick(GetDlgItem(sheet, IDCANCEL)); });
  EXPECT_TRUE(HasEvent(run.events, "ADD_HPROPSHEETPAGE 2"));
  EXPECT_FALSE(HasEvent(run.events, "ADD_HPROPSHEETPAGE 3"));
}

}  // namespace
}  // namespace sheettest

namespace sheettest {
namespace {

// On Windows NT 4 the device sheet waits for the printer's change on a
// thread of its own after it closed; the thread copies the printer name
// before the context goes, and leaves nothing behind when it ends.
TEST_F(SheetTest, OldSystemWaitsForThePrinterChangeOnAThread) {
  plat::SystemConfig config = plat::GetSystemConfig();
  config.osMajor = 4;
  plat::SetSystemConfig(config);
  // A second copy of the DLL starts afresh on the old system.
  std::filesystem::copy_file(root_.Host(DriverFile(u"VRDX_UI.DLL")), root_.Host(DriverFile(u"VRDX_UI4.DLL")));
  HMODULE old = LoadLibraryW(DriverFile(u"VRDX_UI4.DLL").c_str());
  ASSERT_NE(old, nullptr);
  // The entry point must come from this copy; deviceSheets_ belongs to the copy the fixture uses.
  auto sheets = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(old, "DrvDevicePropertySheets"));
  DEVICEPROPERTYHEADER header = DeviceHeader();
  // A cancelled run serves as warm-up for the new copy, so its first-use allocations are in the
  // counts taken next.
  RunPropertySheet(sheets, LPARAM(&header), [](HWND sheet) { UserClick(GetDlgItem(sheet, IDCANCEL)); });
  Counts before = Take();
  SheetRun run =
      RunPropertySheet(sheets, LPARAM(&header), [](HWND sheet) { UserClick(GetDlgItem(sheet, IDOK)); });
  EXPECT_EQ(run.initResult, 1);
  // The thread may still hold memory when the sheet returns. This waits up to 50 times 100 ms,
  // about 5 seconds, and stops as soon as the block count is back; if it never is, the check below
  // reports it.
  for (int i = 0; i < 50 && plat::LiveMemoryBlocks() != before.blocks; ++i) Sleep(100);
  ExpectNothingLeft(before);
  config.osMajor = 10;
  plat::SetSystemConfig(config);
}

}  // namespace
}  // namespace sheettest
