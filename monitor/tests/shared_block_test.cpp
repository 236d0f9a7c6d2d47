// The port's shared status block as the status-monitor program sees it:
// its words at their stored offsets, new and reused blocks, blocks and
// mutexes that are refused, the bounded mutex wait and the busy wait.
#include "monitor/shared_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "../src/shared_block_internal.h"
#include "monitor/language_monitor.h"
#include "monitor/status_publish.h"
#include "monitor_test_support.h"
#include "platform/internal/clock.h"
#include "platform/internal/identity.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

using montest::BlockReader;
using montest::PutWord;

// Closes the block before the mutex and frees the context last, because both close calls still
// take the context. It also runs for ports that never opened either object, such as the one in
// NoBlockNoWrites.
struct PortDeleter {
  void operator()(PortContext* p) const {
    CloseSharedStatusBlock(p);
    CloseSharedStatusMutex(p);
    delete p;
  }
};
using PortPtr = std::unique_ptr<PortContext, PortDeleter>;

// Runs each test under the spooler's account. The identity belongs to the thread, and the account
// that made a block or mutex decides whether a port may reuse it, so the tests need a known one.
class SharedBlockTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    saved_ = plat::ThreadBaseIdentity();
    plat::SetThreadBaseIdentity(plat::kSpoolerAccount);
  }
  void TearDown() override {
    // The clock scale is put back here as well as in some tests: a failed ASSERT leaves a test
    // early, and the busy wait test never resets the scale itself.
    plat::SetClockScale(1);
    plat::SetThreadBaseIdentity(saved_);
  }

  // A port context as OpenPortEx leaves it, NT 6.1.
  PortPtr Port(const char* name) {
    // The context keeps only a raw pointer to the name. Each string has its own allocation, so its
    // characters stay where they are when the vector grows, even for names short enough to be
    // stored inside the string object.
    names_.push_back(std::make_unique<std::string>(name));
    PortPtr p(new PortContext());
    p->pszPortName = names_.back()->data();
    p->osVersion.dwOSVersionInfoSize = sizeof p->osVersion;
    p->osVersion.dwPlatformId = VER_PLATFORM_WIN32_NT;
    p->osVersion.dwMajorVersion = 6;
    p->osVersion.dwMinorVersion = 1;
    return p;
  }
  // A port with both objects open. The mutex handle is returned and stored by the caller, while
  // the block's pointer and mapping handle are put into the context by the open call. The checks
  // are not fatal, so a port comes back even after a failure.
  PortPtr Opened(const char* name) {
    PortPtr p = Port(name);
    p->hSharedMutex = OpenSharedStatusMutex(p.get());
    EXPECT_NE(p->hSharedMutex, nullptr);
    EXPECT_TRUE(OpenSharedStatusBlock(p.get()));
    return p;
  }

  std::u16string saved_;
  std::vector<std::unique_ptr<std::string>> names_;
};

// A mapping and mutex made by another account on its own thread; closed
// at the end of the test.
struct ForeignObjects {
  HANDLE mapping = nullptr, mutex = nullptr;
  // The other account is set on a thread of its own, so the test's thread keeps the spooler's
  // identity. The join makes sure that both objects exist and the words are written before the
  // port tries to open them.
  ForeignObjects(const char16_t* account, const std::string& part, DWORD sizeWord) {
    std::thread([&] {
      plat::SetThreadBaseIdentity(account);
      mutex = CreateMutexA(nullptr, FALSE, ("QXLMDUMAROMUTEX_" + part).c_str());
      // The mapping is 4596 bytes long in all cases, the length a new block records about itself;
      // only the recorded size word varies.
      mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4596,
                                   ("Global\\DUMARO_MON_SHEARD_INF_" + part).c_str());
      if (BYTE* v = static_cast<BYTE*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 4596))) {
        // The two words after the size are markers. Main code 40021 has to survive reuse and
        // refusal alike, while job data 1 shows whether the opening port cleared the word.
        PutWord(v, montest::kOffBlockSize, sizeWord);
        PutWord(v, montest::kOffMainCode, 40021);
        PutWord(v, montest::kOffJobData, 1);
        // Only the view goes. The mapping handle stays open until the destructor, which keeps the
        // block and its words alive.
        UnmapViewOfFile(v);
      }
    }).join();
  }
  // Handles belong to the process, so the test's thread can close what the other thread created.
  // Either may be null if its creation failed.
  ~ForeignObjects() {
    if (mapping) CloseHandle(mapping);
    if (mutex) CloseHandle(mutex);
  }
};

