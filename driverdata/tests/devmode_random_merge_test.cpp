// Random bytes of every length merged into the default: nothing read out of
// bounds (under the sanitizers), and every validated field within its range.
#include <cstring>
#include <random>
#include <vector>

#include "devmode_fixture.h"

namespace dmtest {
namespace {

class RandomMerge : public DevmodeBothVariants {};

// Checks ranges rather than exact values, since the input is random. The length goes into the
// trace so that a failure names the record that caused it.
void ExpectValidated(const DriverDevmode& o, size_t len) {
  SCOPED_TRACE(len);
  EXPECT_EQ(o.dm.dmSize, 220);
  EXPECT_EQ(o.dm.dmDriverExtra, 1640);
  EXPECT_TRUE(o.dm.dmOrientation == 1 || o.dm.dmOrientation == 2);
  EXPECT_GE(o.dm.dmCopies, 1);
  EXPECT_LE(o.dm.dmCopies, 999);
  EXPECT_GE(o.dm.dmScale, 25);
  EXPECT_LE(o.dm.dmScale, 400);
  EXPECT_GE(o.dm.dmDuplex, 1);
  EXPECT_LE(o.dm.dmDuplex, 3);
  EXPECT_TRUE(o.dm.dmTTOption >= 1 && o.dm.dmTTOption <= 4);
  EXPECT_TRUE(o.dm.dmColor == 1 || o.dm.dmColor == 2);
  EXPECT_TRUE(o.dm.dmCollate == 0 || o.dm.dmCollate == 1);
  EXPECT_TRUE(o.UDdwFinishingMode >= 0 && o.UDdwFinishingMode <= 2);
  // Allows bits 0, 1 and 4; a bit outside the mask means the merge let an unknown flag through.
  EXPECT_EQ(o.dwFitFlags & ~DWORD(0x13), 0u);
  EXPECT_EQ(o.DeviceOption & ~0x2B, 0);
  EXPECT_TRUE(o.UDmultipage >= 0 && o.UDmultipage <= 6);
  EXPECT_EQ(o.dwNupOrder & ~DWORD(0x000F000F), 0u);
  EXPECT_TRUE(o.UDdwSignature == -1 || (o.UDdwSignature >= 1 && o.UDdwSignature <= 4));
  EXPECT_TRUE(o.UDEnlarge >= 0 && o.UDEnlarge <= 3);
  EXPECT_TRUE(o.UDCstmX >= 0 && o.UDCstmX <= 4);
  EXPECT_TRUE(o.UDOverlapWidth >= 0 && o.UDOverlapWidth <= 200);
  EXPECT_LE(o.UDdwRegistColor, 0xFFFFFFu);
  // The limit applies to the low byte alone; the upper bits are not checked here.
  EXPECT_LE(o.UDDizaling & 0xFF, 3);
  EXPECT_TRUE(o.UDDarkness >= 0 && o.UDDarkness <= 255);
  EXPECT_TRUE(o.UDContrast >= 0 && o.UDContrast <= 255);
  // Zero lies inside the range but is not a valid density, so -1 is followed by 1.
  EXPECT_TRUE(o.UDPrDensity >= -5 && o.UDPrDensity <= 5 && o.UDPrDensity != 0);
  EXPECT_TRUE(o.wCustomWidth >= 900 && o.wCustomWidth <= 2970);
  EXPECT_TRUE(o.wCustomLength >= 1480 && o.wCustomLength <= 4318);
  EXPECT_TRUE(o.wBandWidth >= 0 && o.wBandWidth <= 300);
  EXPECT_TRUE(o.UDOutputBin == 0 || o.UDOutputBin == 1 || o.UDOutputBin == 17 || o.UDOutputBin == 18);
  EXPECT_TRUE(o.wColorSelect >= 0 && o.wColorSelect <= 3);
  EXPECT_TRUE(o.UDColorDarkness >= -100 && o.UDColorDarkness <= 100);
  EXPECT_TRUE(o.UDImageThinOut >= 33 && o.UDImageThinOut <= 100);
  EXPECT_EQ(o.dwFinishing & ~DWORD(0x03330001), 0u);
  EXPECT_TRUE(o.wColorMode == 0 || o.wColorMode == 1);
  // The paper is one of the model's, or (renderer) a user id with a size.
  const int p = o.dm.dmPaperSize;
  const bool listed = p == 9 || p == 1 || p == 8 || p == 256 || p == 264 || p == 13 || p == 70 || p == 69;
  EXPECT_TRUE(listed || p >= 356) << p;
  if (!listed) {
    EXPECT_GT(o.dm.dmPaperWidth, 0);
    EXPECT_GT(o.dm.dmPaperLength, 0);
  }
}

TEST_P(RandomMerge, AnyBytesOfAnyLengthGiveValidatedRecord) {
  // The fixed seed repeats the same bytes on each run, so a failing length can be reproduced.
  std::mt19937 rng(12345);
  const DriverDevmode def = Default();
  // A full record is 220 + 1640 = 1860 bytes, so the loop covers cut, exact and overlong input.
  for (size_t len = 0; len <= 2100; ++len) {
    std::vector<BYTE> bytes(len);
    for (auto& b : bytes) b = BYTE(rng());
    // Every other record keeps a believable header so that the private part
    // and the field merges are reached as well.
    if (len >= 72 && (len & 1)) {
      // The four words written here end at byte 72, hence the lower bound on the length.
      auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
      dm->dmSpecVersion = 0x0401;
      dm->dmDriverVersion = 0x0500;
      // Claims a full public part even when fewer bytes exist: at length 73 the header says 220,
      // so the merge has to respect the length it is given.
      dm->dmSize = 220;
      // At length 1001 this gives 781, which matches the bytes really present after the public
      // part.
      dm->dmDriverExtra = WORD(len > 220 ? len - 220 : 0);
      // The 64-byte model name at offset 820 ends at 884. Random bytes there would hardly ever
      // name the default's model.
      if (len >= 884) std::memcpy(bytes.data() + 820, def.szModelName, 64);
    }
    // The vector holds exactly len bytes, so a read past the end leaves the allocation and the
    // sanitizers can see it.
    DriverDevmode out = Merge(bytes.data(), bytes.size());
    ExpectValidated(out, len);
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, RandomMerge,
                         ::testing::Values(DriverVariantInterface, DriverVariantRenderer), VariantName);

}  // namespace
}  // namespace dmtest
