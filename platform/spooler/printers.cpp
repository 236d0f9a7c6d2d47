// Printer handles, printer and driver information.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <unordered_set>

#include "../loader/host_text.h"
#include "call_log.h"
#include "platform/errors.h"
#include "platform/internal/host.h"
#include "platform/internal/loader_hooks.h"
#include "platform/internal/printer_change.h"
#include "platform/internal/registry_snapshot.h"
#include "platform/internal/spooler_counts.h"
#include "platform/spooler.h"
#include "printer_level5.h"
#include "spooler_internal.h"
#include "spooler_store.h"

#ifndef ERROR_PRINTER_ALREADY_EXISTS
// Implements printer handles and the queries and changes on printers and drivers, with the
// registry as the store. OpenPrinterW checks the name and access, then NewHandle registers a
// PrinterHandle that later calls look up with FindHandle; ClosePrinter removes and frees it.
// Queries read a fresh record, compute its full size, let CheckSize refuse a short buffer, and
// only then pack structures and text with Packer, so the sizing and filling functions must agree
// byte for byte. One mutex guards the handle set and the injected failures, and is not held during
// registry work.
#define ERROR_PRINTER_ALREADY_EXISTS 1802L
#endif
#ifndef ERROR_PRINTER_DRIVER_ALREADY_INSTALLED
#define ERROR_PRINTER_DRIVER_ALREADY_INSTALLED 1795L
#endif

namespace plat_spool {

namespace {

// Failures and denials set from outside. Names of values and printers are lowered on both storing
// and lookup, so their case does not matter; call names must match exactly.
struct Hooks {
  std::map<std::u16string, DWORD> failValues;  // lower-case value name
  std::map<std::string, DWORD> failCalls;
  std::map<std::u16string, DWORD> deniedAccess;  // lower-case printer name
};

std::mutex& Lock() {
  // Allocated once and never freed, as are the hooks and the handle set, so they remain usable
  // while other static objects are destroyed at exit. The mutex is not recursive: code holding it
  // must not call FindHandle, NewHandle or the injection lookups.
  static auto* m = new std::mutex();
  return *m;
}
Hooks& H() {
  static auto* h = new Hooks();
  return *h;
}
// Holds the handles that are open now. Membership is what makes a HANDLE valid.
std::unordered_set<PrinterHandle*>& Handles() {
  static auto* s = new std::unordered_set<PrinterHandle*>();
  return *s;
}

}  // namespace

DWORD InjectedCallFailure(const char* api) {
  std::lock_guard<std::mutex> lock(Lock());
  auto it = H().failCalls.find(api);
  // Zero means no failure, so callers can test the result directly.
  return it == H().failCalls.end() ? 0 : it->second;
}

DWORD InjectedValueFailure(const std::u16string& valueName) {
  std::lock_guard<std::mutex> lock(Lock());
  auto it = H().failValues.find(plat_host::Lower(valueName));
  return it == H().failValues.end() ? 0 : it->second;
}

PrinterHandle* FindHandle(HANDLE h) {
  std::lock_guard<std::mutex> lock(Lock());
  // The pointer is only compared with the set, not followed, so a stale or arbitrary HANDLE gives
  // null instead of a read of bad memory.
  auto* p = static_cast<PrinterHandle*>(h);
  return h && Handles().count(p) ? p : nullptr;
}

bool OpenPrinterKey(const std::u16string& printer, REGSAM access, HKEY& key, const char16_t* sub) {
  // A null or empty sub opens the printer's own key; sub "PrinterDriverData" opens the key of that
  // name below it. On success the caller must close the key.
  std::u16string path = std::u16string(kPrintersKey) + u"\\" + printer;
  if (sub && *sub) path += u"\\" + std::u16string(sub);
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key) == ERROR_SUCCESS;
}

bool OpenDriverKey(const std::u16string& driver, HKEY& key) {
  std::u16string path = std::u16string(kDriversKey) + u"\\" + driver;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
}

bool ValidPrinterName(const std::u16string& name) {
  // A backslash would split the name into nested registry keys, and a comma separates the parts of
  // the level 1 description.
  return !name.empty() && name.size() <= 220 && name.find_first_of(u"\\,") == std::u16string::npos;
}

// ---- packing into the caller's buffer ----

size_t Packer::Bytes(const std::u16string* s) {
  // A null string takes no room, but an empty one takes 2 bytes for its terminator. String follows
  // the same rule, which keeps sizes and packing in step.
  return s ? (s->size() + 1) * sizeof(WCHAR) : 0;
}

// fixed is the room kept for the structures at the head; packed data starts behind it. No bounds
// are checked while packing, so CheckSize has to succeed first.
Packer::Packer(BYTE* buffer, size_t fixed) : base_(buffer), pos_(fixed) {}

WCHAR* Packer::String(const std::u16string* s) {
  if (!s) return nullptr;
  WCHAR* out = reinterpret_cast<WCHAR*>(base_ + pos_);
  std::memcpy(out, s->c_str(), (s->size() + 1) * sizeof(WCHAR));
  pos_ += (s->size() + 1) * sizeof(WCHAR);
  return out;
}

WCHAR* Packer::MultiString(const std::vector<std::u16string>& list) {
  WCHAR* out = reinterpret_cast<WCHAR*>(base_ + pos_);
  for (const std::u16string& s : list) String(&s);
  *reinterpret_cast<WCHAR*>(base_ + pos_) = 0;
  pos_ += sizeof(WCHAR);
  return out;
}

BYTE* Packer::Blob(const std::vector<BYTE>& data) {
  // Rounds the offset up to a multiple of 8, so 138 becomes 144. This can skip up to 7 bytes,
  // which the sizing code has to allow for.
  pos_ = (pos_ + 7) & ~size_t(7);
  BYTE* out = base_ + pos_;
  std::memcpy(out, data.data(), data.size());
  pos_ += data.size();
  return out;
}

