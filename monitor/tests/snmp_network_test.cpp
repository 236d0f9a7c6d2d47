// Network printers: detection through the network option library, the
// network-up test over Windows Sockets, the SNMP request record, and the
// printer's objects read through the SNMP client's scripted agent.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "monitor/device_id.h"
#include "monitor/network_port.h"
#include "monitor/os_version.h"
#include "monitor/snmp_client.h"
#include "monitor/snmp_status.h"
#include "monitor/winsock_loader.h"
#include "platform/internal/clock.h"
#include "platform/internal/loader_hooks.h"
#include "platform/winsock2.h"
#include "platform_testing/driver_fixture.h"
#include "port_controls_fixture.h"

namespace snmpc {
#include "snmpc/snmpc.h"
}
#include "netopt/netopt.h"

namespace {

TEST(SnmpErrors, PostResultsAndReplyStatusesMapToWin32Errors) {
  // 0 and the positive 3 both count as posted. The result -6 is not in this table; the refused
  // post of SnmpRecord covers it.
  const std::pair<int, DWORD> posts[] = {
      {0, 0},
      {3, 0},
      {-1, ERROR_NETWORK_BUSY},
      {-8, ERROR_NETWORK_BUSY},
      {-2, ERROR_INVALID_HANDLE},
      {-3, ERROR_NOT_ENOUGH_MEMORY},
      {-4, ERROR_OPEN_FAILED},
      {-5, ERROR_INVALID_PARAMETER},
      {-7, ERROR_INVALID_PARAMETER},
      {-9, ERROR_INVALID_FUNCTION},
  };
  for (auto [result, error] : posts) EXPECT_EQ(MapSnmpPostResult(result), error) << result;
  // 18 is the highest status SNMP defines. 19 lies beyond it and gets the same error as the
  // general failure, 5.
  const std::pair<DWORD, DWORD> statuses[] = {
      {0, 0},
      {1, ERROR_INSUFFICIENT_BUFFER},
      {2, 1343},
      {3, ERROR_INVALID_PARAMETER},
      {4, ERROR_WRITE_FAULT},
      {5, ERROR_INVALID_FUNCTION},
      {6, ERROR_ACCESS_DENIED},
      {7, ERROR_INVALID_DATATYPE},
      {8, ERROR_INVALID_PARAMETER},
      {18, ERROR_INVALID_PARAMETER},
      {19, ERROR_INVALID_FUNCTION},
  };
  for (auto [status, error] : statuses) EXPECT_EQ(MapSnmpErrorStatus(status), error) << status;
}

TEST(SnmpReplyCopy, BindingsPointIntoOneBlock) {
  // Three bytes without a NUL, so the copy has to go by the length in the binding.
  BYTE value[] = {'P', 'J', 'L'};
  SnmpVarBind in[2] = {{const_cast<LPSTR>("1.2.3"), 4, 3, value},
                       {const_cast<LPSTR>("1.2.4"), 5, 0, nullptr}};
  SnmpRequest reply{};
  reply.dwPduType = 162;
  reply.dwErrorStatus = 2;
  reply.dwBindingCount = 2;
  reply.pBindings = in;
  SnmpRequest* copy = CopySnmpReply(&reply);
  ASSERT_NE(copy, nullptr);
  // The size of the allocation gives the bounds for the pointer checks: the OIDs and the value
  // must lie within it and no longer point at the reply's own memory.
  const BYTE* begin = reinterpret_cast<BYTE*>(copy);
  const BYTE* end = begin + GlobalSize(copy);
  auto inside = [&](const void* p) { return p >= begin && p < end; };
  EXPECT_EQ(copy->dwErrorStatus, 2u);
  ASSERT_EQ(copy->dwBindingCount, 2u);
  // The bindings follow the record directly; their strings and values sit elsewhere in the same
  // block.
  EXPECT_EQ(reinterpret_cast<BYTE*>(copy->pBindings), begin + sizeof(SnmpRequest));
  EXPECT_STREQ(copy->pBindings[0].pszOid, "1.2.3");
  EXPECT_TRUE(inside(copy->pBindings[0].pszOid));
  // Asserted, since the comparison below reads through this pointer.
  ASSERT_TRUE(inside(copy->pBindings[0].pValue));
  EXPECT_EQ(std::memcmp(copy->pBindings[0].pValue, "PJL", 3), 0);
  EXPECT_STREQ(copy->pBindings[1].pszOid, "1.2.4");
  // A binding without a value keeps its null pointer instead of pointing at zero bytes in the
  // block.
  EXPECT_EQ(copy->pBindings[1].pValue, nullptr);
  EXPECT_EQ(copy->pBindings[1].dwType, 5u);
  // One call frees everything, because bindings, OIDs and values have no allocations of their own.
  GlobalFree(copy);
}

// The request record as the client receives it.
class SnmpRecord : public monb_test::PortTest {
 protected:
  // Static because Post is handed over as a plain function pointer and gets no fixture to write
  // to. Each post replaces what the previous one left.
  static inline std::vector<BYTE> record_, binding_;
  static inline std::string oid_;
  // Takes the place of the client's post function. It copies the record during the call, so the
  // tests need not rely on the original afterwards. Handle 7 is accepted; any other is refused
  // with -6.
  static int Post(int handle, SnmpRequest* r) {
    record_.assign(reinterpret_cast<BYTE*>(r), reinterpret_cast<BYTE*>(r) + sizeof(SnmpRequest));
    binding_.assign(reinterpret_cast<BYTE*>(r->pBindings),
                    reinterpret_cast<BYTE*>(r->pBindings) + sizeof(SnmpVarBind));
    oid_ = r->pBindings[0].pszOid;
    return handle == 7 ? 0 : -6;
  }
  void SetUp() override {
    monb_test::PortTest::SetUp();
    port_->osVersion.dwPlatformId = VER_PLATFORM_WIN32_NT;
    port_->osVersion.dwMajorVersion = 4;  // the network always counts as up
    // A made-up value that is not null, so the client counts as loaded. TearDown sets it back to
    // null before the base class cleans up, as there is no module behind it to free.
    port_->hSnmpModule = reinterpret_cast<HMODULE>(0x1);
    port_->pfnSnmpPost = reinterpret_cast<FARPROC>(&Post);
    port_->dwSnmpHandle = 7;
    port_->pszIpAddress = address_;
  }
  void TearDown() override {
    port_->hSnmpModule = nullptr;
    monb_test::PortTest::TearDown();
  }
  // Reads a field at its byte offset. Copying avoids any demand on the alignment of the byte
  // vector.
  template <class T>
  T At(size_t offset) const {
    T v;
    std::memcpy(&v, record_.data() + offset, sizeof v);
    return v;
  }
  CHAR address_[16] = "10.0.0.5";
};

TEST_F(SnmpRecord, GetRequestCarriesTheFixedFields) {
  // The post is made inside the monitor's critical section, here and in the refused case below.
  EnterCriticalSection(&monitor_.csMonitor);
  ASSERT_TRUE(PostSnmpRequest(port_, SNMP_PDU_GET, SNMP_OID_ONLINE, SNMP_TYPE_NULL, 0, nullptr));
  LeaveCriticalSection(&monitor_.csMonitor);
  EXPECT_STREQ(At<const char*>(0), "10.0.0.5");
  EXPECT_EQ(At<WORD>(offsetof(SnmpRequest, wField)), 0u);
  EXPECT_EQ(At<DWORD>(offsetof(SnmpRequest, dwPduType)), 160u);
  EXPECT_EQ(At<DWORD>(offsetof(SnmpRequest, dwTime1)), 5000u);
  EXPECT_EQ(At<DWORD>(offsetof(SnmpRequest, dwTime2)), 3000u);
  EXPECT_EQ(At<DWORD>(offsetof(SnmpRequest, dwTime3)), 1000u);
  EXPECT_EQ(At<DWORD>(offsetof(SnmpRequest, dwErrorStatus)), 0u);
  EXPECT_EQ(At<DWORD>(offsetof(SnmpRequest, dwBindingCount)), 1u);
  // The port travels as the context value; the reply callback gets the same value back as its
  // first argument and finds the port through it.
  EXPECT_EQ(At<ULONG_PTR>(offsetof(SnmpRequest, context)), reinterpret_cast<ULONG_PTR>(port_));
  EXPECT_EQ(At<void*>(offsetof(SnmpRequest, pZero24)), nullptr);
  for (size_t o :
       {offsetof(SnmpRequest, dwZero16), offsetof(SnmpRequest, dwReserved20), offsetof(SnmpRequest, dwZero44),
        offsetof(SnmpRequest, dwZero52), offsetof(SnmpRequest, dwZero56)})
    EXPECT_EQ(At<DWORD>(o), 0u) << o;
  EXPECT_EQ(oid_, SNMP_OID_ONLINE);
  // A GET sends no data: its binding has the null type, 5, and the length 0.
  DWORD type, length;
  std::memcpy(&type, binding_.data() + offsetof(SnmpVarBind, dwType), 4);
  std::memcpy(&length, binding_.data() + offsetof(SnmpVarBind, dwLength), 4);
  EXPECT_EQ(type, 5u);
  EXPECT_EQ(length, 0u);
  // The flag marks a request as outstanding, and the reply callback accepts a reply only while one
  // is.
  EXPECT_EQ(port_->dwSnmpFlags & SNMPF_POSTED, SNMPF_POSTED);
}

TEST_F(SnmpRecord, RefusedPostFailsWithTheMappedErrorAndALateReplyIsDropped) {
  // Anything but 7 makes Post return -6, which has to come out as ERROR_INVALID_PARAMETER.
  port_->dwSnmpHandle = 9;
  EnterCriticalSection(&monitor_.csMonitor);
  EXPECT_FALSE(PostSnmpRequest(port_, SNMP_PDU_GET, SNMP_OID_ONLINE, SNMP_TYPE_NULL, 0, nullptr));
  LeaveCriticalSection(&monitor_.csMonitor);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(port_->dwSnmpFlags & SNMPF_POSTED, 0u);
  SnmpRequest reply{};
  // No request is outstanding, so the callback must drop this reply: it keeps no copy and does not
  // set the arrived flag.
  SnmpReplyCallback(reinterpret_cast<ULONG_PTR>(port_), &reply);
  EXPECT_EQ(port_->pSnmpReply, nullptr);
  EXPECT_EQ(port_->dwSnmpFlags & SNMPF_ARRIVED, 0u);
}

INTERFACE_INFO Interface(ULONG flags) {
  INTERFACE_INFO e;
  std::memset(&e, 0, sizeof e);
  e.iiFlags = flags;
  e.iiAddress.AddressIn.sin_family = AF_INET;
  return e;
}

// Sockets only, with no driver modules. Loading Winsock is left to the tests, because one of them
// has to remove an export before the load.
class NetworkUp : public monb_test::PortTestOn<plat_testing::PlatformTest> {
 protected:
  void SetUp() override {
    PortTestOn::SetUp();
    PlatNetDeclareWinsockModule();
    ReadOsVersion(&port_->osVersion);
  }
  void TearDown() override {
    UnloadWinsock(port_);
    PlatNetSetInterfaces(nullptr, 0);
    PlatLoaderRemoveSystemModule(u"Ws2_32.dll");
    PortTestOn::TearDown();
  }
};

// Both conditions count: an up interface is not enough without the loopback, and a second
// interface that is listed but not up does not help.
TEST_F(NetworkUp, NeedsAnUpLoopbackAndAnotherUpInterface) {
  LoadWinsock(port_);
  ASSERT_NE(port_->hWinsock, nullptr);
  struct Case {
    const char* name;
    std::vector<INTERFACE_INFO> list;
    bool up;
  } cases[] = {
      {"loopback and ethernet", {Interface(IFF_UP | IFF_LOOPBACK), Interface(IFF_UP | IFF_BROADCAST)}, true},
      {"loopback only", {Interface(IFF_UP | IFF_LOOPBACK)}, false},
      {"ethernet only", {Interface(IFF_UP | IFF_BROADCAST)}, false},
      {"ethernet down", {Interface(IFF_UP | IFF_LOOPBACK), Interface(IFF_BROADCAST)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list changes while Winsock stays loaded, so every check has to ask for the interfaces
    // again.
    PlatNetSetInterfaces(c.list.data(), DWORD(c.list.size()));
    SetLastError(0);
    EXPECT_EQ(CheckNetworkUp(port_), c.up ? TRUE : FALSE);
    if (!c.up) EXPECT_EQ(GetLastError(), DWORD(ERROR_NETWORK_ACCESS_DENIED));
  }
}

TEST_F(NetworkUp, WithoutSocketsTheNetworkIsDownExceptBeforeWindows2000) {
  // One missing export makes the whole load fail: the functions that were found are dropped too,
  // as the null WSAStartup pointer below shows.
  PlatLoaderSetExportAbsent(u"Ws2_32.dll", "WSAIoctl", TRUE);
  LoadWinsock(port_);
  EXPECT_EQ(port_->hWinsock, nullptr);
  EXPECT_EQ(port_->pfnWSAStartup, nullptr);
  EXPECT_FALSE(CheckNetworkUp(port_));
  // With major version 4 the answer is yes without any sockets; the same context was refused a
  // moment ago with the version it had read.
  port_->osVersion.dwMajorVersion = 4;
  EXPECT_TRUE(CheckNetworkUp(port_));
  // The missing export is a process-wide setting and would spoil the next test's load.
  PlatLoaderResetHooks();
}

// A printer on a network port: the driver folder holds the network option
// library and the SNMP client, whose scripted agent serves the objects.
class NetworkPrinter : public monb_test::PortTestOn<plat_testing::DriverTest> {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o;
    o.binFiles = {"VRDCWNXT.DLL", "VRDCWNXS.DLL"};
    return o;
  }
  void SetUp() override {
    PortTestOn::SetUp();
    if (HasFatalFailure()) return;
    // net-snmp's globals stay reachable when the client module is unloaded.
    static void* pinned = dlopen("libnetsnmp.so", RTLD_NOW | RTLD_NODELETE);
    (void)pinned;
    // Makes the request timeout of 15 s last about 750 ms.
    plat::SetClockScale(20);
    PlatNetDeclareWinsockModule();
    const INTERFACE_INFO up[] = {Interface(IFF_UP | IFF_LOOPBACK), Interface(IFF_UP | IFF_BROADCAST)};
    PlatNetSetInterfaces(up, 2);
    ReadOsVersion(&port_->osVersion);
    port_->pszPrinterName = printer_;
    netopt_ = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\VRDCWNXT.DLL");
    ASSERT_NE(netopt_, nullptr);
    snmp_ = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\VRDCWNXS.DLL");
    ASSERT_NE(snmp_, nullptr);
    auto configure =
        reinterpret_cast<snmpc::PFN_ZebSnmpcTest_Configure>(GetProcAddress(snmp_, "ZebSnmpcTest_Configure"));
    ASSERT_NE(configure, nullptr);
    // No agent port or community: Script answers every request, and the fixture comes back to it
    // as the context.
    snmpc::SnmpcConfig c{0, nullptr, &Script, this};
    configure(&c);
    NetOpt<PFN_NetOptSetAddress>("NetOptSetAddress")(printer_, "10.0.0.5");
    NetOpt<PFN_NetOptSetValidPort>("NetOptSetValidPort")(printer_, TRUE);
  }
  // The client is unloaded from the port before anything else, and the script is taken out before
  // its module is freed, so nothing calls into a fixture that is going away.
  void TearDown() override {
    UnloadSnmpClient(port_);
    UnloadWinsock(port_);
    FreeNetworkPrinterState(port_);
    if (snmp_) {
      reinterpret_cast<snmpc::PFN_ZebSnmpcTest_Configure>(GetProcAddress(snmp_, "ZebSnmpcTest_Configure"))(
          nullptr);
      FreeLibrary(snmp_);
    }
    if (netopt_) {
      NetOpt<PFN_NetOptReset>("NetOptReset")();
      FreeLibrary(netopt_);
    }
    PlatNetSetInterfaces(nullptr, 0);
    PlatLoaderRemoveSystemModule(u"Ws2_32.dll");
    plat::SetClockScale(1);
    PortTestOn::TearDown();
  }
  template <class F>
  F NetOpt(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(netopt_, name));
  }
  // The agent: objects by OID; a missing one answers with no value.
  static void Script(void* context, DWORD, const char* oid, snmpc::SnmpcScriptReply* reply) {
    auto* self = static_cast<NetworkPrinter*>(context);
    std::lock_guard<std::mutex> g(self->lock_);
    ++self->requests_;
    // The reply still carries the value that was asked for, only under another OID, so the OID
    // alone must make the port reject it.
    if (self->wrongOid_) reply->pszOid = "1.3.6.1.2.1.1.1.0";
    auto it = self->objects_.find(oid);
    // The reply is left without a value, which a table walk takes as the end of the table.
    if (it == self->objects_.end()) return;
    reply->dwType = 4;
    // The reply points into the map, so the entry has to stay unchanged until the client has taken
    // the value. The length leaves out the NUL.
    reply->pValue = it->second.data();
    reply->dwLength = DWORD(it->second.size());
  }
  // Detection goes first because it fills in the address and the driver folder. None of these
  // steps sends a request, so the counts in the walk tests start at 0.
  void Connect() {
    ASSERT_TRUE(DetectNetworkPort(port_));
    port_->bNetwork = 1;
    LoadWinsock(port_);
    ASSERT_TRUE(LoadSnmpClient(port_));
  }
  static std::string Status(int n) { return "1.3.6.1.4.1.32473.1.3.1.1.8.3.1.2." + std::to_string(n); }
  static std::string Language(int n) { return "1.3.6.1.4.1.32473.1.1.1.1.1.3500.1.2." + std::to_string(n); }

  CHAR printer_[32] = "Kalto-C Color 1";
  HMODULE netopt_ = nullptr, snmp_ = nullptr;
  std::mutex lock_;
  std::map<std::string, std::string> objects_;
  int requests_ = 0;
  bool wrongOid_ = false;
};

TEST_F(NetworkPrinter, DetectionKeepsAddressAndFolderOnlyWhenBothQuestionsSayYes) {
  ASSERT_TRUE(DetectNetworkPort(port_));
  EXPECT_STREQ(port_->pszIpAddress, "10.0.0.5");
  EXPECT_STREQ(port_->pszDriverFolder, "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\");
  NETOPT_CALL calls[4];
  // Room for four calls, but only two were made: first whether the port is valid, then the
  // address.
  ASSERT_EQ(NetOpt<PFN_NetOptCalls>("NetOptCalls")(calls, 4), 2u);
  EXPECT_STREQ(calls[0].szCall, "IsValidPort");
  EXPECT_STREQ(calls[0].szName, printer_);
  // From here one answer at a time is taken away and then put back, so each failure has a single
  // cause.
  NetOpt<PFN_NetOptSetValidPort>("NetOptSetValidPort")(printer_, FALSE);
  EXPECT_FALSE(DetectNetworkPort(port_));
  NetOpt<PFN_NetOptSetValidPort>("NetOptSetValidPort")(printer_, TRUE);
  NetOpt<PFN_NetOptSetAddress>("NetOptSetAddress")(printer_, nullptr);
  EXPECT_FALSE(DetectNetworkPort(port_));
  NetOpt<PFN_NetOptSetAddress>("NetOptSetAddress")(printer_, "10.0.0.5");
  // A library without the address function counts as a no, just like a missing address.
  PlatLoaderSetExportAbsent(u"VRDCWNXT.DLL", "GetIPAddress", TRUE);
  EXPECT_FALSE(DetectNetworkPort(port_));
  PlatLoaderResetHooks();
}

TEST_F(NetworkPrinter, StatusTableKeeps250CodesAndWalksToItsEnd) {
  // Row n holds 40000 + n, so the last code kept, at index 249, has to be 40250.
  for (int n = 1; n <= 300; ++n) objects_[Status(n)] = std::to_string(40000 + n);
  objects_[SNMP_OID_ONLINE] = "TRUE";
  Connect();
  DWORD codes[SNMP_STATUS_CODES_KEPT + 1], count = 0;
  SetLastError(0);
  ASSERT_TRUE(ReadSnmpStatusTable(port_, codes, &count));
  // The call succeeds, and this error is the only sign that codes were left out.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(count, 250u);
  EXPECT_EQ(codes[0], 40001u);
  EXPECT_EQ(codes[249], 40250u);
  EXPECT_EQ(codes[250], 0u);
  // 300 rows and one request that finds nothing: the walk goes on to the end of the table although
  // only 250 codes are kept.
  EXPECT_EQ(requests_, 301);
}

TEST_F(NetworkPrinter, WalksStopAtTheirLimitsWhenEveryIndexAnswers) {
  Connect();
  objects_.clear();
  // Every index answers: the agent serves any OID under both tables.
  for (int n = 1; n <= 1100; ++n) objects_[Status(n)] = "10001";
  DWORD codes[SNMP_STATUS_CODES_KEPT + 1], count = 0;
  ASSERT_TRUE(ReadSnmpStatusTable(port_, codes, &count));
  EXPECT_EQ(requests_, 1024);
  objects_.clear();
  for (int n = 1; n <= 100; ++n) objects_[Language(n)] = "PJL";
  requests_ = 0;
  EXPECT_TRUE(ReadSnmpLanguageTable(port_));
  // The language table has a smaller limit: 64 requests, although 100 rows would answer.
  EXPECT_EQ(requests_, 64);
}

TEST_F(NetworkPrinter, OnlineTextFalseIsOfflineAnyOtherIsOnline) {
  Connect();
  // Only the word "false", in either case, means offline; the text "0" does not.
  const std::pair<const char*, DWORD> cases[] = {{"false", 0}, {"FALSE", 0}, {"0", 1}, {"TRUE", 1}};
  for (auto [text, online] : cases) {
    objects_[SNMP_OID_ONLINE] = text;
    DWORD got = 7;
    ASSERT_TRUE(ReadSnmpOnlineState(port_, &got)) << text;
    EXPECT_EQ(got, online) << text;
  }
  // A missing object makes the read fail; it is not taken for an offline printer.
  objects_.erase(SNMP_OID_ONLINE);
  DWORD got = 7;
  EXPECT_FALSE(ReadSnmpOnlineState(port_, &got));
  // A text of 40 characters is too long and is refused, not cut and compared.
  objects_[SNMP_OID_ONLINE] = std::string(40, 'T');
  EXPECT_FALSE(ReadSnmpOnlineState(port_, &got));
}

TEST_F(NetworkPrinter, CapabilitiesFromTheDeviceIdOrTheLanguageTable) {
  // The return value tells whether PJL is supported. An ID with a known language is enough by
  // itself; one with only unknown languages sets LANG_UNKNOWN and adds what the table says;
  // without an ID the table alone decides.
  struct Case {
    const char* name;
    const char* deviceId;  // NULL: none
    std::vector<std::string> languages;
    DWORD bits;
    BOOL pjl;
  } cases[] = {
      {"PCL without PJL gives PJL", "MFG:Corvane;CMD:PCL;MDL:T1;", {}, LANG_PCL | LANG_PJL, TRUE},
      {"no known language: the table",
       "MFG:Corvane;CMD:FOO;",
       {"KALTOC", "PJL"},
       LANG_UNKNOWN | LANG_KALTOC | LANG_PJL,
       TRUE},
      {"no device ID: the table", nullptr, {"ESCP"}, LANG_ESCP, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objects_.clear();
    if (c.deviceId) objects_[SNMP_OID_DEVICE_ID] = c.deviceId;
    // Table rows are numbered from 1.
    for (size_t i = 0; i < c.languages.size(); ++i) objects_[Language(int(i + 1))] = c.languages[i];
    ASSERT_TRUE(DetectNetworkPort(port_));
    port_->bNetwork = 1;
    LoadWinsock(port_);
    EXPECT_EQ(QuerySnmpCapabilities(port_), c.pjl);
    // Compared as a whole, so bits left over from the case before would be seen.
    EXPECT_EQ(port_->dwLanguages, c.bits);
    EXPECT_FALSE(IsSnmpClientPresent(port_));  // loaded for the query only
    // Besides setting the bits, the query stores the device ID in the port's block. The case
    // without an ID leaves that field unchecked.
    if (c.deviceId)
      EXPECT_STREQ(reinterpret_cast<const char*>(block_.data() + monb_test::kOffDeviceId), c.deviceId);
  }
}

TEST_F(NetworkPrinter, PrinterStatusPutsTheSubCodeFirstWhenOnline) {
  objects_[SNMP_OID_ONLINE] = "TRUE";
  objects_[Status(1)] = "40021";
  objects_[Status(2)] = "30018";
  objects_[Status(3)] = "10001";
  Connect();
  DWORD main = 0, sub = 0, online = 0;
  ASSERT_TRUE(ReadSnmpPrinterStatus(port_, &main, &sub, &online));
  // The online printer reports 10001 as main code, while the code in row 1, 40021, moves to the
  // sub code.
  EXPECT_EQ(main, 10001u);
  EXPECT_EQ(sub, 40021u);
  EXPECT_EQ(online, 1u);
  EXPECT_EQ(Word(monb_test::kOffMain), 10001u);
  EXPECT_EQ(Word(monb_test::kOffSub), 40021u);
  // Main, sub and a separating zero, then all three rows in table order, including the two codes
  // already at the front, and the two closing zeros.
  EXPECT_EQ(Codes(), (std::vector<DWORD>{10001, 40021, 0, 40021, 30018, 10001, 0, 0}));
}

TEST_F(NetworkPrinter, RequestsFailWithoutANetworkAndReplyToAnotherOidTimesOut) {
  objects_[SNMP_OID_ONLINE] = "TRUE";
  Connect();
  // Winsock and the client stay loaded; only the second interface goes, so the failure comes from
  // the network check.
  const INTERFACE_INFO loopback[] = {Interface(IFF_UP | IFF_LOOPBACK)};
  PlatNetSetInterfaces(loopback, 1);
  EXPECT_FALSE(SnmpRequestAndWait(port_, SNMP_PDU_GET, SNMP_OID_ONLINE, SNMP_TYPE_NULL, 0, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NETWORK_ACCESS_DENIED));
  const INTERFACE_INFO up[] = {Interface(IFF_UP | IFF_LOOPBACK), Interface(IFF_UP | IFF_BROADCAST)};
  PlatNetSetInterfaces(up, 2);
  wrongOid_ = true;
  const DWORD start = GetTickCount();
  EXPECT_FALSE(SnmpRequestAndWait(port_, SNMP_PDU_GET, SNMP_OID_ONLINE, SNMP_TYPE_NULL, 0, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  // The reply to the other OID neither ends the wait nor shortens it: the full 15 s pass on the
  // scaled clock.
  EXPECT_GE(GetTickCount() - start, 15000u);
  // Both flags are clear after the timeout, so a reply that comes in later finds no outstanding
  // request and is dropped.
  EXPECT_EQ(port_->dwSnmpFlags & (SNMPF_POSTED | SNMPF_ARRIVED), 0u);
}

}  // namespace
