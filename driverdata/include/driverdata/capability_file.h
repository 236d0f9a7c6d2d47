// The capability file: [Capability] maps a model name to the model's own
// section of per-model settings.
#pragma once

#include "platform/windows.h"

#define CCM_SETTING_IDS 100
#define CAPABILITY_SECTION_CCH 512
#define CAPABILITY_ADDON_SECTION_CCH 128

// The first dependent file of the printer's driver named "<x>.cap" (any
// case). FALSE when the driver information cannot be read or none matches.
BOOL FindCapabilityFile(HANDLE hPrinter, LPWSTR out, DWORD cchOut);
// A text or integer key of the model's section; empty / dflt when the file,
// model or key is missing.
int ReadCapabilityText(HANDLE hPrinter, LPCWSTR modelName, LPCWSTR key, LPWSTR out, DWORD cchOut);
int ReadCapabilityInt(HANDLE hPrinter, LPCWSTR modelName, LPCWSTR key, int dflt);

// The driver folder followed by CCMInfoFile (the folder alone when absent).
BOOL GetCcmInfoFilePath(HANDLE hPrinter, LPCWSTR modelName, LPWSTR out, DWORD cchOut);
// The driver folder followed by JobInfoDll / JobInfoWMK; empty when absent.
BOOL GetJobInfoDllPath(HANDLE hPrinter, LPCWSTR modelName, LPWSTR out, DWORD cchOut);
BOOL GetJobInfoWmkPath(HANDLE hPrinter, LPCWSTR modelName, LPWSTR out, DWORD cchOut);

// [Color] / [Gamma] SettingID<n> of the colour-correction settings file;
// FALSE for -1 or an index of 100 or more. Otherwise the id is remembered at
// n and SettingName<id> copied to out (cchOut characters with the NUL).
BOOL ReadCcmColorSetting(HANDLE hPrinter, LPCWSTR modelName, int index, LPWSTR out, DWORD cchOut);
BOOL ReadCcmGammaSetting(HANDLE hPrinter, LPCWSTR modelName, int index, LPWSTR out, DWORD cchOut);
extern SHORT g_CcmColorSettingIds[CCM_SETTING_IDS];
extern SHORT g_CcmGammaSettingIds[CCM_SETTING_IDS];

// TRUE when the file opens for reading (shared with other readers and
// writers) and closes again.
BOOL FileExists(LPCWSTR path);

// The language monitor's view: the first "zb*.cap" of the driver folder
// whose [Capability] names the driver. 8-bit text; "NONE" reads as absent.
#define MONITOR_CAP_TEXT_CB 260
struct MonitorCapabilities {
  char szStatusMonitorPath[MONITOR_CAP_TEXT_CB];
  char szPrinterCode[MONITOR_CAP_TEXT_CB];
  char szStatusMonitorSupportCode[MONITOR_CAP_TEXT_CB];
  char szGetIPDll[MONITOR_CAP_TEXT_CB];
  int ManualDuplex;
  int AdjustDCS;
  int USBBufferClear;
  int StatusRequest;
};
// driverFolder ends with or without a backslash. FALSE (all empty and 0)
// when no capability file names the driver.
BOOL ReadMonitorCapabilities(LPCSTR driverFolder, LPCSTR driverName, MonitorCapabilities* out);
