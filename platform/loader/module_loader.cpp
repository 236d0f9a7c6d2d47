// LoadLibrary and friends over dlopen, reference counted per module file.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "host_text.h"
#include "module_table.h"
#include "platform/errors.h"
#include "platform/internal/host.h"
#include "platform/internal/loader_hooks.h"

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif

namespace fs = std::filesystem;

namespace plat_loader {

namespace {

// S() takes no lock itself. Load, Free and the exported functions hold LoaderLock() while they use
// this state, and the small helpers rely on that.
struct State {
  // An HMODULE is the address of a Module. The unique_ptr keeps that address fixed while the
  // vector grows.
  std::vector<std::unique_ptr<Module>> modules;  // never shrinks: stale handles stay recognisable
  // Addresses of all records, live or dead. FindLive checks a handle here before it reads through
  // it.
  std::unordered_set<const Module*> known;
  std::map<std::u16string, std::vector<PLAT_EXPORT>> systemModules;  // declared, by lower-case name
  // Lower-case file names with extension that Load refuses before it searches anywhere.
  std::set<std::u16string> absent;
  // Per lower-case file name, the exports that GetProcAddress reports as missing.
  std::map<std::u16string, std::set<std::string>> absentExports;
  std::map<std::u16string, DWORD> loads, frees;
  DWORD totalLoads = 0, totalFrees = 0;
  std::u16string searchFolder;
  std::u16string processImage = u"C:\\Windows\\System32\\spoolsv.exe";
  Module* process = nullptr;
};

State& S() {
  static State* s = new State();  // lives to the process end; modules may be freed late
  return *s;
}

// Cuts after the last slash, backslash or colon, so "C:tool.dll" gives "tool.dll". Without a
// separator the whole text is the file name.
std::u16string FileNameOf(std::u16string_view path) {
  size_t cut = path.find_last_of(u"\\/:");
  return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

bool HasFolder(std::u16string_view name) {
  return name.find_first_of(u"\\/:") != std::u16string_view::npos;
}

// Windows appends ".DLL" to a file name without an extension; a trailing dot
// means "no extension".
std::u16string WithExtension(std::u16string name) {
  // Only the file part is searched for a dot: "C:\v1.2\tool" becomes "C:\v1.2\tool.DLL",
  // "tool.drv" stays, and "tool." becomes "tool".
  std::u16string file = FileNameOf(name);
  if (!file.empty() && file.back() == u'.') {
    name.pop_back();
    return name;
  }
  if (file.find(u'.') == std::u16string::npos) name += u".DLL";
  return name;
}

// The record for the program itself, made on first use. Its single reference is never dropped,
// because Free returns early for it.
Module* ProcessModule() {
  State& s = S();
  if (!s.process) {
    auto m = std::make_unique<Module>();
    m->process = true;
    m->refs = 1;
    // A null name gives a handle to the main program, so GetProcAddress on this record searches
    // the program's global symbols.
    m->dl = dlopen(nullptr, RTLD_NOW);
    ReadResources(*m, "/proc/self/exe");
    s.process = m.get();
    s.known.insert(m.get());
    s.modules.push_back(std::move(m));
  }
  // Refreshed on each call, so a path set through PlatLoaderSetProcessImagePath also reaches a
  // record that already exists.
  s.process->winPath = s.processImage;
  s.process->fileName = plat_host::Lower(FileNameOf(s.processImage));
  return s.process;
}

// Matches modules loaded for code, declared system modules included. Data-file loads are left out,
// as a bare name must not resolve to a module whose code never ran.
Module* FindLoadedByName(const std::u16string& lowerFile) {
  for (auto& m : S().modules)
    if (m->refs && !m->dataFile && !m->process && m->fileName == lowerFile) return m.get();
  return nullptr;
}

// Compares host paths rather than Windows names, so two spellings of one file share a record. The
// caller chooses between the code and the data-file record.
Module* FindLoadedByHost(const std::string& key, bool dataFile) {
  for (auto& m : S().modules)
    if (m->refs && !m->system && !m->process && m->hostKey == key && m->dataFile == dataFile) return m.get();
  return nullptr;
}

Module* NewRecord() {
  State& s = S();
  // Revive a dead record first so handle values stay few.
  for (auto& m : s.modules)
    if (!m->refs && !m->process && !m->dl) {
      // Assigning over the record resets all its fields but keeps its address, which is already in
      // the known set. A handle value can therefore return later for a different module.
      Module* r = m.get();
      *r = Module();
      return r;
    }
  s.modules.push_back(std::make_unique<Module>());
  s.known.insert(s.modules.back().get());
  return s.modules.back().get();
}

bool FileExists(const std::string& host) {
  std::error_code ec;
  // Directories do not count as found, and the error_code form turns a failed query into false
  // instead of an exception.
  return fs::is_regular_file(host, ec);
}

// Resolves a Windows name to a host file; false when nothing is found.
bool MapExisting(const std::u16string& win, std::string& host) {
  return plat::MapPath(win, host) && FileExists(host);
}

// Callers pass names already in lower case. A name seen for the first time starts from zero
// through the map's operator[].
void Count(const std::u16string& lowerFile, bool load) {
  State& s = S();
  if (load) {
    ++s.loads[lowerFile];
    ++s.totalLoads;
  } else {
    ++s.frees[lowerFile];
    ++s.totalFrees;
  }
}

// The export an ordinal names: a system module's exports count from 1 in
// the order declared; a module file lists its own (PlatExportOrdinals).
const char* OrdinalName(Module* m, WORD ordinal) {
  if (!ordinal) return nullptr;
  if (m->system) {
    auto it = S().systemModules.find(m->fileName);
    // Ordinals start at 1: with three exports, 1 to 3 map to elements 0 to 2, and 4 is refused.
    if (it == S().systemModules.end() || ordinal > it->second.size()) return nullptr;
    return it->second[ordinal - 1].name;
  }
  if (!m->dl) return nullptr;
  // The table ends at an entry with a null name. A module that exports no such table skips the
  // loop and resolves no ordinals.
  const auto* table = static_cast<const PLAT_EXPORT_ORDINAL*>(dlsym(m->dl, "PlatExportOrdinals"));
  for (; table && table->name; ++table)
    if (table->ordinal == ordinal) return table->name;
  return nullptr;
}

// A declared system module also stands as a file in the system folder, as
// programs look for it there before loading it.
void PlaceSystemFile(const std::u16string& fileName) {
  std::string host;
  if (!plat::MapPath(u"C:\\Windows\\System32\\" + fileName, host)) return;
  std::error_code ec;
  // A file already there is kept; opening it with "wb" would empty it.
  if (fs::exists(host, ec)) return;
  fs::create_directories(fs::path(host).parent_path(), ec);
  // An empty file is enough for existence checks. Load sends declared names in this folder to
  // LoadSystem, so the placeholder is not opened as a module while the declaration stands.
  FILE* f = std::fopen(host.c_str(), "wb");
  if (f) std::fclose(f);
}

bool IsDeclaredSystem(const std::u16string& lowerFile) {
  return S().systemModules.count(lowerFile) != 0;
}

// Returns null for an undeclared name without setting an error; Load does that. Repeated loads
// share one record, which keeps the path of the first.
HMODULE LoadSystem(const std::u16string& lowerFile, const std::u16string& winPath) {
  State& s = S();
  auto it = s.systemModules.find(lowerFile);
  if (it == s.systemModules.end()) return nullptr;
  for (auto& m : s.modules)
    if (m->refs && m->system && m->fileName == lowerFile) {
      ++m->refs;
      return reinterpret_cast<HMODULE>(m.get());
    }
  Module* m = NewRecord();
  m->system = true;
  m->refs = 1;
  m->fileName = lowerFile;
  m->winPath = winPath;
  // Name lookups use this copy, while ordinals go to the declared list.
  // PlatLoaderDeclareSystemModule refreshes the copy in live records.
  for (const PLAT_EXPORT& e : it->second) m->exports[e.name] = e.proc;
  return reinterpret_cast<HMODULE>(m);
}

HMODULE LoadFile(const std::string& host, const std::u16string& winPath, bool dataFile) {
  std::error_code ec;
  // Resolves links and dot segments, so different routes to one file give the same key and one
  // reference count. If that fails, the raw path serves as the key.
  std::string key = fs::weakly_canonical(host, ec).string();
  if (ec) key = host;
  if (Module* m = FindLoadedByHost(key, dataFile)) {
    ++m->refs;
    return reinterpret_cast<HMODULE>(m);
  }
  // A module already loaded for code also serves data-file loads.
  if (dataFile)
    if (Module* m = FindLoadedByHost(key, false)) {
      ++m->refs;
      return reinterpret_cast<HMODULE>(m);
    }
  // Resources come from the file itself: a data-file load runs nothing.
  Module scratch;
  // Done before dlopen, so a file whose resources are rejected never runs code. Reading into a
  // local record leaves the module table untouched on failure.
  if (DWORD e = ReadResources(scratch, host)) {
    SetLastError(e);
    return nullptr;
  }
  void* dl = nullptr;
  // RTLD_NOW makes unresolved symbols fail here rather than at a first call later. RTLD_LOCAL
  // keeps the module's symbols from satisfying those of other modules.
  if (!dataFile && !(dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL))) {
    // As Windows reports it: a module it needs is missing, an import is
    // missing, or the file is no module at all.
    const char* why = dlerror();
    std::string reason = why ? why : "";
    if (reason.find("cannot open shared object") != std::string::npos)
      SetLastError(ERROR_MOD_NOT_FOUND);
    else if (reason.find("undefined symbol") != std::string::npos)
      SetLastError(ERROR_PROC_NOT_FOUND);
    else
      SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  // The record is complete before DllMain runs, because DllMain may call back into the loader with
  // its own handle. The recursive lock lets the same thread do so.
  Module* m = NewRecord();
  m->dl = dl;
  m->refs = 1;
  m->dataFile = dataFile;
  m->hostKey = key;
  m->winPath = winPath;
  m->fileName = plat_host::Lower(FileNameOf(winPath));
  m->resourceSection = std::move(scratch.resourceSection);  // the items keep pointing into the same bytes
  m->resources = std::move(scratch.resources);
  if (!dataFile) {
    // A module without DllMain counts as initialised.
    if (auto entry = reinterpret_cast<PDLL_MAIN>(dlsym(dl, "DllMain"))) {
      HINSTANCE self = reinterpret_cast<HINSTANCE>(m);
      if (!entry(self, DLL_PROCESS_ATTACH, nullptr)) {
        // As Windows does: detach notice, then unload.
        entry(self, DLL_PROCESS_DETACH, nullptr);
        // The record is marked dead before dlclose, so code that runs during the unload finds the
        // handle no longer live.
        m->refs = 0;
        m->resources.clear();
        m->resourceSection.clear();
        m->dl = nullptr;
        dlclose(dl);
        // Set after the detach call and dlclose, as either may change the last error.
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
      }
    }
  }
  return reinterpret_cast<HMODULE>(m);
}

// A name with a folder is tried only there. A bare name goes through modules already loaded for
// code, the search folder, declared system modules, System32 and then the Windows folder. The
// counted flag decides whether the statistics see the load; the reference is taken either way.
HMODULE Load(const WCHAR* name, DWORD flags, bool counted) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  State& s = S();
  // One of these flags is enough for a load that runs no code. Other flags have no effect.
  bool dataFile = (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                            LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0;
  std::u16string req = WithExtension(plat_host::Str(name));
  std::u16string lowerFile = plat_host::Lower(FileNameOf(req));
  // This comes first, so an absent name fails even while the module is already loaded.
  if (s.absent.count(lowerFile)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE h = nullptr;
  std::string host;
  // Takes the folder by length: "C:\a\b.dll" has 10 characters and its file part 5, which leaves
  // "c:\a\" with the trailing backslash.
  std::u16string reqFolder = plat_host::Lower(req.substr(0, req.size() - FileNameOf(req).size()));
  // A declared system module wins over the file on disk, since that file may be just the empty
  // placeholder from PlaceSystemFile.
  if (HasFolder(req) && reqFolder == u"c:\\windows\\system32\\" && IsDeclaredSystem(lowerFile)) {
    h = LoadSystem(lowerFile, req);
  } else if (HasFolder(req)) {
    if (MapExisting(req, host)) {
      // The recorded path is derived from the host file found, not from the caller's spelling. If
      // LoadFile fails, its own error code stands.
      h = LoadFile(host, plat::WindowsPathOf(host), dataFile);
    } else {
      std::u16string folder = plat_host::Lower(req.substr(0, req.size() - FileNameOf(req).size()));
      if (folder == u"c:\\windows\\system32\\") h = LoadSystem(lowerFile, req);
      if (!h) SetLastError(ERROR_MOD_NOT_FOUND);
    }
  } else {
    // A data-file request skips this shortcut and locates the file first; LoadFile may then still
    // share a record by host path.
    if (Module* m = dataFile ? nullptr : FindLoadedByName(lowerFile)) {
      ++m->refs;
      h = reinterpret_cast<HMODULE>(m);
    } else {
      std::vector<std::u16string> folders;
      if (!s.searchFolder.empty()) folders.push_back(s.searchFolder);
      // Separates "no such file" from "found but not loadable". In the second case the search
      // stops and the error from LoadFile is kept, not replaced by ERROR_MOD_NOT_FOUND.
      bool found = false;
      for (const std::u16string& f : folders) {
        // Adds a backslash only when the folder lacks one. back() is valid because an empty search
        // folder is not put in the list.
        std::u16string cand = f + (f.back() == u'\\' ? u"" : u"\\") + req;
        if (MapExisting(cand, host)) {
          found = true;
          h = LoadFile(host, plat::WindowsPathOf(host), dataFile);
          break;
        }
      }
      if (!found) {
        h = LoadSystem(lowerFile, u"C:\\Windows\\System32\\" + req);
        if (h) found = true;
      }
      if (!found)
        for (const char16_t* f : {u"C:\\Windows\\System32\\", u"C:\\Windows\\"}) {
          if (MapExisting(f + req, host)) {
            found = true;
            h = LoadFile(host, plat::WindowsPathOf(host), dataFile);
            break;
          }
        }
      if (!found) SetLastError(ERROR_MOD_NOT_FOUND);
    }
  }
  // Repeated loads count too, under the requested file name with its extension, in lower case.
  if (h && counted) Count(lowerFile, true);
  return h;
}

// Drops one reference, and with the last one sends the detach notice, clears the resources and
// unloads. A system module has no library to close, so only its record dies.
BOOL Free(HMODULE h, bool counted) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  Module* m = FindLive(h);
  // FindLive turns a null handle into the process module, so null needs its own test here.
  if (!m || !h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Freeing the process module succeeds without effect and is not counted.
  if (m->process) return TRUE;
  // Each accepted free is counted, not just the one that unloads.
  if (counted) Count(m->fileName, false);
  if (m->refs > 1) {
    --m->refs;
    return TRUE;
  }
  // The module stays known during its detach notice (GetModuleFileName works).
  if (m->dl && !m->dataFile)
    if (auto entry = reinterpret_cast<PDLL_MAIN>(dlsym(m->dl, "DllMain")))
      entry(reinterpret_cast<HINSTANCE>(m), DLL_PROCESS_DETACH, nullptr);
  m->refs = 0;
  // With the items gone, KnownResource and ResourceBytesFrom no longer recognise pointers into
  // this module.
  m->resources.clear();
  m->resourceSection.clear();
  if (m->dl) {
    void* dl = m->dl;
    // Cleared before dlclose, which can run destructors that re-enter the loader; they then see a
    // record without a library.
    m->dl = nullptr;
    dlclose(dl);
  }
  return TRUE;
}

}  // namespace

// Recursive because DllMain runs while it is held and may load or free other modules on the same
// thread. It is never destroyed, so late frees at exit still work.
std::recursive_mutex& LoaderLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex();
  return *lock;
}

// Null means the process module. Call it with LoaderLock() held, and keep the lock while using the
// result.
Module* FindLive(HMODULE h) {
  State& s = S();
  if (!h) return ProcessModule();
  auto* m = reinterpret_cast<Module*>(h);
  // The set is checked first: an arbitrary value must not be read as a Module. A record with no
  // references is stale and also gives null.
  if (!s.known.count(m) || !m->refs) return nullptr;
  return m;
}

// Tests whether the pointer lies within a live module's item array, without reading through it. It
// takes no lock, so the caller must hold LoaderLock().
bool KnownResource(const ResourceItem* item) {
  for (auto& m : S().modules)
    if (m->refs && !m->resources.empty() && item >= m->resources.data() &&
        item < m->resources.data() + m->resources.size())
      return true;
  return false;
}

// Finds how many bytes remain from p to the end of the resource holding it: data at 1000 with size
// 20 and p at 1012 gives 8. When it returns false, *left is unchanged.
bool ResourceBytesFrom(const void* p, size_t* left) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  const auto* at = static_cast<const BYTE*>(p);
  bool empty = false;  // an empty resource starts here
  for (auto& m : S().modules) {
    if (!m->refs) continue;
    for (const ResourceItem& r : m->resources) {
      if (!r.data || at < r.data) continue;
      if (at < r.data + r.size) {
        *left = size_t(r.data + r.size - at);
        return true;
      }
      // Only noted, not returned at once, since a non-empty resource may start at the same address
      // and must win.
      empty = empty || (r.size == 0 && at == r.data);
    }
  }
  if (empty) *left = 0;
  return empty;
}

// Leaves the load statistics unchanged but still takes a reference, so pair it with FreeQuiet.
HMODULE LoadDataFileQuiet(const WCHAR* name) {
  return Load(name, LOAD_LIBRARY_AS_DATAFILE, false);
}
BOOL FreeQuiet(HMODULE h) {
  return Free(h, false);
}

}  // namespace plat_loader

