// Setting conflicts: whether a combination of paper, source, media, duplex,
// output bin, layout and finishing suits the model, the changes that resolve
// a conflict, and the dialog that proposes them.
#pragma once

#include "driverdata/devmode.h"
#include "platform/windows.h"

struct PropertySheetContext;

// Trigger codes (low word of conflictCode; the high word is the new value).
enum ConflictTrigger {
  TRIGGER_PAPER = 1,
  TRIGGER_SOURCE = 2,
  TRIGGER_MEDIA = 3,
  TRIGGER_DUPLEX = 4,
  TRIGGER_OUTPUT_BIN = 5,
  TRIGGER_LAYOUT = 6,
  TRIGGER_QUALITY = 7,
  TRIGGER_COLOR_MODE = 8,
  TRIGGER_LONG_EDGE = 9,
  TRIGGER_FINISHING = 10,
  TRIGGER_POSTER = 11,
  TRIGGER_COLOR_DENSITY = 12,
  TRIGGER_SUPER_COLOR = 13,
  TRIGGER_COVER_SOURCE = 14,
  TRIGGER_COVER_MEDIA = 15,
  TRIGGER_COVER_PRINT = 16,
  TRIGGER_COVER_LONG_EDGE = 17,
};

inline DWORD MakeConflictCode(int code, int value) {
  return (DWORD(WORD(value)) << 16) | WORD(code);
}

// Capability flags the checks read beyond those of model_record.h.
#define CAP_MPT_DUPLEX 0x01000000

// Result of a check and of the dialog.
#define CONFLICT_KEEP 1
#define CONFLICT_TAKE_BACK 2

// The combination a check tests.
struct ConflictCombination {
  int paperRow;
  int sourceId;
  int mediaId;
  int duplex;
  int outputBin;
  int layoutType;  // 0 normal or N-up, 1 booklet, 2 poster
  int deviceOptions;
  int feedFlags;  // paperFeedFlags: bit 1 long-edge feed
  DWORD finishing;
};

// The conflict words of a combination (both 0: none). Reads the trigger in
// ctx->conflictCode and the working DEVMODE; writes nothing.
void ComputeSettingConflict(const PropertySheetContext* ctx, const ConflictCombination& c, DWORD* word1,
                            DWORD* word2);
// 1 when nothing conflicts; otherwise stores the words and returns the
// dialog's result (1 changes applied, 2 take the change back).
int CheckSettingConflict(HWND owner, PropertySheetContext* ctx, int paperRow, int sourceId, int mediaId,
                         int duplex, int outputBin, int layoutType, int deviceOptions, int feedFlags,
                         DWORD finishing);
int CheckColorDensityConflict(HWND owner, PropertySheetContext* ctx, int colorDensity, int superColor);
int CheckCoverFeedConflict(HWND owner, PropertySheetContext* ctx, int coverPrint, int longEdgeBit);

// The paper row a page passes: the output paper with fit to page, a user
// paper as the custom paper's row, an unlisted one as the default paper's.
int GetConflictPaperRow(const PropertySheetContext* ctx, int paperId, int outputPaperId);
// The model's default paper (a user-paper PaperOrder is an id) and its row
// as the checks take it.
int ConflictDefaultPaperId(const PropertySheetContext* ctx);
int ConflictDefaultPaperRow(const PropertySheetContext* ctx);
int CheckPaperFeedLimits(const PropertySheetContext* ctx, int paperId, int sourceId);
int CheckCustomSizeFeedLimits(const PropertySheetContext* ctx, int width, int length, int sourceId,
                              int inchFlag);

// The change sets the dialog proposes for the conflict words.
struct ConflictChanges {
  DWORD set1;
  DWORD set2;
};
ConflictChanges ComputeConflictChanges(const PropertySheetContext* ctx);
// Applies both sets to the working DEVMODE in the table's order.
void ApplyConflictChanges(PropertySheetContext* ctx, const ConflictChanges& changes);

// The conflict dialog (template 2200), opened with the context as its
// parameter.
#define CONFLICT_DIALOG_TEMPLATE 2200
INT_PTR CALLBACK ConflictDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void InitConflictListColumns(HWND hDlg, PropertySheetContext* ctx);
void AddConflictListRow(HWND hDlg, PropertySheetContext* ctx, int row, UINT nameId, int currentId,
                        LPCWSTR currentText, int newId, LPCWSTR newText);
