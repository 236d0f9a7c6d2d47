// A document on a network port: the network option library knows the
// printer, its status comes by SNMP from a scripted agent or a private
// snmpd, and the job's bytes still pass unchanged to the port below, also
// when the agent stops answering in the middle of the job.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "job_path_fixture.h"
#include "monitor/snmp_client.h"
#include "netopt/netopt.h"
#include "platform/internal/loader_hooks.h"
#include "platform/winsock2.h"
#include "private_snmpd.h"

// The client module's own names, kept apart from the monitor's.
namespace snmpc {
#include "snmpc/snmpc.h"
}

namespace {

using montest::JobPathTest;

class NetworkJobTest : public JobPathTest {
 protected:
  void SetUp() override {
    JobPathTest::SetUp();
    if (HasFatalFailure()) return;
    // net-snmp's globals stay reachable when the client module is unloaded.
    static void* pinned = dlopen("libnetsnmp.so", RTLD_NOW | RTLD_NODELETE);
    (void)pinned;
    const std::string folder = root_.Host(installed_.driverFolder);
    for (const char* dll : {"VRDCWNXT.DLL", "VRDCWNXS.DLL"})
      std::filesystem::copy_file(std::filesystem::path(plat_testing::BuiltBinDir()) / dll,
                                 std::filesystem::path(folder) / dll,
                                 std::filesystem::copy_options::overwrite_existing);
    PlatNetDeclareWinsockModule();
    INTERFACE_INFO up[2];
    std::memset(up, 0, sizeof up);
    up[0].iiFlags = IFF_UP | IFF_LOOPBACK;
    up[1].iiFlags = IFF_UP | IFF_BROADCAST;
    PlatNetSetInterfaces(up, 2);
    netopt_ = LoadLibraryW((installed_.driverFolder + u"\\VRDCWNXT.DLL").c_str());
    snmp_ = LoadLibraryW((installed_.driverFolder + u"\\VRDCWNXS.DLL").c_str());
    ASSERT_NE(netopt_, nullptr);
    ASSERT_NE(snmp_, nullptr);
    ConfigureClient();
    reinterpret_cast<PFN_NetOptSetAddress>(GetProcAddress(netopt_, "NetOptSetAddress"))("Kalto-C Color 1",
                                                                                        Address());
    reinterpret_cast<PFN_NetOptSetValidPort>(GetProcAddress(netopt_, "NetOptSetValidPort"))("Kalto-C Color 1",
                                                                                            TRUE);
    Object(SNMP_OID_DEVICE_ID, "MFG:Acme;CMD:PJL,KALTOC;MDL:Color 1;");
    Object(SNMP_OID_ONLINE, "TRUE");
    Object("1.3.6.1.4.1.32473.1.3.1.1.8.3.1.2.1", "10001");
  }
  void TearDown() override {
    JobPathTest::TearDown();
    if (snmp_) {
      reinterpret_cast<snmpc::PFN_ZebSnmpcTest_Configure>(GetProcAddress(snmp_, "ZebSnmpcTest_Configure"))(
          nullptr);
      FreeLibrary(snmp_);
    }
    if (netopt_) {
      reinterpret_cast<PFN_NetOptReset>(GetProcAddress(netopt_, "NetOptReset"))();
      FreeLibrary(netopt_);
    }
    PlatNetSetInterfaces(nullptr, 0);
    PlatLoaderRemoveSystemModule(u"Ws2_32.dll");
  }
  // The client's scripted mode, answering from objects_.
  virtual void ConfigureClient() {
    snmpc::SnmpcConfig c{0, nullptr, &Script, this};
    reinterpret_cast<snmpc::PFN_ZebSnmpcTest_Configure>(GetProcAddress(snmp_, "ZebSnmpcTest_Configure"))(&c);
  }
  virtual const char* Address() const { return "10.0.0.5"; }
  void Object(const std::string& oid, const std::string& value) {
    std::lock_guard<std::mutex> g(lock_);
    objects_[oid] = value;
  }
  static void Script(void* context, DWORD, const char* oid, snmpc::SnmpcScriptReply* reply) {
    auto* self = static_cast<NetworkJobTest*>(context);
    std::lock_guard<std::mutex> g(self->lock_);
    auto it = self->objects_.find(oid);
    if (it == self->objects_.end()) return;
    reply->dwType = 4;
    reply->pValue = it->second.data();
    reply->dwLength = DWORD(it->second.size());
  }

