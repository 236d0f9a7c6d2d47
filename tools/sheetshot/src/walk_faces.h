// Every face of a page or dialog: what a user can click or pick, tried in
// turn, each new arrangement of controls pictured, and the dialogs the push
// buttons open pictured and walked.
#pragma once

#include <functional>
#include <string>

#include "platform/windows.h"

namespace sheetshot {

// Pictures window under name (the caller's Save).
using SaveFn = std::function<void(HWND window, const std::string& name)>;

// Walks root (a page or a dialog): pictures each new face as name-fID or
// name-fID-ITEM through save; with depth > 0 clicks each push button,
// pictures the dialog it opens as name-ID and walks it with depth - 1.
void WalkFaces(HWND root, const std::string& name, int depth, const SaveFn& save);

}  // namespace sheetshot
