/*
 * Filters edit controls through their notifications, with the caller's savedText as the state kept
 * between calls. EN_UPDATE arrives before the new text is drawn, and there a bad entry is replaced
 * by the saved text. EN_CHANGE and EN_SETFOCUS copy the current text into savedText, which makes
 * it the fallback for the next refusal. EN_KILLFOCUS fills an empty field with its default. The
 * notification code is handed back unchanged.
 */
#include "driverdata/numbers.h"
#include "ui_pages/dialog_helpers.h"

namespace {

// Counts the terminator; the savedText buffer given to GuardNumericEdit must have at least this
// many characters.
constexpr int kNumericTextCch = 64;

bool IsSign(WCHAR c) {
  return c == u'-' || c == u'+';
}

// Every character in its place: digits, and (signed fields) one sign in
// front. Pasted text is checked as a whole, not only at the caret.
bool IsNumericText(LPCWSTR text, BOOL isSigned) {
  for (int i = 0; text[i]; ++i) {
    WCHAR c = text[i];
    if (c >= u'0' && c <= u'9') continue;
    if (isSigned && i == 0 && IsSign(c) && !IsSign(text[1])) continue;
    return false;
  }
  return true;
}

// The character before the caret: a digit 1-9; a zero that is the whole
// text or stands at position 2 or later; a sign as the first character.
bool AcceptsAtCaret(LPCWSTR text, DWORD caret, BOOL isSigned) {
  // The caret must not exceed the text length, since the character before it is read.
  if (caret == 0 || !text[0]) return true;
  WCHAR c = text[caret - 1];
  if (c >= u'1' && c <= u'9') return true;
  // Typing 0 in front of "5" gives "05" with the caret at 1 and is refused; "10" with the caret at
  // 2 passes.
  if (c == u'0') return (text[0] == u'0' && !text[1]) || caret >= 2;
  return isSigned && caret == 1 && IsSign(c);
}

bool IsCharacterText(LPCWSTR text, WCHAR lowest, WCHAR highest, int mode) {
  for (LPCWSTR c = text; *c; ++c) {
    if (*c < lowest || *c > highest) return false;
    if ((mode & GUARD_NO_QUOTE) && *c == u'"') return false;
    if ((mode & GUARD_NO_COMMA) && *c == u',') return false;
  }
  return true;
}

// Beeps, puts the saved text back and the caret where it was before the
// refused key.
void Refuse(HWND hDlg, int controlId, LPCWSTR savedText, DWORD start, DWORD end) {
  MessageBeep(MB_OK);
  SetDlgItemTextW(hDlg, controlId, savedText);
  // Setting text resets the caret, so it is placed afterwards. Typing x after "12" gives "12x"
  // with the caret at 3; "12" comes back with the caret at 2. Both ends stop at 0.
  int from = end > 0 ? int(end) - 1 : 0, to = start > 0 ? int(start) - 1 : 0;
  SendDlgItemMessageW(hDlg, controlId, EM_SETSEL, WPARAM(from), LPARAM(to));
}

void ClampNumber(HWND hDlg, int controlId, LPCWSTR text, int minimum, int maximum, BOOL isSigned) {
  // A lone sign waits for its digits.
  if (!text[0] || (IsSign(text[0]) && !text[1])) return;
  // Out-of-range values are replaced while typing, not on leaving the field: with a maximum of 99,
  // "100" becomes "99" at once. The limits themselves are allowed.
  int value = DecimalTextToInt(text);
  if (value < minimum)
    SetDlgItemInt(hDlg, controlId, UINT(minimum), isSigned);
  else if (value > maximum)
    SetDlgItemInt(hDlg, controlId, UINT(maximum), isSigned);
}

}  // namespace

UINT GuardNumericEdit(HWND hDlg, UINT notification, int controlId, int defaultValue, int minimum, int maximum,
                      LPWSTR savedText, BOOL isSigned) {
  switch (notification) {
    case EN_SETFOCUS:
    case EN_CHANGE:
      GetDlgItemTextW(hDlg, controlId, savedText, kNumericTextCch);
      break;
    case EN_KILLFOCUS:
      if (GetWindowTextLengthW(GetDlgItem(hDlg, controlId)) == 0)
        SetDlgItemInt(hDlg, controlId, UINT(defaultValue), isSigned);
      break;
    case EN_UPDATE: {
      DWORD start = 0, end = 0;
      SendDlgItemMessageW(hDlg, controlId, EM_GETSEL, WPARAM(&start), LPARAM(&end));
      // Text set by the program leaves the caret at 0, so the nested EN_UPDATE from a refusal or a
      // clamp ends here instead of being checked again.
      if (start == 0) break;
      WCHAR text[kNumericTextCch] = {};
      GetDlgItemTextW(hDlg, controlId, text, kNumericTextCch);
      // The copy holds at most 63 characters while the caret may stand further on; the cap keeps
      // the lookup inside the copy.
      const DWORD caret = end < DWORD(lstrlenW(text)) ? end : DWORD(lstrlenW(text));
      if (!IsNumericText(text, isSigned) || !AcceptsAtCaret(text, caret, isSigned))
        Refuse(hDlg, controlId, savedText, start, end);
      else
        ClampNumber(hDlg, controlId, text, minimum, maximum, isSigned);
      break;
    }
  }
  return notification;
}

UINT GuardCharacterEdit(HWND hDlg, UINT notification, int controlId, LPCWSTR defaultText, WCHAR lowest,
                        WCHAR highest, int maxLength, LPWSTR savedText, int savedCapacity, int mode) {
  switch (notification) {
    case EN_SETFOCUS:
    case EN_CHANGE:
      GetDlgItemTextW(hDlg, controlId, savedText, savedCapacity);
      break;
    case EN_KILLFOCUS:
      if (GetWindowTextLengthW(GetDlgItem(hDlg, controlId)) == 0)
        SetDlgItemTextW(hDlg, controlId, defaultText);
      break;
    case EN_UPDATE: {
      DWORD start = 0, end = 0;
      SendDlgItemMessageW(hDlg, controlId, EM_GETSEL, WPARAM(&start), LPARAM(&end));
      int length = GetWindowTextLengthW(GetDlgItem(hDlg, controlId));
      // Sized from the control's current length, so a long paste is checked to its end. If the
      // allocation fails, the text is left as it is.
      HGLOBAL h = GlobalAlloc(GMEM_FIXED, size_t(length + 1) * sizeof(WCHAR));
      auto* text = static_cast<LPWSTR>(h);
      if (!text) break;
      GetDlgItemTextW(hDlg, controlId, text, length + 1);
      bool valid = IsCharacterText(text, lowest, highest, mode);
      GlobalFree(h);
      // The character check is skipped with the caret at 0, but the length limit applies wherever
      // the caret is.
      if ((start != 0 && !valid) || length > maxLength) Refuse(hDlg, controlId, savedText, start, end);
      break;
    }
  }
  return notification;
}
