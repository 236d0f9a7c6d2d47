// English templates and bitmaps of the job options, advanced and colour
// pages, the job type dialog and the watermark dialogs.
// Lists its resource entries in ENU_DIALOGS_JOBOPTS (each ending in a comma).
//
// Templates: 200 (job options page), 301 (colour page), 901 (watermarks),
// 1000 (watermark editor), 1100 and 1101 (job type), 1201 (advanced).
// Bitmaps: 20-23 (quality), 200, 210 and 221 (colour samples), 15-18, 24
// and 25 (slider ends), 292 and 293 (black finish).
#pragma once

#include "platform/commctrl.h"
#include "platform/windows.h"
#include "template_bytes.h"

namespace jobopts_dialogs {

using sheet_modules::ControlSpec;
// Does not toggle by itself on a click, so the dialog code has to set the check mark.
constexpr DWORD kCheck = BS_CHECKBOX | WS_TABSTOP;
// For the second and later buttons of a set. With neither WS_GROUP nor a tab stop, they are
// reached with the arrow keys from the first one.
constexpr DWORD kRadio = BS_RADIOBUTTON;
// Opens a radio set: WS_GROUP makes the arrow keys stay among the rows from here to the next one
// with WS_GROUP. Each set must therefore begin with this style, or it would merge with the set
// before it.
constexpr DWORD kFirstRadio = BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
// A list without free typing. The row's height includes the opened list, so a small value would
// leave no room for the entries.
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// ES_NUMBER accepts typed digits alone, so a minus sign can't be typed.
constexpr DWORD kNumber = ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP;
// Has no ES_NUMBER, so that a minus sign can be typed. Other characters then get through as well,
// and the code that reads the field has to check them.
constexpr DWORD kSigned = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Style bits in the low word, whose meaning belongs to the ZEBBITMAP_CTL window class. That class
// must be registered before a dialog that uses it is created, or the creation fails.
constexpr DWORD kPicture = 0x0002 | 0x0008;
// Just a frame with a caption; without WS_GROUP it does not start a radio set.
constexpr DWORD kGroup = BS_GROUPBOX;

// Template 200: the job options page.
constexpr ControlSpec kJobControls[] = {
    {u"Button", 210, kGroup, u"Print quality", 4, 4, 120, 58},
    {u"ZEBBITMAP_CTL", 211, kPicture, u"", 8, 15, 36, 36},
    {u"Button", 236, kFirstRadio, u"Standard", 48, 15, 72, 10},
    {u"Button", 237, kRadio, u"Fast", 48, 26, 72, 10},
    {u"Button", 212, kFirstRadio, u"Fine", 48, 15, 72, 10},
    {u"Button", 213, kRadio, u"Standard", 48, 26, 72, 10},
    {u"Button", 214, kRadio, u"Fast", 48, 37, 72, 10},
    {u"Button", 215, kFirstRadio, u"Fine", 48, 15, 72, 10},
    {u"Button", 216, kRadio, u"Standard", 48, 26, 72, 10},
    {u"Button", 217, kRadio, u"Fast", 48, 37, 72, 10},
    {u"Button", 218, kRadio, u"Draft", 48, 48, 72, 10},
    {u"Button", 219, kCheck, u"Toner save", 4, 64, 120, 10},
    {u"Button", 2571, kFirstRadio, u"Off", 4, 75, 30, 10},
    {u"Button", 2572, kRadio, u"Level 1", 36, 75, 44, 10},
    {u"Button", 2573, kRadio, u"Level 2", 80, 75, 44, 10},
    {u"Button", 220, kGroup, u"Job type", 4, 87, 120, 56},
    {u"Button", 221, kFirstRadio, u"Normal print", 8, 97, 72, 10},
    {u"Button", 222, kRadio, u"Proof print", 8, 107, 72, 10},
    {u"Button", 223, kRadio, u"Held print", 8, 117, 72, 10},
    {u"Button", 224, kRadio, u"Held print (secure)", 8, 127, 112, 10},
    {u"Button", 225, kPush, u"Details...", 78, 97, 44, 14},
    {u"Button", 382, kCheck, u"Super color", 4, 146, 120, 10},
    {u"Button", 265, kCheck, u"Skip blank pages", 4, 157, 120, 10},
    {u"Static", 226, SS_LEFT, u"Copies:", 128, 5, 40, 9},
    {u"Edit", 227, kNumber, u"", 170, 3, 30, 12},
    {u"msctls_updown32", 228, UDS_ARROWKEYS, u"", 200, 3, 10, 12},
    {u"Button", 229, kCheck, u"Collate", 212, 4, 56, 10},
    {u"Button", 230, kGroup, u"Orientation", 128, 18, 130, 50},
    {u"Button", 231, kFirstRadio, u"Portrait", 132, 28, 70, 10},
    {u"Button", 232, kRadio, u"Landscape", 132, 38, 70, 10},
    {u"Button", 233, kCheck, u"Rotate landscape", 132, 48, 124, 9},
    {u"Button", 234, kCheck, u"Rotate portrait", 132, 57, 124, 9},
    {u"ZEBBITMAP_CTL", 235, kPicture, u"", 224, 24, 30, 24},
    {u"Button", 240, kGroup, u"Output", 128, 70, 130, 42},
    {u"Static", 241, SS_LEFT, u"Output bin:", 132, 81, 38, 9},
    {u"ComboBox", 242, kCombo, u"", 172, 79, 82, 60},
    {u"Static", 243, SS_LEFT, u"Staple/Punch:", 132, 96, 38, 9},
    {u"ComboBox", 245, kCombo, u"", 172, 94, 82, 60},
    {u"Static", 250, SS_LEFT, u"Scale (%):", 128, 117, 46, 9},
    {u"Edit", 252, kNumber, u"", 176, 115, 28, 12},
    {u"msctls_updown32", 253, UDS_ARROWKEYS, u"", 204, 115, 10, 12},
    {u"Button", 254, kCheck, u"No scaling", 132, 129, 112, 10},
    {u"Button", 2688, kGroup, u"Font mode", 128, 140, 130, 36},
    {u"Button", 2689, kFirstRadio, u"Standard", 132, 151, 112, 10},
    {u"Button", 2690, kRadio, u"Printer fonts", 132, 162, 112, 10},
    {u"Button", 260, kPush, u"Watermarks...", 4, 182, 66, 14},
    {u"Button", 261, kPush, u"Overlays...", 72, 182, 58, 14},
    {u"Button", 262, kPush, u"Advanced...", 132, 182, 58, 14},
    {u"Button", 264, kPush, u"Job Information...", 4, 200, 80, 14},
    {u"Button", 441, kPush, u"Fonts...", 86, 200, 102, 14},
    {u"Button", 20, kPush, u"Defaults", 214, 200, 44, 14},
};
// The quality sets 236-237, 212-214 and 215-218 begin at the same spot, (48,15), so one of them
// can be shown at a time and the others must be hidden. The rows reach x 258 and y 214 within the
// 262 x 218 page.
constexpr sheet_modules::TemplateBytes kJob =
    sheet_modules::MakeTemplate(WS_CHILD | DS_CONTROL, u"Job Options", 262, 218, kJobControls);

// Template 301: the colour page. Two sliders are scroll bars, two trackbars.
constexpr ControlSpec kColorControls[] = {
    {u"Button", 310, kGroup, u"Color mode", 4, 4, 120, 64},
    {u"Button", 311, kFirstRadio, u"Automatic", 8, 14, 74, 10},
    {u"Button", 312, kRadio, u"Manual", 8, 24, 74, 10},
    {u"Button", 314, kRadio, u"Vivid", 8, 34, 74, 10},
    {u"Button", 315, kRadio, u"Natural", 8, 44, 74, 10},
    {u"Button", 313, kRadio, u"Monochrome", 8, 54, 74, 10},
    {u"ZEBBITMAP_CTL", 320, kPicture, u"", 84, 18, 36, 36},
    {u"Button", 327, kCheck, u"Office document density", 4, 70, 120, 10},
    {u"Button", 316, kCheck, u"Use the color sample tables", 4, 81, 120, 10},
    {u"Button", 1224, kCheck, u"Overprint black", 4, 92, 120, 10},
    {u"Button", 330, kGroup, u"Halftone", 4, 103, 120, 33},
    {u"Button", 331, kFirstRadio, u"Standard", 8, 113, 56, 10},
    {u"Button", 332, kRadio, u"Detail", 66, 113, 54, 10},
    {u"Button", 333, kRadio, u"Smooth", 8, 123, 56, 10},
    {u"Button", 370, kGroup, u"Black finish", 4, 137, 120, 43},
    {u"Button", 371, kFirstRadio, u"Standard", 8, 146, 78, 10},
    {u"Button", 372, kRadio, u"Rich black", 8, 156, 78, 10},
    {u"Button", 373, kRadio, u"Black only", 8, 166, 78, 10},
    {u"ZEBBITMAP_CTL", 374, kPicture, u"", 90, 146, 30, 22},
    {u"Button", 2698, kFirstRadio, u"Standard", 8, 146, 78, 10},
    {u"Button", 2699, kRadio, u"Black only", 8, 156, 78, 10},
    {u"Button", 340, kGroup, u"Color adjustment", 128, 4, 120, 66},
    {u"Button", 341, kFirstRadio, u"None", 132, 14, 50, 10},
    {u"Button", 342, kRadio, u"Preset", 132, 24, 50, 10},
    {u"Button", 344, kRadio, u"Brighter", 132, 34, 50, 10},
    {u"Button", 345, kRadio, u"Color matching", 132, 44, 60, 10},
    {u"Static", 343, SS_LEFT, u"Option:", 184, 14, 60, 9},
    {u"ComboBox", 346, kCombo, u"", 184, 24, 60, 60},
    {u"ComboBox", 347, kCombo, u"", 132, 55, 112, 60},
    {u"Button", 350, kGroup, u"Brightness and contrast", 128, 72, 120, 43},
    {u"Static", 351, SS_LEFT, u"Lightness", 132, 82, 46, 9},
    {u"Edit", 352, kSigned, u"", 226, 81, 18, 11},
    {u"msctls_trackbar32", 353, 0, u"", 178, 81, 46, 12},
    {u"ZEBBITMAP_CTL", 359, kPicture, u"", 132, 92, 8, 8},
    {u"ZEBBITMAP_CTL", 360, kPicture, u"", 142, 92, 8, 8},
    {u"Static", 356, SS_LEFT, u"Contrast", 132, 102, 44, 9},
    {u"Edit", 357, kSigned, u"", 226, 101, 18, 11},
    {u"msctls_trackbar32", 358, 0, u"", 178, 101, 46, 12},
    {u"ZEBBITMAP_CTL", 361, kPicture, u"", 152, 92, 8, 8},
    {u"ZEBBITMAP_CTL", 362, kPicture, u"", 162, 92, 8, 8},
    {u"Button", 2606, kGroup, u"Monochrome adjustment", 128, 72, 130, 43},
    {u"Static", 2607, SS_LEFT, u"Lightness", 132, 82, 46, 9},
    {u"Edit", 2609, kSigned, u"", 226, 81, 18, 11},
    {u"ScrollBar", 2610, SBS_HORZ, u"", 178, 81, 46, 10},
    {u"ZEBBITMAP_CTL", 354, kPicture, u"", 132, 92, 8, 8},
    {u"ZEBBITMAP_CTL", 355, kPicture, u"", 142, 92, 8, 8},
    {u"Static", 2611, SS_LEFT, u"Contrast", 132, 102, 44, 9},
    {u"Edit", 2613, kSigned, u"", 226, 101, 18, 11},
    {u"ScrollBar", 2614, SBS_HORZ, u"", 178, 101, 46, 10},
    {u"Button", 2593, kGroup, u"Dither", 124, 116, 134, 65},
    {u"Button", 2594, kFirstRadio, u"Standard", 128, 125, 62, 9},
    {u"Button", 2595, kRadio, u"Fine", 192, 125, 62, 9},
    {u"Static", 2597, SS_LEFT, u"Screen", 128, 134, 60, 9},
    {u"Button", 2598, kFirstRadio, u"Photo", 128, 143, 126, 9},
    {u"Button", 2599, kRadio, u"Graphics", 128, 152, 126, 9},
    {u"Button", 2600, kRadio, u"Auto", 128, 161, 126, 9},
    {u"Button", 2629, kCheck, u"Smooth gradations", 128, 170, 126, 9},
    {u"Button", 380, kPush, u"Color Sample...", 4, 182, 76, 14},
    {u"ComboBox", 141, kCombo, u"", 82, 182, 60, 60},
    {u"Button", 142, kPush, u"Save...", 144, 182, 34, 14},
    {u"Button", 143, kPush, u"Delete", 180, 182, 34, 14},
    {u"Button", 20, kPush, u"Defaults", 160, 200, 46, 14},
    {u"Button", 21, kPush, u"Reset All", 208, 200, 50, 14},
    {u"Button", 50, kPush, u"Help", 114, 200, 44, 14},
};
// Several controls share a place and rely on the code to show one set: 371-373 with 2698-2699 for
// the black finish, and the groups from 350 and from 2606 for the sliders. The first slider group
// uses trackbars and the second scroll bars, which send different messages and take their range in
// different ways.
constexpr sheet_modules::TemplateBytes kColor =
    sheet_modules::MakeTemplate(WS_CHILD | DS_CONTROL, u"Color", 262, 218, kColorControls);

// Templates 1100 and 1101: the job type dialog (the second at print time).
constexpr ControlSpec kJobTypeControls[] = {
    {u"Static", 1120, SS_LEFT, u"Held job details", 8, 6, 180, 9},
    {u"Static", 1111, SS_LEFT, u"Job name:", 8, 20, 50, 9},
    {u"Edit", 1112, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, u"", 60, 18, 128, 12},
    {u"Static", 1122, SS_LEFT, u"PIN:", 8, 36, 50, 9},
    {u"Edit", 1121, ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, u"", 60, 34, 40, 12},
    {u"Static", 1110, SS_LEFT, u"(four digits)", 104, 36, 84, 9},
    {u"Button", 1113, kCheck, u"Ask at every print", 8, 52, 180, 10},
    {u"Button", 2808, kCheck, u"Keep after printing", 8, 64, 180, 10},
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 84, 80, 50, 14},
    {u"Button", IDCANCEL, kPush, u"Cancel", 138, 80, 50, 14},
};
// Both 1100 and 1101 are made from this one template, so a change to a row shows in both dialogs.
constexpr sheet_modules::TemplateBytes kJobType =
    sheet_modules::MakeDialogTemplate(u"Job Type", 196, 100, kJobTypeControls);

