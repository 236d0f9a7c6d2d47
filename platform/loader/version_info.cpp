// VS_VERSIONINFO, as the module's resources carry it (see
// resgen/version_blob.cpp), read by GetFileVersionInfo and VerQueryValue.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host_text.h"
#include "module_table.h"
#include "platform/errors.h"
#include "platform/resource.h"

namespace plat_loader {

namespace {

WORD Get16(const BYTE* p) {
  return WORD(p[0] | (p[1] << 8));
}

struct Block {
  const BYTE* start;
  WORD length, valueLength, type;
  std::u16string key;
  const BYTE* value;
  const BYTE* children;
};

// Parses the block at p within [p, limit). Every length is clamped to the
// block that holds it: the block's to the limit, the value's to what
// follows the key.
bool ParseBlock(const BYTE* p, const BYTE* limit, Block& out) {
  if (limit - p < 6) return false;
  out.start = p;
  out.length = WORD(std::min<ptrdiff_t>(Get16(p), limit - p));
  out.valueLength = Get16(p + 2);
  out.type = Get16(p + 4);
  if (out.length < 6) return false;
  const BYTE* end = p + out.length;
  const BYTE* q = p + 6;
  out.key.clear();
  for (;;) {
    if (end - q < 2) return false;
    WORD c = Get16(q);
    q += 2;
    if (!c) break;
    out.key += char16_t(c);
  }
  // The next DWORD boundary, but no further than the block's end.
  auto align = [&](const BYTE* x) { return p + std::min<ptrdiff_t>((x - p + 3) & ~ptrdiff_t(3), out.length); };
  q = align(q);
  out.value = q;
  const size_t unit = out.type == 1 ? 2 : 1;  // text counts characters
  const size_t room = size_t(end - q) / unit;
  if (out.valueLength > room) out.valueLength = WORD(room);
  out.children = align(q + out.valueLength * unit);
  return true;
}

}  // namespace

}  // namespace plat_loader

using namespace plat_loader;

namespace {

// VerQueryValueW has only the root's length to go by: it must not reach
// past the bytes handed out. False when there is no room for a root.
bool ClampRootLength(std::vector<BYTE>& block) {
  if (block.size() < 6) return false;
  if (Get16(block.data()) > block.size()) {
    block[0] = BYTE(block.size());
    block[1] = BYTE(block.size() >> 8);
  }
  return true;
}

// The RT_VERSION bytes of a module file, or false with the last error set.
bool ReadVersionResource(LPCWSTR path, std::vector<BYTE>& out) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  HMODULE h = LoadDataFileQuiet(path);
  if (!h) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  bool ok = false;
  if (HRSRC r = FindResourceW(h, MAKEINTRESOURCEW(1), RT_VERSION)) {
    const BYTE* data = static_cast<const BYTE*>(LoadResource(h, r));
    out.assign(data, data + SizeofResource(h, r));
    ok = ClampRootLength(out);
    if (!ok) SetLastError(ERROR_INVALID_DATA);
  } else {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  DWORD err = GetLastError();
  FreeQuiet(h);
  SetLastError(err);
  return ok;
}

}  // namespace

PLATAPI DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  std::vector<BYTE> data;
  if (!ReadVersionResource(lptstrFilename, data)) return 0;
  return DWORD(data.size());
}

PLATAPI BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  std::vector<BYTE> data;
  if (!lpData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ReadVersionResource(lptstrFilename, data)) return FALSE;
  if (dwLen < data.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpData, data.data(), data.size());
  return TRUE;
}

PLATAPI BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE* base = static_cast<const BYTE*>(pBlock);
  Block cur;
  if (!ParseBlock(base, base + Get16(base), cur)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::u16string path = plat_host::Str(lpSubBlock);
  size_t pos = 0;
  while (pos < path.size()) {
    while (pos < path.size() && path[pos] == u'\\') ++pos;
    if (pos >= path.size()) break;
    size_t next = path.find(u'\\', pos);
    if (next == std::u16string::npos) next = path.size();
    std::u16string want = path.substr(pos, next - pos);
    pos = next;
    const BYTE* end = cur.start + cur.length;
    const BYTE* p = cur.children;
    bool found = false;
    while (p < end) {
      Block child;
      if (!ParseBlock(p, end, child)) break;
      if (plat_host::Lower(child.key) == plat_host::Lower(want)) {
        cur = child;
        found = true;
        break;
      }
      p = child.start + std::min<ptrdiff_t>((child.length + 3) & ~3, end - child.start);
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
  }
  *lplpBuffer = const_cast<BYTE*>(cur.valueLength ? cur.value : cur.children);
  if (puLen) *puLen = cur.valueLength;
  return TRUE;
}
