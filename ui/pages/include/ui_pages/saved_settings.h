// Saved driver settings: per user and model data file a section of the
// settings file naming them, and per setting a small file holding the
// capability record and the user defaults that describe it.
#pragma once

#include <cstddef>

#include "driverdata/model_record.h"
#include "platform/windows.h"

struct PropertySheetContext;

// The saved-setting file: count, then {type, length, record} twice.
#define STORED_SETTING_FILE_SIZE 4534
#define STORED_CAPS_OFFSET 6
#define STORED_DEFAULTS_OFFSET 2122
#define STORED_RECORD_CAPS 1
#define STORED_RECORD_DEFAULTS 2
#define SAVED_SETTING_MAX 16
#define SAVED_SETTING_NAME_CCH 32
#define SAVED_SETTING_PATH_CCH 520

// Controls and strings.
#define IDC_SAVED_SETTING_COMBO 141
#define IDC_SAVED_SETTING_SAVE 142
#define IDC_SAVED_SETTING_DELETE 143
#define IDD_SAVE_SETTING 2100
#define IDC_SAVE_SETTING_LABEL 2110
#define IDC_SAVE_SETTING_NAME 2111
#define IDC_SAVE_SETTING_PAPER 2112
#define IDS_SAVED_SETTING_PAPER 9600
#define IDS_SAVED_SETTING_DEFAULTS 9604
#define IDS_SAVED_SETTING_NAME_LABEL 9605
#define IDS_SAVED_SETTING_USER 9606
#define IDS_SAVED_SETTING_TOO_LONG 10300
#define IDS_SAVED_SETTING_NO_ROOM 10301
#define IDS_SAVED_SETTING_EXISTS 10302
#define IDS_SAVED_SETTING_EMPTY 10303
#define IDS_SAVED_SETTING_TITLE 10304
#define IDS_SAVED_SETTING_DELETE 4119
#define IDS_WARNING_CAPTION 3801

// DEVMODE offsets.
#define OFF_SAVED_SETTING_INDEX 1116
#define OFF_SAVED_SETTING_NAME 1118
#define OFF_SAVED_SETTING_COUNT 1182

// The stored area behind a ModelRecord's own records, laid out as the file.
inline BYTE* StoredSettingArea(ModelRecord* record) {
  return reinterpret_cast<BYTE*>(record) + sizeof(ModelRecord) - STORED_SETTING_FILE_SIZE;
}
inline ModelCapabilityRecord* StoredCapabilityRecord(ModelRecord* record) {
  return reinterpret_cast<ModelCapabilityRecord*>(StoredSettingArea(record) + STORED_CAPS_OFFSET);
}
inline ModelUserDefaults* StoredUserDefaults(ModelRecord* record) {
  return reinterpret_cast<ModelUserDefaults*>(StoredSettingArea(record) + STORED_DEFAULTS_OFFSET);
}
static_assert(offsetof(ModelRecord, nMediaTypes) + sizeof(SHORT) ==
              sizeof(ModelRecord) - STORED_SETTING_FILE_SIZE);
static_assert(STORED_DEFAULTS_OFFSET == STORED_CAPS_OFFSET + sizeof(ModelCapabilityRecord) + 4);
static_assert(STORED_SETTING_FILE_SIZE == STORED_DEFAULTS_OFFSET + sizeof(ModelUserDefaults));

// The section "<user part>, <model file>, Driver Setting File"; modelFile
// (may be NULL) receives the model's DefaultFile cut at its first '.'.
BOOL SettingsSectionName(const PropertySheetContext* ctx, LPWSTR section, DWORD cchSection, LPWSTR modelFile,
                         DWORD cchModelFile);
// Writes the two fixed entries when the section has no numDefine.
void EnsureSavedSettingSection(const PropertySheetContext* ctx);
// The entry numbers of the section's Entry list, in order; returns the count.
int ReadSavedSettingEntries(LPCWSTR section, int numbers[SAVED_SETTING_MAX]);
// The file of the entry whose name equals the DEVMODE's saved-setting name;
// empty (FALSE) when none has it.
BOOL StoredSettingFilePath(const PropertySheetContext* ctx, LPWSTR path);
// The file of an entry number.
BOOL StoredSettingFilePathOf(const PropertySheetContext* ctx, int number, LPWSTR path);
BOOL SavedSettingNameExists(const PropertySheetContext* ctx, LPCWSTR name);
// The lowest free number gets the DEVMODE's name; returns it, 0 when none
// is free.
int AddSavedSettingEntry(const PropertySheetContext* ctx);
// Removes the entry of the DEVMODE's name from the list; returns its
// number, 0 when none has the name.
int RemoveSavedSettingEntry(const PropertySheetContext* ctx);

// 0 when the model's own records were put into the stored area (no file, a
// short, damaged or foreign one), 1 when the file's records were, and 1
// with nothing changed when no entry has the DEVMODE's name.
int ReadStoredSettingFile(const PropertySheetContext* ctx, ModelRecord* record);
// Checks a whole file image: both records in order, of their sizes, and of
// the model named.
BOOL StoredSettingImageIsSound(const BYTE* image, DWORD cb, LPCWSTR modelName);
BOOL WriteStoredSettingFile(const PropertySheetContext* ctx, const ModelRecord* record);
// The stored area from the model's own records and the working DEVMODE.
void CaptureSettings(const PropertySheetContext* ctx, ModelRecord* record);

// TRUE for the defaults entry, and for a stored setting saved with its
// paper settings.
BOOL SettingTracksPaper(const PropertySheetContext* ctx);

void FillSavedSettingCombo(HWND hDlg, PropertySheetContext* ctx);
BOOL ChooseSavedSetting(HWND hDlg, PropertySheetContext* ctx);
void SaveCurrentSetting(HWND hDlg, PropertySheetContext* ctx);
void DeleteSavedSetting(HWND hDlg, PropertySheetContext* ctx);
void MarkSavedSettingModified(HWND hDlg, PropertySheetContext* ctx);
INT_PTR CALLBACK SaveSettingDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
