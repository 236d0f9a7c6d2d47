// Test module carrying resources of several kinds and languages.
#include "platform/windows.h"

namespace {

// Windows groups strings in blocks of 16, numbered id / 16 + 1: 1 falls in block 1, 16 in block 2
// and 100 to 102 in block 7. The ids thus cover a block's edge and several neighbours in one
// block.
constexpr PLAT_STRING_ENTRY kEnglish[] = {
    {1, u"One"}, {16, u"Sixteen"}, {100, u"Paper size"}, {101, u"Tray"}, {102, u"A longer string of text"}};
// Id 100 exists in English, Japanese and German with different texts, so the text shows which
// language was chosen; 300 is in this table alone.
constexpr PLAT_STRING_ENTRY kJapanese[] = {{100, u"\u7528\u7d19\u30b5\u30a4\u30ba"}, {300, u"Japanese only"}};
constexpr PLAT_STRING_ENTRY kGerman[] = {{100, u"Papierformat"}};
constexpr PLAT_STRING_ENTRY kNeutral[] = {{200, u"Neutral only"}};

constexpr unsigned char kBlob[] = {1, 2, 3, 4, 5};
constexpr unsigned char kConfig[] = {'a', 'b', 'c'};
constexpr unsigned char kGray[] = {0, 64, 128, 255};
constexpr unsigned char kModel[] = {'K', 'C', '1'};
constexpr unsigned char kBitmap[] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0,    0,    1,    0,   24,
                                     0,  0, 0, 0, 0, 4, 0, 0, 0, 0, 0,    0,    0,    0,   0,
                                     0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x00, 0x00, 0x00};
// The two dialogs share id 300 and differ in their second byte, which tells the languages apart.
constexpr unsigned char kDialogEn[] = {0xE1, 0x01};
constexpr unsigned char kDialogJa[] = {0xE1, 0x11};

constexpr PLAT_VERSION_STRING kVersionStrings[] = {{u"FileVersion", u"1.2.3.4"},
                                                   {u"ProductName", u"Kalto-C Test Module"}};
// The halves read high word first, 1.2 and 3.4, and agree with the FileVersion string above.
constexpr PLAT_VERSION_INFO kVersion = plat_res::Version(0x00010002, 0x00030004, 0x0409, kVersionStrings);

constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::StringTable(0x0409, kEnglish),
    plat_res::StringTable(0x0411, kJapanese),
    plat_res::StringTable(0x0407, kGerman),
    plat_res::StringTable(0x0000, kNeutral),
    plat_res::RcData(7, kBlob),
    plat_res::RcData(u"Config", kConfig),
    plat_res::Custom(263, 1, kGray),
    plat_res::Custom(u"ModelData", u"KC1", kModel),
    plat_res::Bitmap(200, kBitmap),
    plat_res::Dialog(300, kDialogEn, 0x0409),
    plat_res::Dialog(300, kDialogJa, 0x0411),
    plat_res::VersionInfo(kVersion),
};

}  // namespace

PLAT_RESOURCES(kResources);
