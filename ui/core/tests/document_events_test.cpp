// Document events as an application's GDI calls them: the watermark
// add-on's document names and RAW refusal, the printing application's
// name, the print-time job-type dialog, the spool-space warning and the
// custom-size unit.
#include "ui_core/document_events.h"

#include <gtest/gtest.h>

#include <cstring>

#include "jobinfo/jobinfo.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/internal/user_host.h"
#include "print_scenario_fixture.h"
#include "ui_core/process_state.h"

namespace scenario {
namespace {

// Looks up an export by its exact name and gives it the caller's type. The step through a plain
// function pointer avoids the compiler warning about mismatched function types. A missing export
// comes back as null, and the tests call the result at once.
template <typename T>
T Bind(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The offset counts bytes from the start of the record, the length counts characters. Reading
// stops at the null or after cch characters, so a full field without a terminator is not overrun.
std::u16string Field(const DriverDevmode& dm, int offset, int cch) {
  const auto* p = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(&dm) + offset);
  std::u16string s;
  for (int i = 0; i < cch && p[i]; ++i) s += p[i];
  return s;
}

// Copies the terminator as well, so no rest of a longer old text follows. The length is not
// checked here; the caller passes text that fits the field.
void SetField(DriverDevmode& dm, int offset, const std::u16string& text) {
  auto* p = reinterpret_cast<char16_t*>(reinterpret_cast<BYTE*>(&dm) + offset);
  std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

class DocumentEvents : public PrintScenarioTest {
 protected:
  void SetUp() override {
    PrintScenarioTest::SetUp();
    if (HasFatalFailure()) return;
    ForwardEvents(true);
  }
  // The add-ons are released before the base fixture takes its installation down. Tests that free
  // one themselves set the pointer back to null, so it is not freed twice.
  void TearDown() override {
    if (wmk_) FreeLibrary(wmk_);
    if (info_) FreeLibrary(info_);
    PrintScenarioTest::TearDown();
  }
  // Names the add-ons in the model's capability section and loads them.
  void UseWatermarkAddOn(bool on) {
    // The driver finds the add-on through this entry of the capability file, so it must be written
    // before a document starts.
    ASSERT_TRUE(WritePrivateProfileStringW(u"KC1", u"JobInfoWMK", JOBINFO_WMK_DLL,
                                           DriverFile(u"zbtest.cap").c_str()));
    // Loading the same DLL again in one process only adds a reference. The driver and the test
    // therefore share one instance, and what the test sets through the exports is what the driver
    // sees.
    wmk_ = LoadLibraryW(DriverFile(JOBINFO_WMK_DLL).c_str());
    ASSERT_NE(wmk_, nullptr);
    // The reset comes first, so nothing from an earlier case is left when the new state is set.
    Bind<PFN_JobInfoReset>(wmk_, "JobInfoReset")();
    Bind<PFN_JobInfoWmkSetOn>(wmk_, "JobInfoWmkSetOn")(on);
  }
  void UseJobInfoAddOn(int result, const char* first, const char* second) {
    ASSERT_TRUE(
        WritePrivateProfileStringW(u"KC1", u"JobInfoDll", JOBINFO_DLL, DriverFile(u"zbtest.cap").c_str()));
    info_ = LoadLibraryW(DriverFile(JOBINFO_DLL).c_str());
    ASSERT_NE(info_, nullptr);
    Bind<PFN_JobInfoReset>(info_, "JobInfoReset")();
    // The result is what the add-on will report, where 0 means success. The two texts are the
    // halves from which the application's name is chosen.
    Bind<PFN_JobInfoSetApplication>(info_, "JobInfoSetApplication")(result, first, second);
  }
  // English string and dialog modules, as the installer redirects them.
  void UseEnglishModules() {
    // The registry value is named after the pattern with its "%s", and its data is the file to use
    // instead: VRDXS%s.DLL leads to VRDXSENU.DLL in the driver folder.
    for (const char16_t* m : {u"VRDXS%s.DLL", u"VRDXR%s.DLL"}) {
      std::u16string pattern = DriverFile(m), english = pattern;
      english.replace(english.find(u"%s"), 2, u"ENU");
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\QXMLLG\\0.0", 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      // The size is in bytes and includes the terminating null, as REG_SZ data requires.
      RegSetValueExW(key, pattern.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(english.c_str()),
                     DWORD((english.size() + 1) * 2));
      RegCloseKey(key);
    }
  }
  std::u16string JobText(int job, bool parameters) {
    DWORD needed = 0;
    // The first call has no buffer and only fetches the needed size; the second fills a buffer of
    // that size.
    GetJobW(printer_, DWORD(job), 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    // A job that cannot be read gives a marker text, so it is not mistaken for a job whose text is
    // empty. A null text pointer, by contrast, reads as an empty string.
    if (!needed || !GetJobW(printer_, DWORD(job), 2, buf.data(), needed, &needed)) return u"<no job>";
    auto* info = reinterpret_cast<JOB_INFO_2W*>(buf.data());
    LPCWSTR text = parameters ? info->pParameters : info->pDocument;
    return text ? text : u"";
  }
  // Prints one empty page; the job id, or 0 when StartDoc failed.
  int PrintPage(DriverDevmode dm, LPCWSTR name, LPCWSTR datatype = nullptr, HDC* keep = nullptr) {
    HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, &dm.dm);
    EXPECT_NE(hdc, nullptr);
    if (!hdc) return 0;
    DOCINFOW doc{sizeof(DOCINFOW), name, nullptr, datatype, 0};
    int job = StartDocW(hdc, &doc);
    // StartDocW answers zero or less on failure. The page calls are then skipped, and the result
    // is brought to 0.
    if (job > 0) {
      StartPage(hdc);
      EndPage(hdc);
      EndDoc(hdc);
    }
    // A caller that passes keep becomes the owner of the DC and has to delete it.
    if (keep)
      *keep = hdc;
    else
      DeleteDC(hdc);
    return job > 0 ? job : 0;
  }
  // Takes every recorded user call and keeps just the message boxes; the others are gone
  // afterwards. Tests also take the calls once before the step under test, so that older boxes are
  // not counted.
  std::vector<plat::user::UserCall> MessageBoxes() {
    std::vector<plat::user::UserCall> out;
    for (const plat::user::UserCall& c : plat::user::TakeUserCalls())
      if (c.name == "MessageBoxW") out.push_back(c);
    return out;
  }

  HMODULE wmk_ = nullptr;
  HMODULE info_ = nullptr;
};

// ---- the watermark add-on ----

TEST_F(DocumentEvents, AWatermarkOffSpoolsTheDocumentUnderAMarkedName) {
  struct Case {
    const char* name;
    bool on;
    std::u16string expected;
  } cases[] = {
      {"watermark off", false, u"WMオフ/Report"},
      {"watermark on", true, u"Report"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes the entry, loads the add-on and releases it again at the end of the loop,
    // so the second case starts from a reset module.
    ASSERT_NO_FATAL_FAILURE(UseWatermarkAddOn(c.on));
    int job = PrintPage(DefaultDevmode(), u"Report");
    ASSERT_GT(job, 0);
    EXPECT_EQ(JobText(job, false), c.expected);
    // The table is shared by the whole process. A slot serves one document, and a null printer
    // handle marks it as free again once the job has ended.
    for (const DocumentNameSlot& slot : DocumentNameSlots)
      EXPECT_EQ(slot.hPrinter, nullptr) << "slot given back";
    FreeLibrary(wmk_);
    wmk_ = nullptr;
  }
}

TEST_F(DocumentEvents, WithEveryNameSlotTakenTheDocumentKeepsItsName) {
  ASSERT_NO_FATAL_FAILURE(UseWatermarkAddOn(false));
  // Every slot gets made-up printer and DC handles, so none is free and none belongs to this
  // document. The replacement is a real allocation because it is released with GlobalFree below.
  // The watermark is off, so a free slot would have led to a marked name.
  for (DocumentNameSlot& slot : DocumentNameSlots)
    slot = DocumentNameSlot{reinterpret_cast<HANDLE>(0x99), reinterpret_cast<HDC>(0x98), nullptr, nullptr,
                            GlobalAlloc(GMEM_FIXED, 4)};
  int job = PrintPage(DefaultDevmode(), u"Report");
  EXPECT_EQ(JobText(job, false), u"Report");
  // The table outlives the test, so every slot is emptied by hand; otherwise later documents would
  // find no room for their names.
  for (DocumentNameSlot& slot : DocumentNameSlots) {
    GlobalFree(slot.replacement);
    slot = DocumentNameSlot{};
  }
}

TEST_F(DocumentEvents, ARawJobWithTheWatermarkOnIsAbortedWithAWarning) {
  ASSERT_NO_FATAL_FAILURE(UseWatermarkAddOn(true));
  // The answer has to be ready before StartDocW, because the warning opens inside that call.
  plat::user::ScriptMessageBox(IDOK);
  plat::user::TakeUserCalls();
  DriverDevmode dm = DefaultDevmode();
  HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, &dm.dm);
  ASSERT_NE(hdc, nullptr);
  // Drops the escapes sent while the DC was created, so the first one examined below belongs to
  // StartDocW.
  TakeEscapes();
  DOCINFOW doc{sizeof(DOCINFOW), u"Raw", nullptr, u"RAW", 0};
  EXPECT_LE(StartDocW(hdc, &doc), 0) << "the document ended inside STARTDOCPOST";
  std::vector<plat::user::UserCall> boxes = MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            u"This job cannot be printed while the job-information watermark is on: it was cancelled.");
  EXPECT_TRUE(boxes[0].value & MB_ICONWARNING);
  std::vector<Escape> escapes = TakeEscapes();
  ASSERT_FALSE(escapes.empty());
  EXPECT_EQ(escapes[0].code, ULONG(DRVESC_SET_DATATYPE));
  EXPECT_EQ(escapes[0].cjIn, 0u) << "RAW";
  // Control never gets as far as the normal job start: the data type is sent, the warning is shown
  // and the document ends.
  EXPECT_EQ(OfCode(escapes, DRVESC_SET_OS_VERSION).size(), 0u) << "no job start for an aborted document";
  DeleteDC(hdc);
}

// ---- the printing application ----

TEST_F(DocumentEvents, AnEmfJobCarriesTheApplicationInItsParameters) {
  // The first half wins when it has text, otherwise the second is used, and the result is wrapped
  // as "APPNAME=...;". A nonzero result leaves the parameters empty even though a name was given.
  struct Case {
    const char* name;
    int result;
    const char *first, *second;
    std::u16string parameters;
  } cases[] = {
      {"first half", 0, "Writer", "", u"APPNAME=Writer;"},
      {"second half when the first is empty", 0, "", "Calc", u"APPNAME=Calc;"},
      {"the add-on failing leaves the job alone", 1, "Writer", "", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(UseJobInfoAddOn(c.result, c.first, c.second));
    int job = PrintPage(DefaultDevmode(), u"Letter");
    ASSERT_GT(job, 0);
    EXPECT_EQ(JobText(job, true), c.parameters);
    // An EMF job carries the name in its spooler parameters, so the capture flag used for RAW jobs
    // must stay 0.
    EXPECT_EQ(appNameCaptured, 0) << "only RAW jobs keep the name in the DEVMODE";
    FreeLibrary(info_);
    info_ = nullptr;
  }
}

TEST_F(DocumentEvents, ARawJobKeepsTheApplicationForItsJobInformation) {
  ASSERT_NO_FATAL_FAILURE(UseJobInfoAddOn(0, "Writer", ""));
  const BYTE command[] = {'@', 'P', 'J', 'L', '\r', '\n'};
  // Gives the add-on the bytes it will hand out. They should reach the driver unchanged in a
  // single DRVESC_SET_RAW_PJL escape, which is compared below byte for byte.
  Bind<PFN_JobInfoSetCommand>(info_, "JobInfoSetCommand")(command, sizeof command);
  DriverDevmode dm = DefaultDevmode();
  HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, &dm.dm);
  ASSERT_NE(hdc, nullptr);
  TakeEscapes();
  DOCINFOW doc{sizeof(DOCINFOW), u"Raw", nullptr, u"RAW", 0};
  int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  // The flag is 1 only while the document is open: StartDocW sets it and EndDoc takes it back to
  // 0.
  EXPECT_EQ(appNameCaptured, 1);
  ASSERT_NE(FindDcDevmode(hdc), nullptr);
  // The name is read from the DEVMODE that the driver keeps for this DC, not from the caller's dm.
  EXPECT_EQ(Field(FindDcDevmode(hdc)->devmode, PRINTING_APP_OFFSET, PRINTING_APP_CCH), u"Writer");
  JOBINFO_SEEN seen{};
  ASSERT_TRUE(Bind<PFN_JobInfoLastRequest>(info_, "JobInfoLastRequest")(&seen));
  EXPECT_EQ(seen.kind, 2) << "the request with the application";
  EXPECT_STREQ(seen.szAppName, "Writer");
  EXPECT_STREQ(seen.szPrinter, "Kalto-C Color 1");
  // The request already carries the spooler's job id, so it is made after the job exists.
  EXPECT_EQ(seen.jobId, job);
  std::vector<Escape> pjl = OfCode(TakeEscapes(), DRVESC_SET_RAW_PJL);
  ASSERT_EQ(pjl.size(), 1u);
  EXPECT_EQ(pjl[0].bytes, std::vector<BYTE>(command, command + sizeof command));
  EndDoc(hdc);
  EXPECT_EQ(appNameCaptured, 0) << "ENDDOC clears it";
  DeleteDC(hdc);
}

// ---- the job-type dialog at print time ----

TEST_F(DocumentEvents, TheJobTypeDialogOpensAtPrintTimeWhenTheJobAsks) {
  ASSERT_NO_FATAL_FAILURE(UseEnglishModules());
  // The dialog needs bit 0 of the option. Type 2 then opens it even for one copy. Type 1 with 3
  // copies opens it unless the printer collates, so collate 1 without DETAIL_AP_COLLATE is the
  // case that stays quiet.
  struct Case {
    const char* name;
    SHORT jobType, copies, collate;
    WORD detail;
    DWORD option;
    bool shown;
  } cases[] = {
      {"second held type", 2, 1, 1, 0, 1, true},
      {"first held type, 3 copies, collated by the printer", 1, 3, 1, 0, 1, false},
      {"first held type, 3 copies, not collated", 1, 3, 0, 0, 1, true},
      {"first held type, 3 copies, collated by the driver", 1, 3, 1, DETAIL_AP_COLLATE, 1, true},
      {"not asked at print time", 2, 1, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverDevmode dm = DefaultDevmode();
    dm.UDwJobType = c.jobType;
    dm.dm.dmCopies = c.copies;
    dm.dm.dmCollate = c.collate;
    // The bit is cleared before the case's own value is added, so the default's setting has no
    // influence and the other detail flags stay.
    dm.wDetailFlags = (dm.wDetailFlags & ~DETAIL_AP_COLLATE) | c.detail;
    dm.UDdwJobTypeOption = c.option;
    SetField(dm, JOB_NAME_OFFSET, u"Old");
    int dialogs = 0;
    // A handler is queued only where a dialog is expected. It counts the call and closes the
    // dialog with Cancel, which still counts as having asked.
    if (c.shown)
      plat::user::ScriptDialog(nullptr, [&](HWND dialog) {
        ++dialogs;
        EndDialog(dialog, IDCANCEL);
      });
    HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, &dm.dm);
    ASSERT_NE(hdc, nullptr);
    TakeEvents();
    DOCINFOW doc{sizeof(DOCINFOW), u"Held", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    EXPECT_EQ(dialogs, c.shown ? 1 : 0);
    std::vector<int> order;
    for (const Event& e : TakeEvents()) order.push_back(e.event);
    // Without a dialog the document start gives just these two events. With one, the driver resets
    // the DC to pass on the changed DEVMODE, which adds a pre and a post event.
    std::vector<int> expected{DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_STARTDOCPOST};
    if (c.shown)
      expected = {DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_STARTDOCPOST, DOCUMENTEVENT_RESETDCPRE,
                  DOCUMENTEVENT_RESETDCPOST};
    EXPECT_EQ(order, expected) << "the dialog's DEVMODE goes to GDI by a reset";
    JobRecord* record = nullptr;
    // The record is found by its DC, since its position in the table is not fixed.
    for (LONG i = 0; i < JobRecordTable.tableCapacity; ++i)
      if (JobRecordTable.records[i].hdc == hdc) record = &JobRecordTable.records[i];
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->jobTypeShown, c.shown ? 1 : 0);
    if (c.shown) {
      EXPECT_EQ(record->docEventFlags & 3u, 3u);
      // The request bit is cleared in the stored DEVMODE, so a later reset that starts from it
      // does not ask again by itself.
      EXPECT_EQ(record->devmode.UDdwJobTypeOption & 1u, 0u) << "asked once";
      // The earlier name is read directly behind the job-name field, one field length further on.
      EXPECT_EQ(Field(record->devmode, JOB_NAME_OFFSET + JOB_NAME_BYTES, 20), u"Old") << "the name kept";
      // A later reset of the same document does not ask again.
      DriverDevmode again = record->devmode;
      again.dm.dmCopies = 5;
      // The bit is set again on purpose and 5 copies would qualify too, so jobTypeShown is what
      // must hold the dialog back.
      again.UDdwJobTypeOption |= 1;
      ASSERT_EQ(ResetDCW(hdc, &again.dm), hdc);
    }
    EndDoc(hdc);
    DeleteDC(hdc);
    EXPECT_TRUE(plat::user::TakeUserFaults().empty());
  }
}

// The question can also arise after the document has started. With type 1 and one copy there is
// nothing to ask; three uncollated copies in a reset make the dialog due.
TEST_F(DocumentEvents, AResetThatRaisesTheCopiesAsksOnceAtItsPostEvent) {
  ASSERT_NO_FATAL_FAILURE(UseEnglishModules());
  DriverDevmode dm = DefaultDevmode();
  dm.UDwJobType = 1;
  dm.dm.dmCopies = 1;
  dm.dm.dmCollate = 0;
  dm.UDdwJobTypeOption = 1;
  HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, &dm.dm);
  ASSERT_NE(hdc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"Held", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(hdc, &doc), 0) << "one copy: no dialog at STARTDOCPOST";
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  // Drops the events of the start and the first page, so the list below holds those of the reset
  // alone.
  TakeEvents();
  int dialogs = 0;
  // Queued only now, after the start with one copy, so a dialog opened too early would not be
  // answered or counted here.
  plat::user::ScriptDialog(nullptr, [&](HWND dialog) {
    ++dialogs;
    EndDialog(dialog, IDCANCEL);
  });
  // Starts from the DEVMODE stored for the DC, so the number of copies is the only change the
  // driver sees.
  DriverDevmode three = FindDcDevmode(hdc)->devmode;
  three.dm.dmCopies = 3;
  ASSERT_EQ(ResetDCW(hdc, &three.dm), hdc);
  EXPECT_EQ(dialogs, 1);
  std::vector<int> order;
  for (const Event& e : TakeEvents()) order.push_back(e.event);
  // One ResetDCW by the caller gives two pairs of events: its own, and the one the driver causes
  // after the dialog.
  EXPECT_EQ(order, (std::vector<int>{DOCUMENTEVENT_RESETDCPRE, DOCUMENTEVENT_RESETDCPOST,
                                     DOCUMENTEVENT_RESETDCPRE, DOCUMENTEVENT_RESETDCPOST}))
      << "the dialog's DEVMODE goes to GDI by a nested reset";
  // The same document never asks again.
  DriverDevmode five = FindDcDevmode(hdc)->devmode;
  five.dm.dmCopies = 5;
  // Both conditions are met again, with the bit set and five copies, yet the count stays at 1.
  five.UDdwJobTypeOption |= 1;
  ASSERT_EQ(ResetDCW(hdc, &five.dm), hdc);
  EXPECT_EQ(dialogs, 1);
  EndDoc(hdc);
  DeleteDC(hdc);
  EXPECT_TRUE(plat::user::TakeUserFaults().empty());
}

// ---- the spool-space warning ----

TEST_F(DocumentEvents, ShortDiskOrMemoryWarnsOnceWithEveryShortage) {
  // General documents need 500 MB of disk and 5000 MB of physical memory plus page file. 300 MB of
  // disk falls short, 4096 + 4096 = 8192 MB of memory is enough, and 100 + 100 = 200 MB is not.
  // For DTP documents 700 MB of disk is too little, as their limit is 1000. 5120 MB cut to 32 bits
  // would count as 1024 and give a false warning.
  ASSERT_NO_FATAL_FAILURE(UseEnglishModules());
  const std::u16string disk = u"There is not enough free disk space in the spool folder.";
  const std::u16string memory = u"There is not enough free memory.";
  const std::u16string advice =
      u"Large documents may fail to print. Free some space or memory, or print fewer pages at once.";
  struct Case {
    const char* name;
    SHORT contents;
    ULONGLONG diskMb, physMb, pageMb;
    std::u16string text;  // empty: no message
  } cases[] = {
      {"disk short", 0, 300, 4096, 4096, disk + u"\r\n\r\n" + advice},
      {"memory short: physical plus page file", 0, 4096, 100, 100, memory + u"\r\n\r\n" + advice},
      {"both short", 0, 300, 100, 100, disk + u"\r\n" + memory + u"\r\n\r\n" + advice},
      {"enough of both", 0, 4096, 4096, 4096, u""},
      {"more than 4 GB counts in full", 0, 4096, 5120, 0, u""},
      {"DTP documents use their own limits", 1, 700, 4096, 4096, disk + u"\r\n\r\n" + advice},
      {"other contents are not checked", 2, 1, 1, 1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::SystemConfig config = plat::GetSystemConfig();
    // The cases give megabytes and the configuration holds bytes, hence the shift by 20.
    config.diskFreeBytes = c.diskMb << 20;
    config.diskTotalBytes = 100000ull << 20;
    config.availPhys = c.physMb << 20;
    config.availPageFile = c.pageMb << 20;
    // Lives for one pass of the loop, so each case starts from the unchanged configuration.
    plat::ScopedSystemConfig scoped(config);
    DriverDevmode dm = DefaultDevmode();
    dm.EnvWarningDisplay = 1;
    dm.EnvDocContents = c.contents;
    dm.UDFreeHdd_General32 = 500;
    dm.UDFreeMem_General32 = 5000;
    dm.UDFreeHdd_DTP32 = 1000;
    dm.UDFreeMem_DTP32 = 1000;
    if (!c.text.empty()) plat::user::ScriptMessageBox(IDOK);
    plat::user::TakeUserCalls();
    ASSERT_GT(PrintPage(dm, u"Big"), 0);
    std::vector<plat::user::UserCall> boxes = MessageBoxes();
    // Exactly one box even when both are short: the two lines are joined into a single text, disk
    // first, with the advice after a blank line.
    ASSERT_EQ(boxes.size(), c.text.empty() ? 0u : 1u);
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0].text, c.text);
      EXPECT_EQ(boxes[0].caption, u"");
      // The mask keeps only the icon bits of the message-box style, so the buttons do not matter
      // here.
      EXPECT_EQ(boxes[0].value & 0xF0, MB_ICONINFORMATION);
    }
  }
}

