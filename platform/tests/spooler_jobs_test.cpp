// Print jobs: documents spooled through a printer handle, their bytes and
// write sizes, the job queries and controls, cancellation seen by other
// handles and processes.
#include "platform/internal/spooler_jobs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/internal/loader_hooks.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"

namespace fs = std::filesystem;

namespace {

// The term i * 31 alone repeats every 256 bytes, so i >> 8 shifts each block of 256 by one, and a
// lost, doubled or misplaced chunk shows in a comparison. With seed 1, byte 0 is 7, byte 1 is 38
// and byte 256 is 8; the second 4096-byte chunk starts with 23.
std::vector<BYTE> Pattern(size_t n, unsigned seed) {
  std::vector<BYTE> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = BYTE((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
  return b;
}

// A printer installed from stand-in files (nothing built is needed).
class SpoolerJobsTest : public plat_testing::DriverTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override {
    char pattern[] = "/tmp/vrdx-jobs-src-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    src_ = made ? made : "";
    fs::create_directories(src_ + "/bin");
    fs::create_directories(src_ + "/testdata/models");
    for (const char* f : {"bin/VRDX_UI.DLL", "bin/VRDX_UM.DLL", "testdata/VRDX.DAT"})
      std::ofstream(src_ + "/" + f) << f;
    plat_testing::DriverInstallOptions o;
    o.binDir = src_ + "/bin";
    o.testdataDir = src_ + "/testdata";
    return o;
  }
  // The hooks are reset here since the short-write test ends with its limit still set. A handle
  // closed through Close has already left handles_, so none is closed twice.
  void TearDown() override {
    PlatSpoolerResetHooks();
    for (HANDLE h : handles_) ClosePrinter(h);
    if (!src_.empty()) fs::remove_all(src_);
  }

  // The handle goes into handles_, so a test may leave it open and TearDown closes it. A refused
  // open fails the test without stopping it, and the caller gets null.
  HANDLE Open(DWORD access = PRINTER_ALL_ACCESS) {
    std::u16string name = kPrinterName;
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, &d));
    if (h) handles_.push_back(h);
    return h;
  }
  void Close(HANDLE h) {
    std::erase(handles_, h);
    EXPECT_TRUE(ClosePrinter(h));
  }

  // Returns the job id, or 0 on failure, unchecked. The name sits in a local string that is gone
  // after the return, so later queries must find the spooler's own copy. The null datatype is read
  // back as RAW.
  DWORD StartDoc(HANDLE h, const char16_t* name) {
    std::u16string doc = name;
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
  }

  // Writes all bytes, looping over short writes as a driver does.
  void WriteAll(HANDLE h, const std::vector<BYTE>& bytes, DWORD chunk) {
    // The position moves by what was accepted, not by what was offered. With a limit of 1000 bytes
    // a call, 3096 bytes go out as 1000, 1000, 1000 and 96.
    for (size_t pos = 0; pos < bytes.size();) {
      DWORD n = DWORD(std::min<size_t>(chunk, bytes.size() - pos)), written = 0;
      ASSERT_TRUE(WritePrinter(h, const_cast<BYTE*>(bytes.data() + pos), n, &written));
      // A call that succeeds with nothing written would keep this loop going for good. The fatal
      // assertion leaves only this helper; the calling test goes on.
      ASSERT_GT(written, 0u);
      pos += written;
    }
  }

