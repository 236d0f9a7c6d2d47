// Steps of the job options page that its refresh and its handlers share.
#pragma once

#include "platform/windows.h"
#include "ui_pages/devmode_fields.h"

struct PropertySheetContext;
struct DriverDevmode;

// DeviceOption bits.
#define DEVICE_OPTION_FINISHER 0x1
#define DEVICE_OPTION_HARD_DISK 0x2
#define DEVICE_OPTION_DUPLEX 0x8
// UDdwJobTypeOption bits.
#define JOB_TYPE_ASK_EVERY_PRINT 0x1
#define JOB_TYPE_NO_PIN 0x2
#define JOB_TYPE_VARIANT 0x4

namespace jobopts {

void ShowControl(HWND hDlg, int id, bool on);
void EnableControl(HWND hDlg, int id, bool on);
void ShowQuality(HWND hDlg, const PropertySheetContext* ctx);
void SetQualityPicture(HWND hDlg, const PropertySheetContext* ctx, int quality);
void SetOrientationPicture(HWND hDlg, const PropertySheetContext* ctx);
// Lists 242 (output bin), 131 (duplex with picture 132) and 121 (layout),
// each selected from the DEVMODE; absent lists are left. The staple/punch
// list 245 is the setup page's finishing list.
void FillOutputBinList(HWND hDlg, PropertySheetContext* ctx);
void FillDuplexList(HWND hDlg, PropertySheetContext* ctx);
void FillLayoutList(HWND hDlg, PropertySheetContext* ctx);
// A punch on one edge moves the N-up binding and the duplex turn to that
// edge.
void FollowPunchEdge(DriverDevmode* dm, DWORD punch);

}  // namespace jobopts
