// Stand-ins of the job-information add-ons. A model names them in its
// capability file section; they are loaded from the driver folder.
//   ZBJIWMK.DLL (JobInfoWMK): whether the job-information watermark is on
//     for a printer, and its settings dialog.
//   ZBJOBINF.DLL (JobInfoDll): the printing application's name and the PJL
//     command bytes of a job.
// Tests script them through the JobInfo* exports, bound by name from the
// loaded module; an export can be hidden with PlatLoaderSetExportAbsent.
#pragma once

#include "platform/windows.h"

#define JOBINFO_WMK_DLL u"ZBJIWMK.DLL"
#define JOBINFO_DLL u"ZBJOBINF.DLL"

#ifdef __cplusplus
extern "C" {
#endif

// ZBJIWMK.DLL.
typedef BOOL(WINAPI* PFN_JobInfoWMK_IsJobInfoWMK_ONW)(LPCWSTR pPrinterName);
typedef int(WINAPI* PFN_JobInfoWMK_SettingW)(HWND hWnd, LPCWSTR pPrinterName);
// Scripting: the watermark state answered for every printer (default on).
typedef void(WINAPI* PFN_JobInfoWmkSetOn)(BOOL on);

// ZBJOBINF.DLL. GetPrintingApplication (kind, buffer, in/out size): 0 when
// the buffer holds a name at its start, or at byte 60 when the first half
// is empty. GetJobInfoCmd (kind, request, buffer or NULL, in/out size):
// without a buffer 1 and the size needed; with one 0 when written.
typedef int(WINAPI* PFN_GetPrintingApplication)(int kind, char* pBuffer, DWORD* pcbBuffer);
typedef int(WINAPI* PFN_GetJobInfoCmd)(int kind, void* pRequest, void* pBuffer, DWORD* pcbBuffer);
// Scripting: GetPrintingApplication's result and the texts of both halves.
typedef void(WINAPI* PFN_JobInfoSetApplication)(int result, LPCSTR pFirst, LPCSTR pSecond);
// Scripting: the command bytes GetJobInfoCmd hands out (count 0: none).
typedef void(WINAPI* PFN_JobInfoSetCommand)(const BYTE* pBytes, DWORD cb);

// The last request GetJobInfoCmd saw.
typedef struct _JOBINFO_SEEN {
  int kind;
  char szPrinter[512];
  char szCapabilityFile[260];
  INT32 jobId;
  INT32 pagesPerSheet;
  char szAppName[512];
} JOBINFO_SEEN;
typedef BOOL(WINAPI* PFN_JobInfoLastRequest)(JOBINFO_SEEN* pSeen);

// Both modules: calls of an export so far, and forgetting all scripting.
typedef DWORD(WINAPI* PFN_JobInfoCalls)(LPCSTR exportName);
typedef void(WINAPI* PFN_JobInfoReset)(void);

#ifdef __cplusplus
}
#endif