// Template 1201: the advanced dialog.
constexpr ControlSpec kAdvancedControls[] = {
    {u"Button", 1210, kGroup, u"Image thinning", 4, 4, 110, 40},
    {u"msctls_trackbar32", 1211, 0, u"", 8, 14, 80, 14},
    {u"Edit", 2703, ES_READONLY | WS_BORDER, u"", 90, 14, 20, 12},
    {u"Static", 1212, SS_LEFT, u"Coarse", 8, 30, 40, 9},
    {u"Static", 1213, SS_RIGHT, u"Fine", 48, 30, 40, 9},
    {u"Button", 1236, kCheck, u"Print density", 4, 48, 110, 10},
    {u"msctls_trackbar32", 1237, 0, u"", 8, 60, 100, 14},
    {u"Static", 1238, SS_LEFT, u"Light", 8, 76, 40, 9},
    {u"Static", 1239, SS_RIGHT, u"Dark", 68, 76, 40, 9},
    {u"Static", 2570, SS_LEFT, u"Toner save", 4, 90, 110, 9},
    {u"msctls_trackbar32", 2575, 0, u"", 8, 100, 100, 14},
    {u"Button", 1220, kGroup, u"Rendering", 118, 4, 170, 134},
    {u"Button", 1221, kCheck, u"Expand in driver", 122, 14, 162, 10},
    {u"Button", 1226, kCheck, u"Spool as raw data", 122, 25, 162, 10},
    {u"Button", 1222, kCheck, u"Multicolor raster operations", 122, 36, 162, 10},
    {u"Button", 1223, kCheck, u"Matte black", 122, 47, 162, 10},
    {u"Button", 1224, kCheck, u"Overprint black", 122, 58, 162, 10},
    {u"Button", 1225, kCheck, u"Adjust thin lines", 122, 69, 162, 10},
    {u"Button", 1227, kCheck, u"Collate in printer", 122, 80, 162, 10},
    {u"Button", 1228, kCheck, u"Maintenance cycle", 122, 91, 162, 10},
    {u"Button", 1234, kCheck, u"High-resolution mode", 122, 102, 162, 10},
    {u"Button", 1231, kCheck, u"Print graphics black with CMYK", 122, 113, 162, 10},
    {u"Button", 1235, kCheck, u"Color print", 4, 118, 110, 10},
    {u"Button", 2794, kCheck, u"Service switch", 4, 130, 110, 10},
    {u"Button", 2796, kCheck, u"TIFF", 122, 124, 60, 10},
    {u"Edit", 2791, ES_NUMBER | WS_BORDER, u"", 200, 124, 20, 10},
    {u"Button", 2789, kCheck, u"", 0, 0, 1, 1},
    {u"Button", 2790, kCheck, u"", 0, 0, 1, 1},
    {u"Button", 2792, kCheck, u"", 0, 0, 1, 1},
    {u"Button", 2793, kCheck, u"", 0, 0, 1, 1},
    {u"Button", 2795, kCheck, u"", 0, 0, 1, 1},
    {u"Button", 20, kPush, u"Defaults", 4, 144, 44, 14},
    {u"Button", 50, kPush, u"Help", 136, 144, 48, 14},
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 186, 144, 50, 14},
    {u"Button", IDCANCEL, kPush, u"Cancel", 238, 144, 50, 14},
};
// The rows 2789, 2790, 2792, 2793 and 2795 have no text and measure 1 x 1 in the corner. They take
// up next to no room, yet code can still find them by id. An id has to be unique within one
// template, not across them: 1224 stands on the colour page as well.
constexpr sheet_modules::TemplateBytes kAdvanced =
    sheet_modules::MakeDialogTemplate(u"Advanced Settings", 292, 162, kAdvancedControls);

