// Reading dialog templates: a header, then menu, class and title (each a
// string or 0xFFFF and an ordinal), the font when DS_SETFONT is set, then
// the items on DWORD boundaries, each with class, title and creation data.
#include "dialog_template.h"

#include <cstring>

namespace plat::user {
namespace {

// Every read stays within the bytes the template may occupy; strings and
// item counts also stop at a sane bound.
constexpr size_t kMaxItems = 1024;
constexpr size_t kMaxText = 4096;

struct Reader {
  const BYTE* base;
  size_t size;  // bytes the template may occupy
  size_t at = 0;
  bool ok = true;  // false once a read would pass the end

  bool Has(size_t n) {
    if (ok && at <= size && size - at >= n) return true;
    ok = false;
    return false;
  }
  WORD Word() {
    WORD v = 0;
    if (!Has(2)) return 0;
    std::memcpy(&v, base + at, 2);
    at += 2;
    return v;
  }
  DWORD Dword() {
    DWORD v = 0;
    if (!Has(4)) return 0;
    std::memcpy(&v, base + at, 4);
    at += 4;
    return v;
  }
  short Short() { return short(Word()); }
  void Align(size_t n) { at = (at + n - 1) / n * n; }
  bool Bytes(size_t n, std::vector<BYTE>* out) {
    if (!Has(n)) return false;
    out->assign(base + at, base + at + n);
    at += n;
    return true;
  }
  bool String(std::u16string* s) {
    s->clear();
    for (size_t i = 0; i < kMaxText; ++i) {
      WORD c = Word();
      if (!ok) return false;
      if (c == 0) return true;
      s->push_back(char16_t(c));
    }
    return false;
  }
  // A string, or 0xFFFF and an ordinal.
  bool StringOrOrdinal(std::u16string* s, WORD* ordinal) {
    *ordinal = 0;
    if (!Has(2)) return false;
    WORD first;
    std::memcpy(&first, base + at, 2);
    if (first == 0xFFFF) {
      at += 2;
      *ordinal = Word();
      s->clear();
      return ok;
    }
    return String(s);
  }
};

std::u16string AtomClass(WORD atom) {
  switch (atom) {
    case 0x80:
      return u"Button";
    case 0x81:
      return u"Edit";
    case 0x82:
      return u"Static";
    case 0x83:
      return u"ListBox";
    case 0x84:
      return u"ScrollBar";
    case 0x85:
      return u"ComboBox";
  }
  return u"";
}

bool ReadItem(Reader& r, bool ex, DialogItem* item) {
  r.Align(4);
  if (ex) {
    r.Dword();  // help id
    item->exStyle = r.Dword();
    item->style = r.Dword();
  } else {
    item->style = r.Dword();
    item->exStyle = r.Dword();
  }
  item->x = r.Short();
  item->y = r.Short();
  item->cx = r.Short();
  item->cy = r.Short();
  item->id = ex ? r.Dword() : r.Word();
  WORD ordinal;
  if (!r.StringOrOrdinal(&item->cls, &ordinal)) return false;
  if (ordinal) item->cls = AtomClass(ordinal);
  if (item->cls.empty()) return false;
  if (!r.StringOrOrdinal(&item->title, &item->titleOrdinal)) return false;
  WORD extra = r.Word();
  if (!r.ok) return false;
  if (extra) {
    // The count includes its own word in the classic form.
    size_t n = ex ? extra : (extra >= 2 ? extra - 2 : 0);
    if (!r.Bytes(n, &item->data)) return false;
  }
  return r.ok;
}

}  // namespace

bool ReadDialogTemplate(const void* tmpl, size_t size, DialogDesc* out) {
  if (!tmpl || !out) return false;
  *out = DialogDesc{};
  Reader r{static_cast<const BYTE*>(tmpl), size};
  WORD ver = r.Word(), sig = r.Word();
  bool ex = ver == 1 && sig == 0xFFFF;
  WORD count;
  r.at = 0;
  if (ex) {
    r.at = 4;
    r.Dword();  // help id
    out->exStyle = r.Dword();
    out->style = r.Dword();
  } else {
    out->style = r.Dword();
    out->exStyle = r.Dword();
  }
  count = r.Word();
  out->x = r.Short();
  out->y = r.Short();
  out->cx = r.Short();
  out->cy = r.Short();
  if (!r.ok || count > kMaxItems) return false;
  std::u16string menu;
  WORD ordinal;
  if (!r.StringOrOrdinal(&menu, &ordinal)) return false;
  if (!r.StringOrOrdinal(&out->cls, &ordinal)) return false;
  if (ordinal) out->cls = AtomClass(ordinal);
  if (!r.String(&out->title)) return false;
  if (out->style & DS_SETFONT) {
    out->pointSize = r.Word();
    if (ex) {
      out->weight = r.Word();
      out->italic = BYTE(r.Word() & 0xFF);  // italic, then the character set
    }
    if (!r.ok || !r.String(&out->face)) return false;
  }
  for (WORD i = 0; i < count; ++i) {
    DialogItem item;
    if (!ReadItem(r, ex, &item)) return false;
    out->items.push_back(std::move(item));
  }
  return true;
}

}  // namespace plat::user
