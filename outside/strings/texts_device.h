// English strings of the device options, support, environment and about pages.
// Lists its resource entries in ENU_TEXTS_DEVICE (each ending in a comma).
#pragma once

#include "platform/windows.h"

namespace device_texts {

// Pairs string ids with UTF-16 texts in a constant array, which the macro at the end turns into
// one string table for language 0x0409. The ids rise down the list, so a new entry placed in order
// shows up a duplicate at once. "Model: %s" is a format text: a changed wording has to keep its
// single %s.
constexpr PLAT_STRING_ENTRY kDeviceTexts[] = {
    {2001, u"Model: %s"},
    {2007, u"About"},
    {2012, u"Printing Environment"},
    {2207, u"Defaults"},
    {2209, u"Help"},
    {2800, u"Kalto-C printer driver"},
    {4000, u"Option tray installed"},
    {4001, u"Feeder installed"},
    {7700, u"About..."},
    {7801, u"Installed options"},
    {7802, u"Paper trays:"},
    {7803, u"Finisher"},
    {7804, u"Hard disk"},
    {7805, u"Job spooling"},
    {7807, u"Duplex unit"},
    {9601, u"Driver settings:"},
    {9602, u"Save..."},
    {9603, u"Delete"},
    {9900, u"MB"},
    {9902, u"Free resources of this computer"},
    {9903, u"Spool disk space:"},
    {9904, u"Physical memory:"},
    {9905, u"Page file:"},
    {9906, u"Documents mostly printed"},
    {9907, u"General documents"},
    {9908, u"Desktop publishing documents"},
    {9909, u"Assessment"},
    {9910, u"Warn when printing if resources are short"},
    {10000, u"Device Options"},
    {10001, u"Options reported by the printer:"},
    {10002, u"Read from Printer"},
    {10003, u"User Defined Paper..."},
    {10004, u"Option"},
    {10005, u"Value"},
    {10200, u"This computer has enough resources for the documents chosen."},
    {10201, u"There is not enough free disk space in the spool folder."},
    {10202, u"There is not enough free memory."},
    {10204, u"Large documents may fail to print. Free some space or memory, or print fewer pages at once."},
    {11003, u"Environment..."},
    {11004, u"Font Substitution..."},
};

}  // namespace device_texts

// ENU_STRING_TABLES writes the tables' macros side by side with no separator, so the comma here
// parts this table from the next one, and a header without texts can expand to nothing.
#define ENU_TEXTS_DEVICE plat_res::StringTable(0x0409, device_texts::kDeviceTexts),
