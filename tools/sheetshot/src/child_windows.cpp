/*
 * Gathers the windows below a root by passing the vector's address through EnumChildWindows'
 * LPARAM to a captureless callback.
 */
#include "sheetshot/sheetshot.h"

namespace sheetshot {

std::vector<HWND> Descendants(HWND root) {
  std::vector<HWND> all;
  EnumChildWindows(
      root,
      [](HWND c, LPARAM lp) {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(c);
        return TRUE;
      },
      LPARAM(&all));
  return all;
}

}  // namespace sheetshot
