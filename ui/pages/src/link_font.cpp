/*
 * Makes a link's font from the parent window's font: height and width carry over, while face,
 * weight and underline are set here; the caller owns the result.
 */
#include "platform/ui_extras_sheets.h"
#include "ui_pages/dialog_helpers.h"

#ifndef FW_NORMAL
#define FW_NORMAL 400
#endif
#ifndef OUT_DEFAULT_PRECIS
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#endif

HFONT CreateLinkFont(HWND hwnd) {
  LOGFONTW lf{};
  auto parentFont = reinterpret_cast<HFONT>(SendMessageW(GetParent(hwnd), WM_GETFONT, 0, 0));
  if (parentFont) GetObjectW(parentFont, sizeof lf, &lf);
  lf.lfEscapement = 0;
  lf.lfOrientation = 0;
  lf.lfWeight = FW_NORMAL;
  lf.lfItalic = FALSE;
  lf.lfUnderline = TRUE;
  lf.lfStrikeOut = FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  constexpr WCHAR kFace[] = u"Verdana";
  // The copy includes the terminating null, which cuts off a longer parent face name.
  for (size_t i = 0; i < sizeof kFace / sizeof(WCHAR); ++i) lf.lfFaceName[i] = kFace[i];
  return CreateFontIndirectW(&lf);
}
