// Where the spooler keeps its jobs: a record per job in the printer's key
// ("Jobs\<id>") and two files per job in the spool folder, the bytes
// ("<id>.SPL") and the size of each WritePrinter call ("<id>.WRT", one
// little-endian u32 per call). Every process of the root sees them.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat_spool {

inline constexpr const char16_t* kSpoolFolder = u"C:\\Windows\\System32\\spool\\PRINTERS";

struct JobRecord {
  DWORD id = 0;
  std::u16string document, outputFile, datatype, user, machine, notify, statusText, parameters;
  DWORD spooling = 0;       // written by the process that spools the job
  DWORD cancelled = 0;      // written by SetJob and AbortPrinter only
  DWORD controlStatus = 0;  // paused, retained, restart bits of SetJob
  DWORD printing = 0;       // being sent to its port
  DWORD error = 0;          // the port refused it
  DWORD priority = 1, pages = 0, pagesPrinted = 0, mode = 0, startTime = 0, untilTime = 0;
  SYSTEMTIME submitted{};
  std::vector<BYTE> devmode;
  std::vector<DWORD> controls;  // JOB_CONTROL_* commands, in order

  DWORD Status() const;
};

std::u16string SpoolFilePath(DWORD id);
std::u16string WriteSizesPath(DWORD id);

// Claims an unused job id by creating its spool file (never an existing
// one, whichever process made it) and opens both files for appending.
DWORD ClaimJob(HANDLE* spool, HANDLE* sizes);

bool SaveJob(const std::u16string& printer, const JobRecord& r);
bool LoadJob(const std::u16string& printer, DWORD id, JobRecord& r);
// Only the cancel mark: TRUE when the job is marked cancelled or no longer
// recorded.
bool JobCancelledOrGone(const std::u16string& printer, DWORD id);
// A counter shared by every process of the root, moved by each cancel or
// deletion of any job: while it stands still, no job's cancel state changed
// (the cheap check before JobCancelledOrGone).
// The counter itself, or NULL when it cannot be mapped (then every check
// reads the record: never a missed cancel); it stays mapped.
const ULONGLONG* CancelStampCell();
void BumpCancelStamp();
// Single values, so that writers of other values are never overwritten.
bool SaveJobDword(const std::u16string& printer, DWORD id, const char16_t* name, DWORD value);
bool SaveJobString(const std::u16string& printer, DWORD id, const char16_t* name,
                   const std::u16string& value);
bool SaveJobControls(const std::u16string& printer, const JobRecord& r);
// Removes the record and both files.
void DeleteJob(const std::u16string& printer, DWORD id);
// The printer's job ids, ascending.
std::vector<DWORD> JobIds(const std::u16string& printer);
DWORD SpoolFileSize(DWORD id);
std::vector<DWORD> ReadWriteSizes(DWORD id);

}  // namespace plat_spool
