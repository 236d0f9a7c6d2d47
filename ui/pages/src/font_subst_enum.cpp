// Font enumeration callbacks of the font substitution dialog.
#include "ui_pages/font_subst.h"

// Returns 1 in either case, so that the enumeration goes on to the next font.
int CALLBACK AddTrueTypeFontNameProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD fontType, LPARAM listBox) {
  // An at sign marks the vertical variant of a face.
  if ((fontType & TRUETYPE_FONTTYPE) && lf->lfFaceName[0] != u'@')
    SendMessageW(reinterpret_cast<HWND>(listBox), LB_ADDSTRING, 0, LPARAM(lf->lfFaceName));
  return 1;
}

// Bit 1 of lfPitchAndFamily is VARIABLE_PITCH: 0x22 >> 1 is 0x11, which gives 1, while 0x31 gives
// 0. A 0 also ends the enumeration.
int CALLBACK IsVariablePitchFontProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM) {
  return (lf->lfPitchAndFamily >> 1) & 1;
}

// A 0 ends the enumeration, so one variant with a character set below 128 settles the answer for
// the face.
int CALLBACK IsHighCharsetFontProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM) {
  return lf->lfCharSet >= 128 ? 1 : 0;
}

// Returns 0, which ends the enumeration, once a TrueType font matches; EnumOneFace hands that 0 to
// the caller.
int CALLBACK MatchFullNameFontProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD fontType, LPARAM name) {
  auto wanted = reinterpret_cast<LPCWSTR>(name);
  auto elf = reinterpret_cast<const ENUMLOGFONTEXW*>(lf);
  // The face may differ in case, but the full name must match exactly; a styled variant whose full
  // name carries an added word is passed over.
  if (fontType == TRUETYPE_FONTTYPE && lstrcmpiW(lf->lfFaceName, wanted) == 0 &&
      lstrcmpW(elf->elfFullName, wanted) == 0)
    return 0;
  return 1;
}

// The result is the callback's last return value. The face is cut to 31 characters to fit the
// LOGFONTW.
int EnumOneFace(HDC hdc, LPCWSTR face, FONTENUMPROCW proc, LPARAM lParam) {
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  return EnumFontFamiliesExW(hdc, &lf, proc, lParam, 0);
}
