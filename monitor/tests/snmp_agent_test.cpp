// The printer's objects read from a private snmpd, through the SNMP client
// module the monitor loads from the driver folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "monitor/device_id.h"
#include "monitor/network_port.h"
#include "monitor/os_version.h"
#include "monitor/snmp_client.h"
#include "monitor/snmp_status.h"
#include "monitor/winsock_loader.h"
#include "platform/internal/loader_hooks.h"
#include "platform/winsock2.h"
#include "platform_testing/driver_fixture.h"
#include "port_controls_fixture.h"
#include "private_snmpd.h"

namespace snmpc {
#include "snmpc/snmpc.h"
}
#include "netopt/netopt.h"

namespace {

const std::string kLanguage = "1.3.6.1.4.1.32473.1.1.1.1.1.3500.1.2.";
const std::string kStatus = "1.3.6.1.4.1.32473.1.3.1.1.8.3.1.2.";

// Only the flags and the address family are filled in; the address itself stays zero.
INTERFACE_INFO Interface(ULONG flags) {
  INTERFACE_INFO e;
  std::memset(&e, 0, sizeof e);
  e.iiFlags = flags;
  e.iiAddress.AddressIn.sin_family = AF_INET;
  return e;
}

// Runs the port's real SNMP path against an agent process. The fixture takes the port through
// detection, sockets and client loading, so each test starts with a connected port.
class PrivateAgent : public monb_test::PortTestOn<plat_testing::DriverTest> {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o;
    o.binFiles = {"VRDCWNXT.DLL", "VRDCWNXS.DLL"};
    return o;
  }
  void SetUp() override {
    PortTestOn::SetUp();
    // A failed ASSERT in the base class only ends the base SetUp, so it has to be checked before
    // going on.
    if (HasFatalFailure()) return;
    // Keeps the SNMP library in the process when the client module is unloaded after a test. Being
    // static, it is done once for all tests.
    static void* pinned = dlopen("libnetsnmp.so", RTLD_NOW | RTLD_NODELETE);
    (void)pinned;
    agent_.WriteState({});
    agent_.Start();
    PlatNetDeclareWinsockModule();
    // An up loopback and a second up interface are the least that counts as a working network;
    // without them requests would fail before reaching the agent.
    const INTERFACE_INFO up[] = {Interface(IFF_UP | IFF_LOOPBACK), Interface(IFF_UP | IFF_BROADCAST)};
    PlatNetSetInterfaces(up, 2);
    ReadOsVersion(&port_->osVersion);
    port_->pszPrinterName = printer_;
    const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    netopt_ = LoadLibraryW((folder + u"VRDCWNXT.DLL").c_str());
    snmp_ = LoadLibraryW((folder + u"VRDCWNXS.DLL").c_str());
    ASSERT_TRUE(netopt_ && snmp_);
    // With no script function given, the client sends its requests to the agent's port, using the
    // community "public".
    snmpc::SnmpcConfig c{WORD(agent_.port()), "public", nullptr, nullptr};
    Configure()(&c);
    // Address and valid-port answer are stored under the printer's name and must both be there
    // before DetectNetworkPort asks for them.
    reinterpret_cast<PFN_NetOptSetAddress>(GetProcAddress(netopt_, "NetOptSetAddress"))(printer_,
                                                                                        "127.0.0.1");
    reinterpret_cast<PFN_NetOptSetValidPort>(GetProcAddress(netopt_, "NetOptSetValidPort"))(printer_, TRUE);
    ASSERT_TRUE(DetectNetworkPort(port_));
    port_->bNetwork = 1;
    LoadWinsock(port_);
    ASSERT_TRUE(LoadSnmpClient(port_));
    // Ready once it answers.
    DWORD online = 0;
    // At most 50 tries, 100 ms apart. Running out of tries is not reported here; the test's first
    // read fails instead.
    for (int i = 0; i < 50 && !ReadSnmpOnlineState(port_, &online); ++i) Sleep(100);
  }
  // Runs even when SetUp stopped half way, hence the null checks. The port lets go of client and
  // sockets before the modules are freed, and the settings are reset while the modules are still
  // loaded.
  void TearDown() override {
    UnloadSnmpClient(port_);
    UnloadWinsock(port_);
    FreeNetworkPrinterState(port_);
    if (snmp_) {
      Configure()(nullptr);
      FreeLibrary(snmp_);
    }
    if (netopt_) {
      reinterpret_cast<PFN_NetOptReset>(GetProcAddress(netopt_, "NetOptReset"))();
      FreeLibrary(netopt_);
    }
    agent_.Stop();
    PlatNetSetInterfaces(nullptr, 0);
    PlatLoaderRemoveSystemModule(u"Ws2_32.dll");
    PortTestOn::TearDown();
  }
  snmpc::PFN_ZebSnmpcTest_Configure Configure() {
    return reinterpret_cast<snmpc::PFN_ZebSnmpcTest_Configure>(
        GetProcAddress(snmp_, "ZebSnmpcTest_Configure"));
  }
  CHAR printer_[32] = "Kalto-C Color 1";
  HMODULE netopt_ = nullptr, snmp_ = nullptr;
  montest::PrivateSnmpd agent_;
};

