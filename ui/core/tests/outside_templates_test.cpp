// Dialog templates come from the model's dialog and sheet modules, which come
// from outside the package: each is walked within its resource's size before
// it is handed to the dialog manager, and one that does not fit fails its
// page or dialog cleanly.
#include <cstring>
#include <vector>

#include "sheet_fixture.h"
#include "ui_core/resource_modules.h"

namespace sheettest {
namespace {

using namespace plat::user;

// ---- The walk over a template's bytes -------------------------------------------

// Templates written out by hand, every byte of each one part of its structure,
// so that cutting any of them short leaves something out.
class Bytes {
 public:
  Bytes& W(WORD v) {
    b_.push_back(BYTE(v));
    b_.push_back(BYTE(v >> 8));
    return *this;
  }
  Bytes& D(DWORD v) { return W(WORD(v)).W(WORD(v >> 16)); }
  Bytes& B(BYTE v) {
    b_.push_back(v);
    return *this;
  }
  Bytes& Text(const std::u16string& s) {
    for (char16_t c : s) W(WORD(c));
    return W(0);
  }
  Bytes& Ordinal(WORD v) { return W(0xFFFF).W(v); }
  Bytes& Align() {
    while (b_.size() % 4) b_.push_back(0);
    return *this;
  }
  const std::vector<BYTE>& bytes() const { return b_; }

