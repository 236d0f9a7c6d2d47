/*
 * Shows a modal dialog from a template looked up in the resource module and returns the dialog's
 * result, or 0 when no template is found.
 */
#include "ui_core/resource_modules.h"

INT_PTR ShowLocalizedDialog(HINSTANCE hDriver, HMODULE hResource, WORD templateId, HWND owner, DLGPROC proc,
                            LPARAM param) {
  const void* tmpl = nullptr;
  HGLOBAL res =
      FindLocalizedResource(hResource, templateId, RT_DIALOG, &tmpl, FindResourceModuleSlot(hResource));
  if (!res) return 0;
  INT_PTR result = DialogBoxIndirectParamW(hDriver, static_cast<LPCDLGTEMPLATEW>(tmpl), owner, proc, param);
  FreeResource(res);
  return result;
}
