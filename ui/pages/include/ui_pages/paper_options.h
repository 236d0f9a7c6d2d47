// The paper options dialog (template 600): fit to an output paper, cover
// printing, tray switching and feed checks, and the user paper list it
// writes into the settings file.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;
struct UserPaperDialogParam;

#define IDD_PAPER_OPTIONS 600
#define IDC_FIT_TO_PAPER 611
#define IDC_OUTPUT_PAPER_LABEL 612
#define IDC_COVER_PRINT 621
#define IDC_COVER_SOURCE_LABEL 622
#define IDC_COVER_MEDIA_LABEL 624
#define IDC_AUTO_TRAY 631
#define IDC_SIZE_CHECK 632
#define IDC_MPF_MANUAL 641
#define IDC_LONG_EDGE_FEED 642
#define IDC_INTRAY_SIZE 643
#define IDC_USER_PAPERS 650
#define IDC_USER_PAPER_KIND 2525
#define IDS_PAPER_OPTIONS_TITLE 9701
#define IDS_USER_PAPER_KIND_NORMAL 2100
#define IDS_USER_PAPER_KIND_ENVELOPE 2101
#define IDS_USER_PAPER_LIST_FULL 10010

// paperFeedFlags bits.
#define FEED_SIZE_CHECK 0x1
#define FEED_LONG_EDGE 0x2
#define FEED_INTRAY_SIZE 0x4

// The highest id the next-id counter hands out before the search for a
// free id from 356 begins.
#define USER_PAPER_COUNTER_LAST 611

INT_PTR CALLBACK PaperOptionsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void RefreshPaperOptions(HWND hDlg, PropertySheetContext* ctx);
// Control 642: shown, enabled and checked by the long-edge rule.
void ShowLongEdgeFeedCheck(HWND hDlg, PropertySheetContext* ctx);

// Results of SaveUserPaperList.
enum UserPaperSaveResult {
  USER_PAPERS_SAVED = 0,
  USER_PAPERS_NO_MEMORY = 1,  // nothing written
  USER_PAPERS_TOO_LONG = 2,   // the id list would not fit its readers' buffer: nothing written
};
// Rewrites the settings file's user paper section from the user paper
// dialog's blocks and replaces the process's list under DriverLock.
int SaveUserPaperList(const PropertySheetContext* ctx, const UserPaperDialogParam* blocks);
