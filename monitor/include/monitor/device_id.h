// The IEEE 1284 device ID: its manufacturer and command-set pairs, and the
// printer-language bits its command-set entries give.
#pragma once

#include "platform/windows.h"

struct PortContext;

#define LANG_QXEL 0x1u
#define LANG_PJL 0x2u
#define LANG_KALTOWINDOWS 0x4u
#define LANG_PCL 0x8u
#define LANG_PCLXL 0x10u
#define LANG_UVN3 0x22u  // carries the PJL bit
#define LANG_KALTOC 0x100u
#define LANG_ZQT 0x200u
#define LANG_ESCP 0x400u
#define LANG_POSTSCRIPT 0x800u
#define LANG_UNKNOWN 0x80000000u

#define DEVICE_ID_MAX_COMMANDS 8
#define DEVICE_ID_MAX_BYTES 1024u

typedef struct DeviceIdFields {
  LPSTR pszManufacturer;  // into the parsed text, or NULL
  DWORD dwReserved;
  DWORD cCommands;
  LPSTR apszCommands[DEVICE_ID_MAX_COMMANDS];
} DeviceIdFields;

// Parses a NUL-terminated device ID in place (';' and ',' become NUL).
void ParseDeviceId(LPSTR pszId, DeviceIdFields* pFields);

// The bit of one command-set entry (first matching prefix, with case).
DWORD MapLanguageToken(LPCSTR pszToken);

// The OR of the bits of every command-set entry of an ID of cbId bytes (a
// NUL ends it earlier); the caller's bytes are left as they are.
DWORD LanguagesFromDeviceId(const BYTE* pId, DWORD cbId);

// Local road: sets dwLanguages; TRUE when the printer speaks PJL.
BOOL GetLanguagesFromDeviceId(PortContext* pPort, const BYTE* pId, DWORD cbId);
// SNMP road: sets dwLanguages; TRUE when the ID named any language.
BOOL GetLanguagesFromDeviceIdText(PortContext* pPort, const BYTE* pId, DWORD cbId);
