#include "ui_pages/dialog_helpers.h"

void NotifySheetChanged(HWND page) {
  SendMessageW(GetParent(page), PSM_CHANGED, WPARAM(page), 0);
}
