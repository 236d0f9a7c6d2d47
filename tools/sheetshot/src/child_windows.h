// Every window below a root, as EnumChildWindows walks them (children
// before their own children, at any depth).
#pragma once

#include <vector>

#include "platform/windows.h"

namespace sheetshot {

std::vector<HWND> Descendants(HWND root);

}  // namespace sheetshot