TEST_F(PrivateAgent, DeviceIdAndLanguagesGiveThePjlBit) {
  agent_.WriteState({{SNMP_OID_DEVICE_ID, "string", "MFG:Corvane;CMD:PCLXL;MDL:T1;"},
              {kLanguage + "1", "string", "KALTOC"},
              {kLanguage + "2", "string", "PJL"}});
  CHAR id[DEVICE_ID_MAX_BYTES];
  DWORD cb = 0;
  ASSERT_TRUE(ReadSnmpDeviceId(port_, id, &cb));
  EXPECT_STREQ(id, "MFG:Corvane;CMD:PCLXL;MDL:T1;");
  // The length leaves out the NUL: 12 + 10 + 7 characters for the three fields.
  EXPECT_EQ(cb, 29u);
  port_->dwLanguages = 0;
  EXPECT_TRUE(ReadSnmpLanguageTable(port_));
  EXPECT_EQ(port_->dwLanguages, LANG_KALTOC | LANG_PJL);
  EXPECT_TRUE(QuerySnmpCapabilities(port_));
  // The KALTOC bit from the table is gone: the query starts afresh, finds PCLXL in the device ID
  // and adds PJL to it without using the table.
  EXPECT_EQ(port_->dwLanguages, LANG_PCLXL | LANG_PJL);
}

TEST_F(PrivateAgent, OnlineFalseIsOfflineAndZeroIsOnline) {
  for (auto [text, online] : {std::pair<const char*, DWORD>{"false", 0}, {"0", 1}}) {
    agent_.WriteState({}, text);
    // 7 is neither answer, so a value that was never written would be noticed.
    DWORD got = 7;
    ASSERT_TRUE(ReadSnmpOnlineState(port_, &got)) << text;
    EXPECT_EQ(got, online) << text;
  }
}

TEST_F(PrivateAgent, StatusTableOf300Keeps250) {
  std::vector<std::vector<std::string>> rows;
  for (int n = 1; n <= 300; ++n) rows.push_back({kStatus + std::to_string(n), "string", std::to_string(n)});
  agent_.WriteState(rows);
  // One entry more than the codes kept, for the zero that ends the list. The array is not
  // initialised, so the zero checked at index 250 was written by the read.
  DWORD codes[SNMP_STATUS_CODES_KEPT + 1], count = 0;
  SetLastError(0);
  ASSERT_TRUE(ReadSnmpStatusTable(port_, codes, &count));
  // The read succeeds and yet sets this error, which is how the caller learns that 50 of the 300
  // codes were dropped.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_EQ(count, 250u);
  // Row n holds the text n, so the first 250 rows must have been kept, in table order.
  for (DWORD i = 0; i < count; ++i) ASSERT_EQ(codes[i], i + 1);
  EXPECT_EQ(codes[250], 0u);
}

}  // namespace
