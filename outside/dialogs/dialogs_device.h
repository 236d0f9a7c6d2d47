// English templates and bitmaps of the device options, support, environment and about pages.
// Lists its resource entries in ENU_DIALOGS_DEVICE (each ending in a comma).
//
// Templates: 400 (device options page), 1700 (printing environment), 1800
// (about).
#pragma once

#include "template_bytes.h"
#include "platform/commctrl.h"
#include "platform/windows.h"

namespace device_dialogs {

using sheet_modules::ControlSpec;
// BS_CHECKBOX does not toggle itself when clicked; the dialog code has to set the check mark.
constexpr DWORD kCheck = BS_CHECKBOX | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
// The user can pick from the list but not type. The height of 60 in the combo box rows includes
// the opened list, not just the closed field.
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// Template 400: the device options page.
constexpr ControlSpec kDeviceControls[] = {
    {u"Button", 410, BS_GROUPBOX, u"Installed options", 4, 4, 150, 98},
    {u"Static", 411, SS_LEFT, u"Paper trays:", 10, 17, 60, 9},
    {u"Edit", 412, ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, u"", 72, 15, 22, 12},
    {u"msctls_updown32", 413, UDS_ARROWKEYS, u"", 94, 15, 10, 12},
    {u"Button", 2749, kCheck, u"Option tray installed", 10, 30, 140, 10},
    {u"Button", 2750, kCheck, u"Feeder installed", 10, 41, 140, 10},
    {u"Button", 414, kCheck, u"Duplex unit", 10, 52, 140, 10},
    {u"Button", 415, kCheck, u"Hard disk", 10, 63, 140, 10},
    {u"Button", 416, kCheck, u"Job spooling", 20, 74, 130, 10},
    {u"Button", 417, kCheck, u"Finisher", 10, 86, 140, 10},
    {u"ZEBBITMAP_CTL", 420, 0x0002 | 0x0008, u"", 160, 4, 76, 72},
    {u"ZEBBITMAP_CTL", 60, 0x0002 | 0x0008, u"", 160, 78, 76, 22},
    {u"Static", 430, SS_LEFT, u"Options reported by the printer:", 4, 106, 150, 9},
    {u"SysListView32", 431, LVS_REPORT | WS_BORDER, u"", 4, 116, 150, 24},
    {u"Button", 432, kPush, u"Read from Printer", 160, 104, 76, 14},
    {u"ComboBox", 141, kCombo, u"", 160, 122, 76, 60},
    {u"Button", 142, kPush, u"Save...", 4, 144, 36, 14},
    {u"Button", 143, kPush, u"Delete", 42, 144, 36, 14},
    {u"Button", 440, kPush, u"Environment...", 80, 144, 56, 14},
    {u"Button", 441, kPush, u"Font Substitution...", 138, 144, 98, 14},
    {u"Button", 442, kPush, u"About...", 196, 162, 40, 14},
};
// WS_CHILD and DS_CONTROL make this a page inside another dialog, with its controls taking part in
// the parent's tab order. The rows reach x 236 and y 176, so they fit in 240 x 180; a control
// placed lower needs a larger page.
constexpr sheet_modules::TemplateBytes kDevice =
    sheet_modules::MakeTemplate(WS_CHILD | DS_CONTROL, u"Device Options", 240, 180, kDeviceControls);

// Template 1700: the printing environment.
constexpr ControlSpec kEnvironmentControls[] = {
    {u"Button", 1710, BS_GROUPBOX, u"Free resources of this computer", 4, 4, 232, 48},
    {u"Static", 1711, SS_LEFT, u"Spool disk space:", 10, 16, 90, 9},
    {u"Static", 1712, SS_RIGHT, u"", 100, 16, 50, 9},
    {u"Static", 1713, SS_LEFT, u"MB", 154, 16, 20, 9},
    {u"Static", 1714, SS_LEFT, u"Physical memory:", 10, 27, 90, 9},
    {u"Static", 1715, SS_RIGHT, u"", 100, 27, 50, 9},
    {u"Static", 1716, SS_LEFT, u"MB", 154, 27, 20, 9},
    {u"Static", 1717, SS_LEFT, u"Page file:", 10, 38, 90, 9},
    {u"Static", 1718, SS_RIGHT, u"", 100, 38, 50, 9},
    {u"Static", 1719, SS_LEFT, u"MB", 154, 38, 20, 9},
    {u"Button", 1720, BS_GROUPBOX, u"Documents mostly printed", 4, 54, 232, 36},
    {u"Button", 1721, BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP, u"General documents", 10, 65, 200, 10},
    {u"Button", 1722, BS_RADIOBUTTON, u"Desktop publishing documents", 10, 76, 200, 10},
    {u"Button", 1723, kCheck, u"Warn when printing if resources are short", 4, 93, 232, 10},
    {u"Static", 1730, SS_LEFT, u"Assessment", 4, 106, 54, 9},
    {u"Static", 1731, SS_LEFT, u"", 60, 106, 176, 20},
    {u"ComboBox", 141, kCombo, u"", 4, 128, 90, 60},
    {u"Button", 142, kPush, u"Save...", 96, 128, 34, 14},
    {u"Button", 143, kPush, u"Delete", 132, 128, 34, 14},
    {u"Button", 20, kPush, u"Defaults", 168, 128, 32, 14},
    {u"Button", 21, kPush, u"Reset All", 202, 128, 34, 14},
    {u"Button", 50, kPush, u"Help", 124, 144, 36, 14},
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 162, 144, 36, 14},
    {u"Button", IDCANCEL, kPush, u"Cancel", 200, 144, 36, 14},
};
// A captioned window of its own rather than a page. No size is passed here, unlike for kDevice, so
// the rows must fit the size that this form of MakeTemplate supplies; they reach x 236 and y 158.
// WS_GROUP on 1721 opens the radio group, and 1722 joins it by having no WS_GROUP.
constexpr sheet_modules::TemplateBytes kEnvironment = sheet_modules::MakeTemplate(
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, u"Printing Environment", kEnvironmentControls);

