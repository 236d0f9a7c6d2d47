/*
 * Holds the process-wide state that the resource, theme and user-paper code share; DriverLock must
 * be initialised before its first use.
 */
#include "ui_core/process_state.h"

CRITICAL_SECTION DriverLock;
HINSTANCE hDriverModule;
HMODULE g_hStringModule;
HMODULE g_hDialogModule;
HMODULE g_hSupportModule;
OSVERSIONINFOW g_OsVersion;
WCHAR SettingsFilePath[MAX_PATH];
WCHAR UserPaperSection[20];
HGLOBAL UserPaperList;
ThemeFunctionTable ThemeFunctions;
int themesAvailable;
PFN_TRACKMOUSEEVENT pfnTrackMouseEvent;