TEST_F(DocumentEvents, TheWarningIsOffUnlessTheJobAsks) {
  plat::SystemConfig config = plat::GetSystemConfig();
  // 1 MB is far below the limit of 500 set below, so the missing message is due to
  // EnvWarningDisplay being 0.
  config.diskFreeBytes = 1ull << 20;
  plat::ScopedSystemConfig scoped(config);
  DriverDevmode dm = DefaultDevmode();
  dm.EnvWarningDisplay = 0;
  dm.UDFreeHdd_General32 = 500;
  plat::user::TakeUserCalls();
  ASSERT_GT(PrintPage(dm, u"Big"), 0);
  EXPECT_TRUE(MessageBoxes().empty());
}

// ---- the custom-size unit ----

TEST_F(DocumentEvents, ACustomPaperSendsItsUnit) {
  DriverDevmode dm = DefaultDevmode();
  dm.dm.dmPaperSize = DMPAPER_USER;
  dm.UDDispType = 1;
  HDC hdc = nullptr;
  TakeEscapes();
  ASSERT_GT(PrintPage(dm, u"Custom", nullptr, &hdc), 0);
  std::vector<Escape> inch = OfCode(TakeEscapes(), DRVESC_SET_CUSTOM_INCH);
  ASSERT_EQ(inch.size(), 1u);
  // The unit travels as the input size of the escape and not as data: UDDispType 1 arrives as cjIn
  // 1.
  EXPECT_EQ(inch[0].cjIn, 1u);
  DeleteDC(hdc);
}

}  // namespace
}  // namespace scenario

