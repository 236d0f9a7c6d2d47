// Locale facts of the simulated machine: a table of the locales the package
// meets, for GetLocaleInfo.
#include <cstring>
#include <string>

#include "kernel_internal.h"
#include "platform/errors.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace {

// One locale's answers, all compile-time constants. Find picks the row for an id, Field turns one
// column (or a pair of columns) into text and perhaps a number, and GetLocaleInfoW applies the
// buffer rules; GetLocaleInfoA goes through the wide version. The table is never written, so
// lookups need no lock.
struct LocaleRow {
  LCID lcid;
  // Names the language and not the country: the row for Taiwan has CHT here and TWN in
  // countryAbbrev.
  const char16_t* abbrev;    // LOCALE_SABBREVLANGNAME
  const char16_t* iso639;    // LOCALE_SISO639LANGNAME
  const char16_t* iso3166;   // LOCALE_SISO3166CTRYNAME
  const char16_t* language;  // LOCALE_SENGLANGUAGE
  const char16_t* country;   // LOCALE_SENGCOUNTRY
  const char16_t* countryAbbrev;
  DWORD countryCode;  // LOCALE_ICOUNTRY
  DWORD measure;      // 0 metric, 1 U.S.
  DWORD ansiCodePage;
  DWORD oemCodePage;
  DWORD paperSize;  // 1 letter, 9 A4
  const char16_t* decimal;
  const char16_t* thousand;
  const char16_t* list;
};

// Find compares ids exactly, so a locale exists for callers only if it has a row here; row order
// carries no meaning because the ids are distinct. Initialisers are positional and must follow the
// field order of LocaleRow. 0x040A and 0x0C0A differ only in id and abbreviation, so both report
// the name es-ES.
const LocaleRow kLocales[] = {
    {0x0402, u"BGR", u"bg", u"BG", u"Bulgarian", u"Bulgaria", u"BGR", 359, 0, 1251, 866, 9, u",", u" ", u";"},
    {0x0404, u"CHT", u"zh", u"TW", u"Chinese (Traditional)", u"Taiwan", u"TWN", 886, 0, 950, 950, 9, u".",
     u",", u","},
    {0x0405, u"CSY", u"cs", u"CZ", u"Czech", u"Czechia", u"CZE", 420, 0, 1250, 852, 9, u",", u" ", u";"},
    {0x0406, u"DAN", u"da", u"DK", u"Danish", u"Denmark", u"DNK", 45, 0, 1252, 850, 9, u",", u".", u";"},
    {0x0407, u"DEU", u"de", u"DE", u"German", u"Germany", u"DEU", 49, 0, 1252, 850, 9, u",", u".", u";"},
    {0x0408, u"ELL", u"el", u"GR", u"Greek", u"Greece", u"GRC", 30, 0, 1253, 737, 9, u",", u".", u";"},
    {0x0409, u"ENU", u"en", u"US", u"English", u"United States", u"USA", 1, 1, 1252, 437, 1, u".", u",",
     u","},
    {0x040A, u"ESP", u"es", u"ES", u"Spanish", u"Spain", u"ESP", 34, 0, 1252, 850, 9, u",", u".", u";"},
    {0x040B, u"FIN", u"fi", u"FI", u"Finnish", u"Finland", u"FIN", 358, 0, 1252, 850, 9, u",", u" ", u";"},
    {0x040C, u"FRA", u"fr", u"FR", u"French", u"France", u"FRA", 33, 0, 1252, 850, 9, u",", u" ", u";"},
    {0x040D, u"HEB", u"he", u"IL", u"Hebrew", u"Israel", u"ISR", 972, 0, 1255, 862, 9, u".", u",", u","},
    {0x040E, u"HUN", u"hu", u"HU", u"Hungarian", u"Hungary", u"HUN", 36, 0, 1250, 852, 9, u",", u" ", u";"},
    {0x0410, u"ITA", u"it", u"IT", u"Italian", u"Italy", u"ITA", 39, 0, 1252, 850, 9, u",", u".", u";"},
    {0x0411, u"JPN", u"ja", u"JP", u"Japanese", u"Japan", u"JPN", 81, 0, 932, 932, 9, u".", u",", u","},
    {0x0412, u"KOR", u"ko", u"KR", u"Korean", u"Korea", u"KOR", 82, 0, 949, 949, 9, u".", u",", u","},
    {0x0413, u"NLD", u"nl", u"NL", u"Dutch", u"Netherlands", u"NLD", 31, 0, 1252, 850, 9, u",", u".", u";"},
    {0x0414, u"NOR", u"nb", u"NO", u"Norwegian (Bokm\u00e5l)", u"Norway", u"NOR", 47, 0, 1252, 850, 9, u",",
     u" ", u";"},
    {0x0415, u"PLK", u"pl", u"PL", u"Polish", u"Poland", u"POL", 48, 0, 1250, 852, 9, u",", u" ", u";"},
    {0x0416, u"PTB", u"pt", u"BR", u"Portuguese", u"Brazil", u"BRA", 55, 0, 1252, 850, 9, u",", u".", u";"},
    {0x0419, u"RUS", u"ru", u"RU", u"Russian", u"Russia", u"RUS", 7, 0, 1251, 866, 9, u",", u" ", u";"},
    {0x041D, u"SVE", u"sv", u"SE", u"Swedish", u"Sweden", u"SWE", 46, 0, 1252, 850, 9, u",", u" ", u";"},
    {0x041F, u"TRK", u"tr", u"TR", u"Turkish", u"Turkey", u"TUR", 90, 0, 1254, 857, 9, u",", u".", u";"},
    {0x0422, u"UKR", u"uk", u"UA", u"Ukrainian", u"Ukraine", u"UKR", 380, 0, 1251, 866, 9, u",", u" ", u";"},
    {0x0804, u"CHS", u"zh", u"CN", u"Chinese (Simplified)", u"China", u"CHN", 86, 0, 936, 936, 9, u".", u",",
     u","},
    {0x0809, u"ENG", u"en", u"GB", u"English", u"United Kingdom", u"GBR", 44, 0, 1252, 850, 9, u".", u",",
     u","},
    {0x0816, u"PTG", u"pt", u"PT", u"Portuguese", u"Portugal", u"PRT", 351, 0, 1252, 850, 9, u",", u" ",
     u";"},
    {0x0C0A, u"ESN", u"es", u"ES", u"Spanish", u"Spain", u"ESP", 34, 0, 1252, 850, 9, u",", u".", u";"},
    {0x0C0C, u"FRC", u"fr", u"CA", u"French", u"Canada", u"CAN", 2, 0, 1252, 850, 1, u",", u" ", u";"},
};

