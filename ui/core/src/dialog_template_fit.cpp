// Whether a dialog template from a resource module lies wholly within its
// resource: the header, menu, class, title and font, then every item on its
// DWORD boundary with its class, title and creation data. The modules come
// from outside the package, so nothing is handed to the dialog manager
// before it has been walked within the resource's size.
#include <cstring>

#include "ui_core/resource_modules.h"

namespace {

constexpr size_t kClassicHeader = 18;  // style, exStyle, cdit, x, y, cx, cy
constexpr size_t kExtendedHeader = 26;  // dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y, cx, cy
constexpr size_t kClassicItem = 18;     // style, exStyle, x, y, cx, cy, id (WORD)
constexpr size_t kExtendedItem = 24;    // helpID, exStyle, style, x, y, cx, cy, id (DWORD)
constexpr WORD kOrdinalMark = 0xFFFF;

class TemplateWalk {
 public:
  TemplateWalk(const BYTE* bytes, size_t size) : bytes_(bytes), size_(size) {}

  bool Skip(size_t n) {
    if (at_ > size_ || size_ - at_ < n) return false;
    at_ += n;
    return true;
  }
  bool Word(WORD* v) { return WordAt(at_, v) && Skip(2); }
  bool WordAt(size_t offset, WORD* v) const {
    if (offset > size_ || size_ - offset < 2) return false;
    std::memcpy(v, bytes_ + offset, 2);
    return true;
  }
  bool DwordAt(size_t offset, DWORD* v) const {
    if (offset > size_ || size_ - offset < 4) return false;
    std::memcpy(v, bytes_ + offset, 4);
    return true;
  }
  // A text ended by its NUL.
  bool Text() {
    for (WORD c = 1; c != 0;)
      if (!Word(&c)) return false;
    return true;
  }
  // A text, or the ordinal mark and the ordinal.
  bool TextOrOrdinal() {
    WORD first = 0;
    if (!WordAt(at_, &first)) return false;
    return first == kOrdinalMark ? Skip(4) : Text();
  }
  void AlignToDword() { at_ = (at_ + 3) & ~size_t(3); }

 private:
  const BYTE* bytes_;
  size_t size_;
  size_t at_ = 0;
};

// Creation data: the count is in bytes; the classic form counts its own word.
bool SkipCreationData(TemplateWalk& w, bool extended) {
  WORD extra = 0;
  if (!w.Word(&extra)) return false;
  const size_t n = extended ? extra : (extra >= 2 ? extra - 2u : 0u);
  return w.Skip(n);
}

bool ItemFits(TemplateWalk& w, bool extended) {
  w.AlignToDword();
  return w.Skip(extended ? kExtendedItem : kClassicItem) && w.TextOrOrdinal() && w.TextOrOrdinal() &&
         SkipCreationData(w, extended);
}

}  // namespace

BOOL DialogTemplateFits(const void* tmpl, DWORD size) {
  if (!tmpl) return FALSE;
  TemplateWalk w(static_cast<const BYTE*>(tmpl), size);
  WORD version = 0, signature = 0;
  if (!w.WordAt(0, &version) || !w.WordAt(2, &signature)) return FALSE;
  const bool extended = version == 1 && signature == kOrdinalMark;
  DWORD style = 0;
  WORD items = 0;
  if (!w.DwordAt(extended ? 12 : 0, &style) || !w.WordAt(extended ? 16 : 8, &items)) return FALSE;
  if (!w.Skip(extended ? kExtendedHeader : kClassicHeader)) return FALSE;
  if (!w.TextOrOrdinal() || !w.TextOrOrdinal() || !w.Text()) return FALSE;  // menu, class, title
  if (style & DS_SETFONT) {
    // Point size; the extended form adds weight, italic and character set.
    if (!w.Skip(extended ? 6 : 2) || !w.Text()) return FALSE;
  }
  for (WORD i = 0; i < items; ++i)
    if (!ItemFits(w, extended)) return FALSE;
  return TRUE;
}