// Template 1800: the about dialog.
constexpr ControlSpec kAboutControls[] = {
    {u"ZEBBITMAP_CTL", 1810, 0x0002 | 0x0008, u"", 8, 8, 60, 40},
    {u"Static", 2731, SS_LEFT, u"Kalto-C printer driver", 76, 8, 160, 10},
    {u"Static", 1811, SS_LEFT, u"", 76, 22, 160, 10},
    {u"Static", 1812, SS_LEFT, u"", 76, 34, 160, 10},
    {u"Static", 1814, SS_LEFT, u"", 76, 46, 160, 10},
    {u"Static", 1813, SS_LEFT, u"", 8, 64, 228, 60},
    {u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 184, 140, 52, 14},
};
// Uses the same form without a size; its rows reach x 236 and y 154. The labels 1811 to 1814 are
// empty in the template and stay blank until code sets their text by id.
constexpr sheet_modules::TemplateBytes kAbout = sheet_modules::MakeTemplate(
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, u"About", kAboutControls);

}  // namespace device_dialogs

// Type 5 is a dialog resource and 0x0409 US English. t is looked up inside device_dialogs, so the
// macro works from other namespaces, and constants such as kCheck can share their names with those
// of another dialog header. The length is taken from the template's own size member, not from the
// size of its byte array.
#define DEVICE_DLG(id, t) \
  plat_res::Raw(5, id, device_dialogs::t.bytes, DWORD(device_dialogs::t.size), 0x0409)
// A template becomes a resource by being named here; defining the constant alone does not add it.
// The id given here is the one by which the dialog is loaded, as the templates themselves are
// built without it.
#define ENU_DIALOGS_DEVICE DEVICE_DLG(400, kDevice), DEVICE_DLG(1700, kEnvironment), DEVICE_DLG(1800, kAbout),
