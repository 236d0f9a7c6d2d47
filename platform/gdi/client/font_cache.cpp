// Fonts: LOGFONTW requests onto the installed outline fonts, glyphs rendered
// with FreeType at device resolution as 1-bit GLYPHBITS.
#include <ft2build.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "client.h"

namespace plat::gdi::client {

struct FontFace {
  FT_Face face = nullptr;
  LONG ascent = 0;
  std::map<HGLYPH, std::vector<BYTE>> bits;  // each holds a GLYPHBITS
  FONTOBJ* fontObject = nullptr;
  std::mutex lock;
  ~FontFace() {
    if (fontObject) DeleteFontObject(fontObject);
    if (face) FT_Done_Face(face);
  }
};

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
// Metric twins of Times, Helvetica and Courier: text set for those faces
// keeps its line lengths. DejaVu stands in where they are not installed.
constexpr const char* kMetricFontDir = "/usr/share/fonts/truetype/liberation2/";

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return lib;
}

std::string Lower(const WCHAR* name) {
  std::string s;
  for (int i = 0; i < LF_FACESIZE && name[i]; ++i) s += name[i] < 0x80 ? char(std::tolower(name[i])) : '?';
  return s;
}

bool Has(const std::string& s, const char* part) {
  return s.find(part) != std::string::npos;
}

// Times-like names take the serif family, Courier-like ones the mono family,
// everything else the sans family; the metric twins come first.
std::string FontFile(const LOGFONTW& lf) {
  std::string name = Lower(lf.lfFaceName);
  bool mono = Has(name, "courier") || Has(name, "mono") || Has(name, "consol");
  bool serif =
      !mono && (Has(name, "times") || Has(name, "serif") || Has(name, "roman") || Has(name, "georgia"));
  bool bold = lf.lfWeight >= 600 || Has(name, "bold");
  bool italic = lf.lfItalic || Has(name, "italic") || Has(name, "oblique");
  std::string metric = std::string(kMetricFontDir) +
                       (mono    ? "LiberationMono-"
                        : serif ? "LiberationSerif-"
                                : "LiberationSans-") +
                       (bold && italic ? "BoldItalic"
                        : bold         ? "Bold"
                        : italic       ? "Italic"
                                       : "Regular") +
                       ".ttf";
  if (access(metric.c_str(), R_OK) == 0) return metric;
  std::string file = mono ? "DejaVuSansMono" : serif ? "DejaVuSerif" : "DejaVuSans";
  if (bold || italic) file += "-";
  if (bold) file += "Bold";
  if (italic) file += serif ? "Italic" : "Oblique";
  return std::string(kFontDir) + file + ".ttf";
}

GLYPHBITS* Produce(void* context, HGLYPH hg) {
  auto* f = static_cast<FontFace*>(context);
  std::lock_guard<std::mutex> guard(f->lock);
  auto it = f->bits.find(hg);
  if (it != f->bits.end()) return reinterpret_cast<GLYPHBITS*>(it->second.data());
  if (FT_Load_Glyph(f->face, hg, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return nullptr;
  FT_GlyphSlot slot = f->face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  LONG cx = LONG(bm.width), cy = LONG(bm.rows);
  LONG stride = (cx + 7) / 8;
  std::vector<BYTE> buf(offsetof(GLYPHBITS, aj) + std::max<size_t>(size_t(stride) * cy, 4), 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(buf.data());
  gb->ptlOrigin = POINTL{slot->bitmap_left, -slot->bitmap_top};
  gb->sizlBitmap = SIZEL{cx, cy};
  for (LONG y = 0; y < cy; ++y) {
    const BYTE* row = bm.buffer + y * bm.pitch;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      std::memcpy(gb->aj + y * stride, row, size_t(stride));
    } else {
      for (LONG x = 0; x < cx; ++x)
        if (row[x] >= 128) gb->aj[y * stride + x / 8] |= BYTE(0x80 >> (x % 8));
    }
  }
  auto& slotBuf = f->bits[hg] = std::move(buf);
  return reinterpret_cast<GLYPHBITS*>(slotBuf.data());
}

}  // namespace

std::shared_ptr<FontFace> RealizeFont(const LOGFONTW& lf) {
  // Realized fonts are kept by file and height: a page sets the same few
  // fonts again and again.
  static std::mutex libLock;
  // Never destroyed: the faces outlive every engine object at exit.
  static auto& realized = *new std::map<std::pair<std::string, LONG>, std::shared_ptr<FontFace>>;
  std::lock_guard<std::mutex> guard(libLock);
  FT_Library lib = Library();
  if (!lib) return nullptr;
  std::string file = FontFile(lf);
  auto key = std::make_pair(file, lf.lfHeight);
  auto known = realized.find(key);
  if (known != realized.end()) return known->second;
  if (realized.size() >= 64) realized.clear();
  auto f = std::make_shared<FontFace>();
  if (FT_New_Face(lib, file.c_str(), 0, &f->face) != 0) return nullptr;
  FT_Face face = f->face;
  LONG h = lf.lfHeight == 0 ? 16 : lf.lfHeight;
  // A negative height is the em height; a positive one the cell height.
  FT_F26Dot6 em = h < 0
                      ? FT_F26Dot6(-h) * 64
                      : FT_F26Dot6(double(h) * 64 * face->units_per_EM / (face->ascender - face->descender));
  if (FT_Set_Char_Size(face, 0, std::max<FT_F26Dot6>(em, 64), 72, 72) != 0) return nullptr;
  f->ascent = LONG((face->size->metrics.ascender + 63) >> 6);
  ULONG cxMax = ULONG((face->size->metrics.max_advance + 63) >> 6);
  f->fontObject = CreateFontObject(Produce, f.get(), cxMax, FO_TYPE_TRUETYPE);
  if (!f->fontObject) return nullptr;
  realized[key] = f;
  return f;
}

LONG FontAscent(const FontFace* face) {
  return face->ascent;
}
FONTOBJ* FaceFontObject(FontFace* face) {
  return face->fontObject;
}

bool LayoutRun(FontFace* f, const char16_t* text, UINT count, bool glyphIndices, const INT* lpDx, LONG x,
               LONG y, std::vector<Glyph>* out, RECTL* box) {
  std::lock_guard<std::mutex> guard(f->lock);
  FT_Face face = f->face;
  FT_Pos pen = 0;  // 26.6 advance from x
  LONG left = x, right = x;
  for (UINT i = 0; i < count; ++i) {
    FT_UInt gi = glyphIndices ? FT_UInt(text[i]) : FT_Get_Char_Index(face, text[i]);
    LONG at = x + LONG((pen + 32) >> 6);
    out->push_back(Glyph{HGLYPH(gi), POINTL{at, y}});
    if (lpDx) {
      pen += FT_Pos(lpDx[i]) * 64;
    } else {
      if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT) != 0) return false;
      pen += face->glyph->advance.x;
    }
    right = std::max(right, x + LONG((pen + 63) >> 6));
  }
  LONG asc = f->ascent;
  LONG desc = LONG((-face->size->metrics.descender + 63) >> 6);
  *box = RECTL{left, y - asc, right, y + desc};
  return true;
}

}  // namespace plat::gdi::client
