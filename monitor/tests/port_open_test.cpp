// The monitor instance and its ports: the table handed to the spooler,
// opening and closing ports over the port monitor below, the refusals and
// the lock left free after them, the port's shared block and threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "monitor/language_monitor.h"
#include "monitor/monitor_entry.h"
#include "monitor/registry_writer.h"
#include "monitor_test_support.h"
#include "platform/internal/kernel_hooks.h"

namespace {

using montest::BlockReader;
using montest::LowerPortMonitor;
using montest::MonitorTest;

// Another thread can take the lock: nobody kept it.
bool LockIsFree(LanguageMonitor* m) {
  // A critical section can be entered again by the thread that owns it, so trying from the calling
  // thread would succeed even with the lock still held. The join comes before the read of free.
  bool free = false;
  std::thread([&] {
    if (TryEnterCriticalSection(&m->csMonitor)) {
      free = true;
      LeaveCriticalSection(&m->csMonitor);
    }
  }).join();
  return free;
}

TEST_F(MonitorTest, TheTableNamesTheMonitorsEntriesOnly) {
  // The handle and the table are one address, so the pointer given to the spooler as a handle also
  // leads to the function table.
  EXPECT_EQ(static_cast<void*>(table_), monitor_);
  EXPECT_EQ(table_->cbSize, PlatLayout(80, 160));
  EXPECT_EQ(Monitor()->pMonitorInit, &init_);
  EXPECT_NE(table_->pfnOpenPortEx, nullptr);
  EXPECT_NE(table_->pfnStartDocPort, nullptr);
  EXPECT_NE(table_->pfnWritePort, nullptr);
  EXPECT_NE(table_->pfnReadPort, nullptr);
  EXPECT_NE(table_->pfnEndDocPort, nullptr);
  EXPECT_NE(table_->pfnClosePort, nullptr);
  EXPECT_NE(table_->pfnGetPrinterDataFromPort, nullptr);
  EXPECT_NE(table_->pfnShutdown, nullptr);
  // These entries stay null. pfnOpenPort is among them because ports are opened through
  // pfnOpenPortEx, which also receives the table of the port monitor below.
  EXPECT_EQ(table_->pfnEnumPorts, nullptr);
  EXPECT_EQ(table_->pfnOpenPort, nullptr);
  EXPECT_EQ(table_->pfnAddPort, nullptr);
  EXPECT_EQ(table_->pfnAddPortEx, nullptr);
  EXPECT_EQ(table_->pfnConfigurePort, nullptr);
  EXPECT_EQ(table_->pfnDeletePort, nullptr);
  EXPECT_EQ(table_->pfnSetPortTimeOuts, nullptr);
  EXPECT_EQ(table_->pfnXcvOpenPort, nullptr);
  EXPECT_EQ(table_->pfnXcvDataPort, nullptr);
  EXPECT_EQ(table_->pfnXcvClosePort, nullptr);
  EXPECT_EQ(table_->pfnSendRecvBidiDataFromPort, nullptr);
  EXPECT_EQ(Monitor()->pPortList, nullptr);
}

// Version 5.0 alone gets the shorter table. The older 4.0 gets the full size as well, so the
// choice is a match on 5.0 and not a lower limit.
TEST_F(MonitorTest, TableSizeFollowsTheSystem) {
  struct {
    DWORD major, minor, size;
  } cases[] = {{5, 0, DWORD(PlatLayout(76, 148))},
               {5, 1, DWORD(PlatLayout(80, 160))},
               {4, 0, DWORD(PlatLayout(80, 160))},
               {6, 1, DWORD(PlatLayout(80, 160))}};
  for (const auto& c : cases) {
    // Starting from the current configuration changes nothing but the version numbers for this
    // round.
    plat::SystemConfig config = plat::GetSystemConfig();
    config.osMajor = c.major;
    config.osMinor = c.minor;
    plat::ScopedSystemConfig scoped(config);
    HANDLE h = nullptr;
    LPMONITOR2 t = InitializePrintMonitor2(&init_, &h);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->cbSize, c.size) << c.major << "." << c.minor;
    // This instance is separate from the fixture's own, so each round has to shut down the one it
    // made.
    Shutdown(h);
  }
}

