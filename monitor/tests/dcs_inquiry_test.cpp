// The sensor-density inquiry: the request written, the answer found in the
// printer's replies, and the answer and its stamp stored where the loader
// reads them.
#include "monitor/dcs_inquiry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/os_version.h"
#include "monitor/registry_writer.h"
#include "monitor_test_support.h"
#include "platform/internal/clock.h"
#include "platform/internal/identity.h"
#include "platform_testing/root.h"
#include "port_controls_fixture.h"

namespace {

using monb_test::FakePort;

// Serves twice: as the middle of the request and as the line that must stand before the value in a
// reply.
const std::string kEcho = "@PJL DINQUIRE ZEBXFERADJUSTDCS\r\n";
const std::string kRequest = std::string("\x1b%-12345X") + kEcho + "\x1b%-12345X";

DWORD UnixNow() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const ULONGLONG t = (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // FILETIME counts 100 ns steps from 1601. The subtraction moves the start to 1970 and the
  // division makes seconds, the unit of the stored stamp.
  return DWORD((t - 116444736000000000ull) / 10000000ull);
}

// For a reply that must be refused, answer is empty, because the test cuts the answer out of the
// reply by the offset and size it gets back.
struct ParseCase {
  const char* name;
  std::string reply;
  bool found;
  std::string answer;
};

// The accepted rows fix the form of a value: digits, points, commas and spaces, straight after the
// echo line and ended by a carriage return. In the first row the echo line takes 32 bytes, so the
// value has offset 32 and size 11. The refused rows break one rule at a time.
TEST(DcsInquiryReply, FindsTheValueLineBehindTheEchoLine) {
  const ParseCase cases[] = {
      {"answer", kEcho + "120,115,098\r\n\f", true, "120,115,098"},
      {"after a status reply", "@PJL USTATUS DEVICE\r\nCODE=10001\r\n" + kEcho + "1.5 2,3\r", true,
       "1.5 2,3"},
      {"noise before", "xx\r\n" + kEcho + "7\r\n", true, "7"},
      {"letter in the value", kEcho + "12a,3\r\n", false, ""},
      {"empty value", kEcho + "\r\n", false, ""},
      {"value without carriage return", kEcho + "123", false, ""},
      {"value ended by a line feed", kEcho + "123\n", false, ""},
      {"form feed before the echo line", "@PJL USTATUS DEVICE\f\r\n" + kEcho + "1\r\n", false, ""},
      {"echo line in lower case", "@PJL dinquire zebxferadjustdcs\r\n1\r\n", false, ""},
      {"echo line without line feed", "@PJL DINQUIRE ZEBXFERADJUSTDCS\r", false, ""},
      {"other inquiry", "@PJL DINQUIRE ZEBXFERADJUSTDCX\r\n1\r\n", false, ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both start at 0, so a refused reply passes the substr check below only if the size is still
    // 0 afterwards.
    DWORD offset = 0, cb = 0;
    const BYTE* p = reinterpret_cast<const BYTE*>(c.reply.data());
    EXPECT_EQ(FindDcsInquiryAnswer(p, DWORD(c.reply.size()), &offset, &cb), c.found ? TRUE : FALSE);
    EXPECT_EQ(c.reply.substr(offset, cb), c.answer);
  }
}

// With a null port the reply is parsed without a port to store for. The value has 300 bytes: a
// buffer of 256 is refused and left alone, and one of exactly 300 is enough.
TEST(DcsInquiryReply, OutputBufferMustHoldTheWholeValue) {
  const std::string value(300, '1');
  const std::string reply = kEcho + value + "\r\n";
  const BYTE* p = reinterpret_cast<const BYTE*>(reply.data());
  // The 0xEE fill makes a stray write visible, and the 7 in cb shows that the failing call itself
  // sets the size to 0.
  std::vector<BYTE> out(400, 0xEE);
  DWORD cb = 7;
  EXPECT_FALSE(ParseDcsInquiryReply(nullptr, p, DWORD(reply.size()), out.data(), 256, &cb));
  EXPECT_EQ(cb, 0u);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_TRUE(ParseDcsInquiryReply(nullptr, p, DWORD(reply.size()), out.data(), 300, &cb));
  EXPECT_EQ(cb, 300u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 300), value);
  EXPECT_EQ(out[300], 0xEE);  // no NUL added
}

// A port over the scripted port monitor, with the spooler's registry
// functions and a running registry writer.
class DcsInquiry : public monb_test::PortTestOn<plat_testing::PlatformTest> {
 protected:
  void SetUp() override {
    PortTestOn::SetUp();
    saved_ = plat::ThreadBaseIdentity();
    plat::SetThreadBaseIdentity(plat::kSpoolerAccount);
    // At this scale the 10 s wait for an answer that does not come lasts about 0.2 s of real time.
    plat::SetClockScale(50);
    reg_ = montest::SpoolerRegistry::Table();
    init_.cbSize = sizeof init_;
    init_.hSpooler = &montest::SpoolerRegistry::token;
    init_.pMonitorReg = &reg_;
    monitor_.pMonitorInit = &init_;
    port_->pszPortName = portName_;
    ReadOsVersion(&port_->osVersion);
    // Replaces the write entry to count calls. CountWrite still hands the bytes to the fake port,
    // so fake_.written stays complete.
    port_->LowerMonitor.pfnWritePort = &CountWrite;
    writes_ = 0;
    // Started last, when the identity, the registry table and the port name are in place.
    ASSERT_TRUE(StartRegistryWriter(port_));
  }
  void TearDown() override {
    // The writer stops while the port and the registry table still exist; the clock and the
    // identity then go back so that later tests do not inherit them.
    StopRegistryWriter(port_);
    plat::SetClockScale(1);
    plat::SetThreadBaseIdentity(saved_);
    PortTestOn::TearDown();
  }
  static BOOL WINAPI CountWrite(HANDLE h, LPBYTE p, DWORD cb, LPDWORD pcb) {
    ++writes_;
    return FakePort::Write(h, p, cb, pcb);
  }
  // The stored values, read from the hive the spooler account's
  // HKEY_CURRENT_USER is (or HKEY_LOCAL_MACHINE).
  bool Stored(HKEY root, const char* sub, std::string* answer, DWORD* date) {
    HKEY key = nullptr;
    const std::string path = std::string(sub) + "Software\\Corvane\\" + portName_;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    BYTE buf[1024];
    DWORD cb = sizeof buf, type = 0, cbDate = sizeof *date;
    bool ok = RegQueryValueExA(key, "ZebXferAdjustDCS", nullptr, &type, buf, &cb) == ERROR_SUCCESS &&
              type == REG_BINARY;
    if (ok) answer->assign(reinterpret_cast<char*>(buf), cb);
    ok = ok &&
         RegQueryValueExA(key, "Date", nullptr, &type, reinterpret_cast<BYTE*>(date), &cbDate) ==
             ERROR_SUCCESS &&
         type == REG_DWORD && cbDate == 4;
    RegCloseKey(key);
    return ok;
  }
  bool StoredForSpooler(std::string* answer, DWORD* date) {
    return Stored(HKEY_USERS, ".DEFAULT\\", answer, date);
  }