// Template 901: the watermark list.
constexpr ControlSpec kWatermarkControls[] = {
    {u"Static", 910, SS_LEFT, u"Watermarks:", 4, 4, 110, 9},
    {u"ListBox", 911, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, u"", 4, 14, 110, 80},
    {u"Button", 913, kPush, u"New...", 4, 96, 36, 14},
    {u"Button", 915, kPush, u"Edit...", 42, 96, 36, 14},
    {u"Button", 914, kPush, u"Delete", 80, 96, 34, 14},
    {u"Button", 916, kCheck, u"First page only", 4, 114, 110, 10},
    {u"Static", 2716, SS_LEFT, u"Text:", 4, 128, 30, 9},
    {u"Edit", 1011, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, u"", 34, 126, 80, 12},
    {u"Static", 2715, SS_LEFT, u"Save", 118, 128, 30, 9},
    {u"ZEBPAGE_WATERMARK_CTL", 912, 0, u"", 118, 14, 100, 110},
    {u"ScrollBar", 2722, SBS_VERT, u"", 220, 14, 8, 110},
    {u"ComboBox", 141, kCombo, u"", 4, 144, 80, 60},
    {u"Button", 142, kPush, u"Save...", 86, 144, 36, 14},
    {u"Button", 143, kPush, u"Delete", 124, 144, 36, 14},
    {u"Button", 20, kPush, u"Defaults", 162, 144, 46, 14},
    {u"Button", 21, kPush, u"Reset All", 210, 144, 50, 14},
    {u"Button", 50, kPush, u"Help", 112, 162, 48, 14},
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 162, 162, 48, 14},
    {u"Button", IDCANCEL, kPush, u"Cancel", 212, 162, 48, 14},
};
// The ids 912, 1011, 2715, 2716 and 2722 occur in kEdit too, with the same control classes. The
// rows reach x 260 and y 176 within 264 x 180.
constexpr sheet_modules::TemplateBytes kWatermark =
    sheet_modules::MakeDialogTemplate(u"Watermarks", 264, 180, kWatermarkControls);