size_t MultiBytes(const std::vector<std::u16string>& list) {
  size_t n = sizeof(WCHAR);
  for (const std::u16string& s : list) n += (s.size() + 1) * sizeof(WCHAR);
  return n;
}

bool CheckSize(DWORD needed, DWORD cbBuf, LPBYTE buffer, LPDWORD pcbNeeded) {
  // The needed size is written on success as well as on failure.
  if (pcbNeeded) *pcbNeeded = needed;
  // A null buffer fails whatever cbBuf says, even when nothing is needed.
  if (!buffer || cbBuf < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  return true;
}

// A DEVMODE's full size (dmSize + dmDriverExtra), 0 when the bytes do not
// hold one.
DWORD DevmodeSize(const BYTE* dm, size_t available) {
  // 72 bytes reach just past dmDriverExtra: 64 for the device name and four WORDs. Fewer could not
  // hold both length fields.
  if (!dm || available < 72) return 0;
  // Read byte by byte, low byte first, so the data need not be aligned.
  WORD size = WORD(dm[68] | (dm[69] << 8)), extra = WORD(dm[70] | (dm[71] << 8));
  // The sum is taken as size_t because two WORDs can add up to more than a WORD holds. A dmSize of
  // 220 with 100 extra bytes needs 320 available.
  if (size < 72 || size_t(size) + extra > available) return 0;
  return DWORD(size) + extra;
}

namespace {

// One printer as stored, and the single source for the level 1 and level 2 structures. The
// defaults stand for values missing from the key, such as priority 1.
struct PrinterRecord {
  std::u16string name, share, port, driver, comment, location, sepFile, processor, datatype, parameters;
  std::vector<BYTE> devmode;
  bool hasDevmode = false;
  DWORD attributes = 0, priority = 1, defaultPriority = 0, startTime = 0, untilTime = 0, status = 0;
};

bool ReadPrinter(const std::u16string& name, PrinterRecord& r) {
  plat_reg::ReadSnapshot snapshot;  // the record as one state
  HKEY key;
  if (!OpenPrinterKey(name, KEY_READ, key, nullptr)) return false;
  if (!ReadString(key, u"Name", r.name)) r.name = name;
  ReadString(key, u"Share Name", r.share);
  ReadString(key, u"Port", r.port);
  ReadString(key, u"Printer Driver", r.driver);
  ReadString(key, u"Description", r.comment);
  ReadString(key, u"Location", r.location);
  ReadString(key, u"Separator File", r.sepFile);
  if (!ReadString(key, u"Print Processor", r.processor)) r.processor = u"winprint";
  if (!ReadString(key, u"Datatype", r.datatype)) r.datatype = u"RAW";
  ReadString(key, u"Parameters", r.parameters);
  // A stored DEVMODE that fails the size test is treated as absent; it does not make the read
  // fail.
  r.hasDevmode =
      ReadBinary(key, u"Default DevMode", r.devmode) && DevmodeSize(r.devmode.data(), r.devmode.size());
  // Bytes behind the DEVMODE's own length are cut off and not handed to callers.
  if (r.hasDevmode) r.devmode.resize(DevmodeSize(r.devmode.data(), r.devmode.size()));
  ReadDword(key, u"Attributes", r.attributes);
  ReadDword(key, u"Priority", r.priority);
  ReadDword(key, u"Default Priority", r.defaultPriority);
  ReadDword(key, u"StartTime", r.startTime);
  ReadDword(key, u"UntilTime", r.untilTime);
  ReadDword(key, u"Status", r.status);
  RegCloseKey(key);
  return true;
}

size_t Info1Bytes(const PrinterRecord& r, std::u16string& description) {
  // The joined text is handed back because FillInfo1 must pack exactly the string that was
  // counted. "Office", "PCL" and "Hall" give "Office,PCL,Hall", 32 bytes with its terminator.
  description = r.name + u"," + r.driver + u"," + r.location;
  return sizeof(PRINTER_INFO_1W) + Packer::Bytes(&description) + Packer::Bytes(&r.name) +
         Packer::Bytes(&r.comment);
}

void FillInfo1(const PrinterRecord& r, const std::u16string& description, PRINTER_INFO_1W* out, Packer& p) {
  out->Flags = PRINTER_ENUM_ICON8;
  out->pDescription = p.String(&description);
  out->pName = p.String(&r.name);
  out->pComment = p.String(&r.comment);
}

size_t Info2Bytes(const PrinterRecord& r) {
  size_t n = sizeof(PRINTER_INFO_2W);
  for (const std::u16string* s : {&r.name, &r.share, &r.port, &r.driver, &r.comment, &r.location, &r.sepFile,
                                  &r.processor, &r.datatype, &r.parameters})
    n += Packer::Bytes(s);
  // The 7 covers the worst alignment gap Blob may leave, so the reported size can be a little more
  // than what gets used.
  if (r.hasDevmode) n += 7 + r.devmode.size();
  return n;
}

void FillInfo2(const PrinterRecord& r, PRINTER_INFO_2W* out, Packer& p) {
  // Members not set below, such as the server name, security descriptor and job count, read as
  // null or 0.
  std::memset(out, 0, sizeof *out);
  // The DEVMODE goes in ahead of this printer's strings. In an enumeration it still follows the
  // previous printer's text, so its alignment gap varies.
  if (r.hasDevmode) out->pDevMode = reinterpret_cast<struct _devicemodeW*>(p.Blob(r.devmode));
  out->pPrinterName = p.String(&r.name);
  out->pShareName = p.String(&r.share);
  out->pPortName = p.String(&r.port);
  out->pDriverName = p.String(&r.driver);
  out->pComment = p.String(&r.comment);
  out->pLocation = p.String(&r.location);
  out->pSepFile = p.String(&r.sepFile);
  out->pPrintProcessor = p.String(&r.processor);
  out->pDatatype = p.String(&r.datatype);
  out->pParameters = p.String(&r.parameters);
  out->Attributes = r.attributes;
  out->Priority = r.priority;
  out->DefaultPriority = r.defaultPriority;
  out->StartTime = r.startTime;
  out->UntilTime = r.untilTime;
  out->Status = r.status;
}

DWORD ExpandAccess(DWORD access) {
  // Generic rights are added to, not replaced: the generic bit stays set beside the specific ones,
  // and later checks look at the specific ones.
  if (access & GENERIC_ALL) access |= PRINTER_ALL_ACCESS;
  if (access & GENERIC_READ) access |= PRINTER_READ;
  if (access & GENERIC_WRITE) access |= PRINTER_WRITE;
  if (access & GENERIC_EXECUTE) access |= PRINTER_EXECUTE;
  return access;
}

PrinterHandle* NewHandle(const std::u16string& name, DWORD access) {
  // Filled in completely before it enters the set, so FindHandle cannot return a half-made handle.
  // ClosePrinter frees it.
  auto* h = new PrinterHandle();
  h->name = name;
  h->access = access;
  std::lock_guard<std::mutex> lock(Lock());
  Handles().insert(h);
  return h;
}

std::u16string BareFile(const WCHAR* path) {
  std::u16string s = plat_host::Str(path);
  // Cuts behind the last separator or drive colon, so "C:\drv\ps.dll" and "C:ps.dll" both give
  // "ps.dll".
  size_t cut = s.find_last_of(u"\\/:");
  return cut == std::u16string::npos ? s : s.substr(cut + 1);
}

bool EnvironmentOk(const WCHAR* env) {
  // A null or empty environment stands for this machine's own; any other name must match it,
  // ignoring case.
  return !env || !*env || plat::EqualsNoCase(plat_host::Str(env), PLAT_PRINT_ENVIRONMENT);
}

}  // namespace

}  // namespace plat_spool