  // The hook answers with a Windows path, which root_.Host turns into the host's. This also works
  // while the document is open, as the write-fault test needs. The result is empty both for an
  // empty file and when the hook refuses.
  std::vector<BYTE> SpoolBytes(HANDLE h, DWORD job) {
    WCHAR path[MAX_PATH];
    if (!PlatSpoolerGetJobSpoolFile(h, job, path, MAX_PATH)) return {};
    std::ifstream in(root_.Host(path), std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Unlike the Win32 queries that go through Fetch, this hook succeeds with a null buffer and just
  // gives the count; the second call fills exactly that many sizes, in call order.
  std::vector<DWORD> Writes(HANDLE h, DWORD job) {
    DWORD count = 0;
    EXPECT_TRUE(PlatSpoolerGetJobWrites(h, job, nullptr, 0, &count));
    std::vector<DWORD> sizes(count);
    EXPECT_TRUE(PlatSpoolerGetJobWrites(h, job, sizes.data(), count, &count));
    return sizes;
  }

  // A structure through the two-call protocol, checking the protocol.
  std::vector<BYTE> Fetch(const std::function<BOOL(LPBYTE, DWORD, LPDWORD)>& call) {
    // Three calls are made: without a buffer, with one byte too few, and with the exact size. Use
    // this only where there is something to return, as an empty answer needs no buffer, so the
    // first call would succeed and needed - 1 would wrap.
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_FALSE(call(nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buf(needed);
    DWORD again = 0;
    EXPECT_FALSE(call(buf.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(call(buf.data(), needed, &again));
    return buf;
  }

  // The structure is returned by value, but its string pointers still lead into buf, so the caller
  // has to keep buf alive and unchanged while reading them. Status can drop its buffer because it
  // returns a plain number.
  JOB_INFO_2W Job2(HANDLE h, DWORD job, std::vector<BYTE>& buf) {
    buf = Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetJobW(h, job, 2, b, cb, need); });
    return *reinterpret_cast<JOB_INFO_2W*>(buf.data());
  }

  DWORD Status(HANDLE h, DWORD job) {
    std::vector<BYTE> buf;
    return Job2(h, job, buf).Status;
  }

  std::vector<DWORD> Controls(HANDLE h, DWORD job) {
    DWORD count = 0;
    EXPECT_TRUE(PlatSpoolerGetJobControls(h, job, nullptr, 0, &count));
    std::vector<DWORD> commands(count);
    EXPECT_TRUE(PlatSpoolerGetJobControls(h, job, commands.data(), count, &count));
    return commands;
  }

  // Mutable because InstallOptions is const and yet has to note the directory it made.
  mutable std::string src_;
  std::vector<HANDLE> handles_;
};

// The 8292 bytes go out as two full chunks and a rest of 100. The second page adds a write of 0
// bytes, so the list of writes has four entries while the file holds only the data of three.
TEST_F(SpoolerJobsTest, DocumentBytesAreKeptWholeWithTheSizeOfEachWrite) {
  HANDLE h = Open();
  DWORD job = StartDoc(h, u"Quarterly report");
  ASSERT_NE(job, 0u);
  std::vector<BYTE> bytes = Pattern(2 * 4096 + 100, 1);
  ASSERT_TRUE(StartPagePrinter(h));
  WriteAll(h, bytes, 4096);
  ASSERT_TRUE(EndPagePrinter(h));
  EXPECT_EQ(Status(h, job), DWORD(JOB_STATUS_SPOOLING));
  ASSERT_TRUE(StartPagePrinter(h));
  DWORD written = 7;
  EXPECT_TRUE(WritePrinter(h, nullptr, 0, &written));  // an empty write is a call too
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(EndPagePrinter(h));
  ASSERT_TRUE(EndDocPrinter(h));

  EXPECT_EQ(SpoolBytes(h, job), bytes);
  EXPECT_EQ(Writes(h, job), (std::vector<DWORD>{4096, 4096, 100, 0}));
  std::vector<BYTE> buf;
  JOB_INFO_2W info = Job2(h, job, buf);
  EXPECT_EQ(info.JobId, job);
  EXPECT_EQ(std::u16string(info.pPrinterName), kPrinterName);
  EXPECT_EQ(std::u16string(info.pDocument), u"Quarterly report");
  EXPECT_EQ(std::u16string(info.pDatatype), u"RAW");
  EXPECT_EQ(std::u16string(info.pDriverName), u"Kalto-C Color");
  EXPECT_EQ(std::u16string(info.pPrintProcessor), u"winprint");
  EXPECT_EQ(info.pStatus, nullptr);
  EXPECT_EQ(info.Status, 0u);  // waits in its spool file
  // Pages are counted by the page calls, not by content, so the second one counts though it holds
  // no bytes.
  EXPECT_EQ(info.TotalPages, 2u);
  EXPECT_EQ(info.Size, DWORD(bytes.size()));
  EXPECT_EQ(info.Position, 1u);
  EXPECT_EQ(info.Priority, DWORD(DEF_PRIORITY));
  EXPECT_GE(info.Submitted.wYear, 2000);
}

struct DocLevelCase {
  const char* name;
  DWORD level;
  DWORD mode;
  DWORD error;  // 0: the document starts
};

// An accepted row must give a new job id, keep the caller's datatype and block a second start on
// the same handle until the document ends. A refused row must return 0 and leave its own error
// code.
TEST_F(SpoolerJobsTest, DocumentInfoLevels) {
  const DocLevelCase cases[] = {
      {"level 1", 1, 0, 0},
      {"level 2", 2, 0, 0},
      {"level 3 with a channel", 3, DI_CHANNEL, 0},
      {"level 2 reading a spool job", 2, DI_READ_SPOOL_JOB, ERROR_NOT_SUPPORTED},
      {"level 4", 4, 0, ERROR_INVALID_LEVEL},
  };
  std::vector<DWORD> ids;
  for (const DocLevelCase& c : cases) {
    HANDLE h = Open();
    std::u16string doc = u"Doc", type = u"NT EMF 1.008";
    // The three pointers at the front make up a whole level 1 structure, so one variable serves
    // levels 1 to 3.
    DOC_INFO_3W info{doc.data(), nullptr, type.data(), c.mode};  // level 2's dwMode lies at the same place
    SetLastError(0);
    DWORD job = StartDocPrinterW(h, c.level, reinterpret_cast<LPBYTE>(&info));
    if (c.error) {
      EXPECT_EQ(job, 0u) << c.name;
      EXPECT_EQ(GetLastError(), c.error) << c.name;
      continue;
    }
    ASSERT_NE(job, 0u) << c.name;
    for (DWORD other : ids) EXPECT_NE(job, other) << c.name;
    ids.push_back(job);
    std::vector<BYTE> buf;
    EXPECT_EQ(std::u16string(Job2(h, job, buf).pDatatype), u"NT EMF 1.008") << c.name;
    // One document at a time on a handle.
    EXPECT_EQ(StartDocPrinterW(h, c.level, reinterpret_cast<LPBYTE>(&info)), 0u) << c.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_STATE)) << c.name;
    EXPECT_TRUE(EndDocPrinter(h)) << c.name;
  }
  HANDLE h = Open();
  EXPECT_EQ(StartDocPrinterW(h, 1, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // This handle has the administer right but not PRINTER_ACCESS_USE, which starting a document
  // needs.
  HANDLE readOnly = Open(PRINTER_ACCESS_ADMINISTER);
  std::u16string doc = u"Doc";
  DOC_INFO_1W one{doc.data(), nullptr, nullptr};
  EXPECT_EQ(StartDocPrinterW(readOnly, 1, reinterpret_cast<LPBYTE>(&one)), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(SpoolerJobsTest, DocumentCallsNeedAStartedDocument) {
  HANDLE h = Open();
  BYTE b = 0;
  DWORD written = 0;
  const std::pair<const char*, std::function<BOOL()>> calls[] = {
      {"StartPagePrinter", [&] { return StartPagePrinter(h); }},
      {"EndPagePrinter", [&] { return EndPagePrinter(h); }},
      {"WritePrinter", [&] { return WritePrinter(h, &b, 1, &written); }},
      {"EndDocPrinter", [&] { return EndDocPrinter(h); }},
      {"AbortPrinter", [&] { return AbortPrinter(h); }},
  };
  for (const auto& [name, call] : calls) {
    SetLastError(0);
    EXPECT_FALSE(call()) << name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC)) << name;
  }
  EXPECT_FALSE(WritePrinter(nullptr, &b, 1, &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // On a good handle the null structure would give ERROR_INVALID_PARAMETER, so this also shows
  // that the handle is checked first.
  EXPECT_EQ(StartDocPrinterW(reinterpret_cast<HANDLE>(8), 1, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(SpoolerJobsTest, WriteFaultsFromACallOnAndShortWrites) {
  HANDLE h = Open();
  DWORD job = StartDoc(h, u"Faults");
  std::vector<BYTE> chunk = Pattern(4096, 2);
  // The count starts at 1: writes 1 and 2 pass, the third and later ones fail. Refused writes must
  // leave neither an entry in the list nor bytes in the file.
  PlatSpoolerFailWritesFrom(3, ERROR_NOT_READY);
  DWORD written = 0;
  EXPECT_TRUE(WritePrinter(h, chunk.data(), 4096, &written));
  EXPECT_TRUE(WritePrinter(h, chunk.data(), 4096, &written));
  for (int call = 3; call <= 4; ++call) {
    SetLastError(0);
    EXPECT_FALSE(WritePrinter(h, chunk.data(), 4096, &written)) << call;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_READY)) << call;
    EXPECT_EQ(written, 0u) << call;
  }
  EXPECT_EQ(Writes(h, job), (std::vector<DWORD>{4096, 4096}));
  EXPECT_EQ(SpoolBytes(h, job).size(), 8192u);
  EXPECT_TRUE(EndDocPrinter(h));

  // Each job counts its own calls.
  PlatSpoolerFailWritesFrom(0, 0);
  // The call above clears the fault first; left set, it would also fail the third write of this
  // job. From here a write accepts 1000 bytes at most, so 4096 bytes take five calls.
  PlatSpoolerLimitWrites(1000);
  job = StartDoc(h, u"Short writes");
  std::vector<BYTE> bytes = Pattern(4096, 3);
  EXPECT_TRUE(WritePrinter(h, bytes.data(), 4096, &written));
  EXPECT_EQ(written, 1000u);
  WriteAll(h, std::vector<BYTE>(bytes.begin() + 1000, bytes.end()), 4096);
  EXPECT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(Writes(h, job), (std::vector<DWORD>{1000, 1000, 1000, 1000, 96}));
  EXPECT_EQ(SpoolBytes(h, job), bytes);
}

// A cancelled job with an open document isn't removed at once. It is marked as deleting, the
// writer's calls fail with ERROR_PRINT_CANCELLED, and job and spool file go when the writer ends
// the document.
TEST_F(SpoolerJobsTest, CancelFromAnotherHandleStopsTheDocument) {
  HANDLE writer = Open();
  HANDLE admin = Open();
  DWORD job = StartDoc(writer, u"To cancel");
  std::vector<BYTE> chunk = Pattern(4096, 4);
  WriteAll(writer, chunk, 4096);
  EXPECT_FALSE(PlatSpoolerIsJobCancelled(writer));
  ASSERT_TRUE(SetJobW(admin, job, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_TRUE(PlatSpoolerIsJobCancelled(writer));
  EXPECT_TRUE(PlatSpoolerIsJobIdCancelled(admin, job));
  EXPECT_EQ(Status(admin, job), DWORD(JOB_STATUS_SPOOLING | JOB_STATUS_DELETING));
  DWORD written = 0;
  SetLastError(0);
  EXPECT_FALSE(WritePrinter(writer, chunk.data(), 4096, &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  EXPECT_FALSE(StartPagePrinter(writer));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  // The path is fetched now because the job is gone by the time the file is looked for.
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(PlatSpoolerGetJobSpoolFile(admin, job, path, MAX_PATH));
  // The cancelled job is deleted when its document ends.
  EXPECT_TRUE(EndDocPrinter(writer));
  EXPECT_FALSE(PlatSpoolerIsJobCancelled(writer));
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(admin, job, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(fs::exists(root_.Host(path)));
}

// With no document open there is no writer to wait for, so job and spool file are gone as soon as
// SetJobW returns, not at a later EndDocPrinter.
TEST_F(SpoolerJobsTest, CancelOfAWaitingJobDeletesIt) {
  HANDLE h = Open();
  DWORD job = StartDoc(h, u"Waiting");
  EXPECT_TRUE(EndDocPrinter(h));
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(PlatSpoolerGetJobSpoolFile(h, job, path, MAX_PATH));
  ASSERT_TRUE(SetJobW(h, job, 0, nullptr, JOB_CONTROL_DELETE));
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(h, job, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(fs::exists(root_.Host(path)));
}

// AbortPrinter removes job and file at once, yet the handle stays inside the dead document: until
// EndDocPrinter, a write reports ERROR_PRINT_CANCELLED and not ERROR_SPL_NO_STARTDOC.
TEST_F(SpoolerJobsTest, AbortPrinterDeletesTheJobAndReportsItCancelled) {
  HANDLE h = Open();
  DWORD job = StartDoc(h, u"Aborted");
  WriteAll(h, Pattern(100, 5), 4096);
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(PlatSpoolerGetJobSpoolFile(h, job, path, MAX_PATH));
  EXPECT_TRUE(AbortPrinter(h));
  EXPECT_TRUE(PlatSpoolerIsJobCancelled(h));
  EXPECT_FALSE(fs::exists(root_.Host(path)));
  DWORD needed = 0, written = 0;
  EXPECT_FALSE(GetJobW(h, job, 1, nullptr, 0, &needed));
  BYTE b = 0;
  EXPECT_FALSE(WritePrinter(h, &b, 1, &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  EXPECT_TRUE(EndDocPrinter(h));
  EXPECT_FALSE(PlatSpoolerIsJobCancelled(h));
  // The handle takes a new document afterwards.
  EXPECT_NE(StartDoc(h, u"Next"), 0u);
}

// Another process of the same root: it sees the job and cancels it.
TEST_F(SpoolerJobsTest, JobsAreSharedWithOtherProcessesOfTheRoot) {
  HANDLE writer = Open();
  DWORD job = StartDoc(writer, u"Shared");
  WriteAll(writer, Pattern(5000, 6), 4096);
  // Empties the stdio buffers before the fork, so the child gets no copy of pending output that
  // could be printed twice.
  fflush(nullptr);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child reports by exit code, as gtest results would stay in its own memory: 10 for a failed
  // open, 11 for a wrong list, 12 for another job id, 13 for a refused cancel, 0 for success.
  // Leaving through _exit skips exit handlers and fixture clean-up that belong to the parent.
  if (pid == 0) {
    std::u16string name = kPrinterName;
    HANDLE h = nullptr;
    int code = 0;
    if (!OpenPrinterW(name.data(), &h, nullptr)) ::_exit(10);
    DWORD needed = 0, count = 0;
    EnumJobsW(h, 0, 10, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed ? needed : 1);
    if (!EnumJobsW(h, 0, 10, 1, buf.data(), needed, &needed, &count) || count != 1)
      code = 11;
    else if (reinterpret_cast<JOB_INFO_1W*>(buf.data())->JobId != job)
      code = 12;
    else if (!SetJobW(h, job, 0, nullptr, JOB_CONTROL_CANCEL))
      code = 13;
    ClosePrinter(h);
    ::_exit(code);
  }
  int status = 0;
  // Waiting puts the child's cancel before the checks below. They use a handle opened before the
  // fork, so the writer has to learn of the cancel from shared state and not from its own memory.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(PlatSpoolerIsJobCancelled(writer));
  BYTE b = 0;
  DWORD written = 0;
  EXPECT_FALSE(WritePrinter(writer, &b, 1, &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
}

TEST_F(SpoolerJobsTest, SetJobTakesInfoAndRecordsCommands) {
  HANDLE h = Open();
  DWORD job = StartDoc(h, u"Original");
  std::u16string doc = u"Renamed", status = u"Waiting for paper";
  JOB_INFO_1W info{};
  info.pDocument = doc.data();
  info.pStatus = status.data();
  info.Priority = 50;
  ASSERT_TRUE(SetJobW(h, job, 1, reinterpret_cast<LPBYTE>(&info), 0));
  std::vector<BYTE> buf;
  JOB_INFO_2W two = Job2(h, job, buf);
  EXPECT_EQ(std::u16string(two.pDocument), u"Renamed");
  EXPECT_EQ(std::u16string(two.pStatus), u"Waiting for paper");
  EXPECT_EQ(two.Priority, 50u);
  info.Priority = 0;
  EXPECT_FALSE(SetJobW(h, job, 1, reinterpret_cast<LPBYTE>(&info), 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRIORITY));

  // The steps run in order on one job, each from the state the one before left, so RESUME must
  // clear the paused bit and RELEASE the retained one. RESTART stands last; a row after it would
  // have to allow for its bit.
  struct {
    DWORD command;
    DWORD status;  // besides spooling
  } steps[] = {
      {JOB_CONTROL_PAUSE, JOB_STATUS_PAUSED},    {JOB_CONTROL_RESUME, 0},
      {JOB_CONTROL_RETAIN, JOB_STATUS_RETAINED}, {JOB_CONTROL_RELEASE, 0},
      {JOB_CONTROL_SENT_TO_PRINTER, 0},          {JOB_CONTROL_LAST_PAGE_EJECTED, 0},
      {JOB_CONTROL_RESTART, JOB_STATUS_RESTART},
  };
  std::vector<DWORD> recorded;
  for (const auto& s : steps) {
    ASSERT_TRUE(SetJobW(h, job, 0, nullptr, s.command)) << s.command;
    EXPECT_EQ(Status(h, job), s.status | JOB_STATUS_SPOOLING) << s.command;
    recorded.push_back(s.command);
  }
  EXPECT_FALSE(SetJobW(h, job, 0, nullptr, 77));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // Neither the refused command 77 nor the level 1 calls with command 0 may appear in this list.
  EXPECT_EQ(Controls(h, job), recorded);
  EXPECT_FALSE(SetJobW(h, job + 1000, 0, nullptr, JOB_CONTROL_PAUSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetJobW(h, job, 3, reinterpret_cast<LPBYTE>(&info), 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
}

TEST_F(SpoolerJobsTest, EnumJobsListsInIdOrderInBothCharacterSets) {
  HANDLE h = Open();
  // A printer default DEVMODE travels with each job.
  std::vector<BYTE> pi =
      Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 2, b, cb, need); });
  std::vector<BYTE> devmode(220 + 8, 0);
  const char16_t device[] = u"Kalto";
  std::memcpy(devmode.data(), device, sizeof device);
  // The wide device name takes 64 bytes and two version words follow, which puts dmSize at 68.
  // Both sizes fit in the low byte of their little-endian words.
  devmode[68] = 220;  // dmSize
  devmode[70] = 8;    // dmDriverExtra
  reinterpret_cast<PRINTER_INFO_2W*>(pi.data())->pDevMode =
      reinterpret_cast<struct _devicemodeW*>(devmode.data());
  ASSERT_TRUE(SetPrinterW(h, 2, pi.data(), 0));

  std::vector<DWORD> ids;
  std::vector<HANDLE> docs;
  // A handle holds one document at a time, so three open jobs need three handles.
  for (const char16_t* name : {u"First", u"Second", u"Third"}) {
    HANDLE d = Open();
    ids.push_back(StartDoc(d, name));
    docs.push_back(d);
  }
  DWORD count = 0;
  std::vector<BYTE> buf =
      Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return EnumJobsW(h, 1, 5, 1, b, cb, need, &count); });
  // Index 1 skips the first job and the limit of 5 exceeds what is left, so two come back. Their
  // positions stay 2 and 3, counted over the whole queue and not over the answer.
  ASSERT_EQ(count, 2u);
  const auto* ones = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  EXPECT_EQ(ones[0].JobId, ids[1]);
  EXPECT_EQ(std::u16string(ones[0].pDocument), u"Second");
  EXPECT_EQ(ones[0].Position, 2u);
  EXPECT_EQ(ones[1].JobId, ids[2]);
  EXPECT_EQ(ones[1].Position, 3u);

  DWORD needed = 0;
  std::vector<BYTE> narrow;
  ASSERT_FALSE(EnumJobsA(h, 0, 1, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  narrow.resize(needed);
  ASSERT_TRUE(EnumJobsA(h, 0, 1, 2, narrow.data(), needed, &needed, &count));
  ASSERT_EQ(count, 1u);
  const auto* a = reinterpret_cast<const JOB_INFO_2A*>(narrow.data());
  EXPECT_EQ(a->JobId, ids[0]);
  EXPECT_STREQ(a->pDocument, "First");
  EXPECT_STREQ(a->pPrintProcessor, "winprint");
  ASSERT_NE(a->pDevMode, nullptr);
  const BYTE* dmA = reinterpret_cast<const BYTE*>(a->pDevMode);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dmA)), "Kalto");
  // Two names of 32 characters shrink from 64 to 32 bytes each, so 220 becomes 156. The word
  // itself moves to offset 36, after a 32-byte name and two version words.
  EXPECT_EQ(dmA[36] | dmA[37] << 8, 220 - 64);  // dmSize of the narrow form
  EXPECT_GE(dmA, narrow.data());
  EXPECT_LT(dmA, narrow.data() + narrow.size());

  // Nothing beyond the last job: an empty list needs no buffer.
  EXPECT_TRUE(EnumJobsW(h, 3, 5, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(needed, 0u);
  EXPECT_FALSE(EnumJobsW(h, 0, 5, 3, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
}

// Closing ends the document as EndDocPrinter would: the job leaves the spooling state and waits
// with its bytes whole. A second handle has to ask, as the first is gone.
TEST_F(SpoolerJobsTest, ClosingAHandleEndsItsDocument) {
  HANDLE h = Open();
  DWORD job = StartDoc(h, u"Left open");
  WriteAll(h, Pattern(10, 7), 4096);
  Close(h);
  HANDLE other = Open();
  EXPECT_EQ(Status(other, job), 0u);
  EXPECT_EQ(SpoolBytes(other, job), Pattern(10, 7));
}

}  // namespace
