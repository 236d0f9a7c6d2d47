// Version conversion of DEVMODEs and the modes of the conversion entry point.
#include <cstring>
#include <vector>

#include "devmode_fixture.h"

namespace dmtest {
namespace {

// A DEVMODE image with a public part of `size` bytes and `extra` private
// bytes, each byte numbered so that copies can be traced.
std::vector<BYTE> Image(WORD size, WORD extra, WORD spec, size_t capacity = 4096) {
  // The 0xEE filler behind the declared bytes differs from Target's zero fill, so a copy running
  // past size + extra shows up in the target.
  std::vector<BYTE> b(capacity, 0xEE);
  // The pattern repeats only after 256 bytes, as 7 is odd, so a slightly shifted copy cannot
  // match. The capacity is not checked here: size + extra must fit in it.
  for (size_t i = 0; i < size_t(size) + extra; ++i) b[i] = BYTE(i * 7 + 1);
  auto* dm = reinterpret_cast<DEVMODEW*>(b.data());
  dm->dmSize = size;
  dm->dmDriverExtra = extra;
  dm->dmSpecVersion = spec;
  dm->dmDriverVersion = 0x0500;
  return b;
}

// Builds a receiving record that is zero except for its four header words, so bytes from Image's
// pattern stand out. Conversion takes the room for each part from this header.
std::vector<BYTE> Target(WORD size, WORD extra, WORD spec, WORD driverVersion = 0x0500,
                         size_t capacity = 4096) {
  std::vector<BYTE> b(capacity, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(b.data());
  dm->dmSize = size;
  dm->dmDriverExtra = extra;
  dm->dmSpecVersion = spec;
  dm->dmDriverVersion = driverVersion;
  return b;
}

DEVMODEW* Dm(std::vector<BYTE>& b) {
  return reinterpret_cast<DEVMODEW*>(b.data());
}

class ConvertDevmodeTest : public DevmodeTest {};

TEST_F(ConvertDevmodeTest, CopiesSmallerPartsAndKeepsTargetHeader) {
  // copied is the smaller public size plus the smaller private size: 220/1640 into 188/1640 gives
  // 188 + 1640 = 1828. dstVersion follows from the target's public size (220: 0x0401, 212: 0x0400,
  // 188: 0x0320), though each source says 0x0401.
  const struct {
    WORD srcSize, srcExtra, dstSize, dstExtra;
    WORD dstVersion;
    LONG copied;
  } rows[] = {
      {220, 1640, 220, 1640, 0x0401, 1860},                                    // same layout
      {220, 1640, 188, 1640, 0x0320, 1828},                                    // to the 3.x public part
      {188, 1640, 220, 1640, 0x0401, 1828}, {212, 0, 220, 1640, 0x0401, 212},  // no private bytes
      {220, 3, 220, 1640, 0x0401, 223},                                        // odd private length
      {220, 2000, 220, 1640, 0x0401, 1860},                                    // long private part cut
      {220, 664, 212, 1640, 0x0400, 876},
  };
  for (const auto& r : rows) {
    auto src = Image(r.srcSize, r.srcExtra, 0x0401);
    // 0x0123 and 0x0777 are markers: the first must be replaced by the version for the size, the
    // second must survive.
    auto dst = Target(r.dstSize, r.dstExtra, 0x0123, 0x0777);
    EXPECT_EQ(ConvertDevmode(Dm(src), Dm(dst)), r.copied) << r.srcSize << "->" << r.dstSize;
    EXPECT_EQ(Dm(dst)->dmSpecVersion, r.dstVersion);
    EXPECT_EQ(Dm(dst)->dmDriverVersion, 0x0777);
    EXPECT_EQ(Dm(dst)->dmSize, r.dstSize);
    EXPECT_EQ(Dm(dst)->dmDriverExtra, r.dstExtra);
    // Fields behind the header come from the source.
    const size_t pub = std::min(r.srcSize, r.dstSize);
    // The version, driver version, size and extra words of a DEVMODEW lie at offsets 64 to 71.
    // They belong to the target, so the comparison starts behind them.
    EXPECT_EQ(std::memcmp(dst.data() + 72, src.data() + 72, pub - 72), 0);
    const size_t priv = std::min(r.srcExtra, r.dstExtra);
    // Each private part starts at its own record's dmSize: from 188 to 220, the bytes at source
    // offset 188 must arrive at target offset 220.
    EXPECT_EQ(std::memcmp(dst.data() + r.dstSize, src.data() + r.srcSize, priv), 0);
    // Nothing behind the copied private bytes is written.
    EXPECT_EQ(dst[r.dstSize + priv], 0);
  }
}

TEST_F(ConvertDevmodeTest, RejectsMissingRecordsAndUnknownVersions) {
  auto src = Image(220, 0, 0x0401);
  auto dst = Target(220, 0, 0x0401);
  EXPECT_EQ(ConvertDevmode(nullptr, Dm(dst)), -1);
  EXPECT_EQ(ConvertDevmode(Dm(src), nullptr), -1);
  // Unknown size with version 0.
  auto odd = Image(100, 0, 0);
  EXPECT_EQ(ConvertDevmode(Dm(odd), Dm(dst)), -1);
  // Unknown size with a version is copied at its size.
  auto known = Image(100, 0, 0x0401);
  EXPECT_EQ(ConvertDevmode(Dm(known), Dm(dst)), 100);
  // A target of unknown size takes its own version; 0 fails.
  auto dstOdd = Target(240, 0, 0);
  EXPECT_EQ(ConvertDevmode(Dm(src), Dm(dstOdd)), -1);
  auto dstOwn = Target(240, 0, 0x0402);
  EXPECT_EQ(ConvertDevmode(Dm(src), Dm(dstOwn)), 220);
  EXPECT_EQ(Dm(dstOwn)->dmSpecVersion, 0x0402);
}

// Records that declare fewer bytes than their own header are not read.
TEST_F(ConvertDevmodeTest, RecordsShorterThanHeaderAreRefused) {
  auto src = Image(220, 0, 0x0401);
  // 40 bytes end before dmSize itself, at offset 68. The buffer is still 4096 bytes long, so the
  // refusal rests on the declared size alone.
  auto tiny = Image(40, 0, 0x0401);
  auto dst = Target(220, 0, 0x0401);
  EXPECT_EQ(ConvertDevmode(Dm(tiny), Dm(dst)), -1);
  auto tinyDst = Target(40, 0, 0x0401);
  EXPECT_EQ(ConvertDevmode(Dm(src), Dm(tinyDst)), -1);
}

TEST_F(ConvertDevmodeTest, CopyOutWithoutReferenceCopiesWholeRecord) {
  DriverDevmode d = Default();
  std::vector<BYTE> buffer(DRIVER_DEVMODE_SIZE + 8, 0);
  EXPECT_TRUE(CopyDevmodeOut(&d.dm, nullptr, Dm(buffer)));
  EXPECT_EQ(std::memcmp(buffer.data(), &d, sizeof d), 0);
  EXPECT_EQ(buffer[DRIVER_DEVMODE_SIZE], 0);
  EXPECT_FALSE(CopyDevmodeOut(nullptr, nullptr, Dm(buffer)));
  EXPECT_FALSE(CopyDevmodeOut(&d.dm, nullptr, nullptr));
}

TEST_F(ConvertDevmodeTest, CopyOutTakesSmallerSizesOfReference) {
  DriverDevmode d = Default();
  // The copy takes its sizes and driver version from this reference. Having no private bytes, it
  // limits the copy to 188 bytes, and byte 188 stays 0.
  auto ref = Target(188, 0, 0x0320, 0x0350);
  std::vector<BYTE> buffer(DRIVER_DEVMODE_SIZE, 0);
  EXPECT_TRUE(CopyDevmodeOut(&d.dm, Dm(ref), Dm(buffer)));
  EXPECT_EQ(Dm(buffer)->dmSize, 188);
  EXPECT_EQ(Dm(buffer)->dmSpecVersion, 0x0320);
  EXPECT_EQ(Dm(buffer)->dmDriverExtra, 0);
  EXPECT_EQ(Dm(buffer)->dmDriverVersion, 0x0350);
  EXPECT_EQ(std::memcmp(buffer.data() + 72, reinterpret_cast<const BYTE*>(&d) + 72, 188 - 72), 0);
  EXPECT_EQ(buffer[188], 0);

  // A reference with the larger public part but a shorter private part.
  auto ref2 = Target(220, 100, 0x0401, 0x0400);
  std::fill(buffer.begin(), buffer.end(), 0);
  EXPECT_TRUE(CopyDevmodeOut(&d.dm, Dm(ref2), Dm(buffer)));
  EXPECT_EQ(Dm(buffer)->dmSize, 220);
  EXPECT_EQ(Dm(buffer)->dmDriverExtra, 100);
  EXPECT_EQ(Dm(buffer)->dmDriverVersion, 0x0400);
  EXPECT_EQ(buffer[320], 0);
}

class HandleConvertDevModeTest : public DevmodeTest {};

TEST_F(HandleConvertDevModeTest, ResultsSizesAndLastErrors) {
  // The full record takes 220 + 1640 = 1860 bytes, the 3.51 one 188 + 1640 = 1828. In these two
  // modes a missing or short target sets size to the bytes needed, so a caller can ask first and
  // then allocate. CDM_CONVERT leaves size alone on failure and reports ERROR_INVALID_PARAMETER.
  // Mode 8 returns 2 and changes neither size nor the last error.
  const struct {
    const char* what;
    DWORD mode;
    bool target;
    LONG size;
    int result;
    LONG sizeAfter;
    DWORD error;  // 0: unchanged
  } rows[] = {
      {"default with room", CDM_DRIVER_DEFAULT, true, 1860, 2, 1860, 0},
      {"default one byte short", CDM_DRIVER_DEFAULT, true, 1859, 0, 1860, ERROR_INSUFFICIENT_BUFFER},
      {"default without target", CDM_DRIVER_DEFAULT, false, 5000, 0, 1860, ERROR_INSUFFICIENT_BUFFER},
      {"3.51 with room", CDM_CONVERT351, true, 1828, 1, 1828, 0},
      {"3.51 one byte short", CDM_CONVERT351, true, 1827, 0, 1828, ERROR_INSUFFICIENT_BUFFER},
      {"3.51 without target", CDM_CONVERT351, false, 1828, 0, 1828, ERROR_INSUFFICIENT_BUFFER},
      {"convert with room", CDM_CONVERT, true, 1900, 1, 1860, 0},
      {"convert one byte short", CDM_CONVERT, true, 1859, 0, 1859, ERROR_INVALID_PARAMETER},
      {"convert without target", CDM_CONVERT, false, 1860, 0, 1860, ERROR_INVALID_PARAMETER},
      {"other mode", 8, true, 10, 2, 10, 0},
  };
  for (const auto& r : rows) {
    DriverDevmode src = Default();
    // Built afresh for each row, because CDM_CONVERT depends on the target's header and an earlier
    // row may have rewritten it.
    auto dst = Target(220, 1640, 0x0401);
    LONG size = r.size;
    SetLastError(0);
    EXPECT_EQ(HandleConvertDevMode(&src.dm, r.target ? Dm(dst) : nullptr, &size, r.mode), r.result) << r.what;
    EXPECT_EQ(size, r.sizeAfter) << r.what;
    EXPECT_EQ(GetLastError(), r.error) << r.what;
  }
}

TEST_F(HandleConvertDevModeTest, Convert351MakesA188BytePublicPart) {
  DriverDevmode src = Default();
  // All zero, header included: this mode has to write the sizes and versions itself.
  std::vector<BYTE> dst(1828, 0);
  LONG size = 1828;
  ASSERT_EQ(HandleConvertDevMode(&src.dm, Dm(dst), &size, CDM_CONVERT351), 1);
  EXPECT_EQ(Dm(dst)->dmSpecVersion, 0x0320);
  EXPECT_EQ(Dm(dst)->dmSize, 188);
  EXPECT_EQ(Dm(dst)->dmDriverVersion, 0x0350);
  EXPECT_EQ(Dm(dst)->dmDriverExtra, 1640);
  EXPECT_EQ(Dm(dst)->dmPaperSize, src.dm.dmPaperSize);
  // The private part follows the 188-byte public part.
  EXPECT_EQ(std::memcmp(dst.data() + 188, reinterpret_cast<const BYTE*>(&src) + 220, 1640), 0);
}

TEST_F(HandleConvertDevModeTest, Convert351OfUnreadableSourceFails) {
  // ConvertDevmode answers such a source with -1. The room of 1828 bytes is enough, so the failure
  // comes from the source, not the buffer.
  auto src = Image(100, 0, 0);
  std::vector<BYTE> dst(1828, 0);
  LONG size = 1828;
  SetLastError(0);
  EXPECT_EQ(HandleConvertDevMode(Dm(src), Dm(dst), &size, CDM_CONVERT351), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(HandleConvertDevMode(nullptr, Dm(dst), &size, CDM_CONVERT351), 0);
}

TEST_F(HandleConvertDevModeTest, ConvertIntoBufferTooSmallForItsHeaderFails) {
  DriverDevmode src = Default();
  // 16 bytes cannot hold dmSize at offset 68, so the size passed in has to stop the call before
  // the header is read.
  std::vector<BYTE> dst(16, 0);
  LONG size = 16;
  SetLastError(0);
  EXPECT_EQ(HandleConvertDevMode(&src.dm, Dm(dst), &size, CDM_CONVERT), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(HandleConvertDevMode(&src.dm, Dm(dst), nullptr, CDM_CONVERT), 0);
}

}  // namespace
}  // namespace dmtest

namespace dmtest {
namespace {

class DataStampTest : public DevmodeTest {};

TEST_F(DataStampTest, ReadsOnlyWhatTheRecordDeclares) {
  // The stamp is four words at offset 1076, 856 bytes into the private part of a 220-byte record,
  // and ends at 1084 = 220 + 864. With 857 private bytes the record ends at 1077, inside the first
  // word. The last row declares 2060 bytes, yet gives zeros because its public part is shorter
  // than the header.
  const struct {
    WORD size, extra;
    SHORT expected[4];
  } rows[] = {
      {220, 1640, {11, 12, 13, 14}}, {220, 864, {11, 12, 13, 14}},  // ends exactly behind the stamp
      {220, 860, {11, 12, 0, 0}},                                   // holds two words
      {220, 857, {11, 0, 0, 0}},                                // odd: only the low byte of the first word
      {220, 0, {0, 0, 0, 0}},        {60, 2000, {0, 0, 0, 0}},  // no header
  };
  for (const auto& r : rows) {
    // Only the declared bytes are allocated, so reading further is caught.
    const size_t declared = std::max<size_t>(size_t(r.size) + r.extra, 72);
    std::vector<BYTE> b(declared, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(b.data());
    dm->dmSize = r.size;
    dm->dmDriverExtra = r.extra;
    for (int i = 0; i < 4; ++i)
      if (size_t(1076 + 2 * i + 2) <= declared) Put16(b.data(), 1076 + 2 * i, 11 + i);
    // True just for 1077 declared bytes, where the record's last byte is the low byte of the first
    // word.
    if (1077 <= declared && 1078 > declared) b[1076] = 11;
    // -1 matches no expected value, so a word left unset is noticed even where 0 is expected.
    SHORT stamp[4] = {-1, -1, -1, -1};
    ReadDevmodeDataStamp(dm, stamp);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(stamp[i], r.expected[i]) << r.size << "/" << r.extra << " word " << i;
  }
}

TEST_F(DataStampTest, DifferingStampsAreReported) {
  DriverDevmode a = Default(), b = Default();
  EXPECT_FALSE(DevmodeDataStampsDiffer(&a.dm, &b.dm));
  // Changing the last of the four words shows that the comparison reaches the end of the stamp.
  b.wDataStamp[3] = 7;
  EXPECT_TRUE(DevmodeDataStampsDiffer(&a.dm, &b.dm));
  // Words behind the four of the stamp do not count.
  b.wDataStamp[3] = 0;
  b.wDataStamp[4] = 9;
  EXPECT_FALSE(DevmodeDataStampsDiffer(&a.dm, &b.dm));
}

}  // namespace
}  // namespace dmtest