TEST_F(MonitorTest, APortOpensOnceUntilItIsClosed) {
  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(LowerPortMonitor::opens, 1);
  EXPECT_STREQ(port->pszPortName, "USB001");
  EXPECT_STREQ(port->pszPrinterName, "Kalto-C Color 1");
  EXPECT_EQ(port->dwPortKind, 0x20000000u);
  EXPECT_EQ(port->dwPortSubtype, 0x20020000u);
  EXPECT_EQ(port->bNoStatus, 0u);
  EXPECT_TRUE(PortHasFlags(port, LMF_PORT_OPEN));
  EXPECT_EQ(port->hPort, reinterpret_cast<HANDLE>(0x5150));
  // The context holds its own MONITOR2 structure for the port monitor below, and the entries given
  // at opening must be found in it.
  EXPECT_EQ(port->LowerMonitor.pfnWritePort, lower_.pfnWritePort);
  EXPECT_EQ(std::u16string(port->pwszPortName), u"USB001");
  EXPECT_EQ(port->pMonitor, Monitor());
  // The context is six bytes larger than the structure, which matches the six characters of
  // "USB001".
  EXPECT_EQ(port->cbContext, sizeof(PortContext) + 6);
  EXPECT_EQ(port->dwLocalInterval, 500u);
  EXPECT_EQ(port->dwNetworkInterval, 5000u);
  EXPECT_EQ(port->dwContinuousJobInterval, 8000u);
  EXPECT_EQ(port->dwWarningConfirmTime, 20000u);
  EXPECT_EQ(port->cbReadChunk, 65536u);
  EXPECT_NE(port->abReadBuffer, nullptr);

  // The second spelling differs in case only and is still busy, so open ports are matched without
  // regard to case. Classification is stricter: there "usb001" is no USB port. The lock is checked
  // after each refusal because an early return could leave it held.
  for (const char16_t* again : {u"USB001", u"usb001"}) {
    DWORD error = 0;
    EXPECT_EQ(Open(again, &error), nullptr);
    EXPECT_EQ(error, DWORD(ERROR_BUSY));
    EXPECT_TRUE(LockIsFree(Monitor()));
  }
  // The count is still 1, so a busy port is refused before the port monitor below is asked to open
  // it.
  EXPECT_EQ(LowerPortMonitor::opens, 1);

  EXPECT_TRUE(ClosePort(port));
  EXPECT_EQ(LowerPortMonitor::closes, 1);
  EXPECT_EQ(Monitor()->pPortList, nullptr);
  // Closing has to take the context off the list, otherwise this second opening would be refused
  // as busy.
  PortContext* reopened = Open(u"USB001");
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(ClosePort(reopened));
}