  // Static because CountWrite is a plain callback without an object; SetUp sets it back to 0 for
  // each test.
  static inline int writes_ = 0;
  // The port points at this buffer and the monitor at init_, so they are members and live as long
  // as the test.
  CHAR portName_[16] = "USB001";
  std::u16string saved_;
  MONITORREG reg_{};
  MONITORINIT init_{};
};

TEST_F(DcsInquiry, AsksInOneWriteAndStoresTheAnswerWithItsTime) {
  fake_.Reply(kEcho + "120,115,098\r\n\f");
  const DWORD before = UnixNow();
  BYTE out[256];
  DWORD cb = 0;
  ASSERT_TRUE(InquireSensorDensity(port_, out, sizeof out, &cb));
  const DWORD after = UnixNow();
  EXPECT_EQ(writes_, 1);
  EXPECT_EQ(fake_.written, kRequest);
  // 9 bytes of escape sequence, 32 of inquiry line and 9 of escape sequence again.
  EXPECT_EQ(fake_.written.size(), 50u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), cb), "120,115,098");
  std::string stored;
  DWORD date = 0;
  ASSERT_TRUE(StoredForSpooler(&stored, &date));
  EXPECT_EQ(stored, "120,115,098");
  EXPECT_GE(date, before);
  EXPECT_LE(date, after + 2);  // a stamp raised above an earlier one of this second
}

