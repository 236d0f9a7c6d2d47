// The port monitor stand-in on its own: the table and its missing entries,
// open failures, and the device controls with their payloads checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/internal/host.h"
#include "platform/windows.h"
#include "platform_testing/install.h"
#include "platform_testing/root.h"
#include "portmon/portmon.h"
#include "simprinter/sim_printer.h"

namespace {

namespace fs = std::filesystem;

// Loads the monitor from the mapped System32 folder for each test and calls its table directly,
// with no spooler between. Exports that script or inspect the ports are looked up by name.
class PortControlsTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    std::string system32;
    ASSERT_TRUE(plat::MapPath(u"C:\\Windows\\System32", system32));
    fs::create_directories(system32);
    // Without an overwrite option the copy throws if the target is already there, so each test
    // needs a System32 folder that doesn't hold the file yet.
    fs::copy_file(fs::path(plat_testing::BuiltBinDir()) / "SIMPMON.DLL", fs::path(system32) / "SIMPMON.DLL");
    module_ = LoadLibraryW(u"SIMPMON.DLL");
    ASSERT_NE(module_, nullptr);
    reset_ = reinterpret_cast<PFN_PortMonReset>(GetProcAddress(module_, "PortMonReset"));
    reset_();
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when module_ may still be null and reset_ unset.
    if (module_) {
      reset_();
      FreeLibrary(module_);
    }
  }

  template <typename F>
  F Bind(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(module_, name));
  }

  // Fills monitor_, which the open calls need, so it comes before OpenPort. The MONITORINIT lives
  // only until Init returns; the monitor must not go back to it afterwards.
  LPMONITOR2 Init() {
    auto init = Bind<PFN_InitializePrintMonitor2>("InitializePrintMonitor2");
    MONITORINIT mi{};
    mi.cbSize = sizeof(MONITORINIT);
    return init(&mi, &monitor_);
  }

  HANDLE OpenPort(LPMONITOR2 t, const char16_t* name) {
    std::u16string n = name;
    HANDLE h = nullptr;
    EXPECT_TRUE(t->pfnOpenPort(monitor_, n.data(), &h)) << GetLastError();
    return h;
  }

  // A control with the given payload; the result and what came back.
  struct Answer {
    BOOL ok;
    DWORD error;
    std::vector<BYTE> out;
  };
  // Empty input or output is passed as a null pointer with size 0, which is how the controls
  // without a payload are sent. The last error is cleared first so an old code can't pass for this
  // call's, and the output is cut to the returned count so that tests compare length and content
  // together.
  Answer Control(LPMONITOR2 t, HANDLE port, DWORD code, std::vector<BYTE> in, DWORD cbOut) {
    std::vector<BYTE> out(cbOut);
    DWORD returned = 0;
    SetLastError(0);
    BOOL ok = t->pfnGetPrinterDataFromPort(port, code, nullptr, in.empty() ? nullptr : (LPWSTR)in.data(),
                                           DWORD(in.size()), cbOut ? (LPWSTR)out.data() : nullptr, cbOut,
                                           &returned);
    out.resize(returned);
    return {ok, ok ? 0 : GetLastError(), out};
  }

  HMODULE module_ = nullptr;
  HANDLE monitor_ = nullptr;
  PFN_PortMonReset reset_ = nullptr;
};

TEST_F(PortControlsTest, OmittedEntriesAreMissingFromTheTable) {
  // Set before Init so that the table handed out already lacks the entry.
  Bind<PFN_PortMonOmitEntry>("PortMonOmitEntry")("pfnReadPort");
  LPMONITOR2 t = Init();
  ASSERT_NE(t, nullptr);
  // The size is checked on a table with an omitted entry: leaving one out makes its slot null and
  // does not shorten the table.
  EXPECT_EQ(t->cbSize, 160u);
  EXPECT_EQ(t->pfnReadPort, nullptr);
  EXPECT_NE(t->pfnWritePort, nullptr);
  EXPECT_EQ(t->pfnOpenPortEx, nullptr);  // a port monitor has none
  Bind<PFN_PortMonOmitEntry>("PortMonOmitEntry")(nullptr);
  EXPECT_NE(Init()->pfnReadPort, nullptr);
}

