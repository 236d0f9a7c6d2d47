/*
 * Binds mouse tracking from user32.dll and the visual-style calls from UxTheme.dll by name at run
 * time, so that the driver also loads where an export is absent. The pointers go into process-wide
 * variables, and themesAvailable tells whether the theme calls may be used.
 */
#include "ui_core/process_state.h"

namespace {

HMODULE hUser32;
HMODULE hUxTheme;

template <typename T>
T Bind(HMODULE hModule, const char* name) {
  // Through void (*)() so the cast to the real type is not flagged.
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(hModule, name)));
}

}  // namespace

void BindThemeFunctions() {
  hUser32 = LoadLibraryW(u"user32.dll");
  pfnTrackMouseEvent = hUser32 ? Bind<PFN_TRACKMOUSEEVENT>(hUser32, "TrackMouseEvent") : nullptr;
  hUxTheme = LoadLibraryW(u"UxTheme.dll");
  // Emptied first, so no pointer from an earlier binding stays when the library does not load.
  ThemeFunctions = ThemeFunctionTable{};
  if (hUxTheme) {
    ThemeFunctions.pfnOpenThemeData = Bind<PFN_OPENTHEMEDATA>(hUxTheme, "OpenThemeData");
    ThemeFunctions.pfnCloseThemeData = Bind<PFN_CLOSETHEMEDATA>(hUxTheme, "CloseThemeData");
    ThemeFunctions.pfnDrawThemeBackground = Bind<PFN_DRAWTHEMEBACKGROUND>(hUxTheme, "DrawThemeBackground");
    ThemeFunctions.pfnGetThemeBackgroundContentRect =
        Bind<PFN_GETTHEMEBACKGROUNDCONTENTRECT>(hUxTheme, "GetThemeBackgroundContentRect");
    ThemeFunctions.pfnDrawThemeText = Bind<PFN_DRAWTHEMETEXT>(hUxTheme, "DrawThemeText");
    ThemeFunctions.pfnDrawThemeEdge = Bind<PFN_DRAWTHEMEEDGE>(hUxTheme, "DrawThemeEdge");
  }
  const ThemeFunctionTable& t = ThemeFunctions;
  // All or nothing: one missing export turns themes off, so drawing code can test a single flag.
  if (hUxTheme && t.pfnOpenThemeData && t.pfnCloseThemeData && t.pfnDrawThemeBackground &&
      t.pfnGetThemeBackgroundContentRect && t.pfnDrawThemeText && t.pfnDrawThemeEdge) {
    themesAvailable = 1;
    return;
  }
  themesAvailable = 0;
  // This also gives user32 back and clears pfnTrackMouseEvent, so that pointer must be tested
  // before each use.
  UnbindThemeFunctions();
}

void UnbindThemeFunctions() {
  if (hUser32) FreeLibrary(hUser32);
  if (hUxTheme) FreeLibrary(hUxTheme);
  // With the handles cleared, a second call frees nothing twice.
  hUser32 = nullptr;
  hUxTheme = nullptr;
  pfnTrackMouseEvent = nullptr;
}
