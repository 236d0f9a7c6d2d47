// A fresh platform root per test.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace plat_testing {

// Makes an empty simulated machine under the temp folder, points
// PLATFORM_ROOT at it and removes it again on destruction.
class ScopedPlatformRoot {
 public:
  ScopedPlatformRoot();
  ~ScopedPlatformRoot();
  ScopedPlatformRoot(const ScopedPlatformRoot&) = delete;
  ScopedPlatformRoot& operator=(const ScopedPlatformRoot&) = delete;

  const std::string& path() const { return path_; }
  // Host path of a Windows path under this root ("C:\\x" -> "<root>/C/x").
  std::string Host(const std::u16string& winPath) const;

 private:
  std::string path_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// Test fixture owning a ScopedPlatformRoot.
class PlatformTest : public ::testing::Test {
 protected:
  ScopedPlatformRoot root_;
};

// Source and build folders of the project, for fixtures and built DLLs.
std::string SourceDir();
std::string BinaryDir();

}  // namespace plat_testing
