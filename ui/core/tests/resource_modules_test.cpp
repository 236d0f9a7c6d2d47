/*
 * Checks how resources are chosen by language: the priority list built from the user's locale and
 * the registry, the id offset of each language within a module, and the strings, dialogs and file
 * names found with them. Loading a module normally takes a slot in ResourceModuleTable, whose
 * entries hold the offsets to try in turn; look-ups go through that slot, and a module without one
 * gets a plain look-up. The tests therefore set locale and registry first and load afterwards.
 * Freeing a module gives its slot back.
 */
#include "ui_core/resource_modules.h"

#include <string>
#include <vector>

#include "fixture.h"
#include "ui_core/process_state.h"

namespace {

using uitest::DriverPath;
using uitest::Str;
using uitest::UiCoreTest;

class ResourceModulesTest : public UiCoreTest {
 protected:
  void SetUp() override {
    UiCoreTest::SetUp();
    Attach();
  }
  // The returned count leaves out the end mark, so list[n] must be that mark and the vector holds
  // the languages alone.
  std::vector<int> List() {
    INT list[LANGUAGE_LIST_ENTRIES];
    int n = BuildLanguagePriorityList(list);
    EXPECT_EQ(list[n], LANGUAGE_LIST_END);
    return std::vector<int>(list, list + n);
  }
  std::u16string Text(HMODULE h, UINT id) {
    WCHAR out[64] = u"<none>";
    int n = LoadLocalizedString(h, id, out, 64);
    return n ? Str(out) : u"<none>";
  }
};

struct ListCase {
  const char* name;
  LCID user;
  int languageId;  // registry "LanguageID", 0 for none
  int defaultId;   // registry "DefaultLanguageID", 0 for none
  std::vector<int> list;
};

// The list holds the user's language, its primary form and English, and repeats are kept. Canadian
// French 0x0C0C is 3084, its primary form 0x040C is 1036, then comes 1033. A registry LanguageID
// goes in front with its own primary form, and a DefaultLanguageID just before the final English.
TEST_F(ResourceModulesTest, LanguageListOrder) {
  const ListCase cases[] = {
      {"English user", 0x0409, 0, 0, {1033, 1033, 1033}},
      {"UK user", 0x0809, 0, 0, {2057, 1033, 1033}},
      {"German user", 0x0407, 0, 0, {1031, 1031, 1033}},
      {"Canadian French user", 0x0C0C, 0, 0, {3084, 1036, 1033}},
      {"redirected to Japanese", 0x0409, 0x0411, 0, {1041, 1041, 1033, 1033, 1033}},
      {"with a default language", 0x0809, 0, 0x0407, {2057, 1033, 1031, 1033}},
      {"unknown languages are skipped", 0x0409, 0x7777, 0x7777, {1033, 1033, 1033}},
  };
  for (const ListCase& c : cases) {
    // Each row starts without the key; the values of the redirected row would otherwise carry over
    // into the next.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, LANGUAGE_KEY);
    if (c.languageId) SetRegistryDword(LANGUAGE_KEY, u"LanguageID", DWORD(c.languageId));
    if (c.defaultId) SetRegistryDword(LANGUAGE_KEY, u"DefaultLanguageID", DWORD(c.defaultId));
    UseLocale(c.user);
    EXPECT_EQ(List(), c.list) << c.name;
  }
}

TEST_F(ResourceModulesTest, IdOffsetsFromTheTableOrTheRegistry) {
  struct {
    LANGID lang;
    int offset;
  } cases[] = {{1033, 0},      {1041, 1000},  {2057, 4000}, {1031, 7000},
               {0x0C07, 7000}, {1042, 24000}, {0x0436, 0},  {2052, 22000}};
  // A language without its own entry is looked up by its primary form: 0x0C07 gets the 7000 of
  // 0x0407. One with neither, such as 0x0436, gets 0.
  for (auto& c : cases) EXPECT_EQ(GetLanguageIdOffset(c.lang, u"C:\\X\\VRDXSLOC.DLL"), c.offset) << c.lang;
  std::u16string key = std::u16string(LANGUAGE_KEY) + u"\\C:\\X\\VRDXSLOC.DLL";
  // The override sits under a key named after the module's path, with the decimal language id as
  // value name. Only the low 16 bits count, so 0x12345 reads as 0x2345.
  SetRegistryDword(key.c_str(), u"1041", 0x12345);
  SetRegistryDword(key.c_str(), u"1031", 500);
  EXPECT_EQ(GetLanguageIdOffset(1041, u"C:\\X\\VRDXSLOC.DLL"), 0x2345);
  EXPECT_EQ(GetLanguageIdOffset(0x0807, u"C:\\X\\VRDXSLOC.DLL"), 500);  // by its primary form
  // French has no override here, so the built-in table still answers; the same goes for the module
  // under another path below.
  EXPECT_EQ(GetLanguageIdOffset(1036, u"C:\\X\\VRDXSLOC.DLL"), 6000);
  EXPECT_EQ(GetLanguageIdOffset(1041, u"C:\\Y\\OTHER.DLL"), 1000);
}

struct StringCase {
  const char16_t* file;
  LCID user;
  int multiLanguage;       // -1: no slot
  const char16_t* letter;  // string 305
};

// For a German user, string 305 is sought at 305 + 7000 = 7305 in a module with offsets. Where
// that id is absent, as in VRDXSENU.DLL, the English offset 0 finds 305 itself.
TEST_F(ResourceModulesTest, StringsFollowTheLanguageList) {
  const StringCase cases[] = {
      // One language, ids at offsets: German lies at +7000.
      {u"VRDXSLOC.DLL", 0x0407, 0, u"Brief (Letter)"},
      {u"VRDXSLOC.DLL", 0x0409, 0, u"Letter"},
      // Japanese first (+1000, absent), then English.
      {u"VRDXSLOC.DLL", 0x0411, 0, u"Letter"},
      {u"VRDXSENU.DLL", 0x0407, 0, u"Letter"},
      // Several resource languages: chosen by the thread locale.
      {u"VRDXSDEU.DLL", 0x0407, 1, u"Brief (Letter)"},
      {u"VRDXSDEU.DLL", 0x0809, 1, u"Letter"},
  };
  for (const StringCase& c : cases) {
    UseLocale(c.user);
    HMODULE h = LoadResourceModule(DriverPath(c.file).c_str());
    ASSERT_NE(h, nullptr);
    int slot = FindResourceModuleSlot(h);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(ResourceModuleTable[slot].multiLanguage, c.multiLanguage);
    // Modules with several resource languages are read by way of the thread locale, so a look-up
    // must leave that locale as it found it.
    LCID before = GetThreadLocale();
    EXPECT_EQ(Text(h, 305), c.letter) << Str(c.file).size() << " " << c.user;
    EXPECT_EQ(GetThreadLocale(), before);
    EXPECT_EQ(Text(h, 4242), u"<none>");
    FreeResourceModule(h);
    EXPECT_EQ(FindResourceModuleSlot(h), -1);
  }
}

TEST_F(ResourceModulesTest, JapaneseListTriesTheOffsetFirst) {
  UseLocale(0x0411);
  HMODULE h = LoadResourceModule(DriverPath(u"VRDXSLOC.DLL").c_str());
  ASSERT_NE(h, nullptr);
  const ResourceModuleSlot& s = ResourceModuleTable[FindResourceModuleSlot(h)];
  // The priority list 1041, 1041, 1033 turns into one offset per language, repeats included.
  std::vector<int> entries;
  for (const INT* e = s.entries; *e != LANGUAGE_LIST_END; ++e) entries.push_back(*e);
  EXPECT_EQ(entries, (std::vector<int>{1000, 1000, 0}));
  // Id 6305 + 1000 is German's 7305: the Japanese offset finds it first.
  EXPECT_EQ(Text(h, 6305), u"Brief (Letter)");
}

TEST_F(ResourceModulesTest, PlaceholderNamesLoadTheLocModuleWithoutASlot) {
  UseLocale(0x0407);
  // The placeholder becomes LOC even for a German user, although a DEU module lies in the same
  // folder.
  HMODULE h = LoadResourceModule(DriverPath(u"VRDXS%s.DLL").c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h, GetModuleHandleW(u"VRDXSLOC.DLL"));
  EXPECT_EQ(FindResourceModuleSlot(h), -1);
  // Plain look-up: no German offset.
  EXPECT_EQ(Text(h, 305), u"Letter");
  FreeResourceModule(h);
}

TEST_F(ResourceModulesTest, RegistryRedirectsAModule) {
  std::u16string path = DriverPath(u"VRDXSENU.DLL");
  // The value name is the full path asked for and its data the module to load instead. The German
  // text proves the switch, since VRDXSENU.DLL gives this user "Letter".
  SetRegistryText(LANGUAGE_KEY, path.c_str(), DriverPath(u"VRDXSDEU.DLL"));
  UseLocale(0x0407);
  HMODULE h = LoadResourceModule(path.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Text(h, 305), u"Brief (Letter)");
  FreeResourceModule(h);
}

TEST_F(ResourceModulesTest, NinthModuleFails) {
  std::vector<HMODULE> held;
  // Each load takes a slot of its own even when the file is already loaded, so two files are
  // enough to fill the table.
  for (int i = 0; i < RESOURCE_MODULE_SLOTS; ++i) {
    HMODULE h = LoadResourceModule(DriverPath(i % 2 ? u"VRDXSENU.DLL" : u"VRDXSDEU.DLL").c_str());
    ASSERT_NE(h, nullptr) << i;
    held.push_back(h);
  }
  EXPECT_EQ(LoadResourceModule(DriverPath(u"VRDXSLOC.DLL").c_str()), nullptr);
  // One freed slot is enough for the load that was just refused to succeed.
  FreeResourceModule(held.back());
  HMODULE again = LoadResourceModule(DriverPath(u"VRDXSLOC.DLL").c_str());
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(LoadResourceModule(DriverPath(u"MISSING.DLL").c_str()), nullptr);
}

TEST_F(ResourceModulesTest, OtherModulesUsePlainLoadString) {
  WCHAR out[32];
  // 8 is the length of the file name without its terminator.
  EXPECT_EQ(LoadLocalizedString(uiModule_, IDS_SETTINGS_FILE, out, 32), 8);
  EXPECT_EQ(Str(out), u"VRDX.INI");
  EXPECT_EQ(LoadLocalizedString(nullptr, 305, out, 32), 0);
}

std::u16string Caption(const void* templ) {
  // DLGTEMPLATE: 18 bytes, then menu and class (one word each), then the title.
  const WCHAR* title = reinterpret_cast<const WCHAR*>(static_cast<const BYTE*>(templ) + 22);
  return Str(title);
}

struct DialogCase {
  const char16_t* file;
  LCID user;
  const char16_t* caption;
  WORD pageId;
};

TEST_F(ResourceModulesTest, DialogTemplatesFollowTheLanguageList) {
  const DialogCase cases[] = {
      {u"VRDXRLOC.DLL", 0x0407, u"DE", 7100}, {u"VRDXRLOC.DLL", 0x0409, u"EN", 100},
      {u"VRDXRDEU.DLL", 0x0407, u"DE", 100},  {u"VRDXRDEU.DLL", 0x0409, u"EN", 100},
      {u"VRDXRENU.DLL", 0x0407, u"Setup", 0},  // the German offset id is not there
  };
  // In VRDXRLOC.DLL the German dialog 100 is found as 7100, in VRDXRDEU.DLL under 100 itself. With
  // VRDXRENU.DLL the template search falls back to the English dialog while the id search answers
  // 0, so the two can differ.
  for (const DialogCase& c : cases) {
    UseLocale(c.user);
    HMODULE h = LoadResourceModule(DriverPath(c.file).c_str());
    ASSERT_NE(h, nullptr);
    const void* templ = nullptr;
    HGLOBAL res = FindLocalizedResource(h, 100, RT_DIALOG, &templ, FindResourceModuleSlot(h));
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(Caption(templ), c.caption) << c.user;
    EXPECT_EQ(FindLocalizedDialogId(h, 100), c.pageId) << c.user;
    // templ still points at the dialog just found; a failed search must reset it to null.
    EXPECT_EQ(FindLocalizedResource(h, 101, RT_DIALOG, &templ, FindResourceModuleSlot(h)), nullptr);
    EXPECT_EQ(templ, nullptr);
    FreeResourceModule(h);
  }
}

// With slot -1 ids are taken as they stand: 7100 has to be asked for directly, and 100 comes back
// unchanged. The module was loaded without a slot, so FreeLibrary releases it.
TEST_F(ResourceModulesTest, PlainDialogLookUpWithoutASlot) {
  HMODULE h = LoadLibraryW(DriverPath(u"VRDXRLOC.DLL").c_str());
  const void* templ = nullptr;
  ASSERT_NE(FindLocalizedResource(h, 7100, RT_DIALOG, &templ, -1), nullptr);
  EXPECT_EQ(Caption(templ), u"DE");
  EXPECT_EQ(FindLocalizedDialogId(h, 100), 100);
  FreeLibrary(h);
}

struct FileCase {
  const char* name;
  std::vector<std::u16string> files;  // present in the driver folder
  LCID user;
  const char16_t* path;
  int result;
  // On failure this is the name as passed in, placeholder included.
  const char16_t* resolved;
};

TEST_F(ResourceModulesTest, ResolvesLocalizedFileNames) {
  const FileCase cases[] = {
      {"user language first", {u"HELPDEU.CHM", u"HELPENU.CHM"}, 0x0407, u"HELP%s.CHM", 1, u"HELPDEU.CHM"},
      {"English after it", {u"HELPENU.CHM"}, 0x0407, u"HELP%s.CHM", 1, u"HELPENU.CHM"},
      {"LOC when no language has one", {u"HELPLOC.CHM"}, 0x0407, u"HELP%s.CHM", 1, u"HELPLOC.CHM"},
      {"nothing found", {}, 0x0407, u"HELP%s.CHM", 0, u"HELP%s.CHM"},
      {"plain name present", {u"HELP.CHM"}, 0x0409, u"HELP.CHM", 1, u"HELP.CHM"},
      {"plain name missing", {}, 0x0409, u"HELP.CHM", 0, u"HELP.CHM"},
  };
  for (const FileCase& c : cases) {
    // Clears the files of the previous row, which would otherwise satisfy a row that expects
    // nothing.
    for (const char16_t* f : {u"HELPDEU.CHM", u"HELPENU.CHM", u"HELPLOC.CHM", u"HELP.CHM"})
      std::remove(root_.Host(DriverPath(f)).c_str());
    for (const std::u16string& f : c.files) WriteFile(DriverPath(f), "help");
    UseLocale(c.user);
    WCHAR path[MAX_PATH];
    std::u16string in = DriverPath(c.path);
    // Runs to i == size so that the terminator is copied too; the name is resolved in place, hence
    // the full MAX_PATH buffer.
    for (size_t i = 0; i <= in.size(); ++i) path[i] = in.c_str()[i];
    EXPECT_EQ(ResolveLocalizedFileName(path, MAX_PATH), c.result) << c.name;
    EXPECT_EQ(Str(path), DriverPath(c.resolved)) << c.name;
  }
}

// The buffer just holds the pattern and its terminator. HELPENU.CHM is one character longer than
// HELP%s.CHM, so the resolved name does not fit: the answer is 0 and the text stays as it was,
// although the file exists.
TEST_F(ResourceModulesTest, ResolvedNameMustFitThePath) {
  WriteFile(DriverPath(u"HELPENU.CHM"), "help");
  std::u16string in = DriverPath(u"HELP%s.CHM");
  std::vector<WCHAR> path(in.begin(), in.end());
  path.push_back(0);
  EXPECT_EQ(ResolveLocalizedFileName(path.data(), DWORD(path.size())), 0);
  EXPECT_EQ(Str(path.data()), in);
}

}  // namespace