TEST_F(MonitorTest, AnIncompletePortMonitorIsRefusedAndTheLockIsFree) {
  struct {
    const char* missing;
    void (*clear)(MONITOR2*);
  } cases[] = {
      {"pfnOpenPort", [](MONITOR2* t) { t->pfnOpenPort = nullptr; }},
      {"pfnStartDocPort", [](MONITOR2* t) { t->pfnStartDocPort = nullptr; }},
      {"pfnWritePort", [](MONITOR2* t) { t->pfnWritePort = nullptr; }},
      {"pfnReadPort", [](MONITOR2* t) { t->pfnReadPort = nullptr; }},
      {"pfnClosePort", [](MONITOR2* t) { t->pfnClosePort = nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    // The table is filled anew in each round so that one entry at a time is missing. Without this
    // the first gap would stay and hide whether the later ones are noticed.
    lower_ = LowerPortMonitor::Table();
    c.clear(&lower_);
    DWORD error = 0;
    EXPECT_EQ(Open(u"USB001", &error), nullptr);
    EXPECT_EQ(error, DWORD(ERROR_INVALID_PRINT_MONITOR));
    EXPECT_TRUE(LockIsFree(Monitor()));
    EXPECT_EQ(Monitor()->pPortList, nullptr);
  }
  // Without any table at all.
  std::u16string port = u"USB001", printer = kPrinterName;
  HANDLE h = nullptr;
  // OpenPortEx is called directly here in order to pass a null table. The names are valid, so the
  // table is the sole reason for the refusal.
  EXPECT_FALSE(OpenPortEx(monitor_, nullptr, port.data(), printer.data(), &h, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINT_MONITOR));
  EXPECT_TRUE(LockIsFree(Monitor()));
}

TEST_F(MonitorTest, APortMonitorThatCannotOpenLeavesNoContextBehind) {
  // failOpen is static and shared by the tests' port monitor, so it is set back to 0 before the
  // second attempt. The error it holds must come out of the opening unchanged.
  LowerPortMonitor::failOpen = ERROR_FILE_NOT_FOUND;
  DWORD error = 0;
  EXPECT_EQ(Open(u"USB001", &error), nullptr);
  EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Monitor()->pPortList, nullptr);
  EXPECT_TRUE(LockIsFree(Monitor()));
  LowerPortMonitor::failOpen = 0;
  // The same name opens now, which a context left over from the failed attempt would prevent with
  // ERROR_BUSY.
  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(ClosePort(port));
}

// New ports go to the end of the list, giving a, b, c. The closings then cover three kinds of
// unlinking: b from the middle leaves a, c; a from the head leaves c; and c as the last one leaves
// the list empty.
TEST_F(MonitorTest, PortsAreListedInOrderOfOpening) {
  PortContext* a = Open(u"LPT1:");
  PortContext* b = Open(u"QX1USB2");
  PortContext* c = Open(u"10.0.0.7");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(Monitor()->pPortList, a);
  EXPECT_EQ(a->pNext, b);
  EXPECT_EQ(b->pNext, c);
  EXPECT_EQ(b->dwPortSubtype, 0x20010000u);
  // A printer named by its address prints, but no status is read on it.
  EXPECT_EQ(c->dwPortKind, 0x80000000u);
  EXPECT_EQ(c->dwPortSubtype, 0x80010000u);
  EXPECT_EQ(c->bNoStatus, 1u);
  EXPECT_EQ(a->bNoStatus, 0u);
  // Each port has its own reply buffer.
  EXPECT_NE(a->abReadBuffer, b->abReadBuffer);
  EXPECT_TRUE(ClosePort(b));
  EXPECT_EQ(a->pNext, c);
  EXPECT_TRUE(ClosePort(a));
  EXPECT_EQ(Monitor()->pPortList, c);
  EXPECT_TRUE(ClosePort(c));
  EXPECT_EQ(Monitor()->pPortList, nullptr);
}

TEST_F(MonitorTest, WithoutAPortNameThePrintersPortIsTaken) {
  std::u16string printer = kPrinterName;
  HANDLE h = nullptr;
  // The port name is null, so the name has to come from the printer. It is then classified like a
  // given one, which the USB subtype below confirms.
  ASSERT_TRUE(OpenPortEx(monitor_, nullptr, nullptr, printer.data(), &h, &lower_));
  auto* port = static_cast<PortContext*>(h);
  EXPECT_STREQ(port->pszPortName, "USB001");
  EXPECT_EQ(port->dwPortSubtype, 0x20020000u);
  EXPECT_TRUE(ClosePort(port));
  // Neither a port name nor a printer to take one from.
  EXPECT_FALSE(OpenPortEx(monitor_, nullptr, nullptr, nullptr, &h, &lower_));
  EXPECT_TRUE(LockIsFree(Monitor()));
}

TEST_F(MonitorTest, NullHandlesAreRefused) {
  // The last error is cleared before each call so that a value from earlier cannot pass for the
  // refusal. For Shutdown the last error is the only sign that is checked.
  SetLastError(0);
  EXPECT_FALSE(ClosePort(nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  Shutdown(nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(MonitorTest, TheBlockShowsThePortOpenWhileItIs) {
  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  ASSERT_NE(port->pShared, nullptr);
  ASSERT_NE(port->hSharedMutex, nullptr);
  {
    // The reader's own view keeps the block readable after ClosePort, so the monitor must write
    // the 0 before it lets go of the block. The reader has to be gone before the name is looked up
    // again below, since a named mapping lives as long as something holds it.
    BlockReader block("Global\\DUMARO_MON_SHEARD_INF_USB001");
    ASSERT_TRUE(block.ok());
    EXPECT_EQ(block[montest::kOffBlockSize], 4596u);
    EXPECT_EQ(block[montest::kOffPortOpen], 1u);
    EXPECT_EQ(port->dwWriterFlags & LMW_WRITER_RUNNING, DWORD(LMW_WRITER_RUNNING));
    EXPECT_TRUE(ClosePort(port));
    EXPECT_EQ(block[montest::kOffPortOpen], 0u);
  }
  // Closed by the monitor and by the reader: the names are free again.
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "Global\\DUMARO_MON_SHEARD_INF_USB001"), nullptr);
}

TEST_F(MonitorTest, WithoutABlockThePortPrintsAndTheWriterStillRuns) {
  // A user's block of that name is not the monitor's: refused.
  HANDLE foreign = nullptr;
  // The block is made on a thread of its own, which takes the User identity, while the port is
  // opened from the test's thread. The join makes sure that foreign is set before it is checked.
  std::thread([&] {
    plat::SetThreadBaseIdentity(u"User");
    // The size equals the 4596 that the monitor's own block reports, so a size mismatch cannot be
    // the reason for the refusal.
    foreign = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4596,
                                 "Global\\DUMARO_MON_SHEARD_INF_USB001");
  }).join();
  ASSERT_NE(foreign, nullptr);
  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  // The refusal costs the port its block but not the opening. Code that uses pShared must
  // therefore cope with null on an open port.
  EXPECT_EQ(port->pShared, nullptr);
  EXPECT_EQ(port->dwWriterFlags & LMW_WRITER_RUNNING, DWORD(LMW_WRITER_RUNNING));

  const DWORD value = 0x1234;
  RegistryWriteRequest request{
      HKEY_LOCAL_MACHINE, "Software\\Corvane\\USB001",           0, KEY_ALL_ACCESS, "Date",
      REG_DWORD,          reinterpret_cast<const BYTE*>(&value), 4};
  EXPECT_TRUE(PostRegistryWrite(port, &request));

  std::u16string doc = u"Letter", printer = kPrinterName;
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  EXPECT_TRUE(table_->pfnStartDocPort(port, printer.data(), 7, 1, reinterpret_cast<LPBYTE>(&info)));
  BYTE data[5] = {1, 2, 3, 4, 5};
  DWORD written = 0;
  EXPECT_TRUE(table_->pfnWritePort(port, data, 5, &written));
  EXPECT_EQ(written, 5u);
  EXPECT_TRUE(table_->pfnEndDocPort(port));
  // The count is a lower bound: at least the five bytes of data must arrive, and more than that is
  // accepted.
  EXPECT_GE(LowerPortMonitor::bytesWritten.load(), 5u);
  // The port is closed before the registry is read, so by the time ClosePort returns the queued
  // write must have been carried out. The foreign handle is kept until after this, which holds the
  // block's name for the port's whole life.
  EXPECT_TRUE(ClosePort(port));
  CloseHandle(foreign);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\USB001", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD read = 0, cb = 4, type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Date", nullptr, &type, reinterpret_cast<BYTE*>(&read), &cb),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(read, value);
}

// Four threads flip one bit each in the same word. If a change were a plain read followed by a
// write, a thread could put back an old copy of the word and undo another's bit. Each thread ends
// by setting its bit, so all four must be there after the joins, along with the open flag that no
// thread touches.
TEST_F(MonitorTest, FlagChangesFromManyThreadsAreNotLost) {
  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  const DWORD bits[] = {LMF_STATUS_ALIVE, LMF_LAUNCHER_ALIVE, LMF_STATUS_WAITING, LMF_LAUNCHER_WAITING};
  std::vector<std::thread> threads;
  for (DWORD bit : bits)
    threads.emplace_back([port, bit] {
      for (int i = 0; i < 20000; ++i) {
        PortSetFlags(port, bit);
        PortClearFlags(port, bit);
      }
      PortSetFlags(port, bit);
    });
  for (auto& t : threads) t.join();
  for (DWORD bit : bits) EXPECT_TRUE(PortHasFlags(port, bit)) << std::hex << bit;
  EXPECT_TRUE(PortHasFlags(port, LMF_PORT_OPEN));
  // The test raised these two bits itself, so it takes them back before closing. The two waiting
  // bits stay set.
  PortClearFlags(port, LMF_STATUS_ALIVE | LMF_LAUNCHER_ALIVE);
  EXPECT_TRUE(ClosePort(port));
}

}  // namespace
