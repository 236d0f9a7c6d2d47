// English strings of the bitmap and region controls, user papers and custom sizes.
// Lists its resource entries in ENU_TEXTS_CONTROLS (each ending in a comma).
#pragma once

#include "platform/windows.h"

namespace controls_texts {

constexpr PLAT_STRING_ENTRY kControlsTexts[] = {
    {1904, u"The paper length must not be less than the paper width."},
    {1905, u"The paper width is outside the range the printer supports."},
    {1906, u"The paper length is outside the range the printer supports."},
    {1907, u"A paper name must not contain a comma."},
    {1908, u"This name is already used by another paper."},
    {1916, u"No more papers can be added to the list."},
    {2202, u"Custom Paper Size"},
    {2204, u"User Defined Paper"},
    // The OK and Cancel buttons of every dialog.
    {2210, u"OK"},
    {2211, u"Cancel"},
    {2900, u"Width:"},
    {2901, u"Length:"},
    {2904, u"Unit"},
    {2909, u"Default Size"},
    {2910, u"Paper"},
    {2911, u"Envelope"},
    {2912, u"Paper Kind"},
    {2913, u"Add"},
    {2914, u"Delete"},
    {2915, u"Change"},
    {2916, u"Paper Name:"},
    {3800, u"Delete the selected paper?"},
    {3801, u"Kalto-C Printer Driver"},
    {7400, u"Left to Right, then Down"},
    {7401, u"Top to Bottom, then Right"},
    {7402, u"Right to Left, then Down"},
    {7403, u"Top to Bottom, then Left"},
};

}  // namespace controls_texts

#define ENU_TEXTS_CONTROLS plat_res::StringTable(0x0409, controls_texts::kControlsTexts),
