// Field parsers over a cursor into a writable value of a data file. Each
// consumes one field up to a comma (or a semicolon, which ends the text).
#pragma once

#include "platform/windows.h"

// Decimal digits, or hexadecimal ones after 0x; other characters skipped.
DWORD ParseUnsignedField(LPWSTR* cursor);
// The same, negative when the field holds a minus sign.
LONG ParseSignedField(LPWSTR* cursor);
// The text between the field's first double quote and the next one, which
// is overwritten with a NUL. "\xH" and "\xHH" become that character. The
// decoded length (NULs from "\x00" included) goes to *pcch when given.
// Returns an empty text when the field holds no quote.
LPWSTR ParseQuotedField(LPWSTR* cursor, int* pcch);
