// The PJL text of the job header, the page setup and the end of job, byte by
// byte as the spooler receives it.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "driverdata/model_record.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/internal/spooler_jobs.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "render_core/pjl.h"
#include "render_core/spool.h"

namespace {

// The hex escape stops at the percent sign, which is no hex digit, so this is ESC and eight more
// characters, nine bytes in all.
const std::string kUel = "\x1b%-12345X";
// The opening line ends in CR LF, while the lines the driver adds after it end in a bare LF. The
// constant is built from kUel and so has to stay below it.
const std::string kOpen = kUel + "@PJL\r\n";

// A device record on a started job of the fixture's printer, with the plane
// geometry of an A4 page at 600 dpi (620 bytes a line).
class PjlStreamTest : public plat_testing::DriverTest {
 protected:
  // OpenPrinterW takes a pointer to non-const text, hence the local copy of the name. NewJob needs
  // the open printer handle and therefore comes last.
  void SetUp() override {
    DriverTest::SetUp();
    std::u16string name = kPrinterName;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &d));
    NewJob();
  }
  // Hooks go first, so that a write failure forced by a test does not reach the closing calls. The
  // document is ended while its printer handle is still open.
  void TearDown() override {
    PlatSpoolerResetHooks();
    if (printer_) {
      if (job_ != 0) EndDocPrinter(printer_);
      ClosePrinter(printer_);
    }
  }

  // A fresh document and device record, for each case of a table.
  void NewJob() {
    // A forced write failure belongs to one case only; without this reset it would also hit the
    // job started below.
    PlatSpoolerResetHooks();
    // The job is 0 on the first call from SetUp, when there is no document to end yet.
    if (job_ != 0) EndDocPrinter(printer_);
    std::u16string doc = u"pjl";
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(job_, 0u);
    // The new value-initialised record drops the flags, strings and output count of the case
    // before. Anything a test set on the old record has to be set again after NewJob.
    pdev_ = std::make_unique<DriverPdev>();
    pdev_->hPrinter = printer_;
    // The buffer belongs to the fixture and is reused from job to job. With the write pointer at
    // its start it counts as empty.
    pdev_->pOutBuf = buffer_;
    pdev_->pOutWrite = buffer_;
    pdev_->cCopies = 1;
    pdev_->cBlockLines = 256;
    pdev_->cbPlaneLine = 620;
    pdev_->devmode.dm.dmOrientation = DMORIENT_PORTRAIT;
    // Sizes are in tenths of a millimetre, so this is 210.0 by 297.0 mm. The custom size cases
    // that set no size of their own expect 210 and 297 from here.
    pdev_->devmode.dm.dmPaperWidth = 2100;
    pdev_->devmode.dm.dmPaperLength = 2970;
    // A nonzero mode makes this a colour job, which keeps the fast mono line out of the page setup
    // unless a case sets the mode to 0.
    pdev_->devmode.wColorMode = 1;
  }

  // Everything the job received so far, the buffer flushed first.
  std::string Spooled() {
    // Short output stays in the record's buffer until it is flushed, so the spool file alone could
    // lack the end of the text.
    SpoolFlush(pdev_.get());
    WCHAR path[MAX_PATH];
    // The marker matches no expected text, so a missing spool file shows up in the caller's
    // comparison.
    if (!PlatSpoolerGetJobSpoolFile(printer_, job_, path, MAX_PATH)) return "<no spool file>";
    // Binary mode keeps CR LF pairs and NUL bytes as they were spooled; both occur in expected
    // texts.
    std::ifstream in(root_.Host(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The record holds bare pointers into these strings. Each string has its own heap object, so its
  // characters stay in place when the vector grows, even for a short text kept inside the string
  // object. The copies live until the fixture is destroyed.
  char* Keep(const std::string& s) {
    texts_.push_back(std::make_unique<std::string>(s));
    return texts_.back()->data();
  }
  // Null means not given and leaves the zeroed entry alone, whereas an empty text is stored with a
  // length of 0. The length leaves out the terminator.
  void SetJobString(JobStringIndex i, const char* s) {
    if (s == nullptr) return;
    pdev_->jobStrings[i].psz = Keep(s);
    pdev_->jobStrings[i].cb = DWORD(strlen(s));
  }

  HANDLE printer_ = nullptr;
  DWORD job_ = 0;
  BYTE buffer_[SPOOL_BUFFER_SIZE];
  std::unique_ptr<DriverPdev> pdev_;
  std::vector<std::unique_ptr<std::string>> texts_;
};

// ---- Job header ----

const std::string kJobNameNormal = "@PJL JOB NAME = \"WindowsNT\"\n";
// The job header carries this line for normal and held jobs alike, directly after the job name.
const std::string kReady = "@PJL RDYMSG DISPLAY = \"\"\n";

// The defaults describe a normal job without any texts. Null pointers stand for texts that are not
// given, and Apply copies the others into the fixture.
struct JobSettings {
  SHORT jobType = 0;
  LONG pin = 0;
  DWORD jobTypeOption = 0;
  WORD deviceOption = 0;
  WORD detailFlags = 0;
  const char* pinJobName = nullptr;
  const char* appName = nullptr;
  std::array<const char*, JOBSTR_COUNT> strings{};
  // A string object rather than a pointer, because raw PJL may contain NUL bytes and its length
  // has to come along.
  std::string rawPjl;
};

// The expected text is the whole stream in the job kind table, but only what follows the ready
// message in the accounting table.
struct HeaderCase {
  const char* name;
  JobSettings settings;
  std::string expected;
};

// The list is keyed by index, so its order has no effect on the output; indexes left out stay
// null.
JobSettings Strings(std::initializer_list<std::pair<JobStringIndex, const char*>> list) {
  JobSettings s;
  for (const auto& [i, text] : list) s.strings[i] = text;
  return s;
}

// Type 1 gives a proof job and type 2 a secure one; another type, such as 3, is written as a
// normal job and the PIN and name are ignored. Only bit 0x0004 of the option makes the job
// permanent: 0x0006 gives ON, 0x0003 gives ONCE.
JobSettings Held(SHORT type, LONG pin, DWORD option, const char* name) {
  JobSettings s;
  s.jobType = type;
  s.pin = pin;
  s.jobTypeOption = option;
  s.pinJobName = name;
  return s;
}

// The spool line needs both bit 0x0002 of the device option and bit 0x0040 of the detail flags.
// The cases clear one of them at a time to show that the other is not enough.
JobSettings Spool(WORD deviceOption, WORD detailFlags) {
  JobSettings s;
  s.deviceOption = deviceOption;
  s.detailFlags = detailFlags;
  return s;
}

class PjlJobHeaderTest : public PjlStreamTest {
 protected:
  // Texts that are not given are skipped, not cleared. A second set of settings in the same test
  // therefore needs NewJob first, or texts from the set before would remain.
  void Apply(const JobSettings& s) {
    DriverDevmode& dm = pdev_->devmode;
    dm.UDwJobType = s.jobType;
    dm.dwPIN = s.pin;
    dm.UDdwJobTypeOption = s.jobTypeOption;
    dm.DeviceOption = s.deviceOption;
    dm.wDetailFlags = s.detailFlags;
    if (s.pinJobName != nullptr) pdev_->pszPinJobName = Keep(s.pinJobName);
    if (s.appName != nullptr) pdev_->pszAppName = Keep(s.appName);
    for (int i = 0; i < JOBSTR_COUNT; ++i) SetJobString(JobStringIndex(i), s.strings[size_t(i)]);
    if (!s.rawPjl.empty()) {
      // The length comes from the string object, not from a search for the terminator, so bytes
      // after an embedded NUL are sent too.
      pdev_->rawPjl.psz = Keep(s.rawPjl);
      pdev_->rawPjl.cb = DWORD(s.rawPjl.size());
    }
  }
};

// A PIN is padded with zeros to at least four digits and not cut beyond that: 42 becomes 0042, 0
// becomes 0000 and 12345 stays. A held job without a name gets an empty one, while a normal job
// has a fixed name.
TEST_F(PjlJobHeaderTest, JobKindsAndNames) {
  const HeaderCase cases[] = {
      {"normal job, three lines", {}, kOpen + kJobNameNormal + kReady},
      {"spool all with a hard disk", Spool(0x0002, 0x0040),
       kOpen + "@PJL ZEBSPOOL MODE=ALL\n" + kJobNameNormal + kReady},
      {"spool all without a hard disk", Spool(0x0001, 0x0040), kOpen + kJobNameNormal + kReady},
      {"hard disk without spool all", Spool(0x0002, 0x0020), kOpen + kJobNameNormal + kReady},
      {"proof, short PIN, stored once", Held(1, 42, 0, nullptr),
       kOpen + "@PJL ZEBPROOF PASSWORD=0042 PERMANENT=ONCE\n@PJL JOB NAME = \"\"\n" + kReady},
      {"proof, PIN 0, kept", Held(1, 0, 0x0004, "Draft"),
       kOpen + "@PJL ZEBPROOF PASSWORD=0000 PERMANENT=ON\n@PJL JOB NAME = \"Draft\"\n" + kReady},
      {"secure, five-digit PIN, kept", Held(2, 12345, 0x0006, "Pay slips"),
       kOpen + "@PJL ZEBSECURE PASSWORD=12345 PERMANENT=ON\n@PJL JOB NAME = \"Pay slips\"\n" + kReady},
      {"secure, other option bits only", Held(2, 7, 0x0003, "x"),
       kOpen + "@PJL ZEBSECURE PASSWORD=0007 PERMANENT=ONCE\n@PJL JOB NAME = \"x\"\n" + kReady},
      {"other job type is normal", Held(3, 1234, 0x0004, "ignored"), kOpen + kJobNameNormal + kReady},
  };
  // Each case gets its own job, since the spool file collects everything written to a document.
  for (const HeaderCase& c : cases) {
    NewJob();
    Apply(c.settings);
    EXPECT_TRUE(WritePjlJobHeader(pdev_.get())) << c.name;
    EXPECT_EQ(Spooled(), c.expected) << c.name;
    EXPECT_TRUE(pdev_->dwJobFlags & JOB_PJL_HEADER_SENT) << c.name;
  }
}

// These are the two bits that give a normal job its spool line, here set on a secure job to show
// that the job type takes precedence.
TEST_F(PjlJobHeaderTest, HeldJobLeavesOutTheSpoolLine) {
  JobSettings s = Held(2, 1, 0, "p");
  s.deviceOption = 0x0002;
  s.detailFlags = 0x0040;
  Apply(s);
  WritePjlJobHeader(pdev_.get());
  EXPECT_EQ(Spooled(),
            kOpen + "@PJL ZEBSECURE PASSWORD=0001 PERMANENT=ONCE\n@PJL JOB NAME = \"p\"\n" + kReady);
}

// The line appears when an account, a user or an alternative user is given. USERID takes the user
// and falls back on the alternative, and the alternative brings a JOBNAME even if that is empty. A
// job name without any of the three writes nothing.
TEST_F(PjlJobHeaderTest, AccountingLine) {
  const char* A = "A-17";
  const char* U = "jdoe";
  const char* V = "alt";
  const char* J = "Q3 report";
  // The account value goes out without quotes, unlike the user and the job name after it.
  const std::string acct = "@PJL ZEBJOBACCOUNTJOB JOBACCOUNTID=A-17";
  const HeaderCase cases[] = {
      {"account only: bare LF", Strings({{JOBSTR_ACCOUNT_ID, A}}), acct + "\n"},
      {"account and job name", Strings({{JOBSTR_ACCOUNT_ID, A}, {JOBSTR_ACCOUNT_JOB_NAME, J}}),
       acct + " JOBNAME=\"Q3 report\"\n"},
      {"account and user", Strings({{JOBSTR_ACCOUNT_ID, A}, {JOBSTR_USER_ID, U}}),
       acct + " USERID=\"jdoe\"\n"},
      {"account, user and job name",
       Strings({{JOBSTR_ACCOUNT_ID, A}, {JOBSTR_USER_ID, U}, {JOBSTR_ACCOUNT_JOB_NAME, J}}),
       acct + " USERID=\"jdoe\" JOBNAME=\"Q3 report\"\n"},
      {"user only", Strings({{JOBSTR_USER_ID, U}}), "@PJL ZEBJOBACCOUNTJOB USERID=\"jdoe\"\n"},
      {"user and job name", Strings({{JOBSTR_USER_ID, U}, {JOBSTR_ACCOUNT_JOB_NAME, J}}),
       "@PJL ZEBJOBACCOUNTJOB USERID=\"jdoe\" JOBNAME=\"Q3 report\"\n"},
      {"alternative user always names a job", Strings({{JOBSTR_ALT_USER_ID, V}}),
       "@PJL ZEBJOBACCOUNTJOB USERID=\"alt\" JOBNAME=\"\"\n"},
      {"account, alternative user, job name",
       Strings({{JOBSTR_ACCOUNT_ID, A}, {JOBSTR_ALT_USER_ID, V}, {JOBSTR_ACCOUNT_JOB_NAME, J}}),
       acct + " USERID=\"alt\" JOBNAME=\"Q3 report\"\n"},
      {"user ID wins over the alternative", Strings({{JOBSTR_USER_ID, U}, {JOBSTR_ALT_USER_ID, V}}),
       "@PJL ZEBJOBACCOUNTJOB USERID=\"jdoe\"\n"},
      {"job name alone writes nothing", Strings({{JOBSTR_ACCOUNT_JOB_NAME, J}}), ""},
      {"empty texts count as not given", Strings({{JOBSTR_ACCOUNT_ID, ""}, {JOBSTR_ALT_USER_ID, ""}}), ""},
  };
  // The cases differ in the accounting line alone, so the fixed start of the header is put in
  // front of each expected text here.
  for (const HeaderCase& c : cases) {
    NewJob();
    Apply(c.settings);
    WritePjlJobHeader(pdev_.get());
    EXPECT_EQ(Spooled(), kOpen + kJobNameNormal + kReady + c.expected) << c.name;
  }
}

// The texts are listed out of output order on purpose: the port name is first here and last among
// the job information lines. The accounting line falls between the application name and the
// document name, and the raw PJL closes the header.
TEST_F(PjlJobHeaderTest, EveryPieceInOrder) {
  JobSettings s = Strings({{JOBSTR_PORT_NAME, "USB001"},
                           {JOBSTR_RECEPTION_TIME, "2026/12/17 18:00"},
                           {JOBSTR_COMPUTER_NAME, "PC-7"},
                           {JOBSTR_USER_NAME, "Jane"},
                           {JOBSTR_DOCUMENT_NAME, "Budget.xls"},
                           {JOBSTR_USER_ID, "jdoe"}});
  s.appName = "Spreadsheet";
  // The explicit length is needed because the literal has a NUL after its first 16 bytes, where a
  // plain conversion would stop. The second part adds 13 bytes and the NUL one, 30 in all.
  s.rawPjl = std::string("@PJL SET X=\"1\"\r\n\0@PJL COMMENT\n", 30);
  Apply(s);
  EXPECT_TRUE(WritePjlJobHeader(pdev_.get()));
  EXPECT_EQ(Spooled(), kOpen + kJobNameNormal + kReady +
                           "@PJL ZEBAUXJOBINFO DATA=\"ApplicationName=Spreadsheet\"\n"
                           "@PJL ZEBJOBACCOUNTJOB USERID=\"jdoe\"\n"
                           "@PJL ZEBAUXJOBINFO DATA=\"DocumentName=Budget.xls\"\n"
                           "@PJL ZEBAUXJOBINFO DATA=\"UserName=Jane\"\n"
                           "@PJL ZEBAUXJOBINFO DATA=\"ComputerName=PC-7\"\n"
                           "@PJL ZEBAUXJOBINFO DATA=\"ReceptionTime=2026/12/17 18:00\"\n"
                           "@PJL ZEBAUXJOBINFO DATA=\"PortName=USB001\"\n" +
                           std::string("@PJL SET X=\"1\"\r\n\0@PJL COMMENT\n", 30));
}

// Text from the job can neither close its quoted value nor start a line.
TEST_F(PjlJobHeaderTest, JobTextsAreSanitised) {
  // Each quote, CR or LF turns into one space, so the length is kept: the quote here gives one
  // space and the CR LF pair gives two.
  JobSettings s = Held(1, 1234, 0, "a\"b\r\nc");
  s.appName = "App\"\n@PJL SET X=1";
  // The account is not quoted. Its line break becomes a space, and the separator before USERID
  // follows it, which is why two spaces are expected.
  s.strings[JOBSTR_ACCOUNT_ID] = "A\n";
  s.strings[JOBSTR_USER_ID] = "u\"";
  // Two line breaks are not an empty text, so the name counts as given and goes out as two spaces.
  s.strings[JOBSTR_ACCOUNT_JOB_NAME] = "\r\r";
  s.strings[JOBSTR_PORT_NAME] = "LPT1:\"\r\n";
  // Raw PJL is the exception: it is meant to be PJL already and is passed on byte for byte, quote
  // included.
  s.rawPjl = "raw\"\n";
  Apply(s);
  WritePjlJobHeader(pdev_.get());
  EXPECT_EQ(Spooled(), kOpen +
                           "@PJL ZEBPROOF PASSWORD=1234 PERMANENT=ONCE\n"
                           "@PJL JOB NAME = \"a b  c\"\n" +
                           kReady +
                           "@PJL ZEBAUXJOBINFO DATA=\"ApplicationName=App  @PJL SET X=1\"\n"
                           "@PJL ZEBJOBACCOUNTJOB JOBACCOUNTID=A  USERID=\"u \" JOBNAME=\"  \"\n"
                           "@PJL ZEBAUXJOBINFO DATA=\"PortName=LPT1:   \"\n"
                           "raw\"\n");
}

// An application name of any length goes out whole, with nothing overrun.
TEST_F(PjlJobHeaderTest, LongApplicationNameGoesOutWhole) {
  std::string name(10000, 'n');
  // The quote in the middle shows that the replacement also reaches far into a long text.
  name[5000] = '"';
  JobSettings s;
  // The settings only point into the string, so it must not change until Apply has made its
  // copies. The expected text is edited in a separate string below.
  s.appName = name.c_str();
  s.strings[JOBSTR_DOCUMENT_NAME] = name.c_str();
  Apply(s);
  EXPECT_TRUE(WritePjlJobHeader(pdev_.get()));
  std::string clean = name;
  clean[5000] = ' ';
  EXPECT_EQ(Spooled(), kOpen + kJobNameNormal + kReady + "@PJL ZEBAUXJOBINFO DATA=\"ApplicationName=" +
                           clean + "\"\n@PJL ZEBAUXJOBINFO DATA=\"DocumentName=" + clean + "\"\n");
}

TEST_F(PjlJobHeaderTest, FailedOutputIsReported) {
  JobSettings s;
  // The test does not flush by itself, so the failure has to come up while the header is being
  // written. The long name gives the header enough output for that.
  std::string name(6000, 'n');
  s.appName = name.c_str();
  Apply(s);
  PlatSpoolerFailWritesFrom(1, ERROR_NOT_READY);
  EXPECT_FALSE(WritePjlJobHeader(pdev_.get()));
  EXPECT_TRUE(pdev_->dwJobFlags & JOB_WRITE_FAILED);

  // A document whose output already failed writes nothing more.
  NewJob();
  // NewJob has lifted the forced failure, so the refusal comes from this flag alone. The output
  // count of 0 then shows that nothing was even buffered.
  pdev_->dwJobFlags |= JOB_WRITE_FAILED;
  EXPECT_FALSE(WritePjlJobHeader(pdev_.get()));
  EXPECT_EQ(pdev_->cbOutUsed, 0u);
}

// ---- Page setup ----

// The page setup in its parts, defaults being a plain A4 page from a tray
// without a number, one uncollated copy.
struct SetupText {
  // Present when the page setup opens its own PJL section. Directly after a job header that
  // section is already open, and the case for it expects this part to be empty.
  std::string open = kOpen + "@PJL RESET\n";
  std::string sizeCheck = "@PJL SET ZEBCUPAPERSIZECHECK=DISABLE\n@PJL SET ZEBPAPERSIZECHECK=DISABLE\n";
  std::string autoTray = "@PJL SET ZEBAUTOTRAYSWITCH=OFF\n";
  // One of the two numbers carries the copies and the other stays 1; which one depends on
  // collation and on the job type.
  std::string copies = "@PJL SET QTY=1\n@PJL SET COPIES=1\n";
  // Empty unless the DEVMODE marks its duplex field as set.
  std::string duplex;
  std::string drum = "@PJL SET ZEBDRUMCLEANINGMODE=OFF\n";
  std::string feed;
  std::string media;
  std::string custom;
  std::string paper = "@PJL SET PAPER=A4\n";
  std::string mono;
  // The value is the lines of a block times the bytes of a line, plus 20: 256 * 620 + 20 = 158740.
  // Doubling the line to 1240 bytes gives 256 * 1240 + 20 = 317460.
  std::string blockSize = "@PJL SET KALTOCEFFECTIVEBLOCKSIZE=158740\n";
  // Bytes that follow the switch of language. The option record starts with a NUL, so its case has
  // to give the length of 16 or the string would be empty.
  std::string tail;

  // The order of the parts is fixed here, and a case can change the content of a part but not its
  // place. Resolution and margin stand as literals because no case varies them.
  std::string Join() const {
    return open + sizeCheck + autoTray + copies + duplex + drum +
           "@PJL SET RESOLUTION=600\n@PJL SET LPARM:PCL ZEBPRINTMARGIN=INCH1D6\n" + feed + media + custom +
           paper + mono + blockSize + "@PJL ENTER LANGUAGE=KALTOC\n" + tail;
  }
};

// One function changes the record and the media information before the call, the other edits the
// default text to match. A case thus states only what differs from the plain A4 page.
struct SetupCase {
  const char* name;
  std::function<void(DriverPdev&, PageMediaInfo&)> settings;
  std::function<void(SetupText&)> expect;
  BOOL headerJustWritten = FALSE;
};

const std::string kSequence = "@PJL SET ZEBTRAYSEQUENCE=PAPERFEEDTRAY\n";
const std::string kFeedTray1 = kSequence + "@PJL SET ZEBPAPERFEED=TRAY1\n";
// The manual feed line belongs to the front tray alone and comes before the tray sequence, so the
// other trays' feed texts do without it.
const std::string kFeedFrontAuto =
    "@PJL SET MANUALFEED=OFF\n" + kSequence + "@PJL SET ZEBPAPERFEED=FRONTTRAY\n";

class PjlPageSetupTest : public PjlStreamTest {
 protected:
  // The job and the media information are made anew for each case, so the settings of one case do
  // not leak into the next.
  void Run(const SetupCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const SetupCase& c = cases[i];
      NewJob();
      PageMediaInfo info{};
      // This source kind yields neither a feed line nor a tray of its own, which matches the empty
      // feed and media parts of the default text.
      info.dwSourceKind = 7;
      info.pszMediaName = "";
      c.settings(*pdev_, info);
      SetupText expected;
      c.expect(expected);
      EXPECT_TRUE(WritePjlPageSetup(pdev_.get(), &info, c.headerJustWritten)) << c.name;
      EXPECT_EQ(Spooled(), expected.Join()) << c.name;
    }
  }
};

// For cases that leave the record alone and differ only in the argument that tells whether the
// header was just written.
auto None = [](DriverPdev&, PageMediaInfo&) {};

// The text is spelled out in full, without kOpen or SetupText, so a mistake in those shared pieces
// shows here instead of cancelling out in the tables.
TEST_F(PjlPageSetupTest, DefaultPageLiterally) {
  PageMediaInfo info{7, 0, nullptr, nullptr, "", 0, FALSE};
  EXPECT_TRUE(WritePjlPageSetup(pdev_.get(), &info, FALSE));
  EXPECT_EQ(Spooled(),
            "\x1b%-12345X@PJL\r\n"
            "@PJL RESET\n"
            "@PJL SET ZEBCUPAPERSIZECHECK=DISABLE\n"
            "@PJL SET ZEBPAPERSIZECHECK=DISABLE\n"
            "@PJL SET ZEBAUTOTRAYSWITCH=OFF\n"
            "@PJL SET QTY=1\n"
            "@PJL SET COPIES=1\n"
            "@PJL SET ZEBDRUMCLEANINGMODE=OFF\n"
            "@PJL SET RESOLUTION=600\n"
            "@PJL SET LPARM:PCL ZEBPRINTMARGIN=INCH1D6\n"
            "@PJL SET PAPER=A4\n"
            "@PJL SET KALTOCEFFECTIVEBLOCKSIZE=158740\n"
            "@PJL ENTER LANGUAGE=KALTOC\n");
}

// Collated copies go into QTY and uncollated ones into COPIES. A proof job puts one copy less than
// asked into QTY, but at least 1, and pays no heed to collation.
TEST_F(PjlPageSetupTest, SwitchesAndCopies) {
  const SetupCase cases[] = {
      {"after the job header: no UEL, no RESET", None, [](SetupText& e) { e.open = ""; }, TRUE},
      {"auto tray switch", [](DriverPdev& p, PageMediaInfo&) { p.devmode.UDautotray = 2; },
       [](SetupText& e) { e.autoTray = "@PJL SET ZEBAUTOTRAYSWITCH=ON\n"; }},
      {"collated 5 copies",
       [](DriverPdev& p, PageMediaInfo&) {
         p.cCopies = 5;
         p.devmode.wCollate = 1;
       },
       [](SetupText& e) { e.copies = "@PJL SET QTY=5\n@PJL SET COPIES=1\n"; }},
      {"uncollated 5 copies", [](DriverPdev& p, PageMediaInfo&) { p.cCopies = 5; },
       [](SetupText& e) { e.copies = "@PJL SET QTY=1\n@PJL SET COPIES=5\n"; }},
      {"proof of 3 copies",
       [](DriverPdev& p, PageMediaInfo&) {
         // 3 copies less one give QTY=2, although collation is not set.
         p.cCopies = 3;
         p.devmode.UDwJobType = 1;
       },
       [](SetupText& e) { e.copies = "@PJL SET QTY=2\n@PJL SET COPIES=1\n"; }},
      {"proof of 1 copy", [](DriverPdev& p, PageMediaInfo&) { p.devmode.UDwJobType = 1; },
       [](SetupText& e) { e.copies = "@PJL SET QTY=1\n@PJL SET COPIES=1\n"; }},
      {"proof ignores collate",
       [](DriverPdev& p, PageMediaInfo&) {
         // 12 less one give 11, the same form as without collation.
         p.cCopies = 12;
         p.devmode.UDwJobType = 1;
         p.devmode.wCollate = 1;
       },
       [](SetupText& e) { e.copies = "@PJL SET QTY=11\n@PJL SET COPIES=1\n"; }},
      {"secure job copies as a normal one",
       [](DriverPdev& p, PageMediaInfo&) {
         // Only the proof type takes a copy off. A secure job of 3 uncollated copies keeps
         // COPIES=3.
         p.cCopies = 3;
         p.devmode.UDwJobType = 2;
       },
       [](SetupText& e) { e.copies = "@PJL SET QTY=1\n@PJL SET COPIES=3\n"; }},
      {"simplex asked for",
       [](DriverPdev& p, PageMediaInfo&) {
         // The field bit is what brings the line out, here with OFF. A later case sets a duplex
         // value without the bit and expects no line.
         p.devmode.dm.dmFields |= DM_DUPLEX;
         p.devmode.dm.dmDuplex = DMDUP_SIMPLEX;
       },
       [](SetupText& e) { e.duplex = "@PJL SET DUPLEX=OFF\n"; }},
      {"duplex asked for",
       [](DriverPdev& p, PageMediaInfo&) {
         p.devmode.dm.dmFields |= DM_DUPLEX;
         p.devmode.dm.dmDuplex = DMDUP_HORIZONTAL;
       },
       [](SetupText& e) { e.duplex = "@PJL SET DUPLEX=ON\n"; }},
      {"duplex value without its field", [](DriverPdev& p, PageMediaInfo&) { p.devmode.dm.dmDuplex = 2; },
       [](SetupText&) {}},
      {"maintenance cycle", [](DriverPdev& p, PageMediaInfo&) { p.devmode.wDetailFlags = 0x0020; },
       [](SetupText& e) { e.drum = "@PJL SET ZEBDRUMCLEANINGMODE=ON\n"; }},
      {"block size of a wider line", [](DriverPdev& p, PageMediaInfo&) { p.cbPlaneLine = 1240; },
       [](SetupText& e) { e.blockSize = "@PJL SET KALTOCEFFECTIVEBLOCKSIZE=317460\n"; }},
      {"option record after ENTER LANGUAGE", [](DriverPdev& p, PageMediaInfo&) { p.fOptionRecord = 1; },
       [](SetupText& e) { e.tail = std::string("\0\0\0\x10\0\0\0\x03\0\0\0\x04\0\0\0\0", 16); }},
  };
  Run(cases, std::size(cases));
}

// Bit 0 of the check flags turns the checks on. The second one, ZEBCUPAPERSIZECHECK, is still
// disabled when a custom size comes from the front tray, so both conditions are tried separately
// as well as together.
TEST_F(PjlPageSetupTest, SizeCheck) {
  // With checks on, this line comes before the ZEBCUPAPERSIZECHECK line; with checks off the two
  // stand the other way round.
  const std::string on = "@PJL SET ZEBPAPERSIZECHECK=ENABLE\n";
  const SetupCase cases[] = {
      {"tray without number", [](DriverPdev& p, PageMediaInfo&) { p.devmode.wPaperCheckFlags = 1; },
       [&](SetupText& e) { e.sizeCheck = on + "@PJL SET ZEBCUPAPERSIZECHECK=ENABLE\n"; }},
      {"front tray, custom size",
       [](DriverPdev& p, PageMediaInfo& i) {
         p.devmode.wPaperCheckFlags = 1;
         i.dwSourceKind = 257;
         i.fCustomSize = TRUE;
         // The row does not show in the output, because the custom size flag puts PAPER=CUSTOM in
         // place of a paper name.
         i.iPaperRow = 4;
       },
       [&](SetupText& e) {
         e.sizeCheck = on + "@PJL SET ZEBCUPAPERSIZECHECK=DISABLE\n";
         e.feed = kFeedFrontAuto;
         e.custom =
             "@PJL SET ZEBUNITOFMEASURE=MILLIMETER\n@PJL SET ZEBXDIMENSIONMILLIMETER=210\n"
             "@PJL SET ZEBYDIMENSIONMILLIMETER=297\n";
         e.paper = "@PJL SET PAPER=CUSTOM\n";
       }},
      {"front tray, standard size",
       [](DriverPdev& p, PageMediaInfo& i) {
         p.devmode.wPaperCheckFlags = 1;
         // Kinds 4 and 257 both feed from the front tray and give the same feed lines.
         i.dwSourceKind = 4;
       },
       [&](SetupText& e) {
         e.sizeCheck = on + "@PJL SET ZEBCUPAPERSIZECHECK=ENABLE\n";
         e.feed = kFeedFrontAuto;
       }},
      {"cassette, custom size",
       [](DriverPdev& p, PageMediaInfo& i) {
         p.devmode.wPaperCheckFlags = 1;
         // A custom size from the cassette keeps both checks on, so the exception needs the front
         // tray too.
         i.dwSourceKind = 1;
         i.fCustomSize = TRUE;
         i.iPaperRow = 19;
       },
       [&](SetupText& e) {
         e.sizeCheck = on + "@PJL SET ZEBCUPAPERSIZECHECK=ENABLE\n";
         e.feed = kFeedTray1;
         e.custom =
             "@PJL SET ZEBUNITOFMEASURE=MILLIMETER\n@PJL SET ZEBXDIMENSIONMILLIMETER=210\n"
             "@PJL SET ZEBYDIMENSIONMILLIMETER=297\n";
         e.paper = "@PJL SET PAPER=CUSTOM\n";
       }},
      {"other check bits do not count",
       [](DriverPdev& p, PageMediaInfo&) { p.devmode.wPaperCheckFlags = 0xFFFE; }, [](SetupText&) {}},
  };
  // The expectations refer to the local text by reference. That holds because Run calls them
  // before this function returns.
  Run(cases, std::size(cases));
}

// Captures are by value, since the functions are called after this helper has returned and its
// parameters are gone. The case name stays a bare pointer and has to be a literal.
SetupCase FeedCase(const char* name, DWORD kind, SHORT manual, std::string feed) {
  return {name,
          [=](DriverPdev& p, PageMediaInfo& i) {
            i.dwSourceKind = kind;
            p.devmode.UDMPFisManual = manual;
          },
          [=](SetupText& e) { e.feed = feed; }};
}

// Kinds 259 to 262 map to the feed name numbered 257 lower: 259 gives TRAY2 and 262 gives TRAY5.
// Kind 1 is TRAY1, and 258 has no feed line even though it lies in the same range.
TEST_F(PjlPageSetupTest, FeedLinesBySourceKind) {
  const SetupCase cases[] = {
      FeedCase("cassette", 1, 0, kFeedTray1),
      FeedCase("front tray, manual", 4, 1,
               "@PJL SET MANUALFEED=ON\n" + kSequence + "@PJL SET ZEBPAPERFEED=FRONTTRAY\n"),
      FeedCase("front tray 257, automatic", 257, 0, kFeedFrontAuto),
      FeedCase("manual setting ignored off the front tray", 1, 1, kFeedTray1),
      FeedCase("259", 259, 0, kSequence + "@PJL SET ZEBPAPERFEED=TRAY2\n"),
      FeedCase("260", 260, 0, kSequence + "@PJL SET ZEBPAPERFEED=TRAY3\n"),
      FeedCase("261", 261, 0, kSequence + "@PJL SET ZEBPAPERFEED=TRAY4\n"),
      FeedCase("262", 262, 0, kSequence + "@PJL SET ZEBPAPERFEED=TRAY5\n"),
      FeedCase("258 writes no feed", 258, 0, ""),
      FeedCase("named media kind 7", 7, 0, ""),
      FeedCase("521", 521, 0, ""),
  };
  Run(cases, std::size(cases));
}

// A null type or weight leaves out its line. The feed text is passed as well, because the source
// kind that selects the media tray also decides the feed line.
SetupCase MediaCase(const char* name, DWORD kind, const char* type, const char* weight, WORD sourceOption,
                    std::string feed, std::string media) {
  return {name,
          [=](DriverPdev& p, PageMediaInfo& i) {
            i.dwSourceKind = kind;
            i.pszMediaType = type;
            i.pszMediaWeight = weight;
            p.devmode.SourceOption = sourceOption;
          },
          [=](SetupText& e) {
            e.feed = feed;
            e.media = media;
          }};
}

// Media lines number the trays differently from feed lines. The front tray is 1, so the cassette
// fed as TRAY1 is media tray 2, and kind 262 fed as TRAY5 is media tray 7.
TEST_F(PjlPageSetupTest, MediaLinesByTray) {
  const std::string heavy = "=HEAVY\n";
  // Without a tray of its own, the weight is written for each tray the source option says is
  // fitted. Trays 1 and 2 are taken as present, the low byte adds trays from 3, 5, 6 and 7 in
  // turn, and 0x0100 adds tray 4. So 0x0102 gives 1, 2, 3, 4 and 5.
  auto trays = [&](std::initializer_list<int> list) {
    std::string s;
    for (int t : list) s += "@PJL SET ZEBMEDIAINTRAY" + std::to_string(t) + heavy;
    return s;
  };
  const SetupCase cases[] = {
      MediaCase("cassette: weight and type on tray 2", 1, "PLAIN", "MEDIUM", 0, kFeedTray1,
                "@PJL SET ZEBMEDIAINTRAY2=MEDIUM\n@PJL SET ZEBMEDIATYPEINTRAY2=PLAIN\n"),
      MediaCase("front tray is tray 1", 257, "GLOSSY1", "ULTRAHEAVY", 0, kFeedFrontAuto,
                "@PJL SET ZEBMEDIAINTRAY1=ULTRAHEAVY\n@PJL SET ZEBMEDIATYPEINTRAY1=GLOSSY1\n"),
      MediaCase("259 is tray 3", 259, "LABELS", nullptr, 0, kSequence + "@PJL SET ZEBPAPERFEED=TRAY2\n",
                "@PJL SET ZEBMEDIATYPEINTRAY3=LABELS\n"),
      MediaCase("258 is tray 4", 258, "PLAIN", "LIGHT", 0, "",
                "@PJL SET ZEBMEDIAINTRAY4=LIGHT\n@PJL SET ZEBMEDIATYPEINTRAY4=PLAIN\n"),
      MediaCase("262 is tray 7", 262, "USERTYPE5", nullptr, 0, kSequence + "@PJL SET ZEBPAPERFEED=TRAY5\n",
                "@PJL SET ZEBMEDIATYPEINTRAY7=USERTYPE5\n"),
      MediaCase("no tray, no options: trays 1 and 2", 7, nullptr, "HEAVY", 0x0000, "", trays({1, 2})),
      MediaCase("no tray, 2 optional and large capacity", 7, nullptr, "HEAVY", 0x0102, "",
                trays({1, 2, 3, 4, 5})),
      MediaCase("no tray, 4 optional", 7, nullptr, "HEAVY", 0x0004, "", trays({1, 2, 3, 5, 6, 7})),
      MediaCase("no tray, 1 optional", 7, nullptr, "HEAVY", 0x0001, "", trays({1, 2, 3})),
      MediaCase("type without a tray is not written", 7, "TRANSPARENCY", nullptr, 0x010F, "", ""),
  };
  Run(cases, std::size(cases));
}

// The sizes are given as width and length of the DEVMODE, and the expected text holds them as X
// and Y after any turn.
SetupCase CustomCase(const char* name, SHORT inch, SHORT orientation, DWORD feedTurned, SHORT width,
                     SHORT length, std::string custom, std::string paper = "@PJL SET PAPER=CUSTOM\n") {
  return {name,
          [=](DriverPdev& p, PageMediaInfo& i) {
            i.fCustomSize = TRUE;
            i.iPaperRow = 19;
            // Zero selects millimetres and a nonzero value inches; the table uses both 11100 and 1
            // to show that the amount does not matter.
            p.wCustomInch = inch;
            // In the inch cases a turned feed swaps X and Y, and so does landscape. Both together
            // cancel out and leave the width as X.
            p.fFeedTurned = feedTurned;
            p.devmode.dm.dmOrientation = orientation;
            p.devmode.dm.dmPaperWidth = width;
            p.devmode.dm.dmPaperLength = length;
          },
          [=](SetupText& e) {
            e.custom = custom;
            e.paper = paper;
          }};
}

const std::string kInch = "@PJL SET ZEBUNITOFMEASURE=INCH\n";
const std::string kMm = "@PJL SET ZEBUNITOFMEASURE=MILLIMETER\n";

// The numbers are passed as text, so the cases state the digits outright and do not repeat the
// driver's rounding.
std::string Inches(const char* x, const char* y) {
  return kInch + "@PJL SET ZEBXDIMENSIONINCH=" + x + "\n@PJL SET ZEBYDIMENSIONINCH=" + y + "\n";
}
std::string Millimetres(const char* x, const char* y) {
  return kMm + "@PJL SET ZEBXDIMENSIONMILLIMETER=" + x + "\n@PJL SET ZEBYDIMENSIONMILLIMETER=" + y + "\n";
}

// 210.0 mm: (2100000 + 1270) / 2540 = 827, (827 + 5) / 10 = 83; 297.0 mm: 1169, 117.
TEST_F(PjlPageSetupTest, CustomSizes) {
  // Inches are rounded twice, first to hundredths and then to tenths: 25.4 mm gives (254000 +
  // 1270) / 2540 = 100, then (100 + 5) / 10 = 10, written 1.0. Millimetres just drop the tenth, so
  // 100.9 becomes 100 and 148.1 becomes 148.
  const SetupCase cases[] = {
      CustomCase("inch, portrait", 11100, DMORIENT_PORTRAIT, 0, 2100, 2970, Inches("8.3", "11.7")),
      CustomCase("inch, landscape", 1, DMORIENT_LANDSCAPE, 0, 2100, 2970, Inches("11.7", "8.3")),
      CustomCase("inch, portrait, long-edge feed", 1, DMORIENT_PORTRAIT, 1, 2100, 2970,
                 Inches("11.7", "8.3")),
      CustomCase("inch, landscape, long-edge feed", 1, DMORIENT_LANDSCAPE, 1, 2100, 2970,
                 Inches("8.3", "11.7")),
      // 12.7 mm: 50 -> 5 (0.5); 100.0 mm: 394 -> 39 (3.9); 1.0 mm: 4 -> 0 (0.0).
      CustomCase("inch, below one inch", 1, DMORIENT_PORTRAIT, 0, 127, 1000, Inches("0.5", "3.9")),
      CustomCase("inch, tiny", 1, DMORIENT_PORTRAIT, 0, 10, 254, Inches("0.0", "1.0")),
      CustomCase("millimetres, portrait", 0, DMORIENT_PORTRAIT, 0, 2100, 2970, Millimetres("210", "297")),
      CustomCase("millimetres truncate", 0, DMORIENT_PORTRAIT, 0, 1009, 1481, Millimetres("100", "148")),
      CustomCase("millimetres, landscape", 0, DMORIENT_LANDSCAPE, 0, 1009, 1481, Millimetres("148", "100")),
  };
  Run(cases, std::size(cases));
}

// The row picks the paper name, and a turned feed asks for the long-edge form of it.
SetupCase PaperCase(const char* name, DWORD row, DWORD feedTurned, std::string paper) {
  return {name,
          [=](DriverPdev& p, PageMediaInfo& i) {
            i.iPaperRow = row;
            p.fFeedTurned = feedTurned;
          },
          [=](SetupText& e) { e.paper = paper; }};
}

// A4, B5 and Letter have a long-edge name. Legal and A5 do not and keep the plain name when the
// feed is turned, which still counts as success.
TEST_F(PjlPageSetupTest, PaperNames) {
  const SetupCase cases[] = {
      PaperCase("A4 long edge", 0, 1, "@PJL SET PAPER=A4LONGEDGE\n"),
      PaperCase("B5 long edge", 3, 1, "@PJL SET PAPER=B5LONGEDGE\n"),
      PaperCase("Letter", 5, 0, "@PJL SET PAPER=LETTER\n"),
      PaperCase("Letter long edge", 5, 1, "@PJL SET PAPER=LETTERLONGEDGE\n"),
      PaperCase("Legal has no long-edge name", 6, 1, "@PJL SET PAPER=LEGAL\n"),
      PaperCase("A5 long edge keeps its name", 1, 1, "@PJL SET PAPER=A5\n"),
      PaperCase("last row", 43, 0, "@PJL SET PAPER=ROC16K\n"),
  };
  Run(cases, std::size(cases));
}

TEST_F(PjlPageSetupTest, FastMonoNeedsMonoJobAndModel) {
  // Static storage lets the lambdas below name these records without a capture, and keeps them
  // alive as long as a device record points to them.
  static ModelCapabilityRecord fast{}, plain{};
  // The one bit 0x10000000 decides. The fast model has it among others and the plain model has
  // every bit except it, so testing a wrong bit would fail one of the cases.
  fast.dwCapabilities = 0x10000000 | 0x806;
  plain.dwCapabilities = 0xEFFFFFFF;
  const std::string line = "@PJL SET ZEBMONOPRINTSPEED=FASTMONO\n";
  const SetupCase cases[] = {
      {"mono job, fast model",
       [](DriverPdev& p, PageMediaInfo&) {
         p.pModel = &fast;
         p.devmode.wColorMode = 0;
       },
       [&](SetupText& e) { e.mono = line; }},
      {"colour job, fast model", [](DriverPdev& p, PageMediaInfo&) { p.pModel = &fast; }, [](SetupText&) {}},
      {"mono job, model without the flag",
       [](DriverPdev& p, PageMediaInfo&) {
         // The job is monochrome here, so the missing model bit alone keeps the line out.
         p.pModel = &plain;
         p.devmode.wColorMode = 0;
       },
       [](SetupText&) {}},
  };
  Run(cases, std::size(cases));
}

TEST_F(PjlPageSetupTest, FailedOutputIsReported) {
  PageMediaInfo info{7, 0, nullptr, nullptr, "", 0, FALSE};
  // The flag stands for an earlier failure of the same document. The page setup then has to report
  // failure and leave the buffer untouched, just as the job header does.
  pdev_->dwJobFlags |= JOB_WRITE_FAILED;
  EXPECT_FALSE(WritePjlPageSetup(pdev_.get(), &info, FALSE));
  EXPECT_EQ(pdev_->cbOutUsed, 0u);
}

// ---- End of job ----

class PjlJobEndTest : public PjlStreamTest {
 protected:
  // The end of job opens a PJL section of its own and closes with the exit sequence alone, without
  // a line end after it.
  std::string EndOfJob(const std::string& name) {
    return kOpen + "@PJL EOJ NAME = \"End " + name + "\"\n" + kUel;
  }
};

// The name is converted to the process code page, cleaned like the other job texts and limited to
// 255 bytes. A missing name and an empty one give the same line. A character the code page lacks
// comes out as a question mark.
TEST_F(PjlJobEndTest, NamesTheDocumentAndFlushes) {
  struct Case {
    const char* name;
    std::u16string doc;
    bool hasDoc;
    std::string expected;
  };
  const Case cases[] = {
      {"plain name", u"Quarterly report.docx", true, "Quarterly report.docx"},
      {"no name", u"", false, ""},
      {"empty name", u"", true, ""},
      {"quotes and line breaks", u"a\"b\r\nc", true, "a b  c"},
      {"process code page", u"Caf\u00e9 \u4e00", true, "Caf\xe9 ?"},
      {"255 bytes at most", std::u16string(300, u'd'), true, std::string(255, 'd')},
  };
  for (const Case& c : cases) {
    NewJob();
    // The record takes a non-const pointer, so the case's text is copied. The copy lives until the
    // end of the loop body, after the last use of the record for this case.
    std::u16string doc = c.doc;
    pdev_->pwszDocName = c.hasDoc ? doc.data() : nullptr;
    EXPECT_TRUE(WritePjlJobEnd(pdev_.get())) << c.name;
    // Checked before Spooled, which flushes too and would hide a missing flush at the end of the
    // job.
    EXPECT_EQ(pdev_->cbOutUsed, 0u) << c.name << ": flushed";
    EXPECT_EQ(Spooled(), EndOfJob(c.expected)) << c.name;
  }
}

// A double-byte character that would pass the limit is left out whole.
TEST_F(PjlJobEndTest, CutBetweenCharacters) {
  plat::SystemConfig config = plat::GetSystemConfig();
  // Under code page 932 the character used below takes two bytes, so a limit in bytes can fall in
  // the middle of it.
  config.acp = 932;
  plat::ScopedSystemConfig scoped(config);
  // 254 single bytes and one double-byte character make 256, one over the limit. The whole
  // character goes and 254 bytes remain, not 255 with half of it.
  std::u16string doc = std::u16string(254, u'a') + u"\u65e5";
  pdev_->pwszDocName = doc.data();
  WritePjlJobEnd(pdev_.get());
  EXPECT_EQ(Spooled(), EndOfJob(std::string(254, 'a')));

  NewJob();
  // 253 + 2 = 255 fits exactly, so the character stays with both of its bytes.
  doc = std::u16string(253, u'a') + u"\u65e5";
  pdev_->pwszDocName = doc.data();
  WritePjlJobEnd(pdev_.get());
  EXPECT_EQ(Spooled(), EndOfJob(std::string(253, 'a') + "\x93\xfa"));
}

TEST_F(PjlJobEndTest, FailedWriteIsReported) {
  std::u16string doc = u"x";
  pdev_->pwszDocName = doc.data();
  // The text is short enough to wait in the buffer, so the error surfaces through the flush that
  // WritePjlJobEnd does itself and must come back as its result.
  PlatSpoolerFailWritesFrom(1, ERROR_NOT_READY);
  EXPECT_FALSE(WritePjlJobEnd(pdev_.get()));
  EXPECT_TRUE(pdev_->dwJobFlags & JOB_WRITE_FAILED);
}

}  // namespace
