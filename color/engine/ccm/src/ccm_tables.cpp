// Where the CCM engine finds the colour table library.
#include "ccm/ccm_tables.h"

#include <cstring>

namespace {

char g_path[261] = "";
const CcmTableExports* g_override = nullptr;

}  // namespace

// A null path or one over 260 characters leaves the path empty, never cut short.
void CcmSetTableLibraryPath(const char* path) {
  g_path[0] = '\0';
  if (path == nullptr) return;
  const size_t n = std::strlen(path);
  if (n > 260) return;
  std::memcpy(g_path, path, n + 1);
}

const char* CcmTableLibraryPath() {
  return g_path;
}

// Only the pointer is kept; the exports must outlive their use.
void CcmSetTableOverride(const CcmTableExports* exports) {
  g_override = exports;
}

const CcmTableExports* CcmTableOverride() {
  return g_override;
}
