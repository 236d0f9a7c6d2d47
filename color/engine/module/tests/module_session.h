// A test with the colour management module loaded from the test's root, and
// the profiles and blocks it opened released again at the end.
#pragma once

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "platform/internal/loader_hooks.h"

namespace cmsc_test {

typedef HGLOBAL (*OpenFn)(const PROFILE*);
typedef BOOL (*CloseFn)(HGLOBAL);
typedef HGLOBAL (*CreateFn)(const LOGCOLORSPACEA*, HGLOBAL, HGLOBAL, DWORD);
typedef BOOL (*DeleteFn)(HGLOBAL);

template <typename Fn>
Fn Bind(HMODULE m, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(m, name));
}

inline const std::string kIccFolder = "/usr/share/color/icc/";

inline std::vector<uint8_t> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline LOGCOLORSPACEA Space(uint32_t type) {
  LOGCOLORSPACEA s;
  std::memset(&s, 0, sizeof s);
  s.lcsSignature = LCS_SIGNATURE;
  s.lcsVersion = 0x400;
  s.lcsSize = sizeof s;
  s.lcsCSType = LCSCSTYPE(type);
  s.lcsIntent = LCS_GM_IMAGES;
  return s;
}

// A version-2 profile without tags but its description, copyright and D50
// media white point, for tests to add their tables to.
inline cmsHPROFILE PlaceholderProfile(cmsProfileClassSignature cls, cmsColorSpaceSignature space,
                                      const char* description) {
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 2.1);
  cmsSetDeviceClass(h, cls);
  cmsSetColorSpace(h, space);
  cmsSetPCS(h, cmsSigLabData);
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", description);
  cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
  cmsWriteTag(h, cmsSigCopyrightTag, mlu);
  cmsMLUfree(mlu);
  cmsCIEXYZ d50 = {0.9642, 1.0, 0.8249};
  cmsWriteTag(h, cmsSigMediaWhitePointTag, &d50);
  return h;
}

class ModuleSession : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatLoaderResetHooks();
    InstallModules(root_, true);
    module_ = LoadLibraryA("C:\\drv\\VRDXCMSC.DLL");
    ASSERT_NE(module_, nullptr);
    create_ = Bind<CreateFn>(module_, "CreateColorTransform");
    ASSERT_NE(create_, nullptr);
  }
  void TearDown() override {
    for (HGLOBAL h : blocks_) Bind<DeleteFn>(module_, "DeleteColorTransform")(h);
    for (HGLOBAL h : profiles_) Bind<CloseFn>(module_, "CloseColorProfile")(h);
    if (module_) FreeLibrary(module_);
    PlatLoaderResetHooks();
  }
  HGLOBAL Open(const std::vector<uint8_t>& bytes) {
    PROFILE p = {PROFILE_MEMBUFFER, const_cast<uint8_t*>(bytes.data()), DWORD(bytes.size())};
    HGLOBAL h = Bind<OpenFn>(module_, "OpenColorProfile")(&p);
    if (h) profiles_.push_back(h);
    return h;
  }
  // A calibrated colour space naming a copy of the profile in the root.
  LOGCOLORSPACEA FileSpace(const std::vector<uint8_t>& bytes) {
    const std::filesystem::path host = root_.Host(u"C:\\prof\\source.icc");
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    LOGCOLORSPACEA s = Space(LCS_CALIBRATED_RGB);
    std::strcpy(s.lcsFilename, "C:\\prof\\source.icc");
    return s;
  }
  // Keeps a built block for release at the end and returns its record.
  const TransformBlock* Keep(HGLOBAL h) {
    if (h == nullptr) return nullptr;
    blocks_.push_back(h);
    const TransformBlock* b = static_cast<const TransformBlock*>(GlobalLock(h));
    GlobalUnlock(h);
    return b;
  }

  HMODULE module_ = nullptr;
  CreateFn create_ = nullptr;
  std::vector<HGLOBAL> blocks_, profiles_;
};

}  // namespace cmsc_test
