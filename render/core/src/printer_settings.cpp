// The device's settings from printer data, read once at enable.
#include <cstring>

#include "render_core/outside_modules.h"

namespace {

// A DWORD value; FALSE when absent, unreadable or not four bytes.
BOOL ReadDword(HANDLE hPrinter, const char16_t* name, DWORD* value) {
  DWORD type = 0, needed = 0, data = 0;
  WCHAR valueName[32];
  lstrcpynW(valueName, name, 32);
  if (GetPrinterDataW(hPrinter, valueName, &type, reinterpret_cast<LPBYTE>(&data), sizeof data, &needed) !=
      ERROR_SUCCESS)
    return FALSE;
  if (needed != sizeof data) return FALSE;
  *value = data;
  return TRUE;
}

// A string value into a field of cch units: size first, then the data.
// Anything that fails or does not fit leaves the field empty; the field
// always ends with a terminator. Returns the bytes read.
DWORD ReadString(HANDLE hPrinter, const char16_t* name, WCHAR* field, DWORD cch) {
  memset(field, 0, cch * sizeof(WCHAR));
  WCHAR valueName[32];
  lstrcpynW(valueName, name, 32);
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(hPrinter, valueName, &type, nullptr, 0, &needed);
  if ((rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) || needed == 0 || needed > cch * sizeof(WCHAR)) return 0;
  DWORD got = 0;
  if (GetPrinterDataW(hPrinter, valueName, &type, reinterpret_cast<LPBYTE>(field), needed, &got) !=
      ERROR_SUCCESS) {
    memset(field, 0, cch * sizeof(WCHAR));
    return 0;
  }
  field[cch - 1] = 0;
  return got;
}

}  // namespace

void ReadPrinterDataSettings(DriverPdev* pdev) {
  HANDLE h = pdev->hPrinter;
  DWORD division = DIVISION_DEFAULT;
  if (!ReadDword(h, u"Division", &division) || division < DIVISION_MIN || division > DIVISION_MAX)
    division = DIVISION_DEFAULT;
  pdev->dwDivision = division;

  pdev->cbDefaultFont = ReadString(h, u"DefaultFont", pdev->wszDefaultFont, DEFAULT_FONT_CCH);

  DWORD compress = 1;
  ReadDword(h, u"DrvComp", &compress);
  pdev->fCompress = compress != 0;

  ReadString(h, u"ColorModule3", pdev->wszColorModule, COLOR_MODULE_CCH);
  ReadString(h, u"SuperColor3", pdev->wszSuperColorModule, SUPER_COLOR_MODULE_CCH);
  ReadString(h, u"CompressModule3", pdev->wszCompressModule, COMPRESS_MODULE_CCH);
}
