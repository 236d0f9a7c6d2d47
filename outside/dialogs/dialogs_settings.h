// English templates and bitmaps of saved driver settings, setting groups, watermark records.
// Lists its resource entries in ENU_DIALOGS_SETTINGS (each ending in a comma).
#pragma once

#include "template_bytes.h"
#include "platform/windows.h"

namespace settings_dialogs {

// Template 2100: the name of a driver setting to save.
constexpr sheet_modules::ControlSpec kSaveSettingControls[] = {
    {u"Static", 2110, SS_LEFT, u"Name:", 8, 8, 224, 10},
    {u"Edit", 2111, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, u"", 8, 20, 224, 14},
    {u"Button", 2112, BS_CHECKBOX | WS_TABSTOP, u"Paper", 8, 40, 224, 12},
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 120, 60, 52, 14},
    {u"Button", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, u"Cancel", 180, 60, 52, 14},
};
constexpr sheet_modules::TemplateBytes kSaveSetting = sheet_modules::MakeTemplate(
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, u"Save Driver Setting", kSaveSettingControls);

}  // namespace settings_dialogs

#define ENU_DIALOGS_SETTINGS                                                                             \
  plat_res::Raw(5, 2100, settings_dialogs::kSaveSetting.bytes, DWORD(settings_dialogs::kSaveSetting.size), \
                0x0409),