TEST_F(SharedBlockTest, ANewBlockStartsClearAndCarriesTheJobStateWords) {
  PortPtr port = Opened("USB001");
  // The reader finds the block by its name, so the port has to be opened first.
  BlockReader block("Global\\DUMARO_MON_SHEARD_INF_USB001");
  ASSERT_TRUE(block.ok());
  EXPECT_EQ(block[montest::kOffBlockSize], 4596u);
  for (size_t off : {montest::kOffPortOpen, montest::kOffJobActive, montest::kOffMainCode,
                     montest::kOffCodeCount, montest::kOffJobData})
    EXPECT_EQ(block[off], 0u) << off;

  SetSharedPortOpen(port.get(), TRUE);
  SetSharedJobActive(port.get(), TRUE);
  EXPECT_EQ(block[montest::kOffPortOpen], 1u);
  EXPECT_EQ(block[montest::kOffJobActive], 1u);
  // Ending the job must clear its own word only; the port stays open between documents.
  SetSharedJobActive(port.get(), FALSE);
  EXPECT_EQ(block[montest::kOffJobActive], 0u);
  EXPECT_EQ(block[montest::kOffPortOpen], 1u);

  // Close: port-open bit and the warning request and shown words go, the
  // answer stays for the status monitor.
  PutWord(block.bytes(), montest::kOffWarningRequest, 1);
  PutWord(block.bytes(), montest::kOffWarningShown, 1);
  PutWord(block.bytes(), montest::kOffWarningAnswer, 2);
  ClearSharedAtClose(port.get());
  EXPECT_EQ(block[montest::kOffPortOpen], 0u);
  EXPECT_EQ(block[montest::kOffWarningRequest], 0u);
  EXPECT_EQ(block[montest::kOffWarningShown], 0u);
  EXPECT_EQ(block[montest::kOffWarningAnswer], 2u);
}

TEST_F(SharedBlockTest, DocumentStartWritesTheNameAndTakesTheKeptStatus) {
  PortPtr port = Opened("USB002");
  BlockReader block("Global\\DUMARO_MON_SHEARD_INF_USB002");
  ASSERT_TRUE(block.ok());
  // Filled with a visible character, so that anything the new name fails to overwrite shows up.
  std::memset(block.bytes() + montest::kOffDocument, 'x', 256);
  PutWord(block.bytes(), montest::kOffKeepLastStatus, 1);
  PutWord(block.bytes(), montest::kOffMainCode, 40021);
  PutWord(block.bytes(), montest::kOffSubCode, 10001);
  PutWord(block.bytes(), montest::kOffOnline, 1);
  ResetSharedDocument(port.get(), "Quarterly report");
  const char* doc = reinterpret_cast<const char*>(block.bytes() + montest::kOffDocument);
  EXPECT_STREQ(doc, "Quarterly report");
  // The name has 16 characters and its NUL is at index 16, so the check starts at 17: the rest of
  // the 256-byte field must be zeros, with no tail of an earlier name.
  for (size_t i = 17; i < 256; ++i) ASSERT_EQ(doc[i], 0) << i;
  // With the keep word set, the reset copies main code, sub code and online state from the block
  // into the context, which held none of them before.
  EXPECT_EQ(port->dwMainCode, 40021u);
  EXPECT_EQ(port->dwSubCode, 10001u);
  EXPECT_EQ(port->dwOnline, 1u);

  // Without the keep word the new document starts from no status; a name
  // that fills the field keeps its NUL.
  PutWord(block.bytes(), montest::kOffKeepLastStatus, 0);
  // 300 characters against a field of 256 bytes: 255 are kept and the last byte is the NUL.
  const std::string longName(300, 'n');
  ResetSharedDocument(port.get(), longName.c_str());
  EXPECT_EQ(std::string(doc), std::string(255, 'n'));
  EXPECT_EQ(port->dwMainCode, 0u);
  EXPECT_EQ(port->dwOnline, 0u);

  // The three document words, and nothing between them.
  for (size_t off : {size_t(3532), size_t(3536), size_t(3548), size_t(3552)}) PutWord(block.bytes(), off, 9);
  ClearSharedDocWords(port.get());
  EXPECT_EQ(block[montest::kOffDocWord1], 0u);
  EXPECT_EQ(block[montest::kOffDocWord2], 0u);
  EXPECT_EQ(block[montest::kOffDocWord3], 0u);
  // 3536 lies in the gap after the first document word. It was set to 9 like the others, so
  // clearing the whole range in one go would be caught here.
  EXPECT_EQ(block[3536], 9u);
}

