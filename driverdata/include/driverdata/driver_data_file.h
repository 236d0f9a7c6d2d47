// The driver data file (VRDX.DAT beside the driver DLL), its module table,
// the driver and user data folders and the colour-matching record numbers.
#pragma once

#include "platform/windows.h"

// Longest value read from the driver data file.
#define DRIVER_DATA_VALUE_CCH 520

// Module table ids (the key each maps to is in the driver data file).
enum ModuleFileId {
  MODULE_VERSION_INF_FILE = 1,
  MODULE_COMMON_VER_INF_DLL = 2,
  MODULE_STRING_RES_DLL = 11,
  MODULE_DIALOG_RES_DLL = 12,
  MODULE_TOLBRIX_FILE = 21,
  MODULE_DCS_LOAD_FILE = 23,
  MODULE_DCS_EXE_FILE = 24,
  MODULE_DCS_SERVICE = 25,
  MODULE_DCS_DISPLAY = 26,
  MODULE_REGKEY_DCS = 27,
  MODULE_COLOR_MODULE_COMMON_FILE = 31,
  MODULE_COLOR_MODULE_USER_MODE_FILE = 32,
  MODULE_COLOR_MODULE_KERNEL_MODE_FILE = 33,
  MODULE_JBIG_NT4 = 37,
  MODULE_JBIG_W2K = 38,
  MODULE_COLOR_MODULE_CACHE_FILE = 39,
  MODULE_PRINT_PROCESSOR_V2 = 41,
  MODULE_PRINT_PROCESSOR_V3 = 42,
  MODULE_SUPER_COLOR_USER_MODE_FILE = 47,
  MODULE_SUPER_COLOR_KERNEL_MODE_FILE = 48,
  MODULE_CCM_FILE = 49,
  MODULE_DATA_FOLDER = 50,
  MODULE_HELP_FILE = 51,
  MODULE_REGKEY_QUIBEL = 130,
  MODULE_QUIBEL_FILE = 131,
  MODULE_SECOND_COLOR_MODULE_FILE = 140,
};

// The key of a module table id, NULL for ids outside the table.
LPCWSTR ModuleFileKey(int id);

// Full path of the driver data file of a driver DLL: its path with the file
// name cut after four characters and ".DAT" appended; the system folder
// when the module path cannot be had. FALSE when it does not fit.
BOOL GetDriverDataFilePathOf(HMODULE hModule, LPWSTR out, DWORD cchOut);
// The folder of a driver DLL, ending in a backslash.
BOOL GetDriverFolderOf(HMODULE hModule, LPWSTR out, DWORD cchOut);

// Reads a key of the host DLL's driver data file. With fPrefix the driver's
// folder is put before the value. Returns the characters of the value; 0
// with an empty output when the key is absent or the result does not fit.
int ReadDriverDataFileKey(LPCWSTR section, LPCWSTR key, LPWSTR out, DWORD cchOut, BOOL fPrefix);

// The file stored under a module id: the key in the given section, then in
// [General]. hModule selects the driver data file (NULL: the host DLL).
// Returns the characters read, 0 (empty output) for ids outside the table,
// nothing stored, or a value that does not fit.
int LookupModuleFile(int id, HMODULE hModule, LPCWSTR section, LPWSTR out, DWORD cchOut);

// The folder of the model-data caches and the settings file (from Windows 6
// on the common application data, before it the system folder).
BOOL GetDriverDataFolder(LPWSTR out, DWORD cchOut);
// The per-user folder (from Windows 6 on created when missing).
BOOL GetUserDataFolder(LPWSTR out, DWORD cchOut);

// Colour matching: the [COLORMATCHING_FILE] record numbers of a mode's _NT
// and _NV words (mode 0..5; other modes leave both outputs).
void GetColorMatchingIndexes(LPCWSTR modelName, int mode, int* pNT, int* pNV);
// Reads the first word at *cursor; one of Natural, Vivid, Light,
// DigitalCamera, sRGB selects its record number. Other words leave *out.
void ParseColorMatchingWord(LPCWSTR* cursor, int* out, LPCWSTR defaultFile, LPCWSTR customFile);
