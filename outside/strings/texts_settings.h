// English strings of saved driver settings, setting groups, watermark records.
// Lists its resource entries in ENU_TEXTS_SETTINGS (each ending in a comma).
#pragma once

#include "platform/windows.h"

namespace settings_texts {

constexpr PLAT_STRING_ENTRY kSettingsTexts[] = {
    {1706, u"Job Information"},
    {4119, u"Delete the selected driver setting?"},
    {9600, u"Include the paper settings"},
    {9604, u"Default Settings"},
    {9605, u"Name of the driver setting:"},
    {9606, u"User Settings"},
    {10300, u"The name may have at most 31 characters."},
    {10301, u"No more driver settings can be saved. Delete one first."},
    {10302, u"A driver setting of this name exists already."},
    {10303, u"Enter a name for the driver setting."},
    {10304, u"Save Driver Setting"},
};

}  // namespace settings_texts

#define ENU_TEXTS_SETTINGS plat_res::StringTable(0x0409, settings_texts::kSettingsTexts),
