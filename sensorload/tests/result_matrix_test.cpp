// The result word of an inquiry for every way a printer can be attached and
// every answer its road can give, with and without a stored text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dcsservice/dcs_service.h"
#include "loader_fixture.h"
#include "platform/rpc.h"

namespace loader_test {
namespace {

// Each row of a table gives a printer's port, the answers arranged for it and the word and text
// expected; ResultAndText sets up one row, runs one inquiry and compares. In the words, 0x01 goes
// with a text in hand, 0x02, 0x04 and 0x08 with the cause when a road gave none, 0x10 with a
// remote port and 0x20 with the stored text: 0x25 is a silent network printer whose stored text
// stood in. The two tests at the end cover a printer that cannot be opened and the wide export.
enum class Library { Present, Missing, WithoutGetIPAddress };

// The defaults describe a printer without bidi, with the library present and nothing answering, so
// a row sets only what differs. A null address, printerData or stored leaves that step of the
// set-up out.
struct MatrixCase {
  const char* name;
  const char16_t* port;
  bool bidi = false;
  bool cluster = false;
  Library library = Library::Present;
  const char* address = nullptr;      // the network option library knows the printer at this address
  int netResult = 0;                  // what asking it for the items gives
  const char* netValue = nullptr;     // and the "Value" it leaves
  const char* printerData = nullptr;  // the spooler's answer to "ZebXferAdjustDCS"
  bool service = false;               // a loader service on the named pipe of "srv"
  uint32_t serviceWord = 0;
  const char* stored = nullptr;  // "LastDCSData"
  int expected = 0;
  const char* expectedText = "";
};

MatrixCase Case(const char* name, const char16_t* port, int expected, const char* expectedText = "") {
  MatrixCase c;
  c.name = name;
  c.port = port;
  c.expected = expected;
  c.expectedText = expectedText;
  return c;
}

std::vector<MatrixCase> Cases() {
  std::vector<MatrixCase> v;
  MatrixCase c;

  // Case gives a fresh row each time, so nothing set for the row before carries over.
  c = Case("NetworkAnswer", u"IP_10.0.0.7", 0x01, kDensities);
  c.address = "10.0.0.7", c.netResult = 1, c.netValue = kDensities, c.stored = kStored;
  v.push_back(c);
  c = Case("NetworkGivesNothing", u"IP_10.0.0.7", 0x04);
  c.address = "10.0.0.7";
  v.push_back(c);
  c = Case("NetworkSaysDoneButLeavesNoValue", u"IP_10.0.0.7", 0x04);
  c.address = "10.0.0.7", c.netResult = 1;
  v.push_back(c);
  c = Case("NetworkGivesNothingStoredTextStandsIn", u"IP_10.0.0.7", 0x25, kStored);
  c.address = "10.0.0.7", c.stored = kStored;
  v.push_back(c);

  v.push_back(Case("PortNeitherNetworkNorUsb", u"IP_192.168.0.5", 0x08));
  c = Case("PortNeitherNetworkNorUsbStoredText", u"IP_192.168.0.5", 0x29, kStored);
  c.stored = kStored;
  v.push_back(c);
  v.push_back(Case("SerialPort", u"COM1:", 0x08));
  v.push_back(Case("UsbFourCharactersInIsNoUsb", u"DOT4_USB001", 0x08));

  v.push_back(Case("UsbWithoutBidi", u"USB001", 0x00));
  // USB at index 2 counts as a USB port; in DOT4_USB001 it stands at index 5 and gives 0x08.
  v.push_back(Case("UsbAtTheThirdCharacterWithoutBidi", u"TSUSB003", 0x00));
  c = Case("UsbWithoutBidiStoredText", u"USB001", 0x21, kStored);
  c.stored = kStored;
  v.push_back(c);
  c = Case("UsbBidiSpoolerAnswers", u"USB001", 0x01, kDensities);
  c.bidi = true, c.printerData = kDensities, c.stored = kStored;
  v.push_back(c);
  c = Case("UsbBidiNoAnswer", u"USB001", 0x02);
  c.bidi = true;
  v.push_back(c);
  c = Case("UsbBidiNoAnswerStoredText", u"USB001", 0x23, kStored);
  c.bidi = true, c.stored = kStored;
  v.push_back(c);

  c = Case("NetworkLibraryMissingKnowsNoRoad", u"USB001", 0x00);
  c.library = Library::Missing, c.bidi = true, c.printerData = kDensities;
  v.push_back(c);
  c = Case("NetworkLibraryMissingStoredText", u"USB001", 0x21, kStored);
  c.library = Library::Missing, c.stored = kStored;
  v.push_back(c);
  // Unlike a library that is absent, one without this export ends the inquiry before the stored
  // text is used: 0x00, not 0x21.
  c = Case("NetworkLibraryWithoutGetIPAddressEndsAtOnce", u"USB001", 0x00);
  c.library = Library::WithoutGetIPAddress, c.bidi = true, c.printerData = kDensities, c.stored = kStored;
  v.push_back(c);

  c = Case("RemoteAnswer", u"\\\\srv\\Kalto", 0x11, kDensities);
  c.service = true, c.serviceWord = 1, c.stored = kStored;
  v.push_back(c);
  v.push_back(Case("RemoteUnreachable", u"\\\\srv\\Kalto", 0x10));
  c = Case("RemoteUnreachableStoredText", u"\\\\srv\\Kalto", 0x31, kStored);
  c.stored = kStored;
  v.push_back(c);
  // The service was reached and named a cause, so its word comes back with 0x10 added and the
  // stored text stays unused.
  c = Case("RemoteCauseKeepsNoStoredText", u"\\\\srv\\Kalto", 0x12);
  c.service = true, c.serviceWord = 0x02, c.stored = kStored;
  v.push_back(c);
  // On a cluster node the port does not lead to the service although one runs; as neither network
  // nor USB it gives 0x08.
  c = Case("ClusterNodeTakesServerPortsAsLocal", u"\\\\srv\\Kalto", 0x08);
  c.cluster = true, c.service = true, c.serviceWord = 1;
  v.push_back(c);
  return v;
}

class ResultMatrixTest : public LoaderTest, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(ResultMatrixTest, ResultAndText) {
  const MatrixCase& c = GetParam();
  SetPort(c.port);
  SetBidi(c.bidi);
  if (c.cluster) MakeClusterNode();
  if (c.printerData) SetData("ZebXferAdjustDCS", REG_BINARY, c.printerData);
  if (c.stored) StoreLast(c.stored);
  // The library has to be loaded and filled through its exports before the lines below hide it or
  // one export.
  HMODULE netopt = NetOption();
  if (c.address) {
    Bind<PFN_NetOptSetAddress>(netopt, "NetOptSetAddress")(kPrinter, c.address);
    Bind<PFN_NetOptSetAnswer>(netopt, "NetOptSetAnswer")(c.address, c.netResult, c.netValue,
                                                         c.netValue ? DWORD(-1) : 0);
  }
  if (c.library == Library::Missing) PlatLoaderSetModuleAbsent(u"VRDCWNXT.DLL", TRUE);
  if (c.library == Library::WithoutGetIPAddress)
    PlatLoaderSetExportAbsent(u"VRDCWNXT.DLL", "GetIPAddress", TRUE);
  // Declared outside the if so that the service lives until Inquire has returned.
  std::unique_ptr<dcsservice::Service> service;
  if (c.service) {
    dcsservice::Script script;
    script.chunks = {dcsservice::Chunk(c.serviceWord, c.serviceWord & 1 ? kDensities : "")};
    service = std::make_unique<dcsservice::Service>(script);
    ASSERT_TRUE(service->Start());
  }
  // Set in every row: what makes the unreachable rows fail is that no service was started.
  PlatRpcSetHostReachable("srv", TRUE);