 private:
  std::vector<BYTE> b_;
};

Bytes ClassicHeader(DWORD style, WORD items) {
  Bytes b;
  b.D(style).D(0).W(items).W(0).W(0).W(100).W(50);
  return b;
}

Bytes ExtendedHeader(DWORD style, WORD items) {
  Bytes b;
  b.W(1).W(0xFFFF).D(0).D(0).D(style).W(items).W(0).W(0).W(100).W(50);
  return b;
}

// A menu by ordinal, a class by name, a title, a font; an item with a class
// by name and a title by ordinal, then one with an atom class and creation
// data (classic: the count includes its own word).
std::vector<BYTE> ClassicTemplate() {
  Bytes b = ClassicHeader(WS_POPUP | DS_SETFONT, 2);
  b.Ordinal(7).Text(u"Cls").Text(u"Title").W(8).Text(u"Face");
  b.Align().D(WS_CHILD).D(0).W(1).W(2).W(30).W(10).W(101).Text(u"Edit").Ordinal(3).W(0);
  b.Align().D(WS_CHILD).D(0).W(1).W(20).W(30).W(10).W(102).Ordinal(0x80).Text(u"OK").W(5).B(1).B(2).B(3);
  return b.bytes();
}

// The same in the extended form (font weight, italic and character set;
// the creation data count without its own word).
std::vector<BYTE> ExtendedTemplate() {
  Bytes b = ExtendedHeader(WS_POPUP | DS_SETFONT, 2);
  b.Text(u"Menu").Ordinal(0x81).Text(u"T").W(9).W(700).B(1).B(0).Text(u"Face");
  b.Align().D(0).D(0).D(WS_CHILD).W(1).W(2).W(30).W(10).D(101).Ordinal(0x81).Text(u"x").W(0);
  b.Align().D(0).D(0).D(WS_CHILD).W(1).W(20).W(30).W(10).D(102).Text(u"Button").Ordinal(9).W(3).B(1).B(2).B(3);
  return b.bytes();
}

// Without a font, no items: the title's NUL is the last byte.
std::vector<BYTE> PlainTemplate() {
  Bytes b = ClassicHeader(WS_POPUP, 0);
  b.W(0).W(0).Text(u"AB");
  return b.bytes();
}

struct FitCase {
  const char* name;
  std::vector<BYTE> (*make)();
};

const FitCase kFitCases[] = {
    {"Classic", ClassicTemplate},
    {"Extended", ExtendedTemplate},
    {"Plain", PlainTemplate},
};

class TemplateFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(TemplateFitTest, FitsWhenWholeAndNotWhenCutAnywhere) {
  const std::vector<BYTE> whole = GetParam().make();
  EXPECT_TRUE(DialogTemplateFits(whole.data(), DWORD(whole.size())));
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    // An exact copy of the first bytes, so a read past them is caught.
    std::vector<BYTE> part(whole.begin(), whole.begin() + cut);
    EXPECT_FALSE(DialogTemplateFits(part.data(), DWORD(cut))) << "cut to " << cut << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateFitTest, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TemplateFitTest, CountsOfTheHeaderAreHonoured) {
  // One item declared, none there.
  std::vector<BYTE> header = PlainTemplate();
  header[8] = 1;
  EXPECT_FALSE(DialogTemplateFits(header.data(), DWORD(header.size())));
  // Creation data declared longer than the template (both forms).
  std::vector<BYTE> classic = ClassicTemplate();
  classic[classic.size() - 5] = 6;
  EXPECT_FALSE(DialogTemplateFits(classic.data(), DWORD(classic.size())));
  std::vector<BYTE> extended = ExtendedTemplate();
  extended[extended.size() - 5] = 4;
  EXPECT_FALSE(DialogTemplateFits(extended.data(), DWORD(extended.size())));
  EXPECT_FALSE(DialogTemplateFits(nullptr, 100));
}

// ---- Pages and dialogs from a module whose template is cut short ----------------

constexpr WORD kImageTemplate = SHEET_TEMPLATE_IMAGE;  // last in each module's section
constexpr int kImagePage = 2;

struct CutModuleCase {
  const char* name;
  const char* module;
};

const CutModuleCase kCutModuleCases[] = {
    {"TitleWithoutNul", "VRDXRCT1.DLL"},
    {"BareHeader", "VRDXRCT2.DLL"},
    {"BareExtendedHeader", "VRDXRCT3.DLL"},
};

class CutTemplateTest : public SheetTest, public ::testing::WithParamInterface<CutModuleCase> {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    if (HasFatalFailure()) return;
    InstallModuleAs(GetParam().module, u"VRDXRLOC.DLL");
  }
};

TEST_P(CutTemplateTest, PageWithoutAWholeTemplateFailsAndTheSheetCloses) {
  DOCUMENTPROPERTYHEADER header = DocumentHeader(DM_COPY | DM_PROMPT);
  HWND imagePage = nullptr;
  WORD setupId = 0, imageId = 0;
  SheetRun run = RunPropertySheet(documentSheets_, LPARAM(&header), [&](HWND sheet) {
    PropertySheetContext* ctx = ContextOfPage(SheetPage(sheet, 0));
    ASSERT_NE(ctx, nullptr);
    setupId = FindLocalizedDialogId(ctx->hDialogModule, SHEET_TEMPLATE_SETUP);
    imageId = FindLocalizedDialogId(ctx->hDialogModule, kImageTemplate);
    SelectSheetPage(sheet, kImagePage);
    imagePage = SheetPage(sheet, kImagePage);
    UserClick(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_EQ(run.initResult, 1);
  EXPECT_EQ(setupId, SHEET_TEMPLATE_SETUP) << "a whole template is used";
  EXPECT_EQ(imageId, 0) << "the cut template is refused";
  EXPECT_EQ(imagePage, nullptr);
  EXPECT_TRUE(HasEvent(run.events, "page 2 has no dialog"));
  EXPECT_TRUE(HasEvent(run.events, "DESTROY"));
  EXPECT_EQ(out_.dm.dmSize + out_.dm.dmDriverExtra, DRIVER_DEVMODE_SIZE) << "the sheet still hands out";
}

INT_PTR CALLBACK NeverShown(HWND, UINT, WPARAM, LPARAM) {
  ADD_FAILURE() << "a dialog was made from a cut template";
  return FALSE;
}

TEST_P(CutTemplateTest, DialogWithoutAWholeTemplateIsNotShown) {
  HMODULE module = LoadLibraryExW(DriverFile(u"VRDXRLOC.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  const void* tmpl = reinterpret_cast<const void*>(1);
  EXPECT_EQ(FindLocalizedResource(module, kImageTemplate, RT_DIALOG, &tmpl, -1), nullptr);
  EXPECT_EQ(tmpl, nullptr);
  TakeUserCalls();
  EXPECT_EQ(ShowLocalizedDialog(ui_, module, kImageTemplate, nullptr, NeverShown, 0), 0);
  for (const UserCall& call : TakeUserCalls()) EXPECT_NE(call.name, "DialogBox");
  // The whole templates of the same module are still served.
  EXPECT_NE(FindLocalizedResource(module, SHEET_TEMPLATE_SETUP, RT_DIALOG, &tmpl, -1), nullptr);
  EXPECT_NE(tmpl, nullptr);
  FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(Modules, CutTemplateTest, ::testing::ValuesIn(kCutModuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sheettest
