// The printer's objects read from a private snmpd, through the SNMP client
// module the monitor loads from the driver folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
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

namespace snmpc {
#include "snmpc/snmpc.h"
}
#include "netopt/netopt.h"

namespace {

namespace fs = std::filesystem;

const std::string kLanguage = "1.3.6.1.4.1.32473.1.1.1.1.1.3500.1.2.";
const std::string kStatus = "1.3.6.1.4.1.32473.1.3.1.1.8.3.1.2.";

unsigned FreeUdpPort() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

INTERFACE_INFO Interface(ULONG flags) {
  INTERFACE_INFO e;
  std::memset(&e, 0, sizeof e);
  e.iiFlags = flags;
  e.iiAddress.AddressIn.sin_family = AF_INET;
  return e;
}

class PrivateAgent : public monb_test::PortTestOn<plat_testing::DriverTest> {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o;
    o.binFiles = {"VRDCWNXT.DLL", "VRDCWNXS.DLL"};
    return o;
  }
  void SetUp() override {
    PortTestOn::SetUp();
    if (HasFatalFailure()) return;
    static void* pinned = dlopen("libnetsnmp.so", RTLD_NOW | RTLD_NODELETE);
    (void)pinned;
    dir_ = fs::temp_directory_path() / ("monc-snmpd-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    agentPort_ = FreeUdpPort();
    WriteState({});
    WriteConfig();
    StartAgent();
    PlatNetDeclareWinsockModule();
    const INTERFACE_INFO up[] = {Interface(IFF_UP | IFF_LOOPBACK), Interface(IFF_UP | IFF_BROADCAST)};
    PlatNetSetInterfaces(up, 2);
    ReadOsVersion(&port_->osVersion);
    port_->pszPrinterName = printer_;
    const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    netopt_ = LoadLibraryW((folder + u"VRDCWNXT.DLL").c_str());
    snmp_ = LoadLibraryW((folder + u"VRDCWNXS.DLL").c_str());
    ASSERT_TRUE(netopt_ && snmp_);
    snmpc::SnmpcConfig c{WORD(agentPort_), "public", nullptr, nullptr};
    Configure()(&c);
    reinterpret_cast<PFN_NetOptSetAddress>(GetProcAddress(netopt_, "NetOptSetAddress"))(printer_,
                                                                                        "127.0.0.1");
    reinterpret_cast<PFN_NetOptSetValidPort>(GetProcAddress(netopt_, "NetOptSetValidPort"))(printer_, TRUE);
    ASSERT_TRUE(DetectNetworkPort(port_));
    port_->bNetwork = 1;
    LoadWinsock(port_);
    ASSERT_TRUE(LoadSnmpClient(port_));
    // Ready once it answers.
    DWORD online = 0;
    for (int i = 0; i < 50 && !ReadSnmpOnlineState(port_, &online); ++i) Sleep(100);
  }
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
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
    PlatNetSetInterfaces(nullptr, 0);
    PlatLoaderRemoveSystemModule(u"Ws2_32.dll");
    PortTestOn::TearDown();
  }
  snmpc::PFN_ZebSnmpcTest_Configure Configure() {
    return reinterpret_cast<snmpc::PFN_ZebSnmpcTest_Configure>(
        GetProcAddress(snmp_, "ZebSnmpcTest_Configure"));
  }
  // The objects as "OID type value" lines in OID order; read again for
  // every request.
  void WriteState(std::vector<std::vector<std::string>> rows) {
    rows.push_back({SNMP_OID_ONLINE, "string", online_});
    auto key = [](const std::string& oid) {
      std::vector<unsigned long> k;
      for (size_t p = 0; p < oid.size();) {
        k.push_back(std::stoul(oid.substr(p)));
        p = oid.find('.', p);
        if (p == std::string::npos) break;
        ++p;
      }
      return k;
    };
    std::sort(rows.begin(), rows.end(), [&](auto& a, auto& b) { return key(a[0]) < key(b[0]); });
    std::ofstream out(dir_ / "state.new");
    for (auto& r : rows) out << "." << r[0] << " " << r[1] << " " << r[2] << "\n";
    out.close();
    fs::rename(dir_ / "state.new", dir_ / "state");
  }
  void WriteConfig() {
    std::string pass = (dir_ / "pass.sh").string();
    std::ofstream(pass)
        << "#!/bin/sh\n"
        << "while read cmd; do\n"
        << "  case \"$cmd\" in\n"
        << "    PING) echo PONG ;;\n"
        << "    get|getnext) read oid; awk -v mode=\"$cmd\" -v want=\"$oid\" '\n"
        << "function cmp(a, b,  x, y, n, m, i) { n = split(a, x, \".\"); m = split(b, y, \".\");\n"
        << "  for (i = 2; i <= n && i <= m; i++) { if (x[i] + 0 < y[i] + 0) return -1;\n"
        << "    if (x[i] + 0 > y[i] + 0) return 1 } return n < m ? -1 : (n > m ? 1 : 0) }\n"
        << "{ v = substr($0, length($1) + length($2) + 3)\n"
        << "  if ((mode == \"get\" && cmp($1, want) == 0) || (mode == \"getnext\" && cmp($1, want) > 0)) {\n"
        << "    print $1; print $2; print v; found = 1; exit } }\n"
        << "END { if (!found) print \"NONE\" }' " << (dir_ / "state").string() << " ;;\n"
        << "    *) exit 0 ;;\n"
        << "  esac\n"
        << "done\n";
    fs::permissions(pass, fs::perms::owner_all);
    std::ofstream(dir_ / "snmpd.conf") << "rocommunity public 127.0.0.1\n"
                                       << "pass_persist .1.3.6.1.4.1.32473 " << pass << "\n"
                                       << "pass_persist .1.3.6.1.4.1.11.2.3.9.1.1.7 " << pass << "\n";
  }
  void StartAgent() {
    std::string conf = (dir_ / "snmpd.conf").string(), log = (dir_ / "snmpd.log").string();
    std::string addr = "udp:127.0.0.1:" + std::to_string(agentPort_);
    std::string persist = (dir_ / "persist").string();
    pid_ = fork();
    if (pid_ == 0) {
      setenv("SNMP_PERSISTENT_DIR", persist.c_str(), 1);
      setenv("MIBS", "", 1);
      execl("/usr/sbin/snmpd", "snmpd", "-f", "-C", "-c", conf.c_str(), "-Lf", log.c_str(), "-r",
            addr.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  CHAR printer_[32] = "Kalto-C Color 1";
  HMODULE netopt_ = nullptr, snmp_ = nullptr;
  fs::path dir_;
  unsigned agentPort_ = 0;
  pid_t pid_ = -1;
  std::string online_ = "TRUE";
};

TEST_F(PrivateAgent, DeviceIdAndLanguagesGiveThePjlBit) {
  WriteState({{SNMP_OID_DEVICE_ID, "string", "MFG:Corvane;CMD:PCLXL;MDL:T1;"},
              {kLanguage + "1", "string", "KALTOC"},
              {kLanguage + "2", "string", "PJL"}});
  CHAR id[DEVICE_ID_MAX_BYTES];
  DWORD cb = 0;
  ASSERT_TRUE(ReadSnmpDeviceId(port_, id, &cb));
  EXPECT_STREQ(id, "MFG:Corvane;CMD:PCLXL;MDL:T1;");
  EXPECT_EQ(cb, 29u);
  port_->dwLanguages = 0;
  EXPECT_TRUE(ReadSnmpLanguageTable(port_));
  EXPECT_EQ(port_->dwLanguages, LANG_KALTOC | LANG_PJL);
  EXPECT_TRUE(QuerySnmpCapabilities(port_));
  EXPECT_EQ(port_->dwLanguages, LANG_PCLXL | LANG_PJL);
}

TEST_F(PrivateAgent, OnlineFalseIsOfflineAndZeroIsOnline) {
  for (auto [text, online] : {std::pair<const char*, DWORD>{"false", 0}, {"0", 1}}) {
    online_ = text;
    WriteState({});
    DWORD got = 7;
    ASSERT_TRUE(ReadSnmpOnlineState(port_, &got)) << text;
    EXPECT_EQ(got, online) << text;
  }
}

TEST_F(PrivateAgent, StatusTableOf300Keeps250) {
  std::vector<std::vector<std::string>> rows;
  for (int n = 1; n <= 300; ++n) rows.push_back({kStatus + std::to_string(n), "string", std::to_string(n)});
  WriteState(rows);
  DWORD codes[SNMP_STATUS_CODES_KEPT + 1], count = 0;
  SetLastError(0);
  ASSERT_TRUE(ReadSnmpStatusTable(port_, codes, &count));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_EQ(count, 250u);
  for (DWORD i = 0; i < count; ++i) ASSERT_EQ(codes[i], i + 1);
  EXPECT_EQ(codes[250], 0u);
}

}  // namespace