// Template 1000: the watermark editor.
constexpr ControlSpec kEditControls[] = {
    {u"Button", 2728, kGroup, u"Edit Watermark", 4, 2, 142, 74},
    {u"Static", 2716, SS_LEFT, u"Text:", 8, 14, 31, 9},
    {u"Edit", 1011, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, u"", 40, 12, 102, 12},
    {u"Static", 1012, SS_LEFT, u"Size:", 8, 30, 31, 9},
    {u"Edit", 1013, kNumber, u"", 40, 28, 22, 12},
    {u"msctls_updown32", 2717, UDS_ARROWKEYS, u"", 62, 28, 10, 12},
    {u"ScrollBar", 1014, SBS_HORZ, u"", 74, 29, 68, 10},
    {u"Static", 1015, SS_LEFT, u"Angle:", 8, 46, 31, 9},
    {u"Edit", 1016, kSigned, u"", 40, 44, 22, 12},
    {u"msctls_updown32", 2718, UDS_ARROWKEYS, u"", 62, 44, 10, 12},
    {u"msctls_trackbar32", 1017, 0, u"", 74, 44, 68, 12},
    {u"Button", 1018, kPush, u"Font...", 8, 58, 44, 14},
    {u"Button", 1019, kPush, u"Color...", 54, 58, 44, 14},
    {u"Button", 1030, kGroup, u"Position", 4, 80, 142, 74},
    {u"ComboBox", 1031, kCombo, u"", 8, 90, 80, 80},
    {u"Button", 2719, kFirstRadio, u"Centered", 8, 106, 60, 10},
    {u"Button", 2720, kRadio, u"Offset", 70, 106, 60, 10},
    {u"Static", 1033, SS_LEFT, u"Horizontal:", 8, 121, 52, 9},
    {u"Edit", 1034, kSigned, u"", 60, 119, 22, 12},
    {u"msctls_updown32", 1035, UDS_ARROWKEYS, u"", 82, 119, 10, 12},
    {u"ScrollBar", 2721, SBS_HORZ, u"", 94, 120, 48, 10},
    {u"Static", 1036, SS_LEFT, u"Vertical:", 8, 137, 52, 9},
    {u"Edit", 1037, kSigned, u"", 60, 135, 22, 12},
    {u"msctls_updown32", 1038, UDS_ARROWKEYS, u"", 82, 135, 10, 12},
    {u"Button", 1020, kGroup, u"Frame", 150, 4, 90, 60},
    {u"Button", 1021, kFirstRadio, u"None", 154, 14, 80, 10},
    {u"Button", 1022, kRadio, u"Circle", 154, 25, 80, 10},
    {u"Button", 1023, kRadio, u"Box", 154, 36, 80, 10},
    {u"Button", 1024, kRadio, u"Double box", 154, 47, 80, 10},
    {u"Button", 1040, kGroup, u"Job information", 150, 4, 90, 60},
    {u"Button", 1041, kCheck, u"User name", 154, 14, 80, 10},
    {u"Button", 1042, kCheck, u"Computer name", 154, 25, 80, 10},
    {u"Button", 1043, kCheck, u"Date and time", 154, 36, 80, 10},
    {u"Button", 1044, kCheck, u"Document name", 154, 47, 80, 10},
    {u"ZEBPAGE_WATERMARK_CTL", 912, 0, u"", 150, 68, 80, 72},
    {u"ScrollBar", 2722, SBS_VERT, u"", 232, 68, 8, 72},
    {u"Static", 2715, SS_LEFT, u"Save", 150, 144, 30, 9},
    {u"Button", 50, kPush, u"Help", 92, 160, 48, 14},
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 142, 160, 48, 14},
    {u"Button", IDCANCEL, kPush, u"Cancel", 192, 160, 48, 14},
};
// The Frame group (1020-1024) and the Job information group (1040-1044) cover the same area at
// (150,4), so one of them has to be hidden. The page control 912 needs its window class registered
// before the dialog is created.
constexpr sheet_modules::TemplateBytes kEdit =
    sheet_modules::MakeDialogTemplate(u"Edit Watermark", 244, 178, kEditControls);