TEST_F(SharedBlockTest, TheMonitorsOwnBlockIsReusedOthersAreRefused) {
  // The account decides about both objects, the size word about the block alone. SYSTEM with 4597,
  // one byte too many, still gets the mutex but not the block; User is refused both although its
  // size word is right.
  struct {
    const char16_t* account;
    DWORD sizeWord;
    DWORD mutexError;  // 0: the mutex is reused
    DWORD blockError;  // 0: the block is reused
  } cases[] = {
      {u"SYSTEM", 4596, 0, 0},
      {u"Administrators", 4596, 0, 0},
      {u"SYSTEM", 4597, 0, ERROR_INVALID_BLOCK_LENGTH},
      {u"User", 4596, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Every case has its own name, NE01 to NE04, so no objects carry over. The port is called
    // "NE01:" while the objects end in "NE01", so the open calls must drop the colon.
    const std::string part = "NE0" + std::to_string(++n);
    SCOPED_TRACE(part);
    // Declared before the port and therefore destroyed after it: the foreign objects outlive the
    // port's own handles.
    ForeignObjects made(c.account, part, c.sizeWord);
    ASSERT_NE(made.mapping, nullptr);
    PortPtr port = Port((part + ":").c_str());
    // Cleared so that the code read below comes from this call and not from an earlier one.
    SetLastError(0);
    port->hSharedMutex = OpenSharedStatusMutex(port.get());
    if (c.mutexError) {
      EXPECT_EQ(port->hSharedMutex, nullptr);
      EXPECT_EQ(GetLastError(), c.mutexError);
    } else {
      EXPECT_NE(port->hSharedMutex, nullptr);
    }
    SetLastError(0);
    const BOOL opened = OpenSharedStatusBlock(port.get());
    // The reader works after a refusal too, because the foreign handle still holds the mapping.
    BlockReader block(("Global\\DUMARO_MON_SHEARD_INF_" + part).c_str());
    ASSERT_TRUE(block.ok());
    EXPECT_EQ(block[montest::kOffBlockSize], c.sizeWord);
    EXPECT_EQ(block[montest::kOffMainCode], 40021u);  // the status it held stays
    if (c.blockError) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(GetLastError(), c.blockError);
      // A refused block leaves neither pointer nor handle in the context, so later calls see a
      // port without a block.
      EXPECT_EQ(port->pShared, nullptr);
      EXPECT_EQ(port->hSharedMapping, nullptr);
      EXPECT_EQ(block[montest::kOffJobData], 1u);  // untouched
    } else {
      EXPECT_TRUE(opened);
      // Reuse is not a plain attach: the job data word is cleared although the main code stays.
      EXPECT_EQ(block[montest::kOffJobData], 0u);
    }
  }
}

TEST_F(SharedBlockTest, AccessListsGrantTheConsoleUserOnlyWaitAndReadWrite) {
  // The first row is the mutex, the second the mapping. Both are built by the same function and
  // differ only in the rights passed in.
  struct {
    DWORD full, user;
  } cases[] = {{MUTEX_ALL_ACCESS, SYNCHRONIZE | MUTEX_MODIFY_STATE},
               {FILE_MAP_ALL_ACCESS, FILE_MAP_READ | FILE_MAP_WRITE}};
  for (const auto& c : cases) {
    PSECURITY_DESCRIPTOR sd = BuildSharedObjectSecurity(c.full, c.user);
    ASSERT_NE(sd, nullptr);
    // Without output buffers the call serves to count the entries. The count is asserted because
    // the loop below reads exactly three.
    ASSERT_EQ(PlatSecurityDaclEntry(sd, 0, nullptr, 0, nullptr), 3);
    // The well-known SIDs of the local system, the Administrators group and interactive users, in
    // the order in which the list holds them.
    const struct {
      const char* sid;
      DWORD mask;
    } expected[] = {{"S-1-5-18", c.full}, {"S-1-5-32-544", c.full}, {"S-1-5-4", c.user}};
    for (DWORD i = 0; i < 3; ++i) {
      char sid[64] = {};
      DWORD mask = 0;
      PlatSecurityDaclEntry(sd, i, sid, sizeof sid, &mask);
      EXPECT_STREQ(sid, expected[i].sid);
      EXPECT_EQ(mask, expected[i].mask);
    }
    // The descriptor belongs to the caller and is released with LocalFree.
    LocalFree(sd);
  }
}

