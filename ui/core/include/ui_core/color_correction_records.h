// The two colour-correction records a colour-matching setting carries in
// the DEVMODE's private part: n data bytes and one check byte each.
#pragma once

#include "platform/windows.h"

struct PropertySheetContext;

// Places in the driver DEVMODE (from the start of the public part).
#define DM_OFFSET_CCM_SETTING_KIND 918
#define DM_OFFSET_CCM_SETTING_ID 920
#define DM_OFFSET_CCM_RECORD_A 1188
#define DM_OFFSET_CCM_RECORD_A_LENGTH 1444
#define DM_OFFSET_CCM_RECORD_B 1446
#define DM_OFFSET_CCM_RECORD_B_LENGTH 1702
#define CCM_RECORD_BYTES 256
#define CCM_RECORD_DATA_MAX 255
// Longest value read from the CCM INI file, in characters.
#define CCM_INI_VALUE_CCH 1023

// Colour-matching roads of UDcoloradjust.
#define CCM_ROAD_DATA_FILE 1
#define CCM_ROAD_INI_FILE 3

// 0x55 minus the sum of the data bytes, modulo 256.
BYTE CcmCheckByte(const BYTE* data, int n);
// An INI value of hexadecimal digit pairs (high digit first) into bytes;
// the byte count, or -1 for an empty, odd, malformed or too long text.
int ParseCcmHexRecord(LPCWSTR text, BYTE out[CCM_RECORD_DATA_MAX]);

// Both records from the model's CCM data file (records of 256 bytes, the
// first byte the count) or from the capability file's CCM INI keys
// CCMNT<id> / CCMNV<id>. 1 when both were read; 0 otherwise, and then
// neither record is left in the DEVMODE (both lengths 0).
int LoadCcmRecordsFromBinFile(PropertySheetContext* ctx);
int LoadCcmRecordsFromIni(PropertySheetContext* ctx);