// ---- Bitmaps ----------------------------------------------------------------------

// A bottom-up 24-bit DIB drawn by a pixel function of (x, y) from the top.
template <int W, int H>
struct Picture {
  // Three bytes per pixel, rounded up to a multiple of 4 as DIB rows must be: a width of 12 gives
  // 36, and a width of 10 would give 32.
  static constexpr int kStride = (W * 3 + 3) & ~3;
  // Header and pixels alone, as 24-bit pictures carry no colour table. A 12 x 12 picture takes 40
  // + 36 * 12 = 472 bytes.
  static constexpr size_t kSize = 40 + size_t(kStride) * H;
  // Zero-filled because the constructor leaves some bytes alone: the compression field, where 0
  // means uncompressed, the resolution and colour counts, and any row padding.
  unsigned char bytes[kSize]{};
  // pixel returns 0xRRGGBB and is called once for each position. It must be usable at compile
  // time, since the pictures below are constexpr.
  template <typename F>
  constexpr explicit Picture(F pixel) {
    Put32(0, 40);
    Put32(4, DWORD(W));
    Put32(8, DWORD(H));
    // One plane, and below it 24 bits per pixel. Both are 16-bit fields whose upper byte stays 0.
    bytes[12] = 1;
    bytes[14] = 24;
    Put32(20, DWORD(kStride * H));
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        DWORD rgb = pixel(x, y);
        // The top row goes to the end, since DIB rows run from the bottom up. In a 36 x 36
        // picture, pixel (1,0) lands at 40 + 35 * 108 + 3 = 3823.
        size_t at = 40 + size_t(H - 1 - y) * kStride + size_t(x) * 3;
        // A DIB stores blue first, so 0x20C0E0 is written as E0, C0, 20.
        bytes[at] = BYTE(rgb & 0xFF);
        bytes[at + 1] = BYTE((rgb >> 8) & 0xFF);
        bytes[at + 2] = BYTE((rgb >> 16) & 0xFF);
      }
    }
  }
  // Writes the lowest byte first, byte by byte, which also works during constant evaluation, where
  // casting the array to a DWORD pointer would not.
  constexpr void Put32(size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = BYTE(v >> (8 * i));
  }
};

