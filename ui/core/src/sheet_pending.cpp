// Stand-ins for steps of the printer events, the colour-correction records
// and the option detection, which arrive with their own work; the real
// definitions replace these.
#include "ui_core/property_sheet.h"

__attribute__((weak)) void InstallDcsLoaderService(HANDLE) {}
__attribute__((weak)) void DetectInstalledOptions(HANDLE, DriverDevmode*) {}
__attribute__((weak)) void LoadColorCorrectionRecords(PropertySheetContext*, int) {}
