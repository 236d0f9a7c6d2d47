// The loader's records of loaded modules, shared with the resource code.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/resource.h"

namespace plat_loader {

// One resource as FindResource sees it.
struct ResourceItem {
  bool typeIsId = true;
  WORD typeId = 0;
  std::u16string typeName;  // upper case when named
  bool nameIsId = true;
  WORD nameId = 0;
  std::u16string name;  // upper case when named
  LANGID language = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
};

struct Module {
  std::u16string winPath;   // Windows path answered by GetModuleFileName
  std::u16string fileName;  // lower case, for look-ups by name
  std::string hostKey;      // canonical host path; empty for system modules
  void* dl = nullptr;
  DWORD refs = 0;
  bool dataFile = false;
  bool system = false;
  bool process = false;
  bool threadCallsDisabled = false;
  std::map<std::string, FARPROC> exports;  // system modules
  std::vector<BYTE> resourceSection;       // the file's ".plat_res" bytes
  std::vector<ResourceItem> resources;     // pointing into resourceSection
};

// The loader lock (recursive: DllMain may load other modules).
std::recursive_mutex& LoaderLock();
// A live module for a handle (NULL: the process), or nullptr.
Module* FindLive(HMODULE h);
// Whether a resource handle points into a live module's list.
bool KnownResource(const ResourceItem* item);
// Whether p points into a live module's resource; *left is then the
// number of the resource's bytes from p on.
bool ResourceBytesFrom(const void* p, size_t* left);
// Loads for the version-info calls: a data-file load not counted by the hooks.
HMODULE LoadDataFileQuiet(const WCHAR* name);
BOOL FreeQuiet(HMODULE h);
// Reads the module file's resources without running it; 0 or the error
// (ERROR_BAD_EXE_FORMAT: no module, or damaged resources).
DWORD ReadResources(Module& m, const std::string& hostPath);

}  // namespace plat_loader
