// AddFontResourceW: the fonts an installer adds, recorded by name.
#include "platform/font_resources.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace {

// Keeps a process-wide list of the names given to AddFontResourceW; the font files themselves are
// not opened here. The other two calls read the list back by index and empty it, and one mutex
// covers all three.
struct State {
  std::mutex lock;
  std::vector<std::u16string> added;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

PLATAPI int WINAPI AddFontResourceW(LPCWSTR lpszFilename) {
  if (!lpszFilename || !lpszFilename[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> g(S().lock);
  S().added.push_back(lpszFilename);
  return 1;
}

PLATAPI DWORD PlatFontResourceAdded(DWORD index, LPWSTR pName, DWORD cchName) {
  std::lock_guard<std::mutex> g(S().lock);
  if (index < S().added.size() && pName && cchName) {
    const std::u16string& n = S().added[index];
    // cchName counts the terminator: a 5-character name with cchName 4 is cut to 3.
    size_t len = n.size() < cchName - 1 ? n.size() : cchName - 1;
    n.copy(pName, len);
    pName[len] = 0;
  }
  return DWORD(S().added.size());
}

PLATAPI void PlatFontResourcesReset(void) {
  std::lock_guard<std::mutex> g(S().lock);
  S().added.clear();
}
