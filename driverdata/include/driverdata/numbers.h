// Number texts: the number grammars of the data files, the settings file
// and the pages.
#pragma once

#include "platform/windows.h"

// The value of one hexadecimal digit (either case), -1 for any other
// character.
int HexDigitValue(WCHAR c);

// Reads the decimal digits at the start of text; stores their value (0 for
// none) and returns how many digits were read.
int ParseDecimalPrefix(LPCWSTR text, int* value);

// The signed decimal text of value; returns its length, 0 (empty output)
// when it does not fit.
int IntToDecimalText(int value, LPWSTR out, DWORD cchOut);
// Skips blanks, takes one optional sign and the digits behind it (0 for no
// digits).
int DecimalTextToInt(LPCWSTR text);

// value with `digits` implied fraction digits ("215.9", "0.05", "0");
// returns the length, 0 (empty output) when it does not fit.
int FormatScaledNumber(LPWSTR out, DWORD cchOut, int value, int digits);
// A decimal text with at most `digits` significant fraction digits, scaled
// by 10^digits. Further fraction digits must be digits and are dropped.
// Returns 0 on success, 1 for any other character or an overflow.
int ParseScaledDecimal(LPCWSTR text, int digits, int* out);
// The same into a short; also fails above 0x7FFF.
int ParseScaledDecimalShort(LPCWSTR text, int digits, SHORT* out);

// Replaces the first "%d" of pattern with the decimal id ("Paper%d" -> "Paper357").
// FALSE when the result does not fit.
BOOL FormatKeyWithNumber(LPCWSTR pattern, int id, LPWSTR out, DWORD cchOut);