using namespace plat_loader;

PLATAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  // The file handle parameter is reserved and must be null.
  if (hFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Load(lpLibFileName, dwFlags, true);
}

PLATAPI HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
  return LoadLibraryExW(lpLibFileName, nullptr, 0);
}

PLATAPI HMODULE WINAPI IsolationAwareLoadLibraryW(LPCWSTR lpLibFileName) {
  return LoadLibraryW(lpLibFileName);
}

PLATAPI HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  // Checked before the conversion, because building a string_view from a null pointer is
  // undefined.
  if (!lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string w = plat_host::FromAnsi(lpLibFileName);
  return LoadLibraryExW(w.c_str(), hFile, dwFlags);
}

PLATAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  return LoadLibraryExA(lpLibFileName, nullptr, 0);
}

PLATAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  if (!hLibModule) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return Free(hLibModule, true);
}

PLATAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  Module* m = FindLive(hModule);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Data-file handles offer no exports. A data-file request that shared a code module's record got
  // a code handle, so it still resolves names.
  if (!lpProcName || m->dataFile) {
    SetLastError(m->dataFile ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // A pointer value that fits in 16 bits is an ordinal, not an address, and must not be read as
  // text.
  if (IS_INTRESOURCE(lpProcName)) {
    // By ordinal: the name it stands for, then as by name.
    const char* name = OrdinalName(m, WORD(reinterpret_cast<ULONG_PTR>(lpProcName)));
    if (!name) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    lpProcName = name;
  }
  // Runs after an ordinal has become a name, so a hidden export is missing by either route.
  auto ab = S().absentExports.find(m->fileName);
  if (ab != S().absentExports.end() && ab->second.count(lpProcName)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  FARPROC proc = nullptr;
  if (m->system) {
    auto it = m->exports.find(lpProcName);
    if (it != m->exports.end()) proc = it->second;
  } else if (m->dl) {
    proc = reinterpret_cast<FARPROC>(dlsym(m->dl, lpProcName));
  }
  if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
  return proc;
}

// Adds no reference, so the result must not be passed to FreeLibrary. Data-file loads are not
// found this way.
PLATAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  if (!lpModuleName) return reinterpret_cast<HMODULE>(ProcessModule());
  std::u16string req = WithExtension(plat_host::Str(lpModuleName));
  std::u16string lowerFile = plat_host::Lower(FileNameOf(req));
  Module* proc = ProcessModule();
  if (HasFolder(req)) {
    // A full path is compared with recorded paths only, so a loaded module is not matched by file
    // name alone.
    if (plat::EqualsNoCase(req, proc->winPath)) return reinterpret_cast<HMODULE>(proc);
    for (auto& m : S().modules)
      if (m->refs && !m->dataFile && !m->process && plat::EqualsNoCase(m->winPath, req))
        return reinterpret_cast<HMODULE>(m.get());
  } else {
    // Loaded modules come before the process itself when both have the same file name.
    if (Module* m = FindLoadedByName(lowerFile)) return reinterpret_cast<HMODULE>(m);
    if (proc->fileName == lowerFile) return reinterpret_cast<HMODULE>(proc);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

PLATAPI HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return GetModuleHandleW(nullptr);
  std::u16string w = plat_host::FromAnsi(lpModuleName);
  return GetModuleHandleW(w.c_str());
}

PLATAPI DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::u16string path;
  {
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    Module* m = FindLive(hModule);
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    // Copied under the lock, so a free on another thread cannot change the text while it is
    // written out below.
    path = m->winPath;
  }
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Strictly less, to leave room for the terminator. A 10-character path with nSize 10 yields 9
  // characters and a zero, returns 10 and sets ERROR_INSUFFICIENT_BUFFER.
  if (path.size() < nSize) {
    std::memcpy(lpFilename, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return DWORD(path.size());
  }
  std::memcpy(lpFilename, path.data(), (nSize - 1) * sizeof(WCHAR));
  lpFilename[nSize - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

PLATAPI DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  std::u16string path;
  {
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    Module* m = FindLive(hModule);
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = m->winPath;
  }
  // Converted before the size checks, because nSize and the result count bytes in the code page,
  // not UTF-16 units.
  std::string a = plat_host::ToAnsi(path);
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (a.size() < nSize) {
    std::memcpy(lpFilename, a.c_str(), a.size() + 1);
    return DWORD(a.size());
  }
  std::memcpy(lpFilename, a.data(), nSize - 1);
  lpFilename[nSize - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

PLATAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  // Null is refused here rather than taken as the process module.
  Module* m = hLibModule ? FindLive(hLibModule) : nullptr;
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  m->threadCallsDisabled = true;  // no thread notices are sent anyway
  return TRUE;
}

// ---- hooks ----

PLATAPI void PlatLoaderResetHooks(void) {
  // Modules stay loaded with their references. A live system module still resolves names from its
  // own copy, but not ordinals, as the declared list is gone.
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  State& s = S();
  s.absent.clear();
  s.absentExports.clear();
  s.loads.clear();
  s.frees.clear();
  s.totalLoads = s.totalFrees = 0;
  s.systemModules.clear();
  s.searchFolder.clear();
  s.processImage = u"C:\\Windows\\System32\\spoolsv.exe";
}

PLATAPI DWORD PlatLoaderLoadCount(LPCWSTR fileName) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  if (!fileName) return S().totalLoads;
  // No extension is added here: a module loaded as "tool" is counted under "tool.dll" and must be
  // asked for by that name. Null asks for the total.
  auto it = S().loads.find(plat_host::Lower(plat_host::Str(fileName)));
  return it == S().loads.end() ? 0 : it->second;
}

PLATAPI DWORD PlatLoaderFreeCount(LPCWSTR fileName) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  if (!fileName) return S().totalFrees;
  auto it = S().frees.find(plat_host::Lower(plat_host::Str(fileName)));
  return it == S().frees.end() ? 0 : it->second;
}

PLATAPI DWORD PlatLoaderRefCount(HMODULE hModule) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  // Without this test null would report the process module's count.
  if (!hModule) return 0;
  Module* m = FindLive(hModule);
  return m ? m->refs : 0;
}

PLATAPI void PlatLoaderSetModuleAbsent(LPCWSTR fileName, BOOL absent) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  // Built like the name Load compares, so "Tool" and "tool.dll" address the same entry. Modules
  // already loaded stay loaded and GetModuleHandle still finds them.
  std::u16string n = plat_host::Lower(WithExtension(plat_host::Str(fileName)));
  if (absent)
    S().absent.insert(n);
  else
    S().absent.erase(n);
}

