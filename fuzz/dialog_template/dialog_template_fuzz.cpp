// A page or dialog template of a resource module that comes from outside
// the package: the input is the template, the last resource of a module's
// section (so that a read past it is a read past the section), the module
// loaded as a data file as the sheets load it. The package's check decides
// whether the template is handed on; the dialog manager, given the template
// anyway, must read only within the resource, and must never make a dialog
// from a template the check refused.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "elf_module.h"
#include "fuzz_root.h"
#include "platform/internal/user_host.h"
#include "platform/windows.h"
#include "ui_core/resource_modules.h"

namespace {

constexpr WORD kTemplateId = 301;
constexpr WORD kEnglish = 0x0409;
constexpr size_t kMaxTemplate = 65536;
std::string g_module;

INT_PTR CALLBACK Quiet(HWND, UINT msg, WPARAM, LPARAM) {
  return msg == WM_INITDIALOG;
}

// The dialog manager on the module's own resource, without the check.
bool PlatformMakesDialog(HMODULE module) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kTemplateId), RT_DIALOG);
  if (!found) std::abort();
  auto* raw = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(module, found)));
  HWND dialog = CreateDialogIndirectParamW(nullptr, raw, nullptr, Quiet, 0);
  if (!dialog) return false;
  DestroyWindow(dialog);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_module = fuzz::HostPath("C/Windows/System32/FZDLG.DLL");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxTemplate) return 0;
  const std::vector<uint8_t> section = fuzz::SectionWithOne(5, kTemplateId, kEnglish, data, size);
  const std::vector<uint8_t> file = fuzz::WrapInElf(section.data(), section.size());
  fuzz::WriteHostFile(g_module, file.data(), file.size());
  HMODULE module = LoadLibraryExW(u"C:\\Windows\\System32\\FZDLG.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) std::abort();

  // The package's check, as the pages and the dialogs use it.
  const void* tmpl = nullptr;
  const bool served = FindLocalizedResource(module, kTemplateId, RT_DIALOG, &tmpl, -1) != nullptr;
  const bool pageId = FindLocalizedDialogId(module, kTemplateId) != 0;
  if (served != pageId || served != (tmpl != nullptr)) std::abort();
  plat::user::ScriptDialog(nullptr, [](HWND dialog) { EndDialog(dialog, 1); });
  const INT_PTR shown = ShowLocalizedDialog(nullptr, module, kTemplateId, nullptr, Quiet, 0);
  if (!served && shown != 0) std::abort();

  if (PlatformMakesDialog(module) && !served) std::abort();
  plat::user::ResetUserState();
  FreeLibrary(module);
  return 0;
}