// Quality: a diagonal line drawn with dots the coarser the faster (20
// draft .. 23 fine).
constexpr DWORD QualityPixel(int x, int y, int step) {
  // A diagonal band five pixels wide.
  const bool onLine = (x - y) >= -2 && (x - y) <= 2;
  // Both coordinates must be multiples of step, which must not be 0. With 4 or 3 just the pixels
  // with x equal to y are left, 9 or 12 dots in a 36-pixel picture; with 2 the two neighbouring
  // diagonals join in; with 1 the whole band is solid.
  return onLine && x % step == 0 && y % step == 0 ? 0x202020 : 0xFFFFFF;
}
// Colour samples: bands of hue (200), of gray (210), deep colours (221).
constexpr DWORD SamplePixel(int x, int y, int kind) {
  // Bands are 8 pixels wide, so 48 pixels hold all six. The remainder keeps the index inside the
  // tables if a picture is made wider.
  const int band = (x / 8) % 6;
  constexpr DWORD hues[6] = {0xE02020, 0xE0C020, 0x20C040, 0x20C0E0, 0x2040E0, 0xC020C0};
  constexpr DWORD deep[6] = {0xB00000, 0xB09000, 0x008020, 0x0080B0, 0x0010B0, 0x900090};
  // The top eight rows stay white in all three kinds.
  if (y < 8) return 0xFFFFFF;
  if (kind == 1) {
    // Falls from 255 in band 0 to 55 in band 5, so it stays above zero for the six bands.
    const int g = 255 - band * 40;
    // Multiplying copies the level into red, green and blue: 55 is 0x37 and gives 0x373737.
    return DWORD(g) * 0x010101;
  }
  // A kind other than 1 or 2 falls through to the plain hues.
  return kind == 2 ? deep[band] : hues[band];
}

