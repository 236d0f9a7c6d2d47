// The monitor's configuration: registry settings and printer data through
// the spooler's registry functions, the capability files of the driver
// folder, and the registry writer that stores in the spooler's own hive.
#include "monitor/monitor_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "monitor/capability_file.h"
#include "monitor/registry_writer.h"
#include "monitor/value_day.h"
#include "monitor_test_support.h"
#include "platform/internal/identity.h"

namespace {

using montest::MonitorTest;

// Checks the monitor's settings from both sides: values are put into the registry, printer data or
// capability files and read through the monitor's functions, or written by the monitor and read
// back with plain registry calls. Where a value is taken over when the port opens, the test stores
// it before Open; other readers are called again on the open port. The last two tests turn on the
// thread's identity, which decides whose hive the current user's key means, so they set an
// impersonation around the calls and take it back before they look at the result.
void SetHklmDword(const char16_t* key, const char16_t* name, DWORD value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(k);
}

// False for a missing key or value, for a value longer than four bytes, which the query refuses,
// and for a type other than REG_DWORD. In the last case *value has already been overwritten, so
// callers must look at the result first.
bool ReadDword(HKEY root, const char16_t* key, const char16_t* name, DWORD* value) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD cb = 4, type = 0;
  const bool ok =
      RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &cb) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok && type == REG_DWORD;
}

class SettingsTest : public MonitorTest {
 protected:
  // Writing printer data needs administrator rights on the printer, hence the full access. The
  // call returns an error code and no BOOL, so it is compared with ERROR_SUCCESS.
  void SetPrinterData(const char16_t* name, DWORD value) {
    HANDLE h = nullptr;
    std::u16string printer = kPrinterName;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(printer.data(), &h, &defaults));
    EXPECT_EQ(SetPrinterDataExW(h, u"PrinterDriverData", name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
              DWORD(ERROR_SUCCESS));
    ClosePrinter(h);
  }
  std::string DriverFolderHost() const { return root_.Host(installed_.driverFolder); }
  // Copies character by character, which is right as long as the folder's path is plain ASCII. The
  // search functions take this Windows path, while the file streams need the host path from above.
  std::string DriverFolderA() const {
    return std::string(installed_.driverFolder.begin(), installed_.driverFolder.end());
  }
};

// The floors are 300 ms for a local port and 1000 ms for a network port. 299 and 999 are replaced
// by the defaults 500 and 5000 and not raised to the floor, while 300 and 1000 are kept. The two
// values are judged apart from each other.
TEST_F(SettingsTest, PollIntervalsBelowTheirFloorsTakeTheDefaults) {
  struct {
    DWORD local, network;  // 0: not set
    DWORD expectLocal, expectNetwork;
  } cases[] = {
      {0, 0, 500, 5000},          {299, 999, 500, 5000}, {300, 1000, 300, 1000},
      {2500, 60000, 2500, 60000}, {1, 0, 500, 5000},
  };
  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.local << "/" << c.network);
    // A row's 0 means "not set", so the values of the row before have to go.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\Kalto-C Color");
    if (c.local)
      SetHklmDword(u"Software\\Corvane\\Kalto-C Color", u"Local Status Read Interval Time", c.local);
    if (c.network)
      SetHklmDword(u"Software\\Corvane\\Kalto-C Color", u"Network Status Read Interval Time", c.network);
    ReadPollIntervals(port);
    EXPECT_EQ(port->dwLocalInterval, c.expectLocal);
    EXPECT_EQ(port->dwNetworkInterval, c.expectNetwork);
  }
  EXPECT_TRUE(ClosePort(port));
}

