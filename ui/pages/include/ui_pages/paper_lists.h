// The drop-down lists of paper size, paper source, output paper and media
// type, filled from the model's lists, the user papers and the working
// DEVMODE. Each fill returns the position to select; a current value the
// model cannot use is first replaced by the model default in the DEVMODE.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

// Controls the lists live in.
#define IDC_PAPER_SIZE_LIST 112
#define IDC_SOURCE_LIST 114
#define IDC_MEDIA_LIST 116
#define IDC_OUTPUT_PAPER_LIST 613
#define IDC_COVER_SOURCE_LIST 623
#define IDC_COVER_MEDIA_LIST 625

// Paper option-mask bits of the papers a finisher can take.
#define PAPER_MASK_FINISHER 0xE0000
// Finisher word bit: a finisher is installed.
#define FINISHER_INSTALLED 0x8000
// mediaFilterFlags bits.
#define MEDIA_SHOW_CUSTOM 0x1
#define MEDIA_SHOW_SPECIAL1 0x2
#define MEDIA_SHOW_SPECIAL2 0x4
// String ids of the settings file, section and keys of the media filter.
#define IDS_MEDIA_FILTER_SECTION 2058
#define IDS_MEDIA_FILTER_KEY_CUSTOM 2060

// Source ids.
#define SOURCE_AUTO 7
#define SOURCE_FEEDER 258
#define SOURCE_OPTION_TRAY_1 259

int FillPaperSizeList(HWND hDlg, PropertySheetContext* ctx);
// which 0: list 114 for dmDefaultSource; 1: list 623 for the cover source.
int FillSourceList(HWND hDlg, PropertySheetContext* ctx, int which);
int SelectSourceItem(HWND hDlg, PropertySheetContext* ctx, int sourceId);
int FillOutputPaperList(HWND hDlg, PropertySheetContext* ctx);
void LoadMediaFilter(PropertySheetContext* ctx);
// cover 0: list 116 for the media type; 1: list 625 for the cover media.
void FillMediaList(HWND hDlg, PropertySheetContext* ctx, int cover);
void RefreshPaperSourceMediaLists(HWND hDlg, PropertySheetContext* ctx, int changedId);