TEST_F(PortControlsTest, OpenFailsAsScriptedAndASecondOpenIsBusy) {
  LPMONITOR2 t = Init();
  // The failure is scripted for LPT1 alone; USB001 still opens below.
  Bind<PFN_PortMonFailOpen>("PortMonFailOpen")(u"LPT1", ERROR_ACCESS_DENIED);
  std::u16string lpt = u"LPT1", usb = u"USB001";
  HANDLE h = nullptr;
  EXPECT_FALSE(t->pfnOpenPort(monitor_, lpt.data(), &h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(t->pfnOpenPort(monitor_, usb.data(), &h));
  HANDLE again = nullptr;
  EXPECT_FALSE(t->pfnOpenPort(monitor_, usb.data(), &again));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
  // Closing ends the busy state, which the next open of the same name proves.
  EXPECT_TRUE(t->pfnClosePort(h));
  EXPECT_TRUE(t->pfnOpenPort(monitor_, usb.data(), &again));
}

TEST_F(PortControlsTest, UsbControlsCheckTheirPayloads) {
  LPMONITOR2 t = Init();
  HANDLE usb = OpenPort(t, u"USB001");
  // The accepted question: seven bytes, the last of them 1. The refused cases below change its
  // length or its last byte.
  const std::vector<BYTE> question = {0, 0, 0, 0, 0, 0, 1};
  // Nothing waiting, then a reply waiting.
  Answer a = Control(t, usb, IOCTL_USBPRINT_VENDOR_GET_COMMAND, question, 4);
  ASSERT_TRUE(a.ok);
  // The answer is four bytes with the low one first: 0 for no reply waiting, 1 once the status
  // query below has been written and its reply not yet read.
  EXPECT_EQ(a.out, (std::vector<BYTE>{0, 0, 0, 0}));
  std::string ask = "\x1B%-12345X@PJL INFO STATUS\r\n\x1B%-12345X";
  DWORD written = 0;
  ASSERT_TRUE(t->pfnWritePort(usb, (LPBYTE)ask.data(), DWORD(ask.size()), &written));
  a = Control(t, usb, IOCTL_USBPRINT_VENDOR_GET_COMMAND, question, 4);
  EXPECT_EQ(a.out, (std::vector<BYTE>{1, 0, 0, 0}));
  // The buffer clear drops it.
  EXPECT_TRUE(Control(t, usb, IOCTL_USBPRINT_VENDOR_SET_COMMAND, {1, 0, 0, 0}, 0).ok);
  EXPECT_EQ(Control(t, usb, IOCTL_USBPRINT_VENDOR_GET_COMMAND, question, 4).out,
            (std::vector<BYTE>{0, 0, 0, 0}));

  // Each case spoils one thing in a request, such as its length, a byte, the room for the answer
  // or the kind of port, and names the error expected for it.
  struct Case {
    const char* name;
    DWORD code;
    std::vector<BYTE> in;
    DWORD cbOut;
    DWORD error;
  } refused[] = {
      {"question of six bytes",
       IOCTL_USBPRINT_VENDOR_GET_COMMAND,
       {0, 0, 0, 0, 0, 1},
       4,
       ERROR_INVALID_PARAMETER},
      {"question with another last byte",
       IOCTL_USBPRINT_VENDOR_GET_COMMAND,
       {0, 0, 0, 0, 0, 0, 2},
       4,
       ERROR_INVALID_PARAMETER},
      {"question without room", IOCTL_USBPRINT_VENDOR_GET_COMMAND, question, 2, ERROR_INSUFFICIENT_BUFFER},
      {"clear of another command",
       IOCTL_USBPRINT_VENDOR_SET_COMMAND,
       {2, 0, 0, 0},
       0,
       ERROR_INVALID_PARAMETER},
      {"soft reset with input", IOCTL_USBPRINT_SOFT_RESET, {1}, 0, ERROR_INVALID_PARAMETER},
      {"parallel control on USB", IOCTL_IEEE1284_GET_MODE, {}, 4, ERROR_INVALID_PARAMETER},
      {"value name query", 0, {}, 16, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    // All cases share one open port, so a refused control must leave it usable; the soft reset
    // after the loop relies on that.
    Answer r = Control(t, usb, c.code, c.in, c.cbOut);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
  EXPECT_TRUE(Control(t, usb, IOCTL_USBPRINT_SOFT_RESET, {}, 0).ok);
  // The same question succeeded earlier, so the failure now comes from the script and not from the
  // payload.
  Bind<PFN_PortMonFailDataQuestion>("PortMonFailDataQuestion")(u"USB001", ERROR_CRC);
  a = Control(t, usb, IOCTL_USBPRINT_VENDOR_GET_COMMAND, question, 4);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, DWORD(ERROR_CRC));
}

TEST_F(PortControlsTest, ParallelModesTimeoutsStatusAndDeviceId) {
  LPMONITOR2 t = Init();
  HANDLE lpt = OpenPort(t, u"LPT1");
  // The capability word 0x0300 of a new port, low byte first.
  EXPECT_EQ(Control(t, lpt, IOCTL_PAR_GET_DEVICE_CAPS, {}, 2).out, (std::vector<BYTE>{0x00, 0x03}));
  // Two words, read mode then write mode: the initial 4 and 1 become 4, 0, 1, 0.
  EXPECT_EQ(Control(t, lpt, IOCTL_IEEE1284_GET_MODE, {}, 4).out, (std::vector<BYTE>{4, 0, 1, 0}));
  // ECP with RLE both ways; then a mode the device lacks.
  Answer a = Control(t, lpt, IOCTL_IEEE1284_NEGOTIATE, {0x00, 0x02, 0x00, 0x02}, 4);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(Control(t, lpt, IOCTL_IEEE1284_GET_MODE, {}, 4).out, (std::vector<BYTE>{0, 2, 0, 2}));
  // Both words are 0x0800, a bit that the capabilities 0x0300 don't contain, while 0x0200 above is
  // one of theirs.
  a = Control(t, lpt, IOCTL_IEEE1284_NEGOTIATE, {0x00, 0x08, 0x00, 0x08}, 4);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, DWORD(ERROR_NOT_SUPPORTED));
  // Half a request: one mode word where two are needed.
  EXPECT_FALSE(Control(t, lpt, IOCTL_IEEE1284_NEGOTIATE, {0x00, 0x02}, 4).ok);

  // Time-outs are taken only as a whole COMMTIMEOUTS and kept across
  // documents.
  COMMTIMEOUTS set{200, 0, 250, 0, 3000};
  // Five DWORDs make 20 bytes. The 16-byte copy below lacks only the last of them, the 3000, and
  // must be refused as a whole.
  std::vector<BYTE> in(reinterpret_cast<BYTE*>(&set), reinterpret_cast<BYTE*>(&set) + 20);
  EXPECT_FALSE(
      Control(t, lpt, IOCTL_SERIAL_SET_TIMEOUTS, std::vector<BYTE>(in.begin(), in.begin() + 16), 0).ok);
  EXPECT_TRUE(Control(t, lpt, IOCTL_SERIAL_SET_TIMEOUTS, in, 0).ok);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"d"), nullptr, nullptr};
  std::u16string printer = u"P";
  // An empty document between setting and reading the time-outs, to show that neither its start
  // nor its end resets them.
  ASSERT_TRUE(t->pfnStartDocPort(lpt, printer.data(), 1, 1, (LPBYTE)&doc));
  ASSERT_TRUE(t->pfnEndDocPort(lpt));
  EXPECT_EQ(Control(t, lpt, IOCTL_SERIAL_GET_TIMEOUTS, {}, 20).out, in);

  // Status byte: present, then not connected.
  EXPECT_EQ(Control(t, lpt, IOCTL_PAR_QUERY_INFORMATION, {}, 1).out, (std::vector<BYTE>{0x08}));
  auto printerOf = Bind<PFN_PortMonPrinter>("PortMonPrinter");
  std::string id = "MFG:X;CMD:PJL,KALTOC,PCLXL;";
  printerOf(u"LPT1")->SetDeviceId(id);
  // The answer is exactly the characters of the id, with no length in front and no terminator,
  // although 1024 bytes were offered.
  EXPECT_EQ(Control(t, lpt, IOCTL_PAR_QUERY_DEVICE_ID, {}, 1024).out,
            std::vector<BYTE>(id.begin(), id.end()));
  printerOf(u"LPT1")->SetState(simprinter::State::Unplugged);
  EXPECT_EQ(Control(t, lpt, IOCTL_PAR_QUERY_INFORMATION, {}, 1).out, (std::vector<BYTE>{0x20}));
  a = Control(t, lpt, IOCTL_PAR_QUERY_DEVICE_ID, {}, 1024);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, DWORD(ERROR_DEVICE_NOT_CONNECTED));
}