  EXPECT_EQ(Inquire(), c.expected);
  EXPECT_STREQ(text_, c.expectedText);
}

INSTANTIATE_TEST_SUITE_P(Roads, ResultMatrixTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, PrinterThatCannotBeOpenedGivesNothing) {
  EXPECT_EQ(Inquire(0, "No Such Printer"), 0);
  EXPECT_STREQ(text_, "");
}

TEST_F(LoaderTest, WideExportConvertsTheNameAndAnswersByOrdinalTwo) {
  SetPort(u"USB001");
  StoreLast(kStored);
  loader_ = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\VRDXLDCS.DLL");
  ASSERT_NE(loader_, nullptr);
  auto byName = Bind<PFN_DCS_GetSensorDensityW>(loader_, "DCS_GetSensorDensityW");
  auto byOrdinal = Bind<PFN_DCS_GetSensorDensityW>(loader_, MAKEINTRESOURCEA(2));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(byName), reinterpret_cast<void*>(byOrdinal));
  char text[DCS_TEXT_BYTES];
  // Getting back the text stored for the printer shows that the wide name was converted to the
  // right one. USB without bidi asks nothing, so the word is 0x21.
  EXPECT_EQ(byName(u"Kalto-C Color 1", text, 0), 0x21);
  EXPECT_STREQ(text, kStored);
}

}  // namespace
}  // namespace loader_test
