// A machine with the model fixtures of testdata/models installed, for the
// model data, cache, lookup and capability file tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "driverdata/model_cache.h"
#include "driverdata/model_record.h"
#include "fixture.h"

namespace ddtest {

inline constexpr char16_t kGolden[] = u"Kalto-C Golden";
inline constexpr char16_t kLetter[] = u"Kalto-C Letter 45";
inline constexpr char16_t kMono[] = u"Kalto-C Mono 30";
inline constexpr char16_t kA3[] = u"Kalto-C A3 Finisher";
inline constexpr char16_t kFont[] = u"Kalto-C Font 2";
inline constexpr char16_t kTwinA[] = u"Kalto-C Twin A";
inline constexpr char16_t kTwinB[] = u"Kalto-C Twin B";
inline constexpr char16_t kKC1[] = u"Kalto-C Color 1";

class ModelDataTest : public DriverDataTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers the host of a variant (interface by default).
  void UseVariant(DriverVariant variant);
  // The cache file of a data file value, as a host path, and its bytes.
  std::string CacheHostPath(const std::u16string& baseName) const;
  std::vector<unsigned char> ReadHostFile(const std::string& hostPath) const;
  void WriteHostFile(const std::string& hostPath, const std::vector<unsigned char>& bytes) const;
  // Rewrites [VERSION] Ver of an installed data file.
  void SetVersion(const std::u16string& file, int ver);
  // Sets the user's locale (country code through LOCALE_ICOUNTRY).
  void SetUserLocale(LCID lcid);
};

template <typename T>
T At(const void* base, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const unsigned char*>(base) + offset, sizeof(T));
  return v;
}

template <typename T>
void Put(std::vector<unsigned char>& bytes, size_t offset, T v) {
  std::memcpy(bytes.data() + offset, &v, sizeof(T));
}

inline void PutText(std::vector<unsigned char>& bytes, size_t offset, const char16_t* s) {
  for (size_t i = 0; s[i]; ++i) Put<char16_t>(bytes, offset + 2 * i, s[i]);
}

}  // namespace ddtest