using namespace plat_spool;

PLATAPI BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  if (!phPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phPrinter = nullptr;
  if (DWORD e = InjectedCallFailure("OpenPrinterW")) {
    SetLastError(e);
    return FALSE;
  }
  std::u16string name = plat_host::Str(pPrinterName);
  if (name.empty() || !ValidPrinterName(name)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  // Only an absent printer is a bad name; a registry that cannot be read
  // reports its own error.
  HKEY key;
  std::u16string path = std::u16string(kPrintersKey) + u"\\" + name;
  // Opened directly rather than through OpenPrinterKey, which would hide the error code needed
  // below.
  LONG r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
  if (r != ERROR_SUCCESS) {
    SetLastError(r == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME : DWORD(r));
    return FALSE;
  }
  std::u16string stored;
  // Registry keys are found without regard to case, so the handle takes the stored spelling in
  // place of the caller's.
  if (ReadString(key, u"Name", stored)) name = stored;
  RegCloseKey(key);
  // Without defaults, or with a desired access of 0, the handle may print but not administer.
  DWORD access =
      pDefault && pDefault->DesiredAccess ? ExpandAccess(pDefault->DesiredAccess) : PRINTER_ACCESS_USE;
  {
    // The lock must end with this block, because NewHandle takes the same mutex.
    std::lock_guard<std::mutex> lock(Lock());
    auto it = H().deniedAccess.find(plat_host::Lower(name));
    // One denied bit among those asked for refuses the whole open. The test uses the expanded
    // rights, so asking for GENERIC_ALL meets a denial of PRINTER_ACCESS_ADMINISTER.
    if (it != H().deniedAccess.end() && (access & it->second)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  *phPrinter = NewHandle(name, access);
  return TRUE;
}

PLATAPI BOOL WINAPI OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault) {
  std::u16string name = plat_host::FromAnsi(pPrinterName ? pPrinterName : "");
  // Only the access is carried over; the data type and DEVMODE of the defaults are dropped.
  PRINTER_DEFAULTSW d{nullptr, nullptr, pDefault ? pDefault->DesiredAccess : 0};
  return OpenPrinterW(pPrinterName ? name.data() : nullptr, phPrinter, pDefault ? &d : nullptr);
}

PLATAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  // An unfinished job is ended while the handle is still registered, and before the lock is taken,
  // since FindHandle takes it too.
  if (PrinterHandle* open = FindHandle(hPrinter)) EndJobOfClosingHandle(open);
  std::lock_guard<std::mutex> lock(Lock());
  auto* p = static_cast<PrinterHandle*>(hPrinter);
  // Erasing decides who frees the handle: a second close finds nothing in the set and fails
  // without deleting again.
  if (!hPrinter || !Handles().erase(p)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete p;
  return TRUE;
}

namespace {

// The checks every two-call query starts with: a printer handle, a place for
// the needed size, and no injected failure of the call. NULL with the last
// error set otherwise.
PrinterHandle* BeginSizedQuery(HANDLE hPrinter, LPDWORD pcbNeeded, const char* call) {
  PrinterHandle* h = FindHandle(hPrinter);
  // A bad handle is reported ahead of a missing size pointer, and an injected failure only when
  // both are fine.
  DWORD error = !h           ? DWORD(ERROR_INVALID_HANDLE)
                : !pcbNeeded ? DWORD(ERROR_INVALID_PARAMETER)
                             : InjectedCallFailure(call);
  if (error) {
    SetLastError(error);
    return nullptr;
  }
  return h;
}

}  // namespace

PLATAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
  PrinterHandle* h = BeginSizedQuery(hPrinter, pcbNeeded, "GetPrinterW");
  if (!h) return FALSE;
  // Level 5 has its own reader and packer, which also do the size check.
  if (Level == 5) return GetPrinterLevel5(h->name, false, pPrinter, cbBuf, pcbNeeded);
  if (Level != 1 && Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  PrinterRecord r;
  if (!ReadPrinter(h->name, r)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  if (Level == 1) {
    std::u16string description;
    // Info1Bytes also fills in description, so this call has to come before FillInfo1.
    if (!CheckSize(DWORD(Info1Bytes(r, description)), cbBuf, pPrinter, pcbNeeded)) return FALSE;
    Packer p(pPrinter, sizeof(PRINTER_INFO_1W));
    FillInfo1(r, description, reinterpret_cast<PRINTER_INFO_1W*>(pPrinter), p);
    return TRUE;
  }
  if (!CheckSize(DWORD(Info2Bytes(r)), cbBuf, pPrinter, pcbNeeded)) return FALSE;
  Packer p(pPrinter, sizeof(PRINTER_INFO_2W));
  FillInfo2(r, reinterpret_cast<PRINTER_INFO_2W*>(pPrinter), p);
  return TRUE;
}

namespace plat_spool {

// DEVMODEW -> DEVMODEA: the two names shrink to 32 bytes each, every other
// field keeps its order; the private part follows unchanged.
std::vector<BYTE> DevmodeToAnsi(const BYTE* w, size_t size) {
  WORD dmSize = WORD(w[68] | (w[69] << 8)), extra = WORD(w[70] | (w[71] << 8));
  if (dmSize < 102 || size < size_t(dmSize) + extra) return {};
  // Each of the two names loses 32 bytes, hence 64: a 220-byte DEVMODEW becomes 156 bytes plus the
  // private part.
  std::vector<BYTE> a(size_t(dmSize) - 64 + extra, 0);
  auto name = [&](size_t from, size_t to) {
    // Taken at its full 32 characters first, because a name that fills its field need not have a
    // terminator.
    std::u16string n(reinterpret_cast<const char16_t*>(w + from), 32);
    n.resize(std::min(n.find(u'\0'), size_t(32)));
    // At most 31 bytes are copied; the zeroed buffer supplies the terminator.
    std::string s = plat_host::ToAnsi(n).substr(0, 31);
    std::memcpy(a.data() + to, s.data(), s.size());
  };
  name(0, 0);
  std::memcpy(a.data() + 32, w + 64, 38);  // dmSpecVersion .. dmCollate
  WORD aSize = WORD(dmSize - 64);
  // Overwrites the wide dmSize just copied; its offset moved from 68 to 36 with the shorter device
  // name. dmDriverExtra stays as copied.
  a[36] = BYTE(aSize & 0xFF);
  a[37] = BYTE(aSize >> 8);
  if (dmSize >= 166) {
    name(102, 70);
    // Everything from offset 166 on, private part included, moves down by 64 to 102.
    std::memcpy(a.data() + 102, w + 166, size_t(dmSize) - 166 + extra);
  } else {
    std::memcpy(a.data() + 70, w + 102, size_t(dmSize) - 102 + extra);
  }
  return a;
}

}  // namespace plat_spool

PLATAPI BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
  // Checked here because the calls below pass the address of a local variable, which would hide a
  // null pcbNeeded.
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Level == 5) {
    // Uses the wide call's name, so a failure injected for GetPrinterW also hits this form.
    PrinterHandle* h = BeginSizedQuery(hPrinter, pcbNeeded, "GetPrinterW");
    return h ? GetPrinterLevel5(h->name, true, pPrinter, cbBuf, pcbNeeded) : FALSE;
  }
  DWORD needed = 0;
  // The size probe is expected to fail for lack of a buffer. Any other failure, such as a bad
  // handle or level, already has its last error set.
  if (GetPrinterW(hPrinter, Level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return FALSE;
  std::vector<BYTE> wide(needed);
  // The record is read again here, so this can still fail if it grew since the probe.
  if (!GetPrinterW(hPrinter, Level, wide.data(), needed, &needed)) return FALSE;
  auto narrow = [](const WCHAR* s) { return plat_host::ToAnsi(plat_host::Str(s)); };
  // Strings and the DEVMODE are sized first, then packed behind the structure.
  std::vector<std::string> texts;
  std::vector<BYTE> devmode;
  // Only levels 1 and 2 get this far: level 5 has returned and GetPrinterW has refused the rest.
  size_t fixed = Level == 1 ? sizeof(PRINTER_INFO_1A) : sizeof(PRINTER_INFO_2A);
  if (Level == 1) {
    const auto* w = reinterpret_cast<const PRINTER_INFO_1W*>(wide.data());
    for (const WCHAR* s : {w->pDescription, w->pName, w->pComment}) texts.push_back(narrow(s));
  } else {
    const auto* w = reinterpret_cast<const PRINTER_INFO_2W*>(wide.data());
    // The order here must match the fields array further down, which pairs texts and members by
    // index.
    for (const WCHAR* s : {w->pPrinterName, w->pShareName, w->pPortName, w->pDriverName, w->pComment,
                           w->pLocation, w->pSepFile, w->pPrintProcessor, w->pDatatype, w->pParameters})
      texts.push_back(narrow(s));
    if (w->pDevMode) {
      const BYTE* dm = reinterpret_cast<const BYTE*>(w->pDevMode);
      // The bound runs from the DEVMODE to the end of the wide buffer. An empty result leaves
      // pDevMode null.
      devmode = DevmodeToAnsi(dm, size_t(wide.data() + wide.size() - dm));
    }
  }
  // Space for the alignment gap is counted only when there is a DEVMODE to place.
  size_t total = fixed + (devmode.empty() ? 0 : devmode.size() + 7);
  for (const std::string& t : texts) total += t.size() + 1;
  if (!CheckSize(DWORD(total), cbBuf, pPrinter, pcbNeeded)) return FALSE;
  size_t pos = fixed;
  auto put = [&](const std::string& t) {
    char* out = reinterpret_cast<char*>(pPrinter + pos);
    // The terminator is copied too, and pos then points to the next free byte.
    std::memcpy(out, t.c_str(), t.size() + 1);
    pos += t.size() + 1;
    return out;
  };
  if (Level == 1) {
    const auto* w = reinterpret_cast<const PRINTER_INFO_1W*>(wide.data());
    auto* a = reinterpret_cast<PRINTER_INFO_1A*>(pPrinter);
    a->Flags = w->Flags;
    a->pDescription = put(texts[0]);
    a->pName = put(texts[1]);
    a->pComment = put(texts[2]);
    return TRUE;
  }
  const auto* w = reinterpret_cast<const PRINTER_INFO_2W*>(wide.data());
  auto* a = reinterpret_cast<PRINTER_INFO_2A*>(pPrinter);
  std::memset(a, 0, sizeof *a);
  if (!devmode.empty()) {
    // Goes in ahead of the strings, aligned to 8 bytes from the start of the buffer.
    pos = (pos + 7) & ~size_t(7);
    std::memcpy(pPrinter + pos, devmode.data(), devmode.size());
    a->pDevMode = reinterpret_cast<struct _devicemodeA*>(pPrinter + pos);
    pos += devmode.size();
  }
  LPSTR* fields[] = {&a->pPrinterName, &a->pShareName, &a->pPortName,       &a->pDriverName, &a->pComment,
                     &a->pLocation,    &a->pSepFile,   &a->pPrintProcessor, &a->pDatatype,   &a->pParameters};
  for (size_t i = 0; i < texts.size(); ++i) *fields[i] = put(texts[i]);
  a->Attributes = w->Attributes;
  a->Priority = w->Priority;
  a->DefaultPriority = w->DefaultPriority;
  a->StartTime = w->StartTime;
  a->UntilTime = w->UntilTime;
  a->Status = w->Status;
  a->cJobs = w->cJobs;
  a->AveragePPM = w->AveragePPM;
  return TRUE;
}

namespace {

// SetPrinter level 0: pause, resume, purge (no jobs yet) and the status word
// a port or language monitor sets.
BOOL ControlPrinter(const std::u16string& printer, const BYTE* data, DWORD command) {
  HKEY key;
  if (!OpenPrinterKey(printer, KEY_ALL_ACCESS, key, nullptr)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  DWORD status = 0;
  // Starts from the stored word so that pause and resume change only their own bit: status 8
  // becomes 9 when paused and 8 again when resumed.
  ReadDword(key, u"Status", status);
  LONG r = ERROR_SUCCESS;
  switch (command) {
    case PRINTER_CONTROL_PAUSE:
      status |= PRINTER_STATUS_PAUSED;
      break;
    case PRINTER_CONTROL_RESUME:
      status &= ~DWORD(PRINTER_STATUS_PAUSED);
      break;
    // Writes the status back unchanged.
    case PRINTER_CONTROL_PURGE:
      break;
    case PRINTER_CONTROL_SET_STATUS:
      // The pointer itself carries a DWORD here, not a structure. Without it the command fails and
      // the stored status stays.
      if (!data)
        r = ERROR_INVALID_PARAMETER;
      else
        std::memcpy(&status, data, sizeof status);
      // Logged before the write, so the log has the status even when storing it fails.
      if (data) LogPrinterStatus(printer, status);
      break;
    default:
      r = ERROR_INVALID_PRINTER_COMMAND;
  }
  if (!r) r = WriteDword(key, u"Status", status);
  RegCloseKey(key);
  if (r) {
    SetLastError(DWORD(r));
    return FALSE;
  }
  return TRUE;
}

}  // namespace

PLATAPI BOOL WINAPI SetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  // These levels need no text conversion: level 0 has no strings, level 5 uses only the numbers
  // and level 7 is not read. Level 2 would need its strings converted.
  if (Level != 0 && Level != 5 && Level != 7) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  return SetPrinterW(hPrinter, Level, pPrinter, Command);
}

PLATAPI BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  PrinterHandle* h = FindHandle(hPrinter);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (DWORD e = InjectedCallFailure("SetPrinterW")) {
    SetLastError(e);
    return FALSE;
  }
  // Checked ahead of the level, so a handle without administer access gets this error for every
  // level.
  if (!(h->access & PRINTER_ACCESS_ADMINISTER)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (Level == 7) return TRUE;  // directory publishing: nothing here to publish to
  if (Level == 0) return ControlPrinter(h->name, pPrinter, Command);
  if (Level == 5) return SetPrinterLevel5(h->name, pPrinter);
  if (Level != 2 || Command != 0) {
    SetLastError(Level == 2 ? ERROR_INVALID_PARAMETER : ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!pPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
  DWORD dmSize = 0;
  if (info->pDevMode) {
    // The caller passes no length, so the bound is the largest sum two WORDs can give, 131070, and
    // the DEVMODE's own fields decide its size.
    dmSize = DevmodeSize(reinterpret_cast<const BYTE*>(info->pDevMode), 0xFFFF * 2);
    // Refused before the key is opened, so a bad DEVMODE leaves the printer as it was.
    if (!dmSize) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  HKEY key;
  if (!OpenPrinterKey(h->name, KEY_ALL_ACCESS, key, nullptr)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  LONG r = ERROR_SUCCESS;
  auto str = [&](const char16_t* name, const WCHAR* value) {
    // A null member means leave the stored value alone; an empty string is stored as empty. After
    // the first failure r blocks the later writes, while those already made remain.
    if (value && !r) r = WriteString(key, name, plat_host::Str(value));
  };
  // A printer may not lose its port. Setting r before the first write keeps every value unchanged.
  if (info->pPortName && !*info->pPortName) r = ERROR_INVALID_PARAMETER;
  str(u"Port", info->pPortName);
  str(u"Share Name", info->pShareName);
  str(u"Description", info->pComment);
  str(u"Location", info->pLocation);
  str(u"Separator File", info->pSepFile);
  str(u"Print Processor", info->pPrintProcessor);
  str(u"Datatype", info->pDatatype);
  str(u"Parameters", info->pParameters);
  // Numbers have no unset form like a null string, so all of them are written. Callers should
  // start from what GetPrinter returned.
  if (!r) r = WriteDword(key, u"Attributes", info->Attributes);
  if (!r) r = WriteDword(key, u"Priority", info->Priority);
  if (!r) r = WriteDword(key, u"Default Priority", info->DefaultPriority);
  if (!r) r = WriteDword(key, u"StartTime", info->StartTime);
  if (!r) r = WriteDword(key, u"UntilTime", info->UntilTime);
  // Without a DEVMODE the stored one is kept.
  if (!r && info->pDevMode) r = WriteBinary(key, u"Default DevMode", info->pDevMode, dmSize);
  RegCloseKey(key);
  if (r) {
    SetLastError(DWORD(r));
    return FALSE;
  }
  PlatNotifyPrinterChange(h->name.c_str(), PRINTER_CHANGE_SET_PRINTER);
  return TRUE;
}

PLATAPI BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                  LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcReturned = 0;
  if (Level != 1 && Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (Name && *Name) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  std::vector<PrinterRecord> printers;
  // Other flags find nothing here and leave the list empty.
  if (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_DEFAULT)) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrintersKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      for (DWORD i = 0;; ++i) {
        WCHAR buf[256];
        DWORD n = 256;
        if (RegEnumKeyExW(key, i, buf, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        PrinterRecord r;
        // A key that can no longer be opened, for example one deleted during the walk, is left out
        // instead of failing the call.
        if (ReadPrinter(plat_host::Str(buf), r)) printers.push_back(std::move(r));
      }
      RegCloseKey(key);
    }
  }
  size_t fixed = Level == 1 ? sizeof(PRINTER_INFO_1W) : sizeof(PRINTER_INFO_2W);
  // The structures form one array at the head. The per-printer sizes below include a structure
  // each, so fixed is taken off again to avoid counting it twice.
  size_t needed = fixed * printers.size();
  // Keeps each level 1 description from the sizing pass so the filling pass packs the same text.
  std::vector<std::u16string> descriptions(printers.size());
  for (size_t i = 0; i < printers.size(); ++i)
    needed += (Level == 1 ? Info1Bytes(printers[i], descriptions[i]) : Info2Bytes(printers[i])) - fixed;
  if (!CheckSize(DWORD(needed), cbBuf, pPrinterEnum, pcbNeeded)) return FALSE;
  Packer p(pPrinterEnum, fixed * printers.size());
  for (size_t i = 0; i < printers.size(); ++i) {
    if (Level == 1)
      FillInfo1(printers[i], descriptions[i], reinterpret_cast<PRINTER_INFO_1W*>(pPrinterEnum) + i, p);
    else
      FillInfo2(printers[i], reinterpret_cast<PRINTER_INFO_2W*>(pPrinterEnum) + i, p);
  }
  *pcReturned = DWORD(printers.size());
  return TRUE;
}

PLATAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                      DWORD cbBuf, LPDWORD pcbNeeded) {
  PrinterHandle* h = BeginSizedQuery(hPrinter, pcbNeeded, "GetPrinterDriverW");
  if (!h) return FALSE;
  if (Level < 1 || Level > 3) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!EnvironmentOk(pEnvironment)) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return FALSE;
  }
  plat_reg::ReadSnapshot snapshot;  // printer and driver as one state
  PrinterRecord pr;
  HKEY key;
  // A missing printer and a missing driver give the same error.
  if (!ReadPrinter(h->name, pr) || !OpenDriverKey(pr.driver, key)) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return FALSE;
  }
  // The printer's driver name stands in when the driver's key has no name of its own.
  std::u16string name = pr.driver, env = PLAT_PRINT_ENVIRONMENT, driver, data, config, help, monitor,
                 datatype;
  std::vector<std::u16string> deps;
  ReadString(key, u"Name", name);
  ReadString(key, u"Driver", driver);
  ReadString(key, u"Data File", data);
  ReadString(key, u"Configuration File", config);
  ReadString(key, u"Help File", help);
  ReadString(key, u"Monitor", monitor);
  ReadString(key, u"Datatype", datatype);
  ReadMultiString(key, u"Dependent Files", deps);
  DWORD version = 3;
  ReadDword(key, u"Version", version);
  RegCloseKey(key);
  // The registry holds bare file names, as AddPrinterDriverW writes them; the folder is put in
  // front only here.
  auto full = [](const std::u16string& f) { return std::u16string(kDriverFolder3) + f; };
  std::u16string driverPath = full(driver), dataPath = full(data), configPath = full(config),
                 helpPath = help.empty() ? u"" : full(help);
  for (std::u16string& d : deps) d = full(d);
  // Optional strings that are empty become null, which Packer counts as 0 bytes and stores as a
  // null pointer.
  const std::u16string* helpPtr = help.empty() ? nullptr : &helpPath;
  const std::u16string* monitorPtr = monitor.empty() ? nullptr : &monitor;
  const std::u16string* datatypePtr = datatype.empty() ? nullptr : &datatype;

  size_t needed;
  if (Level == 1) {
    needed = sizeof(DRIVER_INFO_1W) + Packer::Bytes(&name);
  } else {
    needed = (Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W)) + Packer::Bytes(&name) +
             Packer::Bytes(&env) + Packer::Bytes(&driverPath) + Packer::Bytes(&dataPath) +
             Packer::Bytes(&configPath);
    // These conditions must mirror the level 3 filling below, or the strings would run past the
    // size checked.
    if (Level == 3)
      needed += Packer::Bytes(helpPtr) + (deps.empty() ? 0 : MultiBytes(deps)) + Packer::Bytes(monitorPtr) +
                Packer::Bytes(datatypePtr);
  }
  if (!CheckSize(DWORD(needed), cbBuf, pDriverInfo, pcbNeeded)) return FALSE;
  if (Level == 1) {
    Packer p(pDriverInfo, sizeof(DRIVER_INFO_1W));
    reinterpret_cast<DRIVER_INFO_1W*>(pDriverInfo)->pName = p.String(&name);
    return TRUE;
  }
  // DRIVER_INFO_2W is the head of DRIVER_INFO_3W.
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(pDriverInfo);
  // Text starts right behind the structure asked for. With 8-byte pointers that is 48 bytes at
  // level 2 and 80 at level 3, so writing a level 3 member at level 2 would overwrite the strings.
  Packer p(pDriverInfo, Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W));
  std::memset(pDriverInfo, 0, Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W));
  info->cVersion = version;
  info->pName = p.String(&name);
  info->pEnvironment = p.String(&env);
  info->pDriverPath = p.String(&driverPath);
  info->pDataFile = p.String(&dataPath);
  info->pConfigFile = p.String(&configPath);
  if (Level == 3) {
    info->pHelpFile = p.String(helpPtr);
    info->pDependentFiles = deps.empty() ? nullptr : p.MultiString(deps);
    info->pMonitorName = p.String(monitorPtr);
    info->pDefaultDataType = p.String(datatypePtr);
  }
  return TRUE;
}

PLATAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR, LPWSTR pEnvironment, DWORD Level,
                                               LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (DWORD e = InjectedCallFailure("GetPrinterDriverDirectoryW")) {
    SetLastError(e);
    return FALSE;
  }
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!EnvironmentOk(pEnvironment)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  std::u16string dir = PLAT_DRIVER_DIRECTORY;
  // A call that only asks for the size ends here and creates no directory.
  if (!CheckSize(DWORD((dir.size() + 1) * sizeof(WCHAR)), cbBuf, pDriverDirectory, pcbNeeded)) return FALSE;
  std::string host;
  if (plat::MapPath(dir, host)) {
    std::error_code ec;
    // The error_code form does not throw on file system errors, and the outcome is ignored: the
    // path is returned either way.
    std::filesystem::create_directories(host, ec);
  }
  std::memcpy(pDriverDirectory, dir.c_str(), (dir.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

PLATAPI BOOL WINAPI AddPrinterDriverW(LPWSTR, DWORD Level, LPBYTE pDriverInfo) {
  if ((Level != 2 && Level != 3) || !pDriverInfo) {
    SetLastError(Level != 2 && Level != 3 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Level 2 data is only the head of this structure, so the later members may be read at level 3
  // alone.
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(pDriverInfo);
  std::u16string name = plat_host::Str(info->pName);
  if (name.empty() || !info->pDriverPath || !info->pDataFile || !info->pConfigFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!EnvironmentOk(info->pEnvironment)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  HKEY key;
  std::u16string path = std::u16string(kDriversKey) + u"\\" + name;
  // Opens the key if it already exists, so adding a driver again overwrites its values.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr)) {
    SetLastError(ERROR_CANTWRITE);
    return FALSE;
  }
  LONG r = WriteString(key, u"Name", name);
  if (!r) r = WriteDword(key, u"Version", 3);
  // Only the file name is kept, since GetPrinterDriverW puts the driver folder in front; a full
  // path here would be prefixed a second time.
  if (!r) r = WriteString(key, u"Driver", BareFile(info->pDriverPath));
  if (!r) r = WriteString(key, u"Data File", BareFile(info->pDataFile));
  if (!r) r = WriteString(key, u"Configuration File", BareFile(info->pConfigFile));
  // At level 2 these values are not touched, so a driver added earlier at level 3 keeps them.
  if (Level == 3) {
    if (!r) r = WriteString(key, u"Help File", BareFile(info->pHelpFile));
    if (!r) r = WriteString(key, u"Monitor", plat_host::Str(info->pMonitorName));
    if (!r) r = WriteString(key, u"Datatype", plat_host::Str(info->pDefaultDataType));
    std::vector<std::u16string> deps;
    // Steps over each string and its terminator until an empty string ends the list. For "a.dll"
    // and "b.dll" d advances by 6 characters twice. A null list stores no names.
    for (const WCHAR* d = info->pDependentFiles; d && *d; d += plat_host::Length(d) + 1)
      deps.push_back(BareFile(d));
    if (!r) r = WriteMultiString(key, u"Dependent Files", deps);
  }
  RegCloseKey(key);
  if (r) {
    SetLastError(DWORD(r));
    return FALSE;
  }
  return TRUE;
}

PLATAPI BOOL WINAPI DeletePrinterDriverW(LPWSTR, LPWSTR pEnvironment, LPWSTR pDriverName) {
  if (!EnvironmentOk(pEnvironment)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  std::u16string path = std::u16string(kDriversKey) + u"\\" + plat_host::Str(pDriverName);
  // The empty name must be refused before the delete runs, because the path would then end at the
  // key that holds all drivers.
  if (!pDriverName || !*pDriverName || RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str()) != ERROR_SUCCESS) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return FALSE;
  }
  return TRUE;
}

PLATAPI HANDLE WINAPI AddPrinterW(LPWSTR, DWORD Level, LPBYTE pPrinter) {
  if (Level != 2 || !pPrinter) {
    SetLastError(Level != 2 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
  std::u16string name = plat_host::Str(info->pPrinterName);
  if (!ValidPrinterName(name)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  // Port and driver are required, unlike the other strings, which have defaults below.
  if (!info->pPortName || !*info->pPortName || !info->pDriverName || !*info->pDriverName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HKEY key;
  // Opened only to prove that the driver is installed; it is closed again at once.
  if (!OpenDriverKey(plat_host::Str(info->pDriverName), key)) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  RegCloseKey(key);
  // Needed because the create call below would open an existing printer's key and let its values
  // be overwritten.
  if (OpenPrinterKey(name, KEY_READ, key, nullptr)) {
    RegCloseKey(key);
    SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
    return nullptr;
  }
  DWORD dmSize = 0;
  if (info->pDevMode) {
    // Same bound as in SetPrinterW, checked before anything is created.
    dmSize = DevmodeSize(reinterpret_cast<const BYTE*>(info->pDevMode), 0xFFFF * 2);
    if (!dmSize) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  std::u16string path = std::u16string(kPrintersKey) + u"\\" + name;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr)) {
    SetLastError(ERROR_CANTWRITE);
    return nullptr;
  }
  LONG r = WriteString(key, u"Name", name);
  auto str = [&](const char16_t* n, const WCHAR* v, const char16_t* def) {
    // A null member stores the default, where SetPrinterW would skip the value. A new printer thus
    // gets every string value.
    if (!r) r = WriteString(key, n, v ? plat_host::Str(v) : std::u16string(def));
  };
  str(u"Port", info->pPortName, u"");
  str(u"Printer Driver", info->pDriverName, u"");
  str(u"Share Name", info->pShareName, u"");
  str(u"Description", info->pComment, u"");
  str(u"Location", info->pLocation, u"");
  str(u"Separator File", info->pSepFile, u"");
  str(u"Print Processor", info->pPrintProcessor, u"winprint");
  str(u"Datatype", info->pDatatype, u"RAW");
  str(u"Parameters", info->pParameters, u"");
  // The local bit is set whatever the caller passed.
  if (!r) r = WriteDword(key, u"Attributes", info->Attributes | PRINTER_ATTRIBUTE_LOCAL);
  // Priority 0 is stored as 1, the same default ReadPrinter uses.
  if (!r) r = WriteDword(key, u"Priority", info->Priority ? info->Priority : 1);
  if (!r) r = WriteDword(key, u"Default Priority", info->DefaultPriority);
  if (!r) r = WriteDword(key, u"StartTime", info->StartTime);
  if (!r) r = WriteDword(key, u"UntilTime", info->UntilTime);
  if (!r) r = WriteDword(key, u"Status", 0);
  if (!r && info->pDevMode) r = WriteBinary(key, u"Default DevMode", info->pDevMode, dmSize);
  RegCloseKey(key);
  if (r) {
    // Removes the new key with whatever was written, so no half-made printer is left to be
    // enumerated.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
    SetLastError(DWORD(r));
    return nullptr;
  }
  // The creator gets full access, and must release the handle with ClosePrinter like one that was
  // opened.
  return NewHandle(name, PRINTER_ALL_ACCESS);
}

PLATAPI BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
  PrinterHandle* h = FindHandle(hPrinter);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // DELETE is a right of its own: PRINTER_ALL_ACCESS includes it, but PRINTER_ACCESS_ADMINISTER
  // alone does not.
  if (!(h->access & DELETE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::u16string path = std::u16string(kPrintersKey) + u"\\" + h->name;
  // Deletes the subkeys too, and with them the stored printer data. The handle stays registered
  // until ClosePrinter.
  if (RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str()) != ERROR_SUCCESS) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  return TRUE;
}

// ---- hooks ----

PLATAPI void PlatSpoolerResetHooks(void) {
  ResetJobHooks();
  std::lock_guard<std::mutex> lock(Lock());
  // Drops all injected failures and denials at once; open handles are not affected.
  H() = Hooks();
}

PLATAPI void PlatSpoolerFailValue(LPCWSTR valueName, DWORD error) {
  std::lock_guard<std::mutex> lock(Lock());
  // An error of 0 stays in the map but reads back as no failure.
  H().failValues[plat_host::Lower(plat_host::Str(valueName))] = error;
}

PLATAPI void PlatSpoolerFailCall(LPCSTR apiName, DWORD error) {
  std::lock_guard<std::mutex> lock(Lock());
  // Here 0 removes the entry, so the call works normally again.
  if (error)
    H().failCalls[apiName] = error;
  else
    H().failCalls.erase(apiName);
}

PLATAPI void PlatSpoolerDenyAccess(LPCWSTR printerName, DWORD deniedAccess) {
  std::lock_guard<std::mutex> lock(Lock());
  // Replaces an earlier mask for the printer; 0 denies nothing. It is tested only when a printer
  // is opened, so open handles keep their access.
  H().deniedAccess[plat_host::Lower(plat_host::Str(printerName))] = deniedAccess;
}

size_t plat::OpenPrinterHandleCount() {
  std::lock_guard<std::mutex> lock(plat_spool::Lock());
  // Counts handles from both opening and adding printers that have not been closed yet.
  return plat_spool::Handles().size();
}