// The ends of the colour page's sliders, 12 x 12 on the transparent key:
// lightness (15 darker, 16 lighter), monochrome contrast (17 low, 18
// high) and colour contrast (24 low, 25 high) as a disc whose two halves
// lie close together or far apart.
constexpr DWORD kKey = 0xFF00FF;
// The centre of a 12-pixel square lies at 5.5, so coordinates are doubled to stay in whole
// numbers, and the limit of 100 is a radius of 5 pixels. Pixel (0,5) gives 121 + 1 and is outside;
// (1,5) gives 81 + 1 and is inside.
constexpr bool InDisc(int x, int y) {
  const int dx = 2 * x - 11, dy = 2 * y - 11;
  return dx * dx + dy * dy <= 100;
}
// The outermost pixel of the disc, between radius 4 and 5 in the same doubled units: (1,5) gives
// 82 and is on the ring, (2,5) gives 50 and is not.
constexpr bool OnRing(int x, int y) {
  const int dx = 2 * x - 11, dy = 2 * y - 11, d = dx * dx + dy * dy;
  return d <= 100 && d > 64;
}
// The disc is tested first, so what is left after the ring test is the inside of the disc, which
// alone depends on lighter.
constexpr DWORD LightnessPixel(int x, int y, bool lighter) {
  if (!InDisc(x, y)) return kKey;
  if (OnRing(x, y)) return 0x404040;
  return lighter ? 0xF0F0F0 : 0x505050;
}
// Columns 0 to 5 take left and 6 to 11 take right, so both halves are equally wide. The ring has
// one colour for all contrast pictures, so they differ just in the fill.
constexpr DWORD ContrastPixel(int x, int y, DWORD left, DWORD right) {
  if (!InDisc(x, y)) return kKey;
  if (OnRing(x, y)) return 0x404040;
  return x < 6 ? left : right;
}
// Black finish (picture 374), 40 x 30: a black patch above the toners that
// make it: cyan, magenta, yellow and black (292, standard and rich black),
// or black alone (293).
constexpr DWORD BlackFinishPixel(int x, int y, bool blackOnly) {
  // A transparent margin of two pixels, which leaves columns 2 to 37 and rows 2 to 27 of the 40 x
  // 30 picture.
  if (x < 2 || x > 37 || y < 2 || y > 27) return kKey;
  // The patch fills rows 2 to 17; black alone is drawn slightly lighter than the black made of
  // four toners.
  if (y < 18) return blackOnly ? 0x202020 : 0x000000;
  // Two transparent rows separate the patch from the toners.
  if (y < 20) return kKey;
  // Column 29 is where the fourth band starts, (29 - 2) / 9 = 3, so the single black toner sits in
  // the place it has among the four.
  if (blackOnly) return x >= 29 ? 0x000000 : kKey;
  constexpr DWORD toners[4] = {0x00A0E0, 0xE0008C, 0xF0E000, 0x000000};
  // A band is nine columns, eight of colour and one transparent: columns 2 to 9 show the first
  // toner and column 10 is the gap.
  const int band = (x - 2) / 9;
  // Columns up to 37 give band 3 at most; the limit keeps the index inside toners if the picture
  // is widened.
  return (x - 2) % 9 == 8 ? kKey : toners[band > 3 ? 3 : band];
}

