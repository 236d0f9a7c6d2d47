// Texts a picture cannot show whole: a text wider or taller than its
// control, and a control lying over another control's text.
#pragma once

#include <string>
#include <vector>

#include "platform/windows.h"

namespace sheetshot {

// One line per fault, naming the controls, for the visible controls under root.
std::vector<std::string> CheckTexts(HWND root, const std::vector<HWND>& visible);

}  // namespace sheetshot