namespace scenario {
namespace {

// cjIn and cjOut are what the caller claims, not what the buffers really hold. An output size of 0
// means that no output pointer is passed at all.
struct ShortBufferCase {
  const char* name;
  int event;
  ULONG cjIn;  // bytes declared for the event's whole input
  ULONG cjOut;
};

// Each event's input and output hold less than the event reads or writes.
const ShortBufferCase kShortBuffers[] = {
    {"create pre, a 4-byte output for the DEVMODE pointer", DOCUMENTEVENT_CREATEDCPRE, sizeof(DOCEVENT_CREATEDCPRE),
     4},
    {"create pre, a short record", DOCUMENTEVENT_CREATEDCPRE, sizeof(DOCEVENT_CREATEDCPRE) - 1, sizeof(void*)},
    {"reset pre, a short input", DOCUMENTEVENT_RESETDCPRE, 4, sizeof(void*)},
    {"reset pre, a short output", DOCUMENTEVENT_RESETDCPRE, sizeof(void*), 4},
    {"create post", DOCUMENTEVENT_CREATEDCPOST, 4, 0},
    {"reset post", DOCUMENTEVENT_RESETDCPOST, 4, 0},
    {"start doc", DOCUMENTEVENT_STARTDOC, 4, 0},
    {"start doc post", DOCUMENTEVENT_STARTDOCPOST, 2, 0},
};

TEST_F(DocumentEvents, AShortBufferIsRefusedBeforeAnythingIsReadOrWritten) {
  // All inputs here are complete and valid, so the declared sizes are the only reason for the
  // refusals.
  DriverDevmode dm = DefaultDevmode();
  DEVMODEW* pdm = &dm.dm;
  DOCINFOW doc{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  DOCINFOW* pdoc = &doc;
  LONG jobId = 7;
  DOCEVENT_CREATEDCPRE pre{nullptr, const_cast<LPWSTR>(kPrinterName), pdm, FALSE};
  for (const ShortBufferCase& c : kShortBuffers) {
    SCOPED_TRACE(c.name);
    // Each event expects another input: create-pre the record itself, start-doc a pointer to the
    // DOCINFOW pointer, start-doc-post the job id, and the rest a pointer to the DEVMODE pointer.
    void* in = c.event == DOCUMENTEVENT_CREATEDCPRE  ? static_cast<void*>(&pre)
               : c.event == DOCUMENTEVENT_STARTDOC    ? static_cast<void*>(&pdoc)
               : c.event == DOCUMENTEVENT_STARTDOCPOST ? static_cast<void*>(&jobId)
                                                       : static_cast<void*>(&pdm);
    BYTE out[16];
    std::memset(out, 0xCD, sizeof out);
    // Noted before the call to show that a refusal makes no job record and leaves no call counted
    // as running, which would stay in the shared table afterwards.
    const LONG inUse = JobRecordTable.recordsInUse, calls = JobRecordTable.callsInProgress;
    // Before create-pre there is no DC yet, so that event gets null. The others get a made-up
    // handle, which is enough because the call must fail before looking it up.
    HDC hdc = c.event == DOCUMENTEVENT_CREATEDCPRE ? nullptr : HDC(0x1234);
    SetLastError(0);
    EXPECT_EQ(DrvDocumentEvent(printer_, hdc, c.event, c.cjIn, in, c.cjOut, c.cjOut ? out : nullptr),
              DOCUMENTEVENT_FAILURE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // Covers all 16 bytes, so even the 4 bytes declared for a pointer must not be partly filled.
    for (BYTE b : out) EXPECT_EQ(b, 0xCD) << "nothing written";
    EXPECT_EQ(JobRecordTable.recordsInUse, inUse) << "no record made";
    EXPECT_EQ(JobRecordTable.callsInProgress, calls);
  }
  // Start-doc can replace the document name through the pointer it is given; after the refused
  // call the caller's structure still holds its own.
  EXPECT_EQ(std::u16string(doc.lpszDocName), u"Report");
}

}  // namespace
}  // namespace scenario
