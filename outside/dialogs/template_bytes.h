// Dialog templates written out at compile time, for the dialog resource
// modules and the tests' own: a DLGTEMPLATE with DS_SETFONT and controls named by class.
#pragma once

#include <cstddef>

#include "platform/windows.h"

namespace sheet_modules {

struct ControlSpec {
  const char16_t* cls;
  WORD id;
  DWORD style;
  const char16_t* text;
  short x, y, cx, cy;
};

struct TemplateBytes {
  unsigned char bytes[4096]{};
  size_t size = 0;

  constexpr void Put16(WORD v) {
    bytes[size++] = static_cast<unsigned char>(v & 0xFF);
    bytes[size++] = static_cast<unsigned char>(v >> 8);
  }
  constexpr void Put32(DWORD v) {
    Put16(WORD(v & 0xFFFF));
    Put16(WORD(v >> 16));
  }
  constexpr void PutText(const char16_t* s) {
    for (; *s; ++s) Put16(WORD(*s));
    Put16(0);
  }
};

template <size_t N>
constexpr TemplateBytes MakeTemplate(DWORD style, const char16_t* title, short cx, short cy,
                                     const ControlSpec (&controls)[N]) {
  TemplateBytes t;
  t.Put32(style | DS_SETFONT);
  t.Put32(0);
  t.Put16(WORD(N));
  t.Put16(0);
  t.Put16(0);
  t.Put16(WORD(cx));
  t.Put16(WORD(cy));
  t.Put16(0);  // menu
  t.Put16(0);  // class
  t.PutText(title);
  t.Put16(8);
  t.PutText(u"MS Shell Dlg");
  for (const ControlSpec& c : controls) {
    while (t.size % 4) t.bytes[t.size++] = 0;
    t.Put32(c.style | WS_CHILD | WS_VISIBLE);
    t.Put32(0);
    t.Put16(WORD(c.x));
    t.Put16(WORD(c.y));
    t.Put16(WORD(c.cx));
    t.Put16(WORD(c.cy));
    t.Put16(c.id);
    t.PutText(c.cls);
    t.PutText(c.text);
    t.Put16(0);
  }
  return t;
}

// A 240 x 160 dialog.
template <size_t N>
constexpr TemplateBytes MakeTemplate(DWORD style, const char16_t* title, const ControlSpec (&controls)[N]) {
  return MakeTemplate(style, title, 240, 160, controls);
}

// A modal dialog box with a caption and a system menu.
template <size_t N>
constexpr TemplateBytes MakeDialogTemplate(const char16_t* title, short cx, short cy,
                                           const ControlSpec (&controls)[N]) {
  return MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, title, cx, cy, controls);
}

}  // namespace sheet_modules
