// Document events of the printing process: one job record per device
// context, the per-DC DEVMODE list, and the job start that hands the job's
// private data to the rendering driver by escape.
#pragma once

#include "driverdata/devmode.h"
#include "platform/windows.h"

#define JOB_RECORD_GROWTH 256
#define JOB_RECORD_RECLAIM_ABOVE 512

// Private escapes of the rendering driver sent from the printing process.
#define DRVESC_SET_OS_VERSION 10200
#define DRVESC_GET_JOB_ID 11023
#define DRVESC_CLEAR_JOB_OPTION 11037
#define DRVESC_SET_COLOR_DATA_0 11040
#define DRVESC_SET_TONE_TABLE_0 11044
#define DRVESC_SET_TONE_TABLE_1 11045
#define DRVESC_SET_DEFER_TRANSFORMS 11046
#define DRVESC_SET_OVERLAY 11050
#define DRVESC_SET_OVERLAY_POS 11051
#define DRVESC_SET_OPTION_RECORD 11052
#define DRVESC_SET_RAW_PJL 11060
#define DRVESC_SET_CUSTOM_INCH 11100
#define DRVESC_SET_DATATYPE 11300

struct JobRecord {
  LONG id;
  LONG useCount;
  HDC hdc;
  DriverDevmode devmode;
  LONG jobStartCount;
  LONG jobTypeShown;
  LONG jobTypeRepeat;
  DWORD docEventFlags;
  LONG jobTypeAtReset;
  WCHAR documentName[256];
  LONG jobStartOk;
  LONG jobId;
  LONG deleted;  // its DC is gone; free once no call holds it
};

// DEVMODE fields of the document events inside the private part.
#define JOB_NAME_OFFSET 948  // WCHAR[20] jobName, then WCHAR[20] jobNameKept
#define JOB_NAME_BYTES 40
#define PRINTING_APP_OFFSET 1730  // WCHAR[64] printingAppName
#define PRINTING_APP_CCH 64
#define DETAIL_AP_COLLATE 0x10
#define DOCUMENT_NAME_SLOTS 32

// A replaced document name, kept from STARTDOC until STARTDOCPOST gives the
// caller its own pointer back.
struct DocumentNameSlot {
  HANDLE hPrinter;  // 0: free
  HDC hdc;
  DOCINFOW* pDocInfo;
  LPCWSTR callerName;
  HGLOBAL replacement;
};
extern DocumentNameSlot DocumentNameSlots[DOCUMENT_NAME_SLOTS];
// 1 after STARTDOCPOST stored the printing application's name in a job's
// DEVMODE.
extern LONG appNameCaptured;

struct DcDevmodeNode {
  HDC hdc;
  DriverDevmode devmode;
  DcDevmodeNode* next;
};

// Counters of the process's job record table (read by tests).
struct JobRecordTableState {
  JobRecord* records;
  LONG tableCapacity;
  LONG recordsInUse;
  LONG recordsHighWater;
  LONG callsInProgress;
  LONG nextRecordId;
};

extern JobRecordTableState JobRecordTable;
extern DcDevmodeNode* DcDevmodeList;

JobRecord* GetJobRecord(HDC hdc, int event, PVOID pvIn);
// Zeroes the record of a deleted device context.
void FreeJobRecordOf(HDC hdc);
DcDevmodeNode* FindDcDevmode(HDC hdc);
void AddDcDevmode(HDC hdc, const DriverDevmode* pdm);
void RemoveDcDevmode(HDC hdc);

DLLEXPORT int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                      PVOID pvOut);

void SendOsVersionEscape(HDC hdc);

// STARTDOC: the document spools as "WMオフ/<name>" when the model's
// watermark add-on says its watermark is off. STARTDOCPOST: the caller's
// name comes back.
void RenameDocumentForAddOn(HANDLE hPrinter, HDC hdc, LPCWSTR printerName, LPCWSTR model, DOCINFOW* pdi);
void RestoreDocumentName(HANDLE hPrinter, HDC hdc);
// Forgets the slots of a DC whose document never reached STARTDOCPOST; the
// caller's DOCINFOW is gone by then and is not written.
void DropDocumentNameSlots(HDC hdc);
// The job-information add-ons named by the model's capability file: the
// module, or NULL when the file is missing or does not load.
HMODULE LoadJobInfoWmkAddOn(HANDLE hPrinter, LPCWSTR model);
HMODULE LoadJobInfoDllAddOn(HANDLE hPrinter, LPCWSTR model);
// Whether the watermark add-on reports its watermark on for the printer
// (a missing add-on or export counts as off).
BOOL IsJobInfoWatermarkOn(HANDLE hPrinter, LPCWSTR printerName, LPCWSTR model);
// STARTDOCPOST: the printing application's name into the job parameters
// (EMF) or into the record's DEVMODE (RAW and Internet ports).
void CapturePrintingApplication(HANDLE hPrinter, HDC hdc, JobRecord* r, const PRINTER_INFO_2W* info,
                                DWORD jobId);
void ShowRawJobAbortMessage(HANDLE hPrinter, LPCWSTR modelName);

// The job-type dialog at print time; only the job name comes back.
void ShowJobTypeDialogAtPrint(HDC hdc, DriverDevmode* pdm, int mode);

// The spool-space and memory warning of a job.
void CheckJobResources(const DriverDevmode* pdm);
// Seconds a remote session is given to answer the density question.
#define DCS_QUESTION_TIMEOUT_SECONDS 300
// 1 to go on with the job, 0 when the user cancelled the density question.
int SetupColorPipeline(HANDLE hPrinter, HDC hdc, const PRINTER_INFO_2W* pInfo, DriverDevmode* pdm,
                       DcDevmodeNode* node, DWORD jobId);
// The 8-bit base path of the colour cache files (260 bytes of room); empty
// when the path with its longest suffix would not fit.
void BuildColorCacheBasePath(char* out, LPCWSTR model);
// The user's answer (MessageBox codes) to a failed sensor-density read.
int AskDcsRetry(HANDLE hPrinter, LPCWSTR modelName, DWORD jobId, DWORD flags);

void SendJobInfoCommand(HANDLE hPrinter, HDC hdc, const PRINTER_INFO_2W* pInfo, const DriverDevmode* pdm,
                        DWORD jobId);
int SendPermanentOverlay(HDC hdc, LPCWSTR modelName);
int SendOverlayPosition(HDC hdc, LPCWSTR modelName);
int SendKeyCommandFlag(HDC hdc, LPCWSTR modelName);

// The driver folder followed by the module table's file for the id (model
// entry, then the general one), or the default name.
void JobModulePath(int id, LPCWSTR model, LPCWSTR fallback, LPWSTR out, DWORD cchOut);
// A module of the driver folder by id; NULL when it cannot be loaded.
HMODULE LoadJobModule(int id, LPCWSTR model, LPCWSTR fallback);
// The model's string or dialog resource module, with the default pattern
// when the model's own fails.
HMODULE LoadModelResourceModule(int id, LPCWSTR model);
