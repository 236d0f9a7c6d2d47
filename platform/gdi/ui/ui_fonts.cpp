// The machine's font families as EnumFontFamiliesExW reports them, from a
// list tests can set.
#include <algorithm>
#include <mutex>

#include "platform/internal/gdi_ui_host.h"
#include "ui_draw.h"

namespace plat::gdi {
namespace {

// Answers font enumeration from a list in memory instead of looking at installed fonts. The list
// starts as Defaults and SetFontFamilies can replace it; EnumFontFamiliesExW filters a copy by
// face name and character set, then calls back for each family left. g_lock guards the shared
// list, and callers of Families must hold it.
std::vector<FontFamilyEntry> Defaults() {
  const BYTE swiss = FF_SWISS | VARIABLE_PITCH, roman = FF_ROMAN | VARIABLE_PITCH,
             modern = FF_MODERN | FIXED_PITCH, deco = FF_DECORATIVE | VARIABLE_PITCH;
  return {{u"Arial", ANSI_CHARSET, swiss, TRUETYPE_FONTTYPE},
          {u"Courier New", ANSI_CHARSET, modern, TRUETYPE_FONTTYPE},
          {u"Microsoft Sans Serif", ANSI_CHARSET, swiss, TRUETYPE_FONTTYPE},
          {u"Segoe UI", ANSI_CHARSET, swiss, TRUETYPE_FONTTYPE},
          {u"Symbol", SYMBOL_CHARSET, deco, TRUETYPE_FONTTYPE},
          {u"Tahoma", ANSI_CHARSET, swiss, TRUETYPE_FONTTYPE},
          {u"Times New Roman", ANSI_CHARSET, roman, TRUETYPE_FONTTYPE},
          {u"Wingdings", SYMBOL_CHARSET, deco, TRUETYPE_FONTTYPE}};
}

std::mutex g_lock;
std::vector<FontFamilyEntry>& Families() {
  // Never freed, so the list stays usable while other static objects are destroyed at exit.
  static auto* f = new std::vector<FontFamilyEntry>(Defaults());
  return *f;
}

// Ignores case for ASCII letters only, and reads at most LF_FACESIZE characters of b, which may
// lack a terminator.
bool SameFace(const std::u16string& a, const WCHAR* b) {
  size_t i = 0;
  for (; i < a.size() && i < LF_FACESIZE && b[i]; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return i == a.size() && (i == LF_FACESIZE || !b[i]);
}

void Put(WCHAR* out, size_t max, const std::u16string& s) {
  // max includes the terminator and must be at least 1.
  size_t n = std::min(s.size(), max - 1);
  std::copy_n(s.begin(), n, out);
  out[n] = 0;
}

}  // namespace

void SetFontFamilies(std::vector<FontFamilyEntry> families) {
  std::lock_guard<std::mutex> guard(g_lock);
  Families() = families.empty() ? Defaults() : std::move(families);
}

}  // namespace plat::gdi

PLATAPI int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lf, FONTENUMPROCW fn, LPARAM lp, DWORD) {
  using namespace plat::gdi;
  if (!plat::gdi::client::DcOf(hdc) || !lf || !fn) return 0;
  std::vector<FontFamilyEntry> list;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // The copy lets the callback run without the lock, so it may enumerate again or call
    // SetFontFamilies without deadlock.
    list = Families();
  }
  // Stays 1 when no family matches, so only a callback's own zero, or the argument check above,
  // returns 0.
  int last = 1;
  for (const FontFamilyEntry& f : list) {
    if (lf->lfFaceName[0] && !SameFace(f.face, lf->lfFaceName)) continue;
    if (lf->lfCharSet != DEFAULT_CHARSET && lf->lfCharSet != f.charSet) continue;
    ENUMLOGFONTEXW elf{};
    elf.elfLogFont.lfHeight = 16;
    elf.elfLogFont.lfWeight = FW_NORMAL;
    elf.elfLogFont.lfCharSet = f.charSet;
    elf.elfLogFont.lfPitchAndFamily = f.pitchAndFamily;
    Put(elf.elfLogFont.lfFaceName, LF_FACESIZE, f.face);
    Put(elf.elfFullName, 64, f.face);
    Put(elf.elfStyle, 32, u"Regular");
    Put(elf.elfScript, 32, f.charSet == SYMBOL_CHARSET ? u"Symbol" : u"Western");
    NEWTEXTMETRICEXW tm{};
    tm.ntmTm.tmHeight = 16;
    tm.ntmTm.tmAscent = 13;
    tm.ntmTm.tmDescent = 3;
    tm.ntmTm.tmWeight = FW_NORMAL;
    tm.ntmTm.tmCharSet = f.charSet;
    // The low bit here means variable pitch, the reverse of FIXED_PITCH: Courier New goes from
    // 0x31 to 0x34, Arial from 0x22 to 0x25.
    tm.ntmTm.tmPitchAndFamily =
        BYTE((f.pitchAndFamily & 0xF0) | 0x04 | ((f.pitchAndFamily & 3) == FIXED_PITCH ? 0 : 1));
    tm.ntmTm.ntmSizeEM = 2048;
    last = fn(reinterpret_cast<const LOGFONTW*>(&elf), reinterpret_cast<const TEXTMETRICW*>(&tm), f.fontType,
              lp);
    if (!last) break;
  }
  return last;
}