  HMODULE netopt_ = nullptr, snmp_ = nullptr;
  std::mutex lock_;
  std::map<std::string, std::string> objects_;
};

TEST_F(NetworkJobTest, JobPassesAndTheStatusComesBySnmp) {
  OpenOver(u"NET001");
  EXPECT_EQ(port_->dwPortKind, DWORD(LM_PORT_NETWORK));
  ASSERT_TRUE(StartDoc()) << GetLastError();
  EXPECT_TRUE(PortHasFlags(port_, LMF_STATUS_CAPABLE));
  const std::string job = "\x1B%-12345X@PJL JOB\r\nNETWORK PAGE\x1B%-12345X";
  ASSERT_TRUE(WriteAll(job));
  EXPECT_TRUE(Eventually(
      [&] { return BlockWord(montest::kOffMainCode) == 10001 && BlockWord(montest::kOffOnline) == 1; }));
  // The printer goes offline with paper out: the next SNMP poll shows it.
  Object(SNMP_OID_ONLINE, "FALSE");
  Object("1.3.6.1.4.1.32473.1.3.1.1.8.3.1.2.1", "48001");
  EXPECT_TRUE(Eventually(
      [&] { return BlockWord(montest::kOffMainCode) == 48001 && BlockWord(montest::kOffOnline) == 0; }));
  ASSERT_TRUE(EndDocPort(port_));
  // No PJL request went to a network printer; the bytes are the job's.
  const auto bytes = PortBytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), job);
  EXPECT_FALSE(IsSnmpClientPresent(port_));
  // Memory is asked of local printers only.
  std::u16string installed = u"Installed Memory";
  DWORD out = 0, returned = 0;
  SetLastError(0);
  EXPECT_FALSE(GetPrinterDataFromPort(port_, 0, installed.data(), nullptr, 0, reinterpret_cast<LPWSTR>(&out),
                                      4, &returned));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// The same through a private snmpd: the status is read while the job
// prints, then the agent stops in the middle of the job; the job still
// passes whole, and the next document fails visibly.
class AgentNetworkJobTest : public NetworkJobTest {
 protected:
  void ConfigureClient() override {
    WriteAgentState("10001", "TRUE");
    agent_.Start();
    snmpc::SnmpcConfig c{WORD(agent_.port()), "public", nullptr, nullptr};
    reinterpret_cast<snmpc::PFN_ZebSnmpcTest_Configure>(GetProcAddress(snmp_, "ZebSnmpcTest_Configure"))(&c);
  }
  const char* Address() const override { return "127.0.0.1"; }
  void WriteAgentState(const std::string& code, const std::string& online) {
    agent_.WriteState({{SNMP_OID_DEVICE_ID, "string", "MFG:Acme;CMD:PJL,KALTOC;MDL:Color 1;"},
                       {"1.3.6.1.4.1.32473.1.3.1.1.8.3.1.2.1", "string", code}},
                      online);
  }

  montest::PrivateSnmpd agent_;
};

TEST_F(AgentNetworkJobTest, StatusWhilePrintingAndTheJobOutlivesTheAgent) {
  const std::string job = "\x1B%-12345X@PJL JOB\r\n" + std::string(20000, 'N') + "\x1B%-12345X";
  OpenOver(u"NET001");
  ASSERT_TRUE(StartDoc()) << GetLastError();
  EXPECT_TRUE(PortHasFlags(port_, LMF_STATUS_CAPABLE));
  ASSERT_TRUE(WriteAll(job.substr(0, 10000)));
  EXPECT_TRUE(Eventually(
      [&] { return BlockWord(montest::kOffMainCode) == 10001 && BlockWord(montest::kOffOnline) == 1; }));
  WriteAgentState("48001", "FALSE");
  EXPECT_TRUE(Eventually(
      [&] { return BlockWord(montest::kOffMainCode) == 48001 && BlockWord(montest::kOffOnline) == 0; }));

  agent_.Stop();
  ASSERT_TRUE(WriteAll(job.substr(10000)));
  ASSERT_TRUE(EndDocPort(port_));
  const auto first = PortBytes();
  EXPECT_EQ(std::string(first.begin(), first.end()), job);

  // With the agent gone a new document's job-start check finds the
  // printer unreachable: its first write fails visibly and sends nothing.
  ASSERT_TRUE(StartDoc(8)) << GetLastError();
  DWORD written = 7;
  SetLastError(0);
  EXPECT_FALSE(Write("\x1B%-12345XNEXT\x1B%-12345X", &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_DEVICE));
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(EndDocPort(port_));
  EXPECT_EQ(PortBytes(), first);
}

}  // namespace
