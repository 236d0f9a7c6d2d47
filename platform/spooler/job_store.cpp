/*
 * Keeps each print job as a registry key under its printer, plus two files in the spool folder
 * named after the five-digit id: the spooled data and the list of write sizes. ClaimJob comes
 * first and reserves an id by creating the files; SaveJob then writes the record under that id,
 * and LoadJob reads it back. The smaller savers change single values of an existing record, and
 * DeleteJob removes key and files together. Ids are shared by all printers, because the file names
 * do not contain the printer. Saving a full record, saving a cancelled job's controls and deleting
 * a job also move the cancel stamp.
 */
#include "job_store.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/internal/registry_snapshot.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "spooler_internal.h"
#include "spooler_store.h"

namespace plat_spool {

namespace {

// The largest id that fits the five digits of IdText.
constexpr DWORD kMaxJobId = 99999;

// Pads to five digits, so 42 becomes 00042. Keys and files use the same text, and both must be
// built here to match.
std::u16string IdText(DWORD id) {
  std::u16string digits;
  for (DWORD v = id; v; v /= 10) digits.insert(digits.begin(), char16_t(u'0' + v % 10));
  while (digits.size() < 5) digits.insert(digits.begin(), u'0');
  return digits;
}

std::u16string JobKeyPath(const std::u16string& printer, DWORD id) {
  return std::u16string(kPrintersKey) + u"\\" + printer + u"\\Jobs\\" + IdText(id);
}

// The id to try first: one past the last claimed, kept beside the printers.
DWORD NextIdHint() {
  HKEY key;
  DWORD next = 1;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    ReadDword(key, u"NextJobId", next);
    RegCloseKey(key);
  }
  // A missing or out-of-range value starts the search at 1 again.
  return next >= 1 && next <= kMaxJobId ? next : 1;
}

// Failure is ignored because the value only speeds up the search; ClaimJob decides by creating the
// file. An id past 99999 is stored as 1.
void SaveNextIdHint(DWORD next) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print", 0, nullptr, 0,
                      KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  WriteDword(key, u"NextJobId", next > kMaxJobId ? 1 : next);
  RegCloseKey(key);
}

// Sharing leaves out writing but allows reading and deleting, so ReadAll can read the file and
// DeleteJob can remove it while the handle is open.
HANDLE OpenForAppend(const std::u16string& path, DWORD disposition) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool ReadAll(const std::u16string& path, std::vector<BYTE>& out) {
  out.clear();
  // Write sharing is needed here, as the job's writer may still have the file open.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // Files of 2 GiB or more are refused, which also keeps the length within the DWORD that ReadFile
  // takes.
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart >= 0 && size.QuadPart < (1LL << 31);
  if (ok) {
    out.resize(size_t(size.QuadPart));
    DWORD read = 0;
    // An empty file counts as read, while a short read counts as a failure.
    ok = out.empty() || (ReadFile(h, out.data(), DWORD(out.size()), &read, nullptr) && read == out.size());
  }
  CloseHandle(h);
  return ok;
}

}  // namespace

// Combines the stored control bits with the separate state flags. A paused job that is still
// spooling reports both JOB_STATUS_PAUSED and JOB_STATUS_SPOOLING.
DWORD JobRecord::Status() const {
  DWORD s = controlStatus;
  if (spooling) s |= JOB_STATUS_SPOOLING;
  if (cancelled) s |= JOB_STATUS_DELETING;
  if (printing) s |= JOB_STATUS_PRINTING;
  if (error) s |= JOB_STATUS_ERROR;
  return s;
}

std::u16string SpoolFilePath(DWORD id) {
  return std::u16string(kSpoolFolder) + u"\\" + IdText(id) + u".SPL";
}

std::u16string WriteSizesPath(DWORD id) {
  return std::u16string(kSpoolFolder) + u"\\" + IdText(id) + u".WRT";
}

// Returns the new id with both files open, and the caller must close the two handles. On failure
// it returns 0 with both handles invalid and the last error set. CREATE_NEW fails if the file
// exists, so two processes cannot claim the same id.
DWORD ClaimJob(HANDLE* spool, HANDLE* sizes) {
  *spool = *sizes = INVALID_HANDLE_VALUE;
  if (GetFileAttributesW(kSpoolFolder) == INVALID_FILE_ATTRIBUTES)
    SHCreateDirectoryExW(nullptr, kSpoolFolder, nullptr);
  DWORD id = NextIdHint();
  // Steps through the ids in a ring, where 5 is followed by 6 and 99999 by 1, and tries each at
  // most once.
  for (DWORD tries = 0; tries < kMaxJobId; ++tries, id = id % kMaxJobId + 1) {
    HANDLE h = OpenForAppend(SpoolFilePath(id), CREATE_NEW);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      // A taken id moves on to the next one. Other errors would repeat for every id, so they end
      // the search.
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return 0;
    }
    *spool = h;
    *sizes = OpenForAppend(WriteSizesPath(id), CREATE_ALWAYS);
    if (*sizes == INVALID_HANDLE_VALUE) {
      // Kept aside because closing and deleting may change the last error. Deleting the spool file
      // frees the id again.
      DWORD error = GetLastError();
      CloseHandle(h);
      *spool = INVALID_HANDLE_VALUE;
      DeleteFileW(SpoolFilePath(id).c_str());
      SetLastError(error);
      return 0;
    }
    SaveNextIdHint(id + 1);
    return id;
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return 0;
}

