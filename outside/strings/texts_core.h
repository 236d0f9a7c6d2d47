// English strings of printer events, capabilities, installed options.
// Lists its resource entries in ENU_TEXTS_CORE (each ending in a comma).
#pragma once

#include "platform/windows.h"

namespace core_texts {

constexpr PLAT_STRING_ENTRY kCoreTexts[] = {
    {3300, u"Kalto Sans"},  // the printer's default device font
    // The sensor-density question of the job start, without and with the
    // loader service.
    {11400, u"The printer's sensor densities could not be read: the printer did not answer."},
    {11401, u"The printer's sensor densities could not be read: the printer is busy."},
    {11402, u"The printer's sensor densities could not be read. Print without them?"},
    {11403, u"The sensor-density loader service could not read the printer's densities."},
    {11404, u"The sensor-density loader service could not reach the printer."},
    {11405, u"The sensor-density loader service found the printer busy."},
    {11406, u"The sensor-density loader service could not read the densities. Print without them?"},
    {11407, u"The printer's sensor densities could not be read: no answer came from the printer."},
    // A RAW job refused while the job-information watermark is on.
    {11702, u"This job cannot be printed while the job-information watermark is on: it was cancelled."},
};

}  // namespace core_texts

#define ENU_TEXTS_CORE plat_res::StringTable(0x0409, core_texts::kCoreTexts),