PLATAPI void PlatLoaderSetExportAbsent(LPCWSTR fileName, LPCSTR exportName, BOOL absent) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  std::u16string n = plat_host::Lower(WithExtension(plat_host::Str(fileName)));
  if (absent)
    S().absentExports[n].insert(exportName);
  else
    S().absentExports[n].erase(exportName);
}

PLATAPI void PlatLoaderSetSearchFolder(LPCWSTR winFolder) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  // Null becomes empty, which switches the extra folder off.
  S().searchFolder = plat_host::Str(winFolder);
}

PLATAPI void PlatLoaderSetProcessImagePath(LPCWSTR winPath) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  // Takes effect the next time ProcessModule runs; null restores the default path.
  S().processImage = winPath ? plat_host::Str(winPath) : u"C:\\Windows\\System32\\spoolsv.exe";
}

PLATAPI void PlatLoaderDeclareSystemModule(LPCWSTR fileName, const PLAT_EXPORT* exports, DWORD count) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  std::u16string n = plat_host::Lower(WithExtension(plat_host::Str(fileName)));
  std::vector<PLAT_EXPORT>& list = S().systemModules[n];
  // Replaces the whole list, so the order given here sets the ordinals from 1 upwards.
  list.assign(exports, exports + count);
  // Names are kept by the caller's pointers only for the call: copy them.
  static std::set<std::string>* names = new std::set<std::string>();
  // Set elements do not move as the set grows, and the set is never destroyed, so these pointers
  // stay valid. Equal names share one string.
  for (PLAT_EXPORT& e : list) e.name = names->insert(e.name).first->c_str();
  PlaceSystemFile(plat_host::Str(fileName));
  for (auto& m : S().modules)
    if (m->refs && m->system && m->fileName == n) {
      // Modules already loaded switch to the new exports, and their handles stay valid.
      m->exports.clear();
      for (const PLAT_EXPORT& e : list) m->exports[e.name] = e.proc;
    }
}

PLATAPI void PlatLoaderRemoveSystemModule(LPCWSTR fileName) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  // Affects later loads and ordinal lookups; records already loaded keep their exports by name.
  S().systemModules.erase(plat_host::Lower(WithExtension(plat_host::Str(fileName))));
}