TEST_F(SharedBlockTest, StatusPublishedAfterATimeOutWritesThePendingJobStateWord) {
  // Three ways of publishing status, behind one signature. Each has to write a job word left over
  // from a timed-out update, besides its own data.
  struct Case {
    const char* name;
    void (*publish)(PortContext*);
  } cases[] = {
      {"status words", [](PortContext* p) { PublishStatusWords(p, 10001, 0, 1); }},
      {"code list",
       [](PortContext* p) {
         const DWORD codes[] = {10001, 0, 0, 0};
         PublishCodeList(p, codes, 4);
       }},
      {"device ID", [](PortContext* p) { PublishDeviceId(p, reinterpret_cast<const BYTE*>("MFG:A;"), 6); }},
  };
  PortPtr port = Opened("USB004");
  BlockReader block("Global\\DUMARO_MON_SHEARD_INF_USB004");
  plat::SetClockScale(50);  // the 5 s wait takes 100 ms
  // Flips after each case, so that the pending value always differs from the one in the block: 0
  // to 1, 1 to 0, then 0 to 1 again.
  bool active = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Manual-reset events, created unsignalled and made anew for every case, so none has to be
    // reset.
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr),
           release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The mutex must be held by another thread. A thread that already owns a mutex gets it again
    // at once, so holding it here would never make the port's wait time out.
    std::thread holder([&] {
      HANDLE m = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, "QXLMDUMAROMUTEX_USB004");
      WaitForSingleObject(m, INFINITE);
      SetEvent(held);
      WaitForSingleObject(release, INFINITE);
      ReleaseMutex(m);
      CloseHandle(m);
    });
    // Without this wait the port could take the mutex before the holder does, and nothing would be
    // left pending.
    WaitForSingleObject(held, INFINITE);
    SetSharedJobActive(port.get(), active ? TRUE : FALSE);
    // The wait has timed out and the block still shows the previous value.
    EXPECT_EQ(block[montest::kOffJobActive], active ? 0u : 1u);
    SetEvent(release);
    // After the join the mutex is free, so the publish call gets it and can write the pending
    // word.
    holder.join();
    c.publish(port.get());
    EXPECT_EQ(block[montest::kOffJobActive], active ? 1u : 0u);
    EXPECT_EQ(port->dwSharedPending.load(), 0u);
    CloseHandle(held);
    CloseHandle(release);
    active = !active;
  }
  plat::SetClockScale(1);
}

TEST_F(SharedBlockTest, AHeldMutexLeavesTheJobStateWordPendingNotLost) {
  PortPtr port = Opened("USB003");
  BlockReader block("Global\\DUMARO_MON_SHEARD_INF_USB003");
  plat::SetClockScale(50);  // the 5 s wait takes 100 ms
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr),
         release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    HANDLE m = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, "QXLMDUMAROMUTEX_USB003");
    WaitForSingleObject(m, INFINITE);
    SetEvent(held);
    WaitForSingleObject(release, INFINITE);
    ReleaseMutex(m);
    CloseHandle(m);
  });
  WaitForSingleObject(held, INFINITE);
  SetSharedJobActive(port.get(), TRUE);
  EXPECT_EQ(block[montest::kOffJobActive], 0u);
  // The missed update is remembered as a bit in the context, not in the block.
  EXPECT_NE(port->dwSharedPending.load() & SHARED_PENDING_JOB_ACTIVE, 0u);
  SetEvent(release);
  holder.join();
  // The next update of the block writes it.
  ClearSharedDocWords(port.get());
  // Clearing the document words has nothing to do with the job state, yet it writes the pending
  // word while it has the block.
  EXPECT_EQ(block[montest::kOffJobActive], 1u);
  EXPECT_EQ(port->dwSharedPending.load(), 0u);

  // Closing while the mutex stays taken still leaves the block saying that
  // neither the job nor the port is active any more.
  SetSharedPortOpen(port.get(), TRUE);
  // Both events are still signalled from the first round. Left so, this thread would not wait for
  // the second holder, and that holder would let go of the mutex at once.
  ResetEvent(held);
  ResetEvent(release);
  std::thread holder2([&] {
    HANDLE m = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, "QXLMDUMAROMUTEX_USB003");
    WaitForSingleObject(m, INFINITE);
    SetEvent(held);
    WaitForSingleObject(release, INFINITE);
    ReleaseMutex(m);
    CloseHandle(m);
  });
  WaitForSingleObject(held, INFINITE);
  SetSharedJobActive(port.get(), FALSE);
  EXPECT_EQ(block[montest::kOffJobActive], 1u);
  // The holder still owns the mutex here, so both words are cleared without it. An ordinary update
  // would only have left them pending.
  ClearSharedAtClose(port.get());
  EXPECT_EQ(block[montest::kOffJobActive], 0u);
  EXPECT_EQ(block[montest::kOffPortOpen], 0u);
  // Released only after the checks, which therefore saw the block while the mutex was taken.
  SetEvent(release);
  holder2.join();
  CloseHandle(held);
  CloseHandle(release);
}

