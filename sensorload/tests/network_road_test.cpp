// The network road's call of the network option library and where its
// answer is read, and the stored last answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "loader_fixture.h"

namespace loader_test {
namespace {

class NetworkRoadTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    if (HasFatalFailure()) return;
    SetPort(u"IP_10.0.0.7");
  }

  void Script(const char* address, int result, const char* value) {
    HMODULE m = NetOption();
    Bind<PFN_NetOptSetAddress>(m, "NetOptSetAddress")(kPrinter, address);
    Bind<PFN_NetOptSetAnswer>(m, "NetOptSetAnswer")(address, result, value, value ? DWORD(-1) : 0);
  }

  std::vector<NETOPT_CALL> ItemCalls() {
    std::vector<NETOPT_CALL> out;
    for (const NETOPT_CALL& c : NetOptCalls())
      if (std::string(c.szCall) == "ReadPrinterOptionItemFlag32") out.push_back(c);
    return out;
  }

  // An answer left by an earlier inquiry, where this system's loader looks.
  void LeaveOldAnswer(HKEY root, const char* prefix, const char* text) {
    std::string path = std::string(prefix) + "SOFTWARE\\Corvane\\Zeb Tolbrix\\Printers\\10.0.0.7";
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Value", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   DWORD(std::strlen(text) + 1));
    RegCloseKey(key);
  }
};

TEST_F(NetworkRoadTest, ItemFlagsAndKeyFollowTheSystemVersion) {
  const struct {
    DWORD major;
    DWORD flags;
    HKEY root;
  } cases[] = {{10, 0x12A81208, HKEY_CURRENT_USER}, {5, 0x2A80208, HKEY_LOCAL_MACHINE}};
  for (const auto& c : cases) {
    SetOsMajor(c.major);
    if (loader_) FreeLibrary(loader_), loader_ = nullptr;  // the version is taken at load
    Script("10.0.0.7", 1, kDensities);
    EXPECT_EQ(Inquire(), 1) << c.major;
    EXPECT_STREQ(text_, kDensities);
    std::vector<NETOPT_CALL> calls = ItemCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().dwItemFlags, c.flags) << c.major;
    EXPECT_STREQ(calls.back().szItemList, "ItemList2");
    EXPECT_STREQ(calls.back().szName, kPrinter);
    HKEY key;
    EXPECT_EQ(RegOpenKeyExA(c.root, "SOFTWARE\\Corvane\\Zeb Tolbrix\\Printers\\10.0.0.7", 0, KEY_READ, &key),
              ERROR_SUCCESS)
        << c.major;
    RegCloseKey(key);
  }
}

TEST_F(NetworkRoadTest, OldAnswerIsClearedBeforeTheLibraryIsAsked) {
  LeaveOldAnswer(HKEY_CURRENT_USER, "", kStored);
  // The library reports success but leaves nothing this time.
  Script("10.0.0.7", 1, nullptr);
  EXPECT_EQ(Inquire(), 0x04);
  EXPECT_STREQ(text_, "");
}

TEST_F(NetworkRoadTest, DefaultUsersCopyIsReadWhenTheUserHasNone) {
  LeaveOldAnswer(HKEY_USERS, ".DEFAULT\\", kDensities);
  HANDLE other = Open();
  DWORD otherId = StartOtherJob(other);
  ASSERT_NE(otherId, 0u);
  MarkPrinting(otherId);
  Script("10.0.0.7", 1, kStored);
  // Another job prints: only an answer already there is taken, the
  // library is not asked.
  EXPECT_EQ(Inquire(otherId + 1), 1);
  EXPECT_STREQ(text_, kDensities);
  EXPECT_TRUE(ItemCalls().empty());
  EndDocPrinter(other);
  ClosePrinter(other);
}

TEST_F(NetworkRoadTest, AnotherPrintingJobWithoutAnAnswerIsNoAnswer) {
  HANDLE other = Open();
  DWORD otherId = StartOtherJob(other);
  ASSERT_NE(otherId, 0u);
  MarkPrinting(otherId);
  Script("10.0.0.7", 1, kDensities);
  EXPECT_EQ(Inquire(otherId + 1), 0x04);
  EXPECT_TRUE(ItemCalls().empty());
  EndDocPrinter(other);
  ClosePrinter(other);
}

TEST_F(NetworkRoadTest, AddressThatCannotNameAKeyIsNoAnswer) {
  LeaveOldAnswer(HKEY_CURRENT_USER, "", kStored);
  for (const char* address : {"", "..\\..\\Printers"}) {
    Script(address, 1, kDensities);
    EXPECT_EQ(Inquire(), 0x04) << address;
    EXPECT_TRUE(ItemCalls().empty()) << address;
  }
  // The answers of other printers are left alone.
  HKEY key;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Corvane\\Zeb Tolbrix\\Printers\\10.0.0.7", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(NetworkRoadTest, LastAnswerIsStoredWithoutItsNulAndOnlyWhenItChanged) {
  Script("10.0.0.7", 1, kDensities);
  ASSERT_EQ(Inquire(), 1);
  std::string stored;
  DWORD type = 0;
  ASSERT_TRUE(GetData("LastDCSData", &stored, &type));
  EXPECT_EQ(stored, kDensities);
  EXPECT_EQ(type, DWORD(REG_BINARY));

  // Marked with another type: a second equal answer leaves the value as it is.
  SetData("LastDCSData", REG_NONE, kDensities);
  ASSERT_EQ(Inquire(), 1);
  ASSERT_TRUE(GetData("LastDCSData", &stored, &type));
  EXPECT_EQ(type, DWORD(REG_NONE));

  // A shorter answer that begins like the stored one is a new answer.
  std::string shorter = std::string(kDensities).substr(0, 20);
  Script("10.0.0.7", 1, shorter.c_str());
  ASSERT_EQ(Inquire(), 1);
  ASSERT_TRUE(GetData("LastDCSData", &stored, &type));
  EXPECT_EQ(stored, shorter);
  EXPECT_EQ(type, DWORD(REG_BINARY));

  // And a longer one that extends it.
  Script("10.0.0.7", 1, kDensities);
  ASSERT_EQ(Inquire(), 1);
  ASSERT_TRUE(GetData("LastDCSData", &stored, &type));
  EXPECT_EQ(stored, kDensities);
}

TEST_F(NetworkRoadTest, StoredValueEmptyOrBeyondTheTextStillStandsIn) {
  Script("10.0.0.7", 0, nullptr);
  SetData("LastDCSData", REG_BINARY, "");
  EXPECT_EQ(Inquire(), 0x25);
  EXPECT_STREQ(text_, "");
  std::string huge(700, '3');
  SetData("LastDCSData", REG_BINARY, huge);
  EXPECT_EQ(Inquire(), 0x25);
  EXPECT_EQ(std::string(text_), huge.substr(0, 511));
}

}  // namespace
}  // namespace loader_test
