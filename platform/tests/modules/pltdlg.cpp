// Test modules each holding one dialog template, as resource 1, last in the
// resource section: cut short in one place (DIALOG_VARIANT 1 to 6) or ending
// exactly at the resource's end (7 and 8). A read past the template is a
// read past the section.
#include "platform/windows.h"

namespace {

// Classic header: style WS_POPUP, no extended style, the item count, then
// x, y, cx 100, cy 50.
#define CLASSIC_HEADER(items) 0, 0, 0, 0x80, 0, 0, 0, 0, items, 0, 0, 0, 0, 0, 100, 0, 50, 0
// Extended header: version 1, signature 0xFFFF, help id, extended style,
// style WS_POPUP, the item count, x, y, cx 100, cy 50.
#define EXTENDED_HEADER(items) \
  1, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, items, 0, 0, 0, 0, 0, 100, 0, 50, 0
// No menu, no class, an empty title.
#define NO_MENU_CLASS_TITLE 0, 0, 0, 0, 0, 0
// A visible static child, id 101, at 5, 5, 40 x 10 (classic and extended).
#define CLASSIC_STATIC_ITEM 0, 0, 0, 0x50, 0, 0, 0, 0, 5, 0, 5, 0, 40, 0, 10, 0, 101, 0, 0xFF, 0xFF, 0x82, 0, 0, 0
#define EXTENDED_STATIC_ITEM                                                                                 \
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x50, 5, 0, 5, 0, 40, 0, 10, 0, 101, 0, 0, 0, 0xFF, 0xFF, 0x82, 0, 0, 0

#if DIALOG_VARIANT == 1
// 26 bytes: the title "AB" without its NUL.
constexpr unsigned char kTemplate[] = {CLASSIC_HEADER(0), 0, 0, 0, 0, 'A', 0, 'B', 0};
#elif DIALOG_VARIANT == 2
// 18 bytes: the header alone.
constexpr unsigned char kTemplate[] = {CLASSIC_HEADER(0)};
#elif DIALOG_VARIANT == 3
// 26 bytes: the extended header alone.
constexpr unsigned char kTemplate[] = {EXTENDED_HEADER(0)};
#elif DIALOG_VARIANT == 4
// 34 bytes: the extended form, the title "AB" without its NUL.
constexpr unsigned char kTemplate[] = {EXTENDED_HEADER(0), 0, 0, 0, 0, 'A', 0, 'B', 0};
#elif DIALOG_VARIANT == 5
// One item whose creation data (10 bytes with its count) is not there.
constexpr unsigned char kTemplate[] = {CLASSIC_HEADER(1), NO_MENU_CLASS_TITLE, CLASSIC_STATIC_ITEM, 10, 0};
#elif DIALOG_VARIANT == 6
// The extended form: 8 bytes of creation data that are not there.
constexpr unsigned char kTemplate[] = {EXTENDED_HEADER(1), NO_MENU_CLASS_TITLE, EXTENDED_STATIC_ITEM, 8, 0};
#elif DIALOG_VARIANT == 7
// One item with two bytes of creation data, the last bytes of the resource.
constexpr unsigned char kTemplate[] = {CLASSIC_HEADER(1), NO_MENU_CLASS_TITLE, CLASSIC_STATIC_ITEM, 4, 0, 0xAA, 0xBB};
#elif DIALOG_VARIANT == 8
// The extended form, one item without creation data.
constexpr unsigned char kTemplate[] = {EXTENDED_HEADER(1), NO_MENU_CLASS_TITLE, EXTENDED_STATIC_ITEM, 0, 0};
#endif

constexpr PLAT_RESOURCE_ENTRY kResources[] = {
    plat_res::Dialog(1, kTemplate),
};

}  // namespace

PLAT_RESOURCES(kResources);
