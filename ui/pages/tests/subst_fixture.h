// The pages' printer with the English string and dialog modules, and a small
// model made from it: five papers and two media types whose option masks
// each test sets, so a combination's conflicts can be worked out by hand.
#pragma once

#include <string>

#include "driverdata/model_record.h"
#include "pages_fixture.h"

namespace pagestest {

using plat_testing::Narrow;

// Rows of the small model's paper list and the papers at them.
enum SmallModelRow { kRowA4 = 0, kRowLetter = 1, kRowA3 = 2, kRowCustom = 3, kRowEnvelope = 4 };

class SubstTest : public PagesTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The loaded model record and the sheet's copy of its capabilities.
  ModelRecord* Model();
  // Rebuilds the small model: papers A4, Letter, A3, Custom, Envelope DL;
  // media 0 and 7. Masks by row and by media id.
  void MakeSmallModel(const DWORD paperMasks[5], DWORD media0Mask, DWORD media7Mask, WORD modelId = 0,
                      DWORD extraCaps = 0);
  // The capability record changed in both places the checks read.
  void SetCaps(DWORD caps, WORD modelId);

  std::u16string String(UINT id);
  std::u16string ItemText(HWND list, int item, int sub);
  std::u16string ControlText(HWND dlg, int id);
  // Settings-file value of the sheet's settings file.
  std::u16string IniValue(LPCWSTR section, LPCWSTR key);
  std::u16string IniKeys(LPCWSTR section);
  void WriteIni(LPCWSTR section, LPCWSTR key, LPCWSTR value);
  // Writes the window as out/pictures/subst/<name>.png, for a person to look at.
  void Keep(HWND window, const std::string& name) const;

  HMODULE strings_ = nullptr;
  HMODULE dialogs_ = nullptr;
};

}  // namespace pagestest
