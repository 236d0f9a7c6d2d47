// A platform root of its own for a fuzz target: a fresh mkdtemp folder with
// the system folders, set as PLATFORM_ROOT and removed when the process ends.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fuzz {

inline std::string& RootFolder() {
  static std::string root;
  return root;
}

inline void RemoveRoot() {
  std::error_code ec;
  if (!RootFolder().empty()) std::filesystem::remove_all(RootFolder(), ec);
}

// Makes the root once; returns its host path.
inline const std::string& MakeRoot() {
  if (!RootFolder().empty()) return RootFolder();
  std::string tmpl = (std::filesystem::temp_directory_path() / "vrdx-fuzz-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  RootFolder() = tmpl;
  std::atexit(RemoveRoot);
  for (const char* dir : {"C/Windows/System32/spool/drivers/x64/3", "C/ProgramData", "C/Users/User/AppData/Local",
                          "C/Users/User/AppData/Roaming", "C/Windows/Temp"})
    std::filesystem::create_directories(std::filesystem::path(tmpl) / dir);
  ::setenv("PLATFORM_ROOT", tmpl.c_str(), 1);
  return RootFolder();
}

// The host path of a path under the root ("C/Windows/System32/X.INI").
inline std::string HostPath(const std::string& relative) { return MakeRoot() + "/" + relative; }

inline void WriteHostFile(const std::string& hostPath, const uint8_t* data, size_t size) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Splits the input at each occurrence of the separator line "\n%%\n" into at
// most `parts` pieces (missing pieces are empty), so one input can stand for
// several files.
inline std::vector<std::string> SplitInput(const uint8_t* data, size_t size, size_t parts) {
  std::vector<std::string> out;
  std::string text(reinterpret_cast<const char*>(data), size);
  const std::string sep = "\n%%\n";
  size_t start = 0;
  while (out.size() + 1 < parts) {
    size_t at = text.find(sep, start);
    if (at == std::string::npos) break;
    out.push_back(text.substr(start, at - start));
    start = at + sep.size();
  }
  out.push_back(text.substr(start));
  out.resize(parts);
  return out;
}

}  // namespace fuzz