// Reduces an id to the 16-bit language id that the table is keyed by. The sort order in the upper
// bits is dropped: 0x00010407 becomes 0x0407.
LCID Resolve(LCID lcid) {
  LANGID lang = LANGIDFROMLCID(lcid);
  // The second test also catches a default id that carries sort bits, which the comparison of the
  // full LCID would miss.
  if (lcid == LOCALE_USER_DEFAULT || lang == LANG_USER_DEFAULT || lcid == LOCALE_NEUTRAL)
    return GetUserDefaultLCID() & 0xFFFF;
  if (lcid == LOCALE_SYSTEM_DEFAULT || lang == LANG_SYSTEM_DEFAULT) return GetSystemDefaultLCID() & 0xFFFF;
  // A language without a sublanguage is not expanded to a default country: 0x0007 stays 0x0007 and
  // then matches no row.
  return lang;
}

// Gives null when no row matches, which can happen for the default ids too if the machine is
// configured with a locale outside the table. The result points into the static table and stays
// valid for the whole run.
const LocaleRow* Find(LCID lcid) {
  LCID lang = Resolve(lcid);
  for (const LocaleRow& row : kLocales)
    if (row.lcid == lang) return &row;
  return nullptr;
}

// Digits come out lowest first, so each goes in at the front: 359 builds "9", "59", "359". The
// loop tests at the end so that 0 gives "0" and not an empty string.
std::u16string Decimal(DWORD v) {
  std::u16string s;
  do {
    s.insert(s.begin(), char16_t(u'0' + v % 10));
    v /= 10;
  } while (v);
  return s;
}

// Four digits with leading zeros, highest first: 0x0409 gives "0409". Bits above the low 16 are
// ignored.
std::u16string Hex4(DWORD v) {
  std::u16string s;
  for (int i = 3; i >= 0; --i) s += char16_t(u"0123456789abcdef"[(v >> (i * 4)) & 0xF]);
  return s;
}

