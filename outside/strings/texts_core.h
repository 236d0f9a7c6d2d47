// English strings of printer events, capabilities, installed options.
// Lists its resource entries in ENU_TEXTS_CORE (each ending in a comma).
#pragma once

#include "platform/windows.h"

namespace core_texts {

constexpr PLAT_STRING_ENTRY kCoreTexts[] = {
    {3300, u"Kalto Sans"},  // the printer's default device font
};

}  // namespace core_texts

#define ENU_TEXTS_CORE plat_res::StringTable(0x0409, core_texts::kCoreTexts),
