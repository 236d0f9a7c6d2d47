// Dialogs made from a template that a module file carries: the dialog
// manager reads no byte past the resource it was handed, whichever form the
// template has and wherever it is cut short, and still makes a dialog whose
// template ends exactly at the resource's end.
#include <string>

#include "loader_test_support.h"
#include "platform/internal/user_host.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

using plat_test::PlaceModule;

// One row drives both tests below: the resource is found by id 1 in the row's module, and the
// row's name becomes the suffix of the test name.
struct ResourceTemplateCase {
  const char* name;
  const char* module;  // one template, resource 1, last in the section
  // Picks the branch in both tests: true expects a working dialog with item 101, false expects
  // creation to be refused.
  bool made;
};

const ResourceTemplateCase kResourceTemplateCases[] = {
    {"TitleWithoutNul", "PLTDLG1.DLL", false},
    {"BareHeader", "PLTDLG2.DLL", false},
    {"BareExtendedHeader", "PLTDLG3.DLL", false},
    {"ExtendedTitleWithoutNul", "PLTDLG4.DLL", false},
    {"CreationDataPastTheEnd", "PLTDLG5.DLL", false},
    {"ExtendedCreationDataPastTheEnd", "PLTDLG6.DLL", false},
    {"CreationDataToTheEnd", "PLTDLG7.DLL", true},
    {"ExtendedItemToTheEnd", "PLTDLG8.DLL", true},
};

// TRUE for WM_INITDIALOG leaves the initial focus to the dialog manager; FALSE for the rest leaves
// them to default handling.
INT_PTR CALLBACK Quiet(HWND, UINT msg, WPARAM, LPARAM) {
  return msg == WM_INITDIALOG;
}

class ResourceTemplateTest : public plat_testing::PlatformTest,
                             public ::testing::WithParamInterface<ResourceTemplateCase> {
 protected:
  void SetUp() override {
    plat::user::ResetUserState();
    const std::string file = GetParam().module;
    PlaceModule(root_, file, u"C:\\Windows\\System32");
    // Widens the name character by character, which is right only for ASCII module names.
    const std::u16string path = u"C:\\Windows\\System32\\" + std::u16string(file.begin(), file.end());
    module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(1), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    // The pointer leads into the loaded module, so module_ has to stay loaded until the test body
    // is done; TearDown frees it.
    template_ = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(module_, found)));
    ASSERT_NE(template_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, so the handle may still be null here.
    if (module_) FreeLibrary(module_);
    EXPECT_EQ(plat::user::TakeUserFaults(), std::vector<std::string>{});
    // A refused template must not leave a half-built dialog or control behind either.
    EXPECT_EQ(plat::user::LiveUserObjects().windows, 0u);
    plat::user::ResetUserState();
  }

  HMODULE module_ = nullptr;
  LPCDLGTEMPLATEW template_ = nullptr;
};

TEST_P(ResourceTemplateTest, ModelessDialogReadsWithinTheResource) {
  HWND dialog = CreateDialogIndirectParamW(nullptr, template_, nullptr, Quiet, 0);
  if (!GetParam().made) {
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    return;
  }
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(GetDlgItem(dialog, 101), nullptr) << "the item at the resource's end";
  DestroyWindow(dialog);
}

TEST_P(ResourceTemplateTest, ModalDialogReadsWithinTheResource) {
  if (GetParam().made) {
    // The scenario has to be registered first, because the modal call runs it and returns only
    // once the dialog has ended.
    plat::user::ScriptDialog(nullptr, [](HWND dialog) { EndDialog(dialog, 5); });
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, template_, nullptr, Quiet, 0), 5);
    return;
  }
  // A dialog without a scenario would also give -1, but it records a fault too. The empty fault
  // list that TearDown expects shows that this -1 came from the template.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, template_, nullptr, Quiet, 0), -1);
}

INSTANTIATE_TEST_SUITE_P(Templates, ResourceTemplateTest, ::testing::ValuesIn(kResourceTemplateCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
