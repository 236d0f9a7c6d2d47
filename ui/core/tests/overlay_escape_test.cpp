// The permanent overlay sent at job start: a bitmap with a short palette
// goes out with the full one, a bitmap cut short is not sent.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform_testing/install.h"
#include "print_scenario_fixture.h"
#include "ui_core/document_events.h"
#include "ui_core/overlay_bitmap.h"

namespace scenario {
namespace {

class OverlayEscape : public PrintScenarioTest {
 protected:
  // The model's dialog module is the given file, as an installer redirects it.
  void UseDialogModule(const std::u16string& file) {
    std::u16string pattern = DriverFile(u"VRDXR%s.DLL"), target = DriverFile(file);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\QXMLLG\\0.0", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, pattern.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(target.c_str()),
                   DWORD((target.size() + 1) * 2));
    RegCloseKey(key);
  }
  std::vector<Escape> SendOverlay(int* result) {
    DriverDevmode dm = DefaultDevmode();
    HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, &dm.dm);
    EXPECT_NE(hdc, nullptr);
    TakeEscapes();
    *result = SendPermanentOverlay(hdc, kPrinterName);
    std::vector<Escape> out = OfCode(TakeEscapes(), DRVESC_SET_OVERLAY);
    DeleteDC(hdc);
    return out;
  }
};

TEST_F(OverlayEscape, AShortPaletteIsWidenedToTheFullOne) {
  ASSERT_NO_FATAL_FAILURE(UseDialogModule(u"VRDXROV1.DLL"));
  int result = 0;
  std::vector<Escape> sent = SendOverlay(&result);
  ASSERT_EQ(sent.size(), 1u);
  // Header, two palette entries (the stored one, then black), two rows of 4.
  ASSERT_EQ(sent[0].cjIn, 40u + 8u + 8u);
  const std::vector<BYTE>& b = sent[0].bytes;
  BITMAPINFOHEADER h{};
  std::memcpy(&h, b.data(), sizeof h);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 16);
  EXPECT_EQ(h.biHeight, 2);
  EXPECT_EQ(h.biBitCount, 1);
  EXPECT_EQ(h.biClrUsed, 0u) << "the palette sent is the full one";
  EXPECT_EQ(std::vector<BYTE>(b.begin() + 40, b.end()),
            (std::vector<BYTE>{0x10, 0x20, 0x30, 0, 0, 0, 0, 0, 0xAA, 0x55, 0, 0, 0xFF, 0x00, 0, 0}));
}

TEST_F(OverlayEscape, ABitmapLargerThanItsResourceIsNotSent) {
  // Bits cut short; a header size past the resource (93 bytes of 52); a
  // header size of a gigabyte.
  for (const char16_t* module : {u"VRDXROV2.DLL", u"VRDXROV3.DLL", u"VRDXROV4.DLL"}) {
    SCOPED_TRACE(plat_testing::Narrow(module));
    ASSERT_NO_FATAL_FAILURE(UseDialogModule(module));
    int result = -1;
    EXPECT_TRUE(SendOverlay(&result).empty());
    EXPECT_EQ(result, 0);
  }
}

// A resource of a one-bit 1 x 1 pixel: a 40-byte header (or a longer one),
// two palette entries and one padded row.
std::vector<BYTE> OnePixel(DWORD headerSize, DWORD clrUsed = 0) {
  std::vector<BYTE> b(headerSize, 0);
  BITMAPINFOHEADER h{};
  h.biSize = headerSize;
  h.biWidth = 1;
  h.biHeight = 1;
  h.biPlanes = 1;
  h.biBitCount = 1;
  h.biClrUsed = clrUsed;
  std::memcpy(b.data(), &h, sizeof h);
  DWORD colors = clrUsed ? clrUsed : 2;
  for (DWORD i = 0; i < colors; ++i) b.insert(b.end(), {BYTE(0x11 * (i + 1)), 0x22, 0x33, 0});
  b.insert(b.end(), {0x80, 0, 0, 0});
  return b;
}

std::vector<BYTE> WithHeaderSize(std::vector<BYTE> b, DWORD size) {
  std::memcpy(b.data(), &size, 4);
  return b;
}

std::vector<BYTE> CutShort(std::vector<BYTE> b) {
  b.pop_back();
  return b;
}

struct PackCase {
  const char* name;
  std::vector<BYTE> resource;  // exactly the resource's bytes
  DWORD packed;
  std::vector<BYTE> afterHeader;  // palette and bits sent
};

const std::vector<BYTE> kFullPalette = {0x11, 0x22, 0x33, 0, 0x22, 0x22, 0x33, 0, 0x80, 0, 0, 0};

TEST(PackOverlayBitmap, EveryPartLiesWithinTheResource) {
  const PackCase cases[] = {
      {"whole", OnePixel(40), 52, kFullPalette},
      {"longer header cut to 40", OnePixel(44), 52, kFullPalette},
      {"short palette widened with black", OnePixel(40, 1), 52, {0x11, 0x22, 0x33, 0, 0, 0, 0, 0, 0x80, 0, 0, 0}},
      {"bits cut short", CutShort(OnePixel(40)), 0, {}},
      {"header size past the resource", WithHeaderSize(OnePixel(40), 93), 0, {}},
      {"header size of a gigabyte", WithHeaderSize(OnePixel(40), 0x40000000), 0, {}},
      {"header size below 40", WithHeaderSize(OnePixel(40), 39), 0, {}},
      {"shorter than a header", std::vector<BYTE>(39, 0), 0, {}},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A heap copy of exactly the resource's size: a read past it is caught.
    std::unique_ptr<BYTE[]> resource(new BYTE[c.resource.size()]);
    std::memcpy(resource.get(), c.resource.data(), c.resource.size());
    DWORD have = DWORD(c.resource.size());
    EXPECT_EQ(PackOverlayBitmap(resource.get(), have, nullptr, 0), c.packed);
    std::vector<BYTE> out(64, 0xCD);
    EXPECT_EQ(PackOverlayBitmap(resource.get(), have, out.data(), DWORD(out.size())), c.packed);
    if (c.packed == 0) {
      EXPECT_EQ(out, std::vector<BYTE>(64, 0xCD)) << "nothing written";
      continue;
    }
    BITMAPINFOHEADER h{};
    std::memcpy(&h, out.data(), sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(std::vector<BYTE>(out.begin() + 40, out.begin() + 52), c.afterHeader);
    EXPECT_EQ(out[52], 0xCD) << "written past the packed size";
  }
}

TEST(PackOverlayBitmap, ASmallBufferGetsOnlyTheSize) {
  std::vector<BYTE> resource = OnePixel(40);
  std::vector<BYTE> out(51, 0xCD);
  EXPECT_EQ(PackOverlayBitmap(resource.data(), DWORD(resource.size()), out.data(), 51), 52u);
  EXPECT_EQ(out, std::vector<BYTE>(51, 0xCD));
}

}  // namespace
}  // namespace scenario