TEST_F(SharedBlockTest, BusyWaitGivesUpAfterTwoMinutesAndDropsTheJob) {
  PortPtr port = Opened("USB005");
  BlockReader block("Global\\DUMARO_MON_SHEARD_INF_USB005");
  // At this scale the two-minute limit takes about 120 ms.
  plat::SetClockScale(1000);
  // FALSE means that the document may go on, and the job is then marked active; TRUE means that
  // the wait was given up.
  EXPECT_FALSE(WaitWhileStatusMonitorBusy(port.get()));
  EXPECT_EQ(block[montest::kOffJobActive], 1u);

  PutWord(block.bytes(), montest::kOffMonitorBusy, 1);
  const DWORD start = GetTickCount();
  EXPECT_TRUE(WaitWhileStatusMonitorBusy(port.get()));
  // The ticks run on the scaled clock, so the full 120000 ms must have passed. The unsigned
  // difference stays right even if the counter wraps.
  EXPECT_GE(GetTickCount() - start, 120000u);
  EXPECT_EQ(block[montest::kOffJobActive], 0u);

  // Busy for a while only: the document goes on.
  std::thread freer([&] {
    // The busy word is still 1 from above. It is cleared after 30 s, well inside the limit of 120
    // s, so the wait has to notice the change and return early.
    Sleep(30000);
    PutWord(block.bytes(), montest::kOffMonitorBusy, 0);
  });
  EXPECT_FALSE(WaitWhileStatusMonitorBusy(port.get()));
  freer.join();
  EXPECT_EQ(block[montest::kOffJobActive], 1u);
}

// The block is never opened here. The calls must cope with that, let the document go on and leave
// nothing pending, as there is no block to write it to later.
TEST_F(SharedBlockTest, NoBlockNoWrites) {
  PortPtr port = Port("USB006");
  SetSharedPortOpen(port.get(), TRUE);
  ResetSharedDocument(port.get(), "x");
  EXPECT_FALSE(WaitWhileStatusMonitorBusy(port.get()));
  EXPECT_FALSE(LockSharedStatus(port.get()));
  EXPECT_EQ(port->dwSharedPending.load(), 0u);
}

TEST(SharedCodeList, MainSubZeroThenFurtherCodesThenTwoZeros) {
  // With a sub code the order is main, sub, 0, further codes, 0, 0. Without one, the zero in the
  // sub code's place is also the separator, so the second case has six entries, not seven.
  struct {
    const char* name;
    DWORD main, sub;
    std::vector<DWORD> extra;
    std::vector<DWORD> list;
  } cases[] = {
      {"with sub code", 40021, 10001, {40018, 40019}, {40021, 10001, 0, 40018, 40019, 0, 0}},
      {"SNMP table", 40021, 0, {40021, 40018}, {40021, 0, 40021, 40018, 0, 0}},
      {"no further codes", 10001, 0, {}, {10001, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD list[SHARED_LIST_ENTRIES] = {};
    const DWORD n =
        FormatSharedCodeList(c.main, c.sub, c.extra.data(), DWORD(c.extra.size()), list, SHARED_LIST_ENTRIES);
    EXPECT_EQ(std::vector<DWORD>(list, list + n), c.list);
  }
  // 251 further codes with a sub code need 256 entries: refused, not cut.
  std::vector<DWORD> many(251, 7);
  DWORD list[SHARED_LIST_ENTRIES];
  // 2 codes, 1 separator, 251 further codes and 2 closing zeros make 256. Without the sub code its
  // zero doubles as the separator and the total is 255, which just fits.
  EXPECT_EQ(FormatSharedCodeList(1, 2, many.data(), 251, list, SHARED_LIST_ENTRIES), 0u);
  EXPECT_EQ(FormatSharedCodeList(1, 0, many.data(), 251, list, SHARED_LIST_ENTRIES), 255u);
}

}  // namespace