TEST_F(DcsInquiry, BeforeWindows6TheValuesGoToTheMachine) {
  // Set after SetUp has read the real version, so the store sees 5.1 and picks the machine's hive;
  // the spooler's hive has to stay empty.
  port_->osVersion.dwMajorVersion = 5;
  port_->osVersion.dwMinorVersion = 1;
  fake_.Reply(kEcho + "1,2\r\n");
  BYTE out[256];
  DWORD cb = 0;
  ASSERT_TRUE(InquireSensorDensity(port_, out, sizeof out, &cb));
  std::string stored;
  DWORD date = 0;
  EXPECT_TRUE(Stored(HKEY_LOCAL_MACHINE, "", &stored, &date));
  EXPECT_EQ(stored, "1,2");
  EXPECT_FALSE(StoredForSpooler(&stored, &date));
}

// The first reply ends in a form feed but holds no answer, so the inquiry must read on. It must
// not throw that reply away either: its ONLINE=TRUE arrives in dwOnline.
TEST_F(DcsInquiry, AnswerAfterStatusRepliesIsFoundAndTheStatusApplied) {
  fake_.Reply("@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n\f");
  fake_.Reply(kEcho + "5.5,6\r\n");
  BYTE out[256];
  DWORD cb = 0;
  ASSERT_TRUE(InquireSensorDensity(port_, out, sizeof out, &cb));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), cb), "5.5,6");
  EXPECT_EQ(port_->dwOnline, 1u);
}

