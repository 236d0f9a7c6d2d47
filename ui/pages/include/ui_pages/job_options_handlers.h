// The job options page's command handlers and the job type dialog guards.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

void OnJobOptionCommand(HWND hDlg, PropertySheetContext* ctx, int id, UINT code);

// The guards of the job type dialog opened from the page: one while it is
// open, one after it was cancelled (cleared by choosing normal printing).
struct JobTypeGuards {
  BOOL open;
  BOOL cancelled;
};
JobTypeGuards* JobOptionJobTypeGuards();

// The job-information add-on's settings: its library is loaded, its
// JobInfoWMK_SettingW called with the page and the printer's name, and
// freed again. FALSE when there was nothing to call.
BOOL RunJobInfoSettings(HWND hDlg, PropertySheetContext* ctx);
