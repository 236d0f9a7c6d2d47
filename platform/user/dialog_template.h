// Dialog templates in memory (DLGTEMPLATE and DLGTEMPLATEEX) read into a
// plain description.
#pragma once

#include <string>
#include <vector>

#include "platform/windows.h"

namespace plat::user {

struct DialogItem {
  DWORD style = 0, exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::u16string cls;    // class name (atoms of the built-in classes named)
  std::u16string title;  // text, empty for an ordinal
  WORD titleOrdinal = 0;
  std::vector<BYTE> data;  // creation data
};

struct DialogDesc {
  DWORD style = 0, exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string cls, title, face;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  std::vector<DialogItem> items;
};

// Reads at most size bytes (SIZE_MAX: a template in the caller's memory,
// whose size nobody knows). False when the bytes are not a template or it
// does not fit in them.
bool ReadDialogTemplate(const void* tmpl, size_t size, DialogDesc* out);

}  // namespace plat::user