// The value of one field; false for an unknown field. number is set for
// numeric fields.
bool Field(const LocaleRow& row, LCTYPE type, std::u16string& text, bool& numeric, DWORD& number) {
  // Set before the switch, so the caller can read it after any outcome; number is left alone for
  // text fields.
  numeric = false;
  // Fills both forms at once, because the caller decides later whether it returns the text or the
  // binary value. It returns true so that a case can end with it.
  auto num = [&](DWORD v) {
    numeric = true;
    number = v;
    text = Decimal(v);
    return true;
  };
  switch (type) {
    // Not done through num: the text form of a language id is hexadecimal. For U.S. English the
    // text is "0409" while the number is 1033.
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE:
      numeric = true;
      number = row.lcid;
      text = Hex4(row.lcid);
      return true;
    // Language and country together, as in "English (United States)".
    case LOCALE_SLANGUAGE:
      text = std::u16string(row.language) + u" (" + row.country + u")";
      return true;
    case LOCALE_SENGLANGUAGE:
    case LOCALE_SNATIVELANGNAME:
      text = row.language;
      return true;
    case LOCALE_SABBREVLANGNAME:
      text = row.abbrev;
      return true;
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY:
      return num(row.countryCode);
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY:
      text = row.country;
      return true;
    case LOCALE_SABBREVCTRYNAME:
      text = row.countryAbbrev;
      return true;
    // The plain default code page is the OEM one; the ANSI page has a field of its own. For U.S.
    // English they are 437 and 1252.
    case LOCALE_IDEFAULTCODEPAGE:
      return num(row.oemCodePage);
    case LOCALE_IDEFAULTANSICODEPAGE:
      return num(row.ansiCodePage);
    case LOCALE_IMEASURE:
      return num(row.measure);
    case LOCALE_IPAPERSIZE:
      return num(row.paperSize);
    case LOCALE_SDECIMAL:
      text = row.decimal;
      return true;
    case LOCALE_STHOUSAND:
      text = row.thousand;
      return true;
    case LOCALE_SLIST:
      text = row.list;
      return true;
    case LOCALE_SISO639LANGNAME:
      text = row.iso639;
      return true;
    case LOCALE_SISO3166CTRYNAME:
      text = row.iso3166;
      return true;
    // Built from the two ISO columns, as in "en-US" or "nb-NO".
    case LOCALE_SNAME:
      text = std::u16string(row.iso639) + u"-" + row.iso3166;
      return true;
    default:
      return false;
  }
}

}  // namespace

// The flags argument is not looked at: a locale is valid when it, or the default it stands for,
// has a row.
BOOL WINAPI IsValidLocale(LCID Locale, DWORD) {
  return Find(Locale) ? TRUE : FALSE;
}

// Returns the count of WCHARs written including the terminator, or 0 with the last error set. With
// cchData 0 nothing is written and the needed count is returned, so a null buffer is accepted only
// then.
int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  if (cchData < 0 || (cchData > 0 && !lpLCData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LocaleRow* row = Find(Locale);
  if (!row) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool returnNumber = (LCType & LOCALE_RETURN_NUMBER) != 0;
  // The modifier bits must go before Field compares the type with its cases, or no case would
  // match. LOCALE_RETURN_NUMBER is read first, since it is lost here.
  LCTYPE type = LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  std::u16string text;
  bool numeric;
  DWORD number = 0;
  // A number asked of a text field, such as the decimal separator, is refused just like an unknown
  // field.
  if (!Field(*row, type, text, numeric, number) || (returnNumber && !numeric)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (returnNumber) {
    // Sizes are counted in WCHARs here as well: a DWORD of 4 bytes takes two.
    if (cchData == 0) return 2;
    if (cchData < 2) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    // Copied bytewise because a WCHAR buffer need not be aligned for a DWORD.
    std::memcpy(lpLCData, &number, sizeof(number));
    return 2;
  }
  int needed = int(text.size() + 1);
  if (cchData == 0) return needed;
  // A buffer that is too small is left untouched; the text is never cut short.
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::char_traits<char16_t>::copy(lpLCData, text.data(), text.size());
  lpLCData[text.size()] = 0;
  return needed;
}

// Same protocol as the wide function, but counted in bytes.
int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  if (cchData < 0 || (cchData > 0 && !lpLCData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Ample for the table's texts: the longest, language plus country, has about 30 characters. The
  // wide call gets this buffer even for a size query, because the byte count is known only after
  // conversion.
  WCHAR wide[128];
  int n = GetLocaleInfoW(Locale, LCType, wide, 128);
  // The wide call has already set the last error.
  if (!n) return 0;
  if (LCType & LOCALE_RETURN_NUMBER) {
    // The same DWORD that the wide function counts as two units is four bytes here.
    if (cchData == 0) return 4;
    if (cchData < 4) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    // The wide buffer holds the raw number and not characters, so it must not go through the code
    // page conversion.
    std::memcpy(lpLCData, wide, 4);
    return 4;
  }
  // n counts the terminator, so it is taken off before encoding. The text is encoded in the
  // machine's active code page, not in the ansiCodePage of the row asked about, and the byte
  // length can differ from n.
  std::string bytes = plat::Encode8(CP_ACP, std::u16string_view(wide, size_t(n - 1)));
  int needed = int(bytes.size() + 1);
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The extra byte is the terminator that c_str provides.
  std::memcpy(lpLCData, bytes.c_str(), bytes.size() + 1);
  return needed;
}
