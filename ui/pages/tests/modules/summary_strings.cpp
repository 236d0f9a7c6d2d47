// VRDXSSUM.DLL: the English string module stand-in's texts and the texts
// of the settings summary and its labels.
#include "../../../../outside/strings/texts.h"

namespace {
using namespace outside_strings;

constexpr PLAT_STRING_ENTRY kSummary[] = {
    {206, u"Duplex Unit"}, {2103, u"Auto"},      {2104, u"Tray 4 Src"}, {2105, u"Manual"},
    {2107, u"Tray 5 Src"}, {2108, u"Upper"},     {2110, u"Tray 6 Src"}, {2111, u"Tray 7 Src"},
    {2112, u"Envelope"},   {9100, u"Paper: "},   {9101, u"Source: "},   {9102, u"Media: "},
    {9103, u"Colour: "},   {9104, u"Quality: "}, {5900, u"Manual"},     {5901, u"Mono"},
    {5902, u"Auto"},       {5903, u"Vivid"},     {5904, u"Other"},      {2402, u"300 dpi"},
    {2404, u"600 dpi"},    {8001, u"Fine"},      {8002, u"Standard"},   {8006, u"Fast 600"},
    {8300, u"Photo"},      {8302, u"Text"},
};
constexpr auto kStrings = JoinWithOffset(kEnglish, kSummary, 0);
// A group icon header with no images, for the icon cache.
constexpr unsigned char kIconGroup[] = {0, 0, 1, 0, 0, 0};

constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::StringTable(0x0409, kStrings),
    plat_res::Custom(14, 7, kIconGroup, 0x0409),
};
}  // namespace

PLAT_RESOURCES(kResources);