TEST_F(PortControlsTest, NetworkPortsTakeNoDeviceControlsButKeepTheirTimeouts) {
  LPMONITOR2 t = Init();
  // This name starts with neither LPT nor USB, so the port is of the kind Other. Its time-outs are
  // set through the table's own entry instead of a device control.
  HANDLE net = OpenPort(t, u"192.168.1.20");
  EXPECT_FALSE(Control(t, net, IOCTL_PAR_QUERY_DEVICE_ID, {}, 1024).ok);
  COMMTIMEOUTS set{500, 0, 5000, 0, 5000}, got{};
  EXPECT_TRUE(t->pfnSetPortTimeOuts(net, &set, 0));
  ASSERT_TRUE(Bind<PFN_PortMonTimeouts>("PortMonTimeouts")(u"192.168.1.20", &got));
  EXPECT_EQ(got.ReadTotalTimeoutConstant, 5000u);
  EXPECT_EQ(got.ReadIntervalTimeout, 500u);
}

TEST_F(PortControlsTest, ReadsServeThePrinterRepliesAndUnpluggedPortsFail) {
  LPMONITOR2 t = Init();
  HANDLE usb = OpenPort(t, u"USB001");
  std::string ask = "\x1B%-12345X@PJL INFO STATUS\r\n\x1B%-12345X";
  DWORD n = 0;
  ASSERT_TRUE(t->pfnWritePort(usb, (LPBYTE)ask.data(), DWORD(ask.size()), &n));
  EXPECT_EQ(n, ask.size());
  BYTE buffer[256];
  // One read returns the whole reply, closing form feed included, since the buffer is larger than
  // it.
  ASSERT_TRUE(t->pfnReadPort(usb, buffer, sizeof buffer, &n));
  EXPECT_EQ(std::string((char*)buffer, n),
            "@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n\f");
  // With nothing left, a read succeeds with 0 bytes. Failure is kept for an unplugged printer, so
  // a polling caller can tell no data yet from no device.
  ASSERT_TRUE(t->pfnReadPort(usb, buffer, sizeof buffer, &n));
  EXPECT_EQ(n, 0u);
  Bind<PFN_PortMonPrinter>("PortMonPrinter")(u"USB001")->SetState(simprinter::State::Unplugged);
  EXPECT_FALSE(t->pfnReadPort(usb, buffer, sizeof buffer, &n));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DEVICE_NOT_CONNECTED));
  EXPECT_FALSE(t->pfnWritePort(usb, (LPBYTE)ask.data(), DWORD(ask.size()), &n));
  EXPECT_EQ(n, 0u);
}

}  // namespace
