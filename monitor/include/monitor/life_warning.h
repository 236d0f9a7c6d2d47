// The life-warning decision at the first write of a document: an alarm
// refuses the job, a consumable at or near the end of its life may ask the
// user through the status-monitor program.
#pragma once

#include "platform/windows.h"

struct PortContext;

#define WARNING_MODE_NODISPLAY 0u
#define WARNING_MODE_FIRSTDOC 1u
#define WARNING_MODE_PERDOC 2u
#define WARNING_MODE_PERDAY 3u
#define WARNING_ROUND_MS 300u
// The user's answer is waited for this long at most.
#define WARNING_ANSWER_LIMIT_MS 600000u
#define WARNING_ANSWER_CANCEL 2u

// "NoDisplay", "FirstDoc", "PerDoc", "PerDay" (any case); others 0.
DWORD ParseWarningMode(LPCSTR pszMode);
// year * 10000 + month * 100 + day.
DWORD PerDayNumber(const SYSTEMTIME* pDate);
// The form earlier versions wrote: year, month and day digits one after
// another ("%d%d%d"), where 2024-01-11 and 2024-11-01 meet.
DWORD PerDayNumberOldForm(const SYSTEMTIME* pDate);
// TRUE when a stored "ValueDay" names the day, in either form.
BOOL IsPerDayValueOf(DWORD dwStored, const SYSTEMTIME* pDate);
// TRUE when "ValueDay" does not name today (today is then written and
// LMF_PERDAY_WRITTEN set).
BOOL IsPerDayWarningDue(PortContext* pPort);
// Fills the block's life-warning list from its code list; under the mutex.
BOOL CollectLifeWarnings(PortContext* pPort, DWORD dwEffectiveCode);
// TRUE when the write may go on. Call without csMonitor held.
BOOL DecideWarningAtWrite(PortContext* pPort);