// The value lies under the driver's key in the part of USB001. It is found when the port is named
// and not found with a null port, so the search doesn't go down into port parts by itself. The
// caller passes the printer's name "Kalto-C Color 1", while the key bears the driver's name
// "Kalto-C Color".
TEST_F(SettingsTest, SettingsUnderTheDriverOrItsPortPart) {
  SetHklmDword(u"Software\\Corvane\\Kalto-C Color\\USB001", u"Warning Check Mode", 3);
  DWORD v = 0, cb = 4;
  EXPECT_TRUE(ReadMonitorSetting(Monitor(), "Kalto-C Color 1", "USB001", "Warning Check Mode",
                                 reinterpret_cast<BYTE*>(&v), &cb));
  EXPECT_EQ(v, 3u);
  // The size goes in and comes out of the call, so it is set again before it is reused.
  cb = 4;
  EXPECT_FALSE(ReadMonitorSetting(Monitor(), "Kalto-C Color 1", nullptr, "Warning Check Mode",
                                  reinterpret_cast<BYTE*>(&v), &cb));
  // No such printer: nothing is read, the default stays.
  SetHklmDword(u"Software\\Corvane\\Kalto-C Color", u"Local Status Read Interval Time", 700);
  // 700 is stored under the driver, but an unknown printer leads to no driver, so the caller's
  // default 500 comes back.
  EXPECT_EQ(ReadMonitorDword(Monitor(), "No Such Printer", "Local Status Read Interval Time", 500), 500u);
  EXPECT_EQ(ReadMonitorDword(Monitor(), "Kalto-C Color 1", "Local Status Read Interval Time", 500), 700u);
}

TEST_F(SettingsTest, PrinterDataTimesAreReadWhenThePortOpens) {
  SetPrinterData(u"ContinuousJobInterval", 3000);
  SetPrinterData(u"WarningDispConfirmTime", 45000);
  SetPrinterData(u"BusyTimeOut", 0);
  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->dwContinuousJobInterval, 3000u);
  EXPECT_EQ(port->dwWarningConfirmTime, 45000u);
  // A stored 0 doesn't mean "no waiting": it gives the default of 90000 ms.
  EXPECT_EQ(ReadBusyTimeOut(port), 90000u);
  SetPrinterData(u"BusyTimeOut", 30000);
  // Unlike the two times above, this one is read at each call, so a change takes effect while the
  // port is open.
  EXPECT_EQ(ReadBusyTimeOut(port), 30000u);
  EXPECT_TRUE(ClosePort(port));

  DWORD v = 0, cb = 4;
  // Clears the thread's error, so the code checked below must come from the failing call.
  SetLastError(0);
  EXPECT_FALSE(ReadPrinterDriverDataValue(Monitor(), "", "BusyTimeOut", reinterpret_cast<BYTE*>(&v), &cb));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  EXPECT_FALSE(
      ReadPrinterDriverDataValue(Monitor(), nullptr, "BusyTimeOut", reinterpret_cast<BYTE*>(&v), &cb));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(SettingsTest, TheWarningProgramIsReadAtOpen) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\Kalto-C Color", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  const char16_t program[] = u"C:\\Status\\warn.exe";
  RegSetValueExW(k, u"Warning Display Application Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(program),
                 sizeof program);
  RegCloseKey(k);
  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  // Stored as wide text, kept in the port as narrow text.
  EXPECT_STREQ(port->szWarningProgram, "C:\\Status\\warn.exe");
  EXPECT_TRUE(ClosePort(port));
}

