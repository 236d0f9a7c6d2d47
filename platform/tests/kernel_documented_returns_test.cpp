// Return values and last errors the system documents for corner cases of
// memory locks and wsprintf fields.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows.h"

namespace {

TEST(KernelDocumentedReturnsTest, UnlockOfFixedAndUnlockedBlocks) {
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 8);
  ASSERT_NE(fixed, nullptr);
  EXPECT_TRUE(GlobalUnlock(fixed)) << "a fixed global block unlocks as still locked";
  GlobalFree(fixed);

  HLOCAL local = LocalAlloc(LMEM_FIXED, 8);
  ASSERT_NE(local, nullptr);
  SetLastError(0);
  EXPECT_FALSE(LocalUnlock(local));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
  LocalFree(local);

  HLOCAL movable = LocalAlloc(LMEM_MOVEABLE, 8);
  ASSERT_NE(movable, nullptr);
  SetLastError(0);
  EXPECT_FALSE(LocalUnlock(movable));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
  ASSERT_NE(LocalLock(movable), nullptr);
  SetLastError(1234);
  EXPECT_FALSE(LocalUnlock(movable)) << "the last unlock";
  EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
  LocalFree(movable);
}

TEST(KernelDocumentedReturnsTest, WsprintfWideFields) {
  WCHAR out[64];
  EXPECT_EQ(wsprintfW(out, u"%ws|%wc|%-4ws|%.2ws", u"wide", u'q', u"ab", u"xyz"), 14);
  EXPECT_EQ(std::u16string(out), u"wide|q|ab  |xy");
  char narrow[64];
  EXPECT_EQ(wsprintfA(narrow, "%ws-%s-%wc", u"wide", "narrow", u'z'), 13);
  EXPECT_STREQ(narrow, "wide-narrow-z");
}

TEST(KernelDocumentedReturnsTest, WsprintfUnknownFieldTakesNoArgument) {
  // After a field it does not know, no later field takes an argument: the
  // rest is copied as it stands, so no field reads another's argument.
  WCHAR out[64];
  EXPECT_EQ(wsprintfW(out, u"%d %q %s %d", 1, u"never read", 2), 10);
  EXPECT_EQ(std::u16string(out), u"1 %q %s %d");
  EXPECT_EQ(wsprintfW(out, u"%lq%ws", u"never read"), 6);
  EXPECT_EQ(std::u16string(out), u"%lq%ws");
}

}  // namespace