bool SaveJob(const std::u16string& printer, const JobRecord& r) {
  std::u16string path = JobKeyPath(printer, r.id);
  // The old key goes first so that values not written this time, such as DevMode when it is empty,
  // do not survive from an earlier record.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
  HKEY key;
  LONG e =
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (e != ERROR_SUCCESS) {
    SetLastError(DWORD(e));
    return false;
  }
  const std::pair<const char16_t*, const std::u16string*> texts[] = {
      {u"Document", &r.document},      {u"Output File", &r.outputFile},
      {u"Datatype", &r.datatype},      {u"User", &r.user},
      {u"Machine", &r.machine},        {u"Notify", &r.notify},
      {u"Status Text", &r.statusText}, {u"Parameters", &r.parameters}};
  // After the first failure the remaining writes are skipped, so e keeps the error that caused it.
  for (const auto& [name, value] : texts)
    if (e == ERROR_SUCCESS) e = WriteString(key, name, *value);
  const std::pair<const char16_t*, DWORD> words[] = {
      {u"Spooling", r.spooling}, {u"Cancelled", r.cancelled}, {u"Control Status", r.controlStatus},
      {u"Priority", r.priority}, {u"Pages", r.pages},         {u"Pages Printed", r.pagesPrinted},
      {u"Mode", r.mode},         {u"StartTime", r.startTime}, {u"UntilTime", r.untilTime},
      {u"Printing", r.printing}, {u"Error", r.error}};
  for (const auto& [name, value] : words)
    if (e == ERROR_SUCCESS) e = WriteDword(key, name, value);
  if (e == ERROR_SUCCESS) e = WriteBinary(key, u"Submitted", &r.submitted, sizeof(r.submitted));
  if (e == ERROR_SUCCESS && !r.devmode.empty())
    e = WriteBinary(key, u"DevMode", r.devmode.data(), DWORD(r.devmode.size()));
  if (e == ERROR_SUCCESS) e = WriteBinary(key, u"Controls", r.controls.data(), DWORD(r.controls.size() * 4));
  RegCloseKey(key);
  if (e != ERROR_SUCCESS) SetLastError(DWORD(e));
  // Moved even when a write failed, since the old record is already gone by then.
  BumpCancelStamp();
  return e == ERROR_SUCCESS;
}

