// The test whether the working DEVMODE still equals the saved-setting
// selection it came from.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

// Non-zero when a field the group resets write differs from what the
// selected source (the model's defaults, or the stored setting) gives; 1
// without comparing when the user's own settings are selected.
int SettingsDifferFromSelection(const PropertySheetContext* ctx);
