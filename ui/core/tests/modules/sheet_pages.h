// The setup (100) and job options (200) page templates of the sheet tests'
// dialog modules, with the custom controls the sheets register.
#pragma once

#include "../../../../outside/dialogs/template_bytes.h"

namespace sheet_modules {

inline constexpr ControlSpec kSetupControls[] = {
    {u"ZEBLAYOUTPREVIEW_CTL", 30, 0, u"", 5, 5, 120, 90},
    {u"Static", 31, SS_LEFT, u"", 130, 5, 100, 10},
    {u"Static", 32, SS_LEFT, u"", 130, 20, 100, 40},
    {u"Button", 812, BS_AUTORADIOBUTTON | WS_GROUP, u"A", 130, 70, 40, 10},
    {u"Button", 813, BS_AUTORADIOBUTTON, u"B", 175, 70, 40, 10},
};
inline constexpr ControlSpec kJobControls[] = {
    {u"ZEBPAGE_WATERMARK_CTL", 40, 0, u"", 5, 5, 100, 70},
    {u"Edit", 41, ES_AUTOHSCROLL | WS_TABSTOP, u"1", 110, 5, 40, 12},
};

inline constexpr TemplateBytes kSetupPage = MakeTemplate(WS_CHILD, u"Setup", kSetupControls);
inline constexpr TemplateBytes kJobPage = MakeTemplate(WS_CHILD, u"Job", kJobControls);

}  // namespace sheet_modules
