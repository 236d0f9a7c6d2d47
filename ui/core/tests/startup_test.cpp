/*
 * Checks what attaching the interface module sets up and what detaching takes down: the settings
 * path, the driver data host, the user paper list and the theme functions. The settings text,
 * system configuration and loader hooks must be in place before Attach, which reads them. The
 * paper list is one global block guarded by a lock; ReadList copies it out, so most checks run on
 * the copy with the lock free. Reloading replaces that block when the update number in the
 * settings has changed.
 */
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driverdata/host.h"
#include "driverdata/user_papers.h"
#include "fixture.h"
#include "ui_core/process_state.h"

namespace {

using uitest::Str;
using uitest::UiCoreTest;

// What a built list holds, read through the reader lock.
struct ListView {
  UserPaperListHeader header{};
  std::vector<UserPaperRecord> records;
  size_t blockBytes = 0;
};

// Without a block the view stays zeroed, maxId included. A block built from no papers has maxId
// 356, so the two can be told apart although both have count 0.
ListView ReadList() {
  ListView view;
  DWORD cb = 0;
  const BYTE* p = LockUserPaperList(&cb);
  if (!p) return view;
  view.blockBytes = cb;
  std::memcpy(&view.header, p, sizeof(view.header));
  for (int i = 0; i < view.header.count; ++i) {
    UserPaperRecord r;
    // The records follow the header without a gap. With a header of 6 bytes and records of 90,
    // record 2 starts at 6 + 2 * 90 = 186.
    std::memcpy(&r, p + sizeof(UserPaperListHeader) + size_t(i) * sizeof(r), sizeof(r));
    view.records.push_back(r);
  }
  UnlockUserPaperList();
  return view;
}

using StartupTest = UiCoreTest;

// Major versions 6 and 10 use the ProgramData folder, version 5 the Windows folder. The path is
// fixed during Attach, so each round sets the version first and detaches before the next.
TEST_F(StartupTest, AttachFixesTheSettingsFileByWindowsVersion) {
  struct {
    DWORD major;
    const char16_t* path;
  } cases[] = {{10, u"C:\\ProgramData\\Corvane\\Drv\\VRDX\\VRDX.INI"},
               {6, u"C:\\ProgramData\\Corvane\\Drv\\VRDX\\VRDX.INI"},
               {5, u"C:\\Windows\\VRDX.INI"}};
  for (auto& c : cases) {
    plat::SystemConfig config;
    config.osMajor = c.major;
    plat::SetSystemConfig(config);
    Attach();
    EXPECT_EQ(Str(SettingsFilePath), c.path);
    EXPECT_EQ(Str(UserPaperSection), u"UserDefPaper");
    EXPECT_EQ(g_OsVersion.dwMajorVersion, c.major);
    Detach();
  }
}

TEST_F(StartupTest, AttachRegistersTheDriverDataHost) {
  Attach();
  const DriverDataHost& host = GetDriverDataHost();
  EXPECT_EQ(host.variant, DriverVariantInterface);
  EXPECT_EQ(host.hModule, uiModule_);
  // The addresses are compared: the driver data code must take the very same critical section as
  // the interface code, not one of its own.
  EXPECT_EQ(host.lock, &DriverLock);
  EXPECT_EQ(Str(host.services.SettingsFilePath), uitest::kSettingsFile);
  EXPECT_EQ(Str(host.services.KeyPaperFormat), u"Paper%d");
  EXPECT_EQ(Str(host.services.KeyNumDefine), u"numDefine");
  EXPECT_EQ(Str(host.services.KeyPaperEntry), u"PaperEntry");
  EXPECT_EQ(Str(host.services.KeyUpdateNo), u"UpdateNo");
  EXPECT_EQ(Str(host.services.WatermarkSection), u"Watermark");
  EXPECT_EQ(host.services.StringResourceModule(), uiModule_);
  EXPECT_EQ(g_hDialogModule, uiModule_);
  Detach();
  EXPECT_EQ(GetDriverDataHost().hModule, nullptr);
}

TEST_F(StartupTest, AttachKeepsTheDllLoaded) {
  uiModule_ = LoadLibraryW(uitest::DriverPath(u"VRDX_UI.DLL").c_str());
  ASSERT_NE(uiModule_, nullptr);
  // Taken after LoadLibraryW, so the test's own reference is already part of the baseline.
  DWORD before = PlatLoaderRefCount(uiModule_);
  Attach();
  // The DLL takes one reference on itself and never gives it back.
  EXPECT_EQ(PlatLoaderRefCount(uiModule_), before + 1);
  Detach();
  EXPECT_EQ(PlatLoaderRefCount(uiModule_), before + 1);
}

struct ListCase {
  const char* name;
  std::string section;
  int count;
  // Starts at 356 and only rises, so a list holding just id 300 still reports 356.
  int maxId;
  std::vector<SHORT> ids;
};

// numDefine limits how many places of PaperEntry are walked, and an empty place uses one up
// without adding a record. For "357,,358" a numDefine of 3 reaches 358 and gives two records,
// while 2 stops after the gap and gives one. A listed id whose Paper value is empty still adds a
// record, with id 0, and does not raise maxId.
TEST_F(StartupTest, BuildsTheUserPaperListFromTheSettingsFile) {
  const ListCase cases[] = {
      {"three with trailing comma",
       "numDefine=3\r\nUpdateNo=7\r\nPaperEntry=357,358,359,\r\nPaper357=A,1000,1500,0,0\r\n"
       "Paper358=B,1100,1600,1,1\r\nPaper359=C,1200,1700,0,0\r\n",
       3,
       359,
       {357, 358, 359}},
      {"empty value counts as a zero record",
       "numDefine=2\r\nPaperEntry=357,358,\r\nPaper357=A,1000,1500,0,0\r\nPaper358=\r\n",
       2,
       357,
       {357, 0}},
      {"last id without a comma still counts",
       "numDefine=2\r\nPaperEntry=357,358\r\nPaper357=A,1000,1500,0,0\r\nPaper358=B,1100,1600,0,0\r\n",
       2,
       358,
       {357, 358}},
      {"id below 356", "numDefine=1\r\nPaperEntry=300,\r\nPaper300=Low,1000,1500,0,0\r\n", 1, 356, {300}},
      {"more defined than listed",
       "numDefine=5\r\nPaperEntry=357,\r\nPaper357=A,1000,1500,0,0\r\n",
       1,
       357,
       {357}},
      {"no papers", "numDefine=0\r\nPaperEntry=357,\r\n", 0, 356, {}},
      {"empty entry list", "numDefine=2\r\nPaperEntry=\r\n", 0, 356, {}},
      {"empty entry skipped, the walk goes on",
       "numDefine=3\r\nPaperEntry=357,,358\r\nPaper357=A,1000,1500,0,0\r\nPaper358=B,1100,1600,0,0\r\n",
       2,
       358,
       {357, 358}},
      {"empty entry takes a numDefine place",
       "numDefine=2\r\nPaperEntry=357,,358\r\nPaper357=A,1000,1500,0,0\r\nPaper358=B,1100,1600,0,0\r\n",
       1,
       357,
       {357}},
  };
  for (const ListCase& c : cases) {
    WriteSettings("[UserDefPaper]\r\n" + c.section);
    // Only the first case has an UpdateNo, so the number cannot tell the rounds apart. Dropping
    // any block still there makes Attach build from this round's text.
    if (UserPaperList) GlobalFree(UserPaperList);
    UserPaperList = nullptr;
    Attach();
    ListView v = ReadList();
    EXPECT_EQ(v.header.count, c.count) << c.name;
    EXPECT_EQ(v.header.maxId, c.maxId) << c.name;
    ASSERT_EQ(v.records.size(), c.ids.size()) << c.name;
    for (size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(v.records[i].id, c.ids[i]) << c.name;
    Detach();
  }
}

TEST_F(StartupTest, PaperValuesAreParsedField_by_field) {
  WriteSettings(
      "[UserDefPaper]\r\nnumDefine=3\r\nUpdateNo=2\r\nPaperEntry=360,361,362,\r\n"
      "Paper360=Banner Inch,2159,9000,1,1\r\n"
      "Paper361=A name of forty-five characters without comma\r\n"
      "Paper362=123456789012345678901234567890123456789012345,70000,5,0,0\r\n");
  Attach();
  ListView v = ReadList();
  ASSERT_EQ(v.records.size(), 3u);
  EXPECT_EQ(v.header.updateNo, 2);
  EXPECT_EQ(v.blockBytes, 3u * 90u + 6u);
  EXPECT_EQ(Str(v.records[0].name), u"Banner Inch");
  EXPECT_EQ(v.records[0].width, 2159);
  EXPECT_EQ(v.records[0].length, 9000);
  EXPECT_EQ(v.records[0].optionFlag, 1);
  EXPECT_EQ(v.records[0].inchUnit, 1);
  // No comma behind the name: the name runs to the end, the numbers are 0.
  EXPECT_EQ(Str(v.records[1].name), u"A name of forty-five characters without");
  EXPECT_EQ(v.records[1].width, 0);
  // Names keep 39 characters; numbers keep their low 16 bits.
  EXPECT_EQ(Str(v.records[2].name), u"123456789012345678901234567890123456789");
  // 70000 is 0x11170; its low 16 bits, 0x1170, are 4464.
  EXPECT_EQ(v.records[2].width, SHORT(70000 & 0xFFFF));
  EXPECT_EQ(v.records[2].length, 5);
  EXPECT_EQ(v.records[2].inchUnit, 0);
}

TEST_F(StartupTest, ReloadKeepsTheBlockWhileUpdateNoIsUnchanged) {
  WriteSettings(
      "[UserDefPaper]\r\nnumDefine=1\r\nUpdateNo=3\r\nPaperEntry=357,\r\nPaper357=A,1000,1500,0,0\r\n");
  Attach();
  HGLOBAL before = UserPaperList;
  ReloadUserPaperList();
  EXPECT_EQ(UserPaperList, before);
  WriteSettings(
      "[UserDefPaper]\r\nnumDefine=2\r\nUpdateNo=4\r\nPaperEntry=357,358,\r\nPaper357=A,1000,1500,0,0\r\n"
      "Paper358=B,1100,1600,0,0\r\n");
  ReloadUserPaperList();
  // A new block may get the address of the old one, so the pointer is not compared with before;
  // the count and update number show that the list was rebuilt.
  EXPECT_NE(UserPaperList, nullptr);
  ListView v = ReadList();
  EXPECT_EQ(v.header.count, 2);
  EXPECT_EQ(v.header.updateNo, 4);
}

TEST_F(StartupTest, ReloadReadsAsLongAListAsStartUp) {
  // 130 ids of five characters: 650 characters, more than a 512-character
  // buffer would hold.
  std::string entries, papers;
  for (int i = 0; i < 130; ++i) {
    std::string id = std::to_string(1000 + i);
    entries += id + ",";
    papers += "Paper" + id + "=P" + id + ",1000,1500,0,0\r\n";
  }
  WriteSettings("[UserDefPaper]\r\nnumDefine=130\r\nUpdateNo=1\r\nPaperEntry=" + entries + "\r\n" + papers);
  Attach();
  EXPECT_EQ(ReadList().header.count, 130);
  // UpdateNo must differ from the first text, or the reload would keep the old block and the long
  // list would not be read again.
  WriteSettings("[UserDefPaper]\r\nnumDefine=130\r\nUpdateNo=2\r\nPaperEntry=" + entries + "\r\n" + papers);
  ReloadUserPaperList();
  ListView v = ReadList();
  EXPECT_EQ(v.header.count, 130);
  EXPECT_EQ(v.header.maxId, 1129);
  EXPECT_EQ(v.records[129].id, 1129);
}

TEST_F(StartupTest, ReloadWaitsForReadersOfTheBlock) {
  WriteSettings(
      "[UserDefPaper]\r\nnumDefine=1\r\nUpdateNo=1\r\nPaperEntry=357,\r\nPaper357=Old,1000,1500,0,0\r\n");
  Attach();
  DWORD cb = 0;
  const BYTE* held = LockUserPaperList(&cb);
  ASSERT_NE(held, nullptr);
  WriteSettings(
      "[UserDefPaper]\r\nnumDefine=1\r\nUpdateNo=2\r\nPaperEntry=358,\r\nPaper358=New,1100,1600,0,0\r\n");

  std::atomic<bool> reloaded{false};
  // Until the join, checks use EXPECT: an ASSERT would return with the thread still joinable, and
  // its destructor would end the process.
  std::thread writer([&] {
    ReloadUserPaperList();
    reloaded = true;
  });
  // Gives the writer time to run into the lock. A slow start cannot fail the check, since reloaded
  // is false until then anyway.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(reloaded.load());
  // The block the reader holds is still the old, whole one.
  UserPaperRecord r;
  std::memcpy(&r, held + sizeof(UserPaperListHeader), sizeof(r));
  EXPECT_EQ(r.id, 357);
  EXPECT_EQ(Str(r.name), u"Old");
  // Must come before the join; the writer waits for this lock, so joining first would hang.
  UnlockUserPaperList();
  writer.join();
  EXPECT_TRUE(reloaded.load());
  ListView v = ReadList();
  ASSERT_EQ(v.records.size(), 1u);
  EXPECT_EQ(v.records[0].id, 358);
}

TEST_F(StartupTest, QueryReadsTheListThroughTheInterface) {
  WriteSettings(
      "[UserDefPaper]\r\nnumDefine=2\r\nUpdateNo=1\r\nPaperEntry=357,358\r\nPaper357=A,1000,1500,0,0\r\n"
      "Paper358=B,1100,1600,1,0\r\n");
  Attach();
  SHORT ids[4] = {};
  EXPECT_EQ(QueryUserPaperList(nullptr, UPQ_ID, ids, sizeof(ids), 0, FALSE, nullptr), 2);
  EXPECT_EQ(ids[0], 357);
  EXPECT_EQ(ids[1], 358);
  SHORT envelope = -1;
  // Paper358 ends in 1,0, so an answer of 1 comes from the fourth field, not the fifth. The start
  // value -1 shows that the query wrote it.
  EXPECT_EQ(QueryUserPaperList(nullptr, UPQ_ENVELOPE, &envelope, sizeof(envelope), 358, FALSE, nullptr), 0);
  EXPECT_EQ(envelope, 1);
  // The query leaves the lock free for other threads.
  std::thread other([] {
    // A critical section lets its owner enter again, so only a different thread can tell whether
    // it was left.
    EXPECT_TRUE(TryEnterCriticalSection(&DriverLock));
    LeaveCriticalSection(&DriverLock);
  });
  other.join();
}

// Only its address is used, to be found and compared. Its signature does not fit the real
// functions, so it must not be called through their pointers.
void WINAPI FakeExport() {}

struct ThemeCase {
  const char* name;
  bool user32;
  // -1 leaves uxtheme.dll undeclared, whereas 0 would declare it with no functions.
  int uxExports;  // how many of the six theme functions exist
  int available;
  bool tracking;
};

// The theme functions count only as a full set. With five of six, mouse tracking is dropped too,
// although user32 offers it; without user32, themes still work and only tracking is absent.
TEST_F(StartupTest, ThemesNeedAllSixFunctions) {
  const char* themeNames[] = {"OpenThemeData",       "CloseThemeData",
                              "DrawThemeBackground", "GetThemeBackgroundContentRect",
                              "DrawThemeText",       "DrawThemeEdge"};
  const ThemeCase cases[] = {
      {"nothing present", false, -1, 0, false},
      {"all present", true, 6, 1, true},
      {"one theme function missing", true, 5, 0, false},
      {"no user32", false, 6, 1, false},
  };
  for (const ThemeCase& c : cases) {
    PlatLoaderResetHooks();
    PLAT_EXPORT track{"TrackMouseEvent", FakeExport};
    if (c.user32) PlatLoaderDeclareSystemModule(u"user32.dll", &track, 1);
    std::vector<PLAT_EXPORT> exports;
    // Takes the names in order, so a count of 5 leaves out DrawThemeEdge.
    for (int i = 0; i < c.uxExports; ++i) exports.push_back({themeNames[i], FakeExport});
    if (c.uxExports >= 0)
      PlatLoaderDeclareSystemModule(u"uxtheme.dll", exports.data(), DWORD(exports.size()));
    Attach();
    EXPECT_EQ(themesAvailable, c.available) << c.name;
    EXPECT_EQ(pfnTrackMouseEvent != nullptr, c.tracking) << c.name;
    if (c.available) {
      EXPECT_EQ(reinterpret_cast<void*>(ThemeFunctions.pfnDrawThemeEdge),
                reinterpret_cast<void*>(FakeExport));
    } else if (c.uxExports >= 0) {
      // Both libraries are let go again.
      EXPECT_EQ(PlatLoaderLoadCount(u"uxtheme.dll"), PlatLoaderFreeCount(u"uxtheme.dll")) << c.name;
      EXPECT_EQ(PlatLoaderLoadCount(u"user32.dll"), PlatLoaderFreeCount(u"user32.dll")) << c.name;
    }
    Detach();
    EXPECT_EQ(themesAvailable, 0);
    EXPECT_EQ(pfnTrackMouseEvent, nullptr);
    // For the rounds with themes this is the first look at the counts: the library stays loaded
    // while attached and is released by Detach.
    EXPECT_EQ(PlatLoaderLoadCount(u"uxtheme.dll"), PlatLoaderFreeCount(u"uxtheme.dll")) << c.name;
  }
}

}  // namespace
