// Imports of InitDataFile3's user papers and watermarks into the settings file.
#pragma once

#include "platform/windows.h"

// Copies InitDataFile3's [UserDefPaper] papers into the settings file.
void ImportUserDefPapers();
// Copies at most `count` watermarks of [WatermarkList] of the file into the
// settings file's watermark section, ahead of the keys already there.
void ImportWatermarkList(LPCWSTR initDataFile3, int count);