TEST_F(SettingsTest, TheFirstCapabilityFileThatNamesTheDriverWins) {
  const std::string folder = DriverFolderHost();
  // A file names the driver in [Capability] and gives the section that holds its values: "Kalto-C
  // Color=ModelOne" leads to [ModelOne]. zbone and zbtwo both do so with different values, which
  // shows whose were taken.
  std::ofstream(folder + "/zbone.cap")
      << "[Capability]\r\nKalto-C Color=ModelOne\r\n\r\n[ModelOne]\r\n"
         "StatusMonitorPath=SOFTWARE\\Corvane\\Status\r\nPrinterCode=KC1\r\n"
         "StatusMonitorSupportCode=none\r\nGetIPDll=ip.dll\r\nAdjustDCS=2\r\n"
         "StatusRequest=3\r\nUSBBufferClear=1\r\nManualDuplex=1\r\n";
  std::ofstream(folder + "/zbtwo.cap") << "[Capability]\r\nKalto-C Color=ModelTwo\r\n\r\n[ModelTwo]\r\n"
                                          "PrinterCode=KC2\r\nStatusRequest=1\r\n";
  // NONE names no model, so the search must go on past this file wherever it is listed. other.cap
  // names a real section but lacks the zb prefix, so its KCX must not turn up.
  std::ofstream(folder + "/zbnone.cap") << "[Capability]\r\nKalto-C Color=NONE\r\n";
  std::ofstream(folder + "/other.cap") << "[Capability]\r\nKalto-C Color=ModelOther\r\n[ModelOther]\r\n"
                                          "PrinterCode=KCX\r\n";
  // Which of the two the file system lists first decides.
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((DriverFolderA() + "\\zb*.cap").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::string first;
  // Stops at the first file that isn't zbnone.cap. The empty test comes first, so no further file
  // is fetched once one is found. If none were found, first would stay empty and fail the check of
  // the name below.
  do {
    if (std::string(found.cFileName) != "zbnone.cap") first = found.cFileName;
  } while (first.empty() && FindNextFileA(find, &found));
  FindClose(find);

  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(ReadCapabilityFile(port, "Kalto-C Color"));
  if (first == "zbone.cap") {
    EXPECT_STREQ(port->pszPrinterCode, "KC1");
    EXPECT_STREQ(port->pszStatusMonitorKey, "SOFTWARE\\Corvane\\Status");
    EXPECT_EQ(port->pszStatusMonitorSupportCode, nullptr);  // "none" counts as missing
    EXPECT_STREQ(port->pszGetIPDll, "ip.dll");
    EXPECT_EQ(port->dwAdjustDCS, 2u);
    EXPECT_EQ(port->dwStatusRequest, 3u);
    EXPECT_EQ(port->dwUSBBufferClear, 1u);
    EXPECT_EQ(port->dwManualDuplex, 1u);
  } else {
    ASSERT_EQ(first, "zbtwo.cap");
    EXPECT_STREQ(port->pszPrinterCode, "KC2");
    // ModelTwo has no such key: a missing text is a null pointer, a missing number 0.
    EXPECT_EQ(port->pszStatusMonitorKey, nullptr);
    EXPECT_EQ(port->dwStatusRequest, 1u);
    EXPECT_EQ(port->dwAdjustDCS, 0u);
  }
  // A driver no file names: nothing, and the earlier values are gone.
  EXPECT_FALSE(ReadCapabilityFile(port, "Another Driver"));
  EXPECT_EQ(port->pszPrinterCode, nullptr);
  EXPECT_EQ(port->dwStatusRequest, 0u);
  EXPECT_TRUE(ClosePort(port));
}

// The installed driver folder holds no capability file here. An empty folder and one that doesn't
// exist end the same way, with FALSE and no values.
TEST_F(SettingsTest, NoCapabilityFileNoValues) {
  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  EXPECT_FALSE(ReadCapabilityFile(port, "Kalto-C Color"));
  EXPECT_FALSE(ReadCapabilityFileIn(port, "C:\\No\\Such\\Folder", "Kalto-C Color"));
  EXPECT_EQ(port->pszPrinterCode, nullptr);
  EXPECT_TRUE(ClosePort(port));
}

TEST_F(SettingsTest, TheWriterStoresInTheSpoolersHiveNotTheCallers) {
  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  const DWORD value = 20261218;
  // The root is the current user's key, whose meaning depends on the thread that opens it. The
  // request holds pointers to its names and data, so these must live until the call returns.
  RegistryWriteRequest request{HKEY_CURRENT_USER,
                               "Software\\Corvane\\USB001",
                               REG_OPTION_VOLATILE,
                               KEY_ALL_ACCESS,
                               "Date",
                               REG_DWORD,
                               reinterpret_cast<const BYTE*>(&value),
                               4};
  // The poster impersonates the job's user, as the spooler's port threads do.
  plat::SetThreadImpersonation(u"User");
  EXPECT_TRUE(PostRegistryWrite(port, &request));
  plat::SetThreadImpersonation(u"");
  DWORD read = 0;
  // The value has landed in .DEFAULT, the spooler's hive, and not in that of the impersonated
  // user. It is read back at once, so TRUE has to mean that the write is done and not just queued.
  EXPECT_TRUE(ReadDword(HKEY_USERS, u".DEFAULT\\Software\\Corvane\\USB001", u"Date", &read));
  EXPECT_EQ(read, value);

  // A key without a value is made all the same.
  RegistryWriteRequest keyOnly{
      HKEY_LOCAL_MACHINE, "Software\\Corvane\\Made", 0, KEY_ALL_ACCESS, nullptr, 0, nullptr, 0};
  EXPECT_TRUE(PostRegistryWrite(port, &keyOnly));
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\Made", 0, KEY_READ, &k), ERROR_SUCCESS);
  if (k) RegCloseKey(k);

  // Two posters at once: one request at a time, both land.
  std::vector<std::thread> posters;
  // The posters share a key but use a value name each, so neither can hide a lost write of the
  // other. They count from 0 to 49; a last value of 49 shows that the writes of one poster stayed
  // in order.
  for (DWORD i = 1; i <= 2; ++i)
    posters.emplace_back([port, i] {
      const std::string name = "Poster" + std::to_string(i);
      for (DWORD n = 0; n < 50; ++n) {
        RegistryWriteRequest r{
            HKEY_LOCAL_MACHINE, "Software\\Corvane\\Posts",        0, KEY_ALL_ACCESS, name.c_str(),
            REG_DWORD,          reinterpret_cast<const BYTE*>(&n), 4};
        EXPECT_TRUE(PostRegistryWrite(port, &r));
      }
    });
  for (auto& t : posters) t.join();
  for (const char16_t* name : {u"Poster1", u"Poster2"}) {
    DWORD last = 0;
    EXPECT_TRUE(ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\Posts", name, &last));
    EXPECT_EQ(last, 49u);
  }

  StopRegistryWriter(port);
  EXPECT_EQ(port->dwWriterFlags & LMW_WRITER_RUNNING, 0u);
  // After the stop a request must be refused rather than left waiting for a thread that has ended.
  // Closing the port afterwards still succeeds.
  EXPECT_FALSE(PostRegistryWrite(port, &request));
  EXPECT_TRUE(ClosePort(port));
}

// The counterpart of the writer's test: the date is written on the calling thread, so it goes to
// the hive of the user it impersonates.
TEST_F(SettingsTest, ValueDayLivesInTheCallersOwnHive) {
  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  plat::SetThreadImpersonation(u"User");
  EXPECT_EQ(ReadValueDay(port), 0u);  // missing counts as 0
  EXPECT_TRUE(WriteValueDay(port, 20261218));
  EXPECT_EQ(ReadValueDay(port), 20261218u);
  plat::SetThreadImpersonation(u"");
  DWORD stored = 0;
  // Looks under the user's own hive by its full path, without relying on the impersonation just
  // ended.
  const std::u16string userKey = plat::HiveOfIdentity(u"User") + u"\\Software\\Corvane\\USB001";
  EXPECT_TRUE(ReadDword(HKEY_USERS, userKey.c_str(), u"ValueDay", &stored));
  EXPECT_EQ(stored, 20261218u);
  EXPECT_FALSE(ReadDword(HKEY_USERS, u".DEFAULT\\Software\\Corvane\\USB001", u"ValueDay", &stored));
  EXPECT_EQ(ReadValueDay(port), 0u);  // the spooler's own hive holds none

  plat::SetThreadImpersonation(u"User");
  EXPECT_TRUE(DeleteValueDay(port));
  EXPECT_EQ(ReadValueDay(port), 0u);
  // The second delete finds no value and says so with FALSE.
  EXPECT_FALSE(DeleteValueDay(port));
  // Ends the impersonation before the port is closed, so the close runs under the spooler's
  // identity again.
  plat::SetThreadImpersonation(u"");
  EXPECT_TRUE(ClosePort(port));
}

}  // namespace
