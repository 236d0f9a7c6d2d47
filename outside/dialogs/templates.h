// A small dialog template per language (DLGTEMPLATE, no controls) whose
// caption tells the languages apart: "EN" or "DE".
#pragma once

#include "platform/windows.h"

namespace outside_dialogs {

#define OUTSIDE_DLG(c1, c2)                                                                       \
  {                                                                                               \
    0x00, 0x00, 0xC8, 0x80, /* style: popup, caption, sysmenu, modal frame */                      \
        0, 0, 0, 0,         /* extended style */                                                  \
        0, 0,               /* no controls */                                                     \
        0, 0, 0, 0, 200, 0, 100, 0, /* x, y, cx, cy */                                            \
        0, 0,                       /* no menu */                                                 \
        0, 0,                       /* default class */                                           \
        c1, 0, c2, 0, 0, 0          /* caption */                                                 \
  }

constexpr unsigned char kEnglishTemplate[] = OUTSIDE_DLG('E', 'N');
constexpr unsigned char kGermanTemplate[] = OUTSIDE_DLG('D', 'E');

// The template id the stand-ins carry.
constexpr WORD kTemplateId = 100;

}  // namespace outside_dialogs