// The cases share one port and one hive, so a value stored by mistake would show in the later
// cases too. In the short write the port reports success but takes 49 of the 50 bytes; that must
// fail even though a good reply is waiting.
TEST_F(DcsInquiry, FailuresStoreNothing) {
  struct Case {
    const char* name;
    std::vector<monb_test::ReadAnswer> replies;
    monb_test::WriteAnswer write;
    DWORD cbOut;
    std::string expectWritten;
  } cases[] = {
      {"value too long for the road's buffer",
       {{TRUE, 0, kEcho + std::string(300, '9') + "\r\n"}},
       {},
       256,
       kRequest},
      {"letter in the value", {{TRUE, 0, kEcho + "12x\r\n"}}, {}, 256, kRequest},
      {"no answer within 10 s", {}, {}, 256, kRequest},
      {"read fails", {{FALSE, ERROR_GEN_FAILURE, ""}}, {}, 256, kRequest},
      {"short write", {{TRUE, 0, kEcho + "1\r\n"}}, {TRUE, 0, 49}, 256, kRequest.substr(0, 49)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.readScript.assign(c.replies.begin(), c.replies.end());
    fake_.writeScript = {c.write};
    fake_.written.clear();
    // The array is larger than the size passed, so the 300-byte value is refused for the 256 the
    // call is told, not for the array's real size.
    BYTE out[512];
    DWORD cb = 5;
    EXPECT_FALSE(InquireSensorDensity(port_, out, c.cbOut, &cb));
    EXPECT_EQ(cb, 0u);
    EXPECT_EQ(fake_.written, c.expectWritten);
    std::string stored;
    DWORD date = 0;
    EXPECT_FALSE(StoredForSpooler(&stored, &date));
  }
}

TEST_F(DcsInquiry, PassiveRoadStoresALongValueInFull) {
  const std::string value(300, '4');
  const std::string reply = kEcho + value + "\r\n";
  DWORD cb = 0;
  // Without an output buffer there is no size limit: the 300 bytes that fail above with a buffer
  // of 256 are stored whole here, and cb still reports them.
  EXPECT_TRUE(ParseDcsInquiryReply(port_, reinterpret_cast<const BYTE*>(reply.data()), DWORD(reply.size()),
                                   nullptr, 0, &cb));
  EXPECT_EQ(cb, 300u);
  std::string stored;
  DWORD date = 0;
  ASSERT_TRUE(StoredForSpooler(&stored, &date));
  EXPECT_EQ(stored, value);
}

// A channel document is asked into only when it carried the request, a
// normal document only before its data begins.
TEST_F(DcsInquiry, AskedOnlyWhereTheRequestJoinsNoDocumentData) {
  struct Case {
    const char* name;
    DWORD flags;
    DWORD jobMode;
    bool asked;
  } cases[] = {
      {"channel document", LMF_DOC_STARTED | LMF_NO_DATA_YET, 1, false},
      {"channel document carrying the request", LMF_DOC_STARTED | LMF_NO_DATA_YET | LMF_DCS_REQUEST, 1, true},
      {"no document (a printer-data query)", 0, 1, true},
      {"normal document before its data", LMF_DOC_STARTED | LMF_NO_DATA_YET, 2, true},
      {"normal document whose data has begun", LMF_DOC_STARTED, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Flags left by the case before would change the outcome, so the three are cleared before the
    // case sets its own.
    PortClearFlags(port_, LMF_DOC_STARTED | LMF_NO_DATA_YET | LMF_DCS_REQUEST);
    PortSetFlags(port_, c.flags);
    port_->dwJobMode = c.jobMode;
    fake_.written.clear();
    fake_.readScript.clear();
    // The answer is queued for the refused cases as well, so their FALSE comes from the refusal
    // and not from a missing reply.
    fake_.Reply(kEcho + "3\r\n");
    BYTE out[256];
    DWORD cb = 0;
    EXPECT_EQ(InquireSensorDensity(port_, out, sizeof out, &cb), c.asked ? TRUE : FALSE);
    EXPECT_EQ(fake_.written, c.asked ? kRequest : "");
  }
}

// Both stores can fall within one second, where a plain clock in seconds would give the same stamp
// twice. The answer is the same too, so the stamp is what tells them apart. The null size pointer
// shows that a caller may leave it out.
TEST_F(DcsInquiry, EveryStoreGetsAStampTheLoaderSeesAsNew) {
  const std::string reply = kEcho + "1\r\n";
  const BYTE* p = reinterpret_cast<const BYTE*>(reply.data());
  std::string stored;
  DWORD first = 0, second = 0;
  ASSERT_TRUE(ParseDcsInquiryReply(port_, p, DWORD(reply.size()), nullptr, 0, nullptr));
  ASSERT_TRUE(StoredForSpooler(&stored, &first));
  ASSERT_TRUE(ParseDcsInquiryReply(port_, p, DWORD(reply.size()), nullptr, 0, nullptr));
  ASSERT_TRUE(StoredForSpooler(&stored, &second));
  EXPECT_NE(first, second);
}

TEST_F(DcsInquiry, WithoutARegistryWriterNothingIsStored) {
  // TearDown stops the writer again, so StopRegistryWriter has to accept a port whose writer has
  // already stopped.
  StopRegistryWriter(port_);
  const BYTE answer[] = {'1', ',', '2'};
  EXPECT_FALSE(StoreSensorDensity(port_, "USB001", answer, sizeof answer));
  std::string stored;
  DWORD date = 0;
  EXPECT_FALSE(StoredForSpooler(&stored, &date));
}

}  // namespace
