// Overlay groups: named sets of overlay numbers with the pages they print
// on, kept per machine in the settings file's [Defined Overlay] section and
// chosen per job in the DEVMODE.
#pragma once

#include <cstddef>

#include "driverdata/devmode.h"
#include "platform/windows.h"
#include "ui_pages/handle_list.h"

struct PropertySheetContext;

#define OVERLAY_NAME_CCH 64
#define OVERLAY_NUMBERS_CCH 32
#define OVERLAY_RANGE_CCH 256
#define OVERLAY_GROUPS_MAX 32
#define OVERLAY_JOB_SLOTS 4
#define OVERLAY_NUMBER_MAX 32767
#define OVERLAY_NUMBERS_PER_GROUP 3
#define OVERLAY_PAGE_CHOICE_RANGE 4
#define IDS_OVERLAY_SECTION 2044

struct OverlayGroup {
  DWORD groupId;  // one bit, unique in the list
  WCHAR groupName[OVERLAY_NAME_CCH];
  WCHAR overlayNumbers[OVERLAY_NUMBERS_CCH];
  LONG pageChoice;  // 0-3, or 4 for pageRange
  WCHAR pageRange[OVERLAY_RANGE_CCH];
};
static_assert(sizeof(OverlayGroup) == 712);
static_assert(offsetof(OverlayGroup, pageChoice) == 196);

#define OVERLAY_ELEMENT_SIZE (sizeof(HandleListLinks) + sizeof(OverlayGroup))

// The job's overlay fields of the DEVMODE.
#define DM_OFFSET_OVERLAY_GROUP_IDS 1036
#define DM_OFFSET_OVERLAY_MODE 1052
#define DM_OFFSET_WATERMARK_FLAGS 472
#define OVERLAY_MODE_ON 0x1
#define OVERLAY_MODE_TEST_PRINT 0x2

DWORD GetOverlayGroupId(const DriverDevmode* dm, int slot);
void SetOverlayGroupId(DriverDevmode* dm, int slot, DWORD id);
WORD GetOverlayMode(const DriverDevmode* dm);
void SetOverlayMode(DriverDevmode* dm, WORD mode);
WORD GetWatermarkFlags(const DriverDevmode* dm);
void SetWatermarkFlags(DriverDevmode* dm, WORD flags);

// The settings file's value of a group ("Logo!1,2!0!") and back. The key
// is the id; a key that is not exactly one bit is refused (FALSE).
BOOL ParseOverlayGroup(LPCWSTR key, LPCWSTR value, OverlayGroup* group);
void FormatOverlayGroupValue(const OverlayGroup* group, LPWSTR out, int cchOut);
// Copies the text up to the next '!' (at most 512 characters, then cut to
// cchField); returns where the next field starts, NULL after the last.
LPCWSTR NextBangField(LPCWSTR text, LPWSTR field, int cchField);

int LoadDefinedOverlayList(PropertySheetContext* ctx);
BOOL SaveDefinedOverlayList(PropertySheetContext* ctx);
// The group of an id, locked through a walk that the caller must not keep
// open: copies it out. FALSE when the list has no such group.
BOOL FindOverlayGroup(PropertySheetContext* ctx, DWORD id, OverlayGroup* out);
// The lowest bit no group uses; 0 when all 32 are taken.
DWORD LowestFreeOverlayId(PropertySheetContext* ctx);

// Validation of the definition dialog, in the dialog's order.
enum OverlayCheck {
  OVERLAY_OK = 0,
  OVERLAY_NAME_EMPTY,
  OVERLAY_NAME_BANG,
  OVERLAY_NUMBERS_EMPTY,
  OVERLAY_NUMBERS_BAD_CHAR,
  OVERLAY_NUMBER_TOO_BIG,
  OVERLAY_NUMBERS_TOO_MANY,
  OVERLAY_NUMBERS_NONE,
  OVERLAY_RANGE_BAD_TEXT,
  OVERLAY_RANGE_BAD_NUMBER,
  OVERLAY_RANGE_EMPTY,
};
// Checks a group and rewrites its numbers ("1 ,2,, 3" -> "1,2,3") and its
// range in their normal forms when they pass.
OverlayCheck ValidateOverlayGroup(OverlayGroup* group);
OverlayCheck NormalizeOverlayNumbers(LPWSTR numbers, int cchNumbers);

// The job's choice: the used slots come first.
int CountJobOverlayGroups(const DriverDevmode* dm);
BOOL JobHasOverlayGroup(const DriverDevmode* dm, DWORD id);
// Puts the id into the first free slot; FALSE when it is there or no slot
// is free.
BOOL AddJobOverlayGroup(DriverDevmode* dm, DWORD id);
// Removes the id; later ids move up and the last slot becomes 0.
void RemoveJobOverlayGroup(DriverDevmode* dm, DWORD id);

// Prints one test page of the group through GDI on the working DEVMODE's
// printer; the DEVMODE's overlay and watermark values are put back.
BOOL OverlayTestPrint(PropertySheetContext* ctx, DWORD groupId);