bool LoadJob(const std::u16string& printer, DWORD id, JobRecord& r) {
  plat_reg::ReadSnapshot snapshot;  // the record as one state
  HKEY key;
  if (id == 0 ||
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, JobKeyPath(printer, id).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  // Reset only once the key is open, so a failed load leaves the caller's record alone. Values
  // missing from the key keep the defaults of JobRecord.
  r = JobRecord();
  r.id = id;
  ReadString(key, u"Document", r.document);
  ReadString(key, u"Output File", r.outputFile);
  ReadString(key, u"Datatype", r.datatype);
  ReadString(key, u"User", r.user);
  ReadString(key, u"Machine", r.machine);
  ReadString(key, u"Notify", r.notify);
  ReadString(key, u"Status Text", r.statusText);
  ReadString(key, u"Parameters", r.parameters);
  ReadDword(key, u"Spooling", r.spooling);
  ReadDword(key, u"Cancelled", r.cancelled);
  ReadDword(key, u"Control Status", r.controlStatus);
  ReadDword(key, u"Priority", r.priority);
  ReadDword(key, u"Pages", r.pages);
  ReadDword(key, u"Pages Printed", r.pagesPrinted);
  ReadDword(key, u"Mode", r.mode);
  ReadDword(key, u"StartTime", r.startTime);
  ReadDword(key, u"UntilTime", r.untilTime);
  ReadDword(key, u"Printing", r.printing);
  ReadDword(key, u"Error", r.error);
  std::vector<BYTE> bytes;
  // The size is compared first, so a value of another length is ignored instead of being copied in
  // part.
  if (ReadBinary(key, u"Submitted", bytes) && bytes.size() == sizeof(r.submitted))
    std::memcpy(&r.submitted, bytes.data(), sizeof(r.submitted));
  ReadBinary(key, u"DevMode", r.devmode);
  if (ReadBinary(key, u"Controls", bytes)) {
    // Four bytes make one command; a remainder is dropped, so 10 bytes give two commands.
    r.controls.resize(bytes.size() / 4);
    if (!r.controls.empty()) std::memcpy(r.controls.data(), bytes.data(), r.controls.size() * 4);
  }
  RegCloseKey(key);
  return true;
}

// Reads just the one flag instead of the whole record. A missing key counts as gone and returns
// true.
bool JobCancelledOrGone(const std::u16string& printer, DWORD id) {
  HKEY key;
  LONG e = RegOpenKeyExW(HKEY_LOCAL_MACHINE, JobKeyPath(printer, id).c_str(), 0, KEY_READ, &key);
  // A registry that cannot be read now cancels nothing.
  if (e != ERROR_SUCCESS) return e == ERROR_FILE_NOT_FOUND;
  DWORD cancelled = 0;
  ReadDword(key, u"Cancelled", cancelled);
  RegCloseKey(key);
  return cancelled != 0;
}

bool SaveJobDword(const std::u16string& printer, DWORD id, const char16_t* name, DWORD value) {
  HKEY key;
  // Opens the key without creating it, so a late write to a deleted job fails instead of bringing
  // back part of its record.
  LONG e = RegOpenKeyExW(HKEY_LOCAL_MACHINE, JobKeyPath(printer, id).c_str(), 0, KEY_WRITE, &key);
  if (e == ERROR_SUCCESS) {
    e = WriteDword(key, name, value);
    RegCloseKey(key);
  }
  if (e != ERROR_SUCCESS) SetLastError(DWORD(e));
  return e == ERROR_SUCCESS;
}

bool SaveJobString(const std::u16string& printer, DWORD id, const char16_t* name,
                   const std::u16string& value) {
  HKEY key;
  LONG e = RegOpenKeyExW(HKEY_LOCAL_MACHINE, JobKeyPath(printer, id).c_str(), 0, KEY_WRITE, &key);
  if (e == ERROR_SUCCESS) {
    e = WriteString(key, name, value);
    RegCloseKey(key);
  }
  if (e != ERROR_SUCCESS) SetLastError(DWORD(e));
  return e == ERROR_SUCCESS;
}

// Writes only what a job command changes and leaves the other values as they are in the registry,
// because r may be older than they are.
bool SaveJobControls(const std::u16string& printer, const JobRecord& r) {
  HKEY key;
  LONG e = RegOpenKeyExW(HKEY_LOCAL_MACHINE, JobKeyPath(printer, r.id).c_str(), 0, KEY_WRITE, &key);
  if (e == ERROR_SUCCESS) {
    e = WriteBinary(key, u"Controls", r.controls.data(), DWORD(r.controls.size() * 4));
    if (e == ERROR_SUCCESS) e = WriteDword(key, u"Control Status", r.controlStatus);
    if (e == ERROR_SUCCESS) e = WriteDword(key, u"Cancelled", r.cancelled);
    RegCloseKey(key);
  }
  // Moved after the writes, so a process that sees the stamp change and then reads the record
  // finds the flag already set.
  if (r.cancelled) BumpCancelStamp();
  if (e != ERROR_SUCCESS) SetLastError(DWORD(e));
  return e == ERROR_SUCCESS;
}

void DeleteJob(const std::u16string& printer, DWORD id) {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, JobKeyPath(printer, id).c_str());
  DeleteFileW(SpoolFilePath(id).c_str());
  DeleteFileW(WriteSizesPath(id).c_str());
  // Comes last, so whoever reacts to the stamp finds the key already removed.
  BumpCancelStamp();
}

std::vector<DWORD> JobIds(const std::u16string& printer) {
  std::vector<DWORD> ids;
  HKEY key;
  if (!OpenPrinterKey(printer, KEY_READ, key, u"Jobs")) return ids;
  for (DWORD i = 0;; ++i) {
    WCHAR name[32];
    DWORD cch = 32;
    if (RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    DWORD id = 0;
    // Subkeys whose names are not plain digits are skipped. The id computed up to a wrong
    // character is thrown away with them.
    bool digits = cch > 0;
    for (DWORD k = 0; k < cch && digits; ++k) {
      digits = name[k] >= u'0' && name[k] <= u'9';
      id = id * 10 + DWORD(name[k] - u'0');
    }
    if (digits && id > 0 && id <= kMaxJobId) ids.push_back(id);
  }
  RegCloseKey(key);
  // Sorted by number, which PositionOf and EnumJobsW rely on for job positions.
  std::sort(ids.begin(), ids.end());
  return ids;
}

DWORD SpoolFileSize(DWORD id) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(SpoolFilePath(id).c_str(), GetFileExInfoStandard, &data)) return 0;
  // A size of 4 GiB or more does not fit and is reported as the largest DWORD. A missing file
  // counts as 0.
  return data.nFileSizeHigh ? 0xFFFFFFFFu : data.nFileSizeLow;
}

std::vector<DWORD> ReadWriteSizes(DWORD id) {
  std::vector<BYTE> bytes;
  std::vector<DWORD> sizes;
  if (!ReadAll(WriteSizesPath(id), bytes)) return sizes;
  // Each size takes four bytes, lowest first, so 00 02 00 00 reads as 512. An incomplete entry at
  // the end is left out.
  sizes.resize(bytes.size() / 4);
  for (size_t i = 0; i < sizes.size(); ++i)
    sizes[i] = DWORD(bytes[4 * i]) | DWORD(bytes[4 * i + 1]) << 8 | DWORD(bytes[4 * i + 2]) << 16 |
               DWORD(bytes[4 * i + 3]) << 24;
  return sizes;
}

}  // namespace plat_spool
