// The substitution font: added for the session and registered with the
// system's fonts under the model's font name.
#include "ui_core/printer_events.h"

void RegisterSubstitutionFont(LPCWSTR fontName) {
  if (!fontName || !fontName[0]) return;
  AddFontResourceW(SUBSTITUTION_FONT_FILE);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, FONTS_KEY, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  static const WCHAR kFile[] = SUBSTITUTION_FONT_FILE;
  RegSetValueExW(key, fontName, 0, REG_SZ, reinterpret_cast<const BYTE*>(kFile), sizeof kFile);
  RegCloseKey(key);
}
