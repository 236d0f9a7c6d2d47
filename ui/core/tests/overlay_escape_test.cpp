// The permanent overlay sent at job start: a bitmap with a short palette
// goes out with the full one, a bitmap cut short is not sent.
#include <gtest/gtest.h>

#include <cstring>

#include "print_scenario_fixture.h"
#include "ui_core/document_events.h"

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
  ASSERT_NO_FATAL_FAILURE(UseDialogModule(u"VRDXROV2.DLL"));
  int result = -1;
  EXPECT_TRUE(SendOverlay(&result).empty());
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace scenario
