// The printing application's name on a job the spooler gives no datatype:
// kept for the job information only when the printer's port is one of the
// "Internet Port" monitor.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "jobinfo/jobinfo.h"
#include "platform/winsplp.h"
#include "print_scenario_fixture.h"
#include "ui_core/document_events.h"
#include "ui_core/process_state.h"

namespace scenario {
namespace {

// Runs CapturePrintingApplication on spool jobs whose datatype has been rewritten and checks which
// of them end up with the application's name in their DEVMODE. SetUp loads the job information
// module, gives it the name "Writer" and adds ports under differing monitor names. The test then
// walks a table of port and datatype pairs: it starts a job, ties a DEVMODE to a DC, makes the
// call and compares the name in the job record and in the DC's copy. The global appNameCaptured is
// cleared before the call, so a case reads its own outcome.
constexpr const char16_t* kInternetPort = u"http://print.example/printers/c1/.printer";

class AppNamePortTest : public PrintScenarioTest {
 protected:
  void SetUp() override {
    PrintScenarioTest::SetUp();
    if (HasFatalFailure()) return;
    // Names the module in the capability file, so that the driver can find the same DLL that is
    // loaded here and given its application name.
    ASSERT_TRUE(
        WritePrivateProfileStringW(u"KC1", u"JobInfoDll", JOBINFO_DLL, DriverFile(u"zbtest.cap").c_str()));
    info_ = LoadLibraryW(DriverFile(JOBINFO_DLL).c_str());
    ASSERT_NE(info_, nullptr);
    reinterpret_cast<PFN_JobInfoReset>(GetProcAddress(info_, "JobInfoReset"))();
    reinterpret_cast<PFN_JobInfoSetApplication>(GetProcAddress(info_, "JobInfoSetApplication"))(0, "Writer",
                                                                                                "");
    ASSERT_TRUE(PlatSpoolerAddPort(kInternetPort, u"Internet Port"));
    ASSERT_TRUE(PlatSpoolerAddPort(u"USB002", u"Kalto Port Monitor"));
    // The monitor name differs from "Internet Port" in case alone, and the table expects no name
    // for it, while a port name in other case still counts as the same port.
    ASSERT_TRUE(PlatSpoolerAddPort(u"WSD-7", u"internet port"));
    appNameCaptured = 0;
  }
  void TearDown() override {
    appNameCaptured = 0;
    if (info_) FreeLibrary(info_);
    PrintScenarioTest::TearDown();
  }
  // A spool job whose datatype is then set as given ("" for none).
  DWORD JobWithDatatype(const std::u16string& datatype) {
    std::u16string doc = u"Letter", raw = u"RAW";
    DOC_INFO_1W di{doc.data(), nullptr, raw.data()};
    DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di));
    EXPECT_NE(job, 0u);
    DWORD needed = 0;
    // With no buffer this call fails and just reports the size needed.
    GetJobW(printer_, job, 1, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(GetJobW(printer_, job, 1, buf.data(), needed, &needed));
    auto* one = reinterpret_cast<JOB_INFO_1W*>(buf.data());
    // pDatatype is a pointer to writable text, so the copy has to live until SetJobW has returned.
    std::u16string type = datatype;
    one->pDatatype = type.data();
    // Position 0 is JOB_POSITION_UNSPECIFIED, which leaves the job's place in the queue alone.
    one->Position = 0;
    EXPECT_TRUE(SetJobW(printer_, job, 1, buf.data(), 0));
    return job;
  }
  // A job that cannot be read gives "<no job>", so that it is not mistaken for a job with an empty
  // or null datatype.
  std::u16string Datatype(DWORD job) {
    DWORD needed = 0;
    GetJobW(printer_, job, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    if (!needed || !GetJobW(printer_, job, 2, buf.data(), needed, &needed)) return u"<no job>";
    LPCWSTR type = reinterpret_cast<JOB_INFO_2W*>(buf.data())->pDatatype;
    return type ? type : u"";
  }
  static std::u16string AppName(const DriverDevmode& dm) {
    const auto* p =
        reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(&dm) + PRINTING_APP_OFFSET);
    return std::u16string(p, std::char_traits<char16_t>::length(p));
  }

  HMODULE info_ = nullptr;
};

TEST_F(AppNamePortTest, AJobWithoutDatatypeKeepsTheNameOnlyOnAnInternetPort) {
  struct Case {
    const char* name;
    const char16_t* port;
    std::u16string datatype;
    std::u16string kept;
  } cases[] = {
      {"Internet port, no datatype", kInternetPort, u"", u"Writer"},
      {"Internet port named in other case", u"HTTP://PRINT.EXAMPLE/printers/c1/.printer", u"", u"Writer"},
      {"USB port, no datatype", u"USB002", u"", u""},
      {"the printer's own port, no monitor serves it", u"USB001", u"", u""},
      {"a monitor named otherwise than \"Internet Port\"", u"WSD-7", u"", u""},
      {"Internet port, a datatype neither RAW nor EMF", kInternetPort, u"TEXT", u""},
      {"USB port, RAW", u"USB002", u"RAW", u"Writer"},
  };
  HDC hdc = reinterpret_cast<HDC>(0x4D21);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD job = JobWithDatatype(c.datatype);
    // The case means nothing unless the spooler took the new datatype.
    ASSERT_EQ(Datatype(job), c.datatype);
    DriverDevmode dm = DefaultDevmode();
    AddDcDevmode(hdc, &dm);
    auto record = std::make_unique<JobRecord>();
    record->devmode = dm;
    std::u16string port = c.port;
    PRINTER_INFO_2W info{};
    info.pPortName = port.data();
    appNameCaptured = 0;
    CapturePrintingApplication(printer_, hdc, record.get(), &info, job);
    EXPECT_EQ(appNameCaptured, c.kept.empty() ? 0 : 1);
    EXPECT_EQ(AppName(record->devmode), c.kept);
    ASSERT_NE(FindDcDevmode(hdc), nullptr);
    EXPECT_EQ(AppName(FindDcDevmode(hdc)->devmode), c.kept) << "the DC's DEVMODE";
    EXPECT_EQ(Datatype(job), c.datatype) << "the job is left as it was";
    // The next case uses the same handle and printer again, so the DC's entry and the job must
    // both be gone by then.
    RemoveDcDevmode(hdc);
    EndDocPrinter(printer_);
  }
}

}  // namespace
}  // namespace scenario
