/*
 * Extends the pages fixture for tests that run against the English modules. SetUp loads both
 * modules and puts them into the sheet context, so it has to succeed before the other helpers are
 * used. MakeSmallModel and SetCaps edit the model record and then the context's copy of its
 * capabilities, keeping the two in step. The remaining helpers read texts from modules, controls
 * and the settings file, or save a window's picture.
 */
#include "subst_fixture.h"

#include <filesystem>

#include "driverdata/common_tables.h"
#include "driverdata/model_cache.h"
#include "sheetshot/sheetshot.h"
#include "ui_core/process_state.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/control_classes.h"

namespace pagestest {

namespace {

// Stops at the table's count or at the array size, whichever is smaller. The first matching row
// wins; -1 means the paper is absent.
int PaperTableIndex(int id) {
  for (int i = 0; i < g_PaperTable.count && i < PAPER_TABLE_SIZE; ++i)
    if (g_PaperTable.records[i].wPaperId == id) return i;
  return -1;
}

}  // namespace

void SubstTest::SetUp() {
  PagesTest::SetUp();
  // A fatal failure in the base SetUp returns from that function alone, so it is checked here
  // before ctx_ is used.
  if (HasFatalFailure()) return;
  strings_ = LoadLibraryW(DriverFile(u"VRDXSENU.DLL").c_str());
  dialogs_ = LoadLibraryW(DriverFile(u"VRDXRENU.DLL").c_str());
  ASSERT_NE(strings_, nullptr);
  ASSERT_NE(dialogs_, nullptr);
  // The context frees the modules it holds.
  FreeLibrary(ctx_->hStringModule);
  // The context owns both handles from here on; strings_ and dialogs_ are plain copies that this
  // class does not free.
  ctx_->hStringModule = strings_;
  g_hStringModule = strings_;
  ctx_->hDialogModule = dialogs_;
  ctx_->canModify = TRUE;
  ctx_->overlayList = &ctx_->overlayListHeader;
  ctx_->fontSubstList = &ctx_->fontSubstListHeader;
  RegisterControlClasses(dialogs_);
}

void SubstTest::TearDown() {
  PagesTest::TearDown();
}

ModelRecord* SubstTest::Model() {
  return FindModelRecord(kPrinterName);
}

void SubstTest::MakeSmallModel(const DWORD paperMasks[5], DWORD media0Mask, DWORD media7Mask, WORD modelId,
                               DWORD extraCaps) {
  ModelRecord* m = Model();
  ASSERT_NE(m, nullptr);
  const int ids[5] = {9, 1, 8, 256, 27};
  for (int row = 0; row < 5; ++row) {
    int index = PaperTableIndex(ids[row]);
    ASSERT_GE(index, 0) << "paper " << ids[row];
    // The list is filled by row, but the masks are stored by paper table index: if paper 8 (row 2)
    // sits at index k, aPaperList[2] is k and adwPaperMasks[k] takes paperMasks[2].
    m->cap.aPaperList[row] = index;
    m->adwPaperMasks[index] = paperMasks[row];
  }
  m->cap.nPapers = 5;
  m->cap.PaperOrder = 0;
  m->aMediaTypes[0] = MediaTypeEntry{0, 0, media0Mask, 0, 0, {}};
  m->aMediaTypes[1] = MediaTypeEntry{7, 0, media7Mask, 0, 0, {}};
  m->nMediaTypes = 2;
  // These are positions in aMediaTypes, not media ids: position 1 is the entry with id 7.
  m->cap.aMediaList[0] = 0;
  m->cap.aMediaList[1] = 1;
  m->cap.nMedia = 2;
  m->cap.MediatypeOrder = 0;
  m->cap.dwCapabilities = extraCaps;
  m->cap.wModelID = modelId;
  // Copied last so that the context sees every change to cap above. The masks and media types lie
  // outside cap and stay in the record.
  ctx_->modelCaps = m->cap;
}

void SubstTest::SetCaps(DWORD caps, WORD modelId) {
  Model()->cap.dwCapabilities = caps;
  Model()->cap.wModelID = modelId;
  ctx_->modelCaps.dwCapabilities = caps;
  ctx_->modelCaps.wModelID = modelId;
}

std::u16string SubstTest::String(UINT id) {
  WCHAR text[512] = {};
  LoadLocalizedString(strings_, id, text, 512);
  return text;
}

std::u16string SubstTest::ItemText(HWND list, int item, int sub) {
  WCHAR text[256] = {};
  LVITEMW it{};
  it.iSubItem = sub;
  it.pszText = text;
  it.cchTextMax = 256;
  SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(item), LPARAM(&it));
  return text;
}

std::u16string SubstTest::ControlText(HWND dlg, int id) {
  WCHAR text[512] = {};
  GetDlgItemTextW(dlg, id, text, 512);
  return text;
}

std::u16string SubstTest::IniValue(LPCWSTR section, LPCWSTR key) {
  WCHAR text[1024] = {};
  // The default text tells a missing key from one with an empty value.
  GetPrivateProfileStringW(section, key, u"<none>", text, 1024, SettingsFilePath);
  return text;
}

std::u16string SubstTest::IniKeys(LPCWSTR section) {
  WCHAR keys[4096] = {};
  // A null key asks for the names of all keys in the section, separated by zeros. The loop turns
  // each zero into '|', so A, zero, B, zero reads A|B|.
  DWORD n = GetPrivateProfileStringW(section, nullptr, u"", keys, 4096, SettingsFilePath);
  std::u16string out;
  for (DWORD i = 0; i < n; ++i) out += keys[i] ? keys[i] : u'|';
  return out;
}

void SubstTest::WriteIni(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, SettingsFilePath));
}

void SubstTest::Keep(HWND window, const std::string& name) const {
  std::string dir = std::string(VRDX_SOURCE_DIR) + "/out/pictures/subst";
  std::filesystem::create_directories(dir);
  std::string error;
  EXPECT_TRUE(sheetshot::WritePng(sheetshot::RenderWindow(window), dir + "/" + name + ".png", &error))
      << error;
}

}  // namespace pagestest
