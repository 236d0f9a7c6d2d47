/*
 * Merges paper and watermark definitions from driver data files into the user's settings file.
 * Both imports parse a comma-separated id list, fetch one value per id, and place the imported
 * entries ahead of those of the user's own that do not collide with them. The paper import updates
 * its section key by key and ends by raising an update number; the watermark import builds the
 * whole section in memory and replaces it in one call. In both, the user's old entries must be
 * read before they are overwritten.
 */
#include "driverdata/settings_imports.h"

#include <string>
#include <vector>

#include "driverdata/driver_data_file.h"
#include "driverdata/host.h"
#include "driverdata/numbers.h"
#include "wstr.h"

namespace {

// Longest list of ids read from a settings or data file.
constexpr DWORD kEntryListCch = 2048;
// Counts the closing NUL, so a value keeps at most 255 characters.
constexpr DWORD kValueCch = 256;

// An empty entry of an id list ("357,,358"): it counts as an entry but
// names nothing.
constexpr int kEmptyEntry = -1;

// The comma-separated ids of a list, at most `max` entries; the last id
// needs no comma behind it.
std::vector<int> ParseIdList(const std::u16string& text, int max) {
  std::vector<int> ids;
  size_t pos = 0;
  // Empty entries use up `max` too: "357,,358" gives 357, -1, 358 with room for three, but only
  // 357, -1 with `max` 2.
  while (pos < text.size() && int(ids.size()) < max) {
    while (pos < text.size() && text[pos] == u' ') ++pos;
    int id = 0;
    int digits = ParseDecimalPrefix(text.c_str() + pos, &id);
    pos += size_t(digits);
    while (pos < text.size() && text[pos] == u' ') ++pos;
    bool comma = pos < text.size() && text[pos] == u',';
    // Text that is neither a number nor a comma ends the list. "12x,5" yields just 12, since no
    // comma follows the digits, and "357," yields one entry because the text ends behind the
    // comma.
    if (digits == 0 && !comma) break;
    ids.push_back(digits == 0 ? kEmptyEntry : id);
    if (!comma) break;
    ++pos;
  }
  return ids;
}

std::u16string IdKey(LPCWSTR prefix, int id) {
  WCHAR number[16];
  IntToDecimalText(id, number, 16);
  return std::u16string(dd::View(prefix)) + number;
}

// Reads a value cut to the slot the settings file keeps for it.
std::u16string ReadValue(LPCWSTR section, LPCWSTR key, LPCWSTR file) {
  WCHAR value[kValueCch];
  GetPrivateProfileStringW(section, key, u"", value, kValueCch, file);
  return std::u16string(dd::View(value));
}

// The key=value lines of a section, in file order.
std::vector<std::u16string> SectionLines(LPCWSTR section, LPCWSTR file) {
  std::vector<std::u16string> lines;
  // The buffer grows from 4096 characters to 4194304 in steps of four; a section still cut at that
  // size gives no lines at all.
  for (DWORD cch = 4096; cch <= (1u << 22); cch *= 4) {
    std::vector<WCHAR> buf(cch);
    DWORD n = GetPrivateProfileSectionW(section, buf.data(), cch, file);
    // GetPrivateProfileSectionW returns the size less two when it had to cut, so a result that
    // near the limit cannot be told from a complete one.
    if (n + 2 >= cch) continue;  // cut: read again with more room
    // The lines stand one behind the other, each with its own NUL, hence the step of length plus
    // one.
    for (DWORD i = 0; i < n;) {
      std::u16string line(buf.data() + i);
      i += DWORD(line.size()) + 1;
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }
  return lines;
}

std::u16string LineKey(const std::u16string& line) {
  size_t eq = line.find(u'=');
  // A line without an equals sign is all key. Blanks before the sign are dropped so that "W0000012
  // =x" still matches the key W0000012.
  std::u16string key = eq == std::u16string::npos ? line : line.substr(0, eq);
  while (!key.empty() && (key.back() == u' ' || key.back() == u'\t')) key.pop_back();
  return key;
}

}  // namespace

void ImportUserDefPapers() {
  const InterfaceServices& s = GetDriverDataHost().services;
  if (!s.SettingsFilePath || !s.UserDefPaperSection || !s.KeyNumDefine || !s.KeyPaperEntry || !s.KeyPaperFormat ||
      !s.KeyUpdateNo)
    return;
  WCHAR dataFile[DRIVER_DATA_VALUE_CCH + MAX_PATH];
  if (!ReadDriverDataFileKey(u"Common", u"InitDataFile3", dataFile, DRIVER_DATA_VALUE_CCH + MAX_PATH, TRUE)) return;

  int numDefine = int(GetPrivateProfileIntW(u"UserDefPaper", u"numDefine", 0, dataFile));
  // Without a positive count nothing is imported and the settings file stays as it was.
  if (numDefine <= 0) return;
  std::vector<int> imported =
      ParseIdList(dd::ProfileString(u"UserDefPaper", u"PaperEntry", u"", dataFile, kEntryListCch), numDefine);

  LPCWSTR settings = s.SettingsFilePath;
  LPCWSTR section = s.UserDefPaperSection;
  for (int id : imported) {
    if (id == kEmptyEntry) continue;
    // A key the data file lacks gives an empty string, which is written as an empty value; only a
    // null pointer would delete the key.
    std::u16string value = ReadValue(u"UserDefPaper", IdKey(u"Paper", id).c_str(), dataFile);
    WCHAR key[64];
    if (!FormatKeyWithNumber(s.KeyPaperFormat, id, key, 64)) continue;
    WritePrivateProfileStringW(section, key, value.c_str(), settings);
  }

  // The data file's ids first, then the user's own ones it did not name.
  std::u16string entries;
  int total = 0;
  for (int id : imported) {
    if (id == kEmptyEntry) continue;
    WCHAR number[16];
    IntToDecimalText(id, number, 16);
    entries += number;
    entries += u',';
    ++total;
  }
  // The old count and list are read here because both keys are overwritten below. A missing or
  // non-positive count does not drop the user's papers: up to 32767 entries are then taken.
  int ownCount = int(GetPrivateProfileIntW(section, s.KeyNumDefine, 0, settings));
  std::vector<int> own = ParseIdList(dd::ProfileString(section, s.KeyPaperEntry, u"", settings, kEntryListCch),
                                     ownCount > 0 ? ownCount : 0x7FFF);
  for (int id : own) {
    if (id == kEmptyEntry) continue;
    bool named = false;
    // With 357,358 imported and 358,400 as the user's own, the list becomes "357,358,400," and the
    // total 3. ParseIdList accepts the comma at the end.
    for (int d : imported) named = named || d == id;
    if (named) continue;
    WCHAR number[16];
    IntToDecimalText(id, number, 16);
    entries += number;
    entries += u',';
    ++total;
  }
  WritePrivateProfileStringW(section, s.KeyPaperEntry, entries.c_str(), settings);
  WCHAR number[16];
  IntToDecimalText(total, number, 16);
  WritePrivateProfileStringW(section, s.KeyNumDefine, number, settings);
  // A missing number reads as 0, so the first import writes 1.
  int updateNo = int(GetPrivateProfileIntW(section, s.KeyUpdateNo, 0, settings));
  IntToDecimalText(updateNo + 1, number, 16);
  WritePrivateProfileStringW(section, s.KeyUpdateNo, number, settings);
}

void ImportWatermarkList(LPCWSTR initDataFile3, int count) {
  const InterfaceServices& s = GetDriverDataHost().services;
  if (!initDataFile3 || !initDataFile3[0] || !s.SettingsFilePath || !s.WatermarkSection || count <= 0) return;
  std::vector<int> ids =
      ParseIdList(dd::ProfileString(u"WatermarkList", u"WatermarkEntry", u"", initDataFile3, kEntryListCch), count);
  // Leaving here keeps the user's section, which the write at the end would otherwise replace.
  if (ids.empty()) return;

  std::vector<std::u16string> importedKeys;
  std::u16string content;
  for (int id : ids) {
    if (id == kEmptyEntry) continue;
    std::u16string value = ReadValue(u"WatermarkList", IdKey(u"WMK", id).c_str(), initDataFile3);
    // "W" and the id as seven decimal digits.
    WCHAR number[16];
    IntToDecimalText(id < 0 ? 0 : id, number, 16);
    std::u16string digits(dd::View(number));
    // Id 12 becomes W0000012; an id of more than seven digits is kept whole.
    if (digits.size() < 7) digits.insert(0, 7 - digits.size(), u'0');
    std::u16string key = u"W" + digits;
    importedKeys.push_back(key);
    content += key + u"=" + value;
    content.push_back(0);
  }
  // The keys already there follow the imported ones, unchanged.
  for (const std::u16string& line : SectionLines(s.WatermarkSection, s.SettingsFilePath)) {
    std::u16string key = LineKey(line);
    bool replaced = false;
    for (const std::u16string& k : importedKeys) replaced = replaced || dd::EqualNoCase(k, key);
    if (replaced) continue;
    content += line;
    content.push_back(0);
  }
  // Each line already ends in a NUL; this extra one closes the block as the call requires.
  content.push_back(0);
  WritePrivateProfileSectionW(s.WatermarkSection, content.c_str(), s.SettingsFilePath);
}
