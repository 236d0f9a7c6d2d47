// Every string table of the English string module, in one list: the module
// itself and the test modules built on it carry the same texts.
#pragma once

#include "texts.h"
#include "texts_controls.h"
#include "texts_core.h"
#include "texts_device.h"
#include "texts_jobopts.h"
#include "texts_preview.h"
#include "texts_settings.h"
#include "texts_setup.h"
#include "texts_subst.h"
#include "texts_summary.h"

#define ENU_STRING_TABLES                                                                    \
  plat_res::StringTable(0x0409, outside_strings::kEnglish),                                  \
      ENU_TEXTS_PREVIEW ENU_TEXTS_CONTROLS ENU_TEXTS_SETTINGS ENU_TEXTS_SUBST ENU_TEXTS_CORE \
          ENU_TEXTS_DEVICE ENU_TEXTS_JOBOPTS ENU_TEXTS_SETUP ENU_TEXTS_SUMMARY
