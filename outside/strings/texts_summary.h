// English strings of the settings summary: its line labels, the manual
// source and the print-quality names.
// Lists its resource entries in ENU_TEXTS_SUMMARY (each ending in a comma).
#pragma once

#include "platform/windows.h"

namespace summary_texts {

constexpr PLAT_STRING_ENTRY kSummaryTexts[] = {
    // The manual-feed source.
    {2105, u"Manual Feed"},
    // Print qualities.
    {2402, u"300 dpi"},
    {2404, u"600 dpi"},
    {8001, u"Fine"},
    {8002, u"Standard"},
    {8006, u"Fast 600"},
    {8300, u"Photo"},
    {8302, u"Text"},
    // The labels of the summary's lines.
    {9100, u"Paper: "},
    {9101, u"Source: "},
    {9102, u"Media: "},
    {9103, u"Colour: "},
    {9104, u"Quality: "},
};

}  // namespace summary_texts

#define ENU_TEXTS_SUMMARY plat_res::StringTable(0x0409, summary_texts::kSummaryTexts),