// The lambda fixes the last argument, because Picture calls its function with x and y alone. It
// has no captures and calls a constexpr function, so it can run at compile time.
constexpr Picture<12, 12> kDarker([](int x, int y) { return LightnessPixel(x, y, false); });
constexpr Picture<12, 12> kLighter([](int x, int y) { return LightnessPixel(x, y, true); });
constexpr Picture<12, 12> kMonoLowContrast([](int x, int y) { return ContrastPixel(x, y, 0x909090, 0xB0B0B0); });
constexpr Picture<12, 12> kMonoHighContrast([](int x, int y) { return ContrastPixel(x, y, 0x000000, 0xFFFFFF); });
// The colour pair differs in hue as well as in brightness, a pale red against a pale blue here and
// strong ones in kColorHighContrast, while the monochrome pair uses grays.
constexpr Picture<12, 12> kColorLowContrast([](int x, int y) { return ContrastPixel(x, y, 0xC09090, 0x9090C0); });
constexpr Picture<12, 12> kColorHighContrast([](int x, int y) { return ContrastPixel(x, y, 0xE00000, 0x0000C0); });
constexpr Picture<40, 30> kRichBlack([](int x, int y) { return BlackFinishPixel(x, y, false); });
constexpr Picture<40, 30> kBlackOnly([](int x, int y) { return BlackFinishPixel(x, y, true); });

// The step falls as the picture number rises, from 4 for 20 to 1 for 23, so the line becomes
// denser.
constexpr Picture<36, 36> kQuality20([](int x, int y) { return QualityPixel(x, y, 4); });
constexpr Picture<36, 36> kQuality21([](int x, int y) { return QualityPixel(x, y, 3); });
constexpr Picture<36, 36> kQuality22([](int x, int y) { return QualityPixel(x, y, 2); });
constexpr Picture<36, 36> kQuality23([](int x, int y) { return QualityPixel(x, y, 1); });
// The last argument picks the branch in SamplePixel: 0 for the hues, 1 for gray, 2 for the deep
// colours.
constexpr Picture<48, 48> kSampleColor([](int x, int y) { return SamplePixel(x, y, 0); });
constexpr Picture<48, 48> kSampleMono([](int x, int y) { return SamplePixel(x, y, 1); });
constexpr Picture<48, 48> kSampleVivid([](int x, int y) { return SamplePixel(x, y, 2); });

}  // namespace jobopts_dialogs

// Type 5 marks a dialog resource, and the length comes from the template's size member.
#define JOBOPTS_DLG(id, t) \
  plat_res::Raw(5, id, jobopts_dialogs::t.bytes, DWORD(jobopts_dialogs::t.size), 0x0409)
// Type 2 marks a bitmap resource. A Picture's array is exactly as long as its data, so sizeof
// gives the length; the array begins with the DIB header, as this type requires.
#define JOBOPTS_BMP(id, p) \
  plat_res::Raw(2, id, jobopts_dialogs::p.bytes, DWORD(sizeof jobopts_dialogs::p.bytes), 0x0409)

// The id 200 is used twice, for the job options dialog and for a bitmap. This is no clash, because
// resources are looked up by type and id together. A new template or picture has to be added here
// to be part of the resources.
#define ENU_DIALOGS_JOBOPTS                                                                                 \
  JOBOPTS_DLG(200, kJob), JOBOPTS_DLG(301, kColor), JOBOPTS_DLG(901, kWatermark), JOBOPTS_DLG(1000, kEdit), \
      JOBOPTS_DLG(1100, kJobType), JOBOPTS_DLG(1101, kJobType), JOBOPTS_DLG(1201, kAdvanced),               \
      JOBOPTS_BMP(20, kQuality20), JOBOPTS_BMP(21, kQuality21), JOBOPTS_BMP(22, kQuality22),                \
      JOBOPTS_BMP(23, kQuality23), JOBOPTS_BMP(200, kSampleColor), JOBOPTS_BMP(210, kSampleMono),           \
      JOBOPTS_BMP(221, kSampleVivid), JOBOPTS_BMP(15, kDarker), JOBOPTS_BMP(16, kLighter),                  \
      JOBOPTS_BMP(17, kMonoLowContrast), JOBOPTS_BMP(18, kMonoHighContrast), JOBOPTS_BMP(24, kColorLowContrast), \
      JOBOPTS_BMP(25, kColorHighContrast), JOBOPTS_BMP(292, kRichBlack), JOBOPTS_BMP(293, kBlackOnly),
