/*
 * Loads names from string resources into the shared paper, source and paper type tables, and forms
 * the text for one row of a model's paper list. Strings come through the services of
 * GetDriverDataHost. LoadAllPaperTable clears the paper records and sets their string ids, so
 * LoadPaperNames must run after it. The two functions that return a paper's text find the record
 * through PaperRecordAtRow and return its paper id, or 0 when there is none.
 */
#include <string>

#include "driverdata/common_tables.h"
#include "driverdata/host.h"
#include "driverdata/numbers.h"
#include "wstr.h"

namespace {

int LoadText(HMODULE hModule, UINT id, LPWSTR out, int cch) {
  const InterfaceServices& s = GetDriverDataHost().services;
  // Without the service the buffer stays as it was, which is why callers clear theirs beforehand.
  if (!s.LoadLocalizedString) return 0;
  return s.LoadLocalizedString(hModule, id, out, cch);
}

HMODULE CurrentStringModule() {
  const InterfaceServices& s = GetDriverDataHost().services;
  return s.StringResourceModule ? s.StringResourceModule() : nullptr;
}

// Takes tenths of a millimetre. For inches it rounds to hundredths: 2970 gives 2971270 / 2540 =
// 1169, shown as 11.69; in millimetres it is 297.0.
std::u16string Measure(int tenthMm, bool inch) {
  WCHAR text[24];
  if (inch)
    FormatScaledNumber(text, 24, (tenthMm * 1000 + 1270) / 2540, 2);
  else
    FormatScaledNumber(text, 24, tenthMm, 1);
  return std::u16string(dd::View(text));
}

// Fills the first two placeholders ("%d" or "%s") of a size-format name;
// "%%" stands for "%", everything else is taken as it stands.
std::u16string FillSizeFormat(std::u16string_view name, const std::u16string& width, const std::u16string& length) {
  std::u16string out;
  int used = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == u'%' && i + 1 < name.size()) {
      WCHAR c = name[i + 1];
      // Width goes first, length second; a third placeholder is copied unchanged.
      if ((c == u'd' || c == u's') && used < 2) {
        out += used == 0 ? width : length;
        ++used;
        ++i;
        continue;
      }
      if (c == u'%') {
        out += u'%';
        ++i;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

}  // namespace

void LoadPaperNames() {
  HMODULE hModule = CurrentStringModule();
  for (PaperRecord& r : g_PaperTable.records)
    if (r.wStringId) LoadText(hModule, UINT(r.wStringId), r.szName, PAPER_NAME_CCH);
}

void LoadSourceNames() {
  HMODULE hModule = CurrentStringModule();
  for (SourceEntry& e : g_SourceTable)
    if (e.wStringId) LoadText(hModule, UINT(e.wStringId), e.szName, 24);
  // The unit has a fixed fallback, so it is not left empty when the string fails to load.
  if (LoadText(hModule, IDS_METRIC_UNIT, g_szMetricUnit, 32) <= 0) dd::CopyCut(g_szMetricUnit, 32, u"mm");
}

void LoadPaperTypeNames() {
  HMODULE hModule = CurrentStringModule();
  for (PaperTypeEntry& e : g_PaperTypeTable) LoadText(hModule, UINT(e.wStringId), e.szName, 24);
}

const PaperRecord* PaperRecordAtRow(const ModelCapabilityRecord* cap, int row) {
  if (!cap) return nullptr;
  int count = cap->nPapers;
  if (count > MODEL_PAPER_LIST_MAX) count = MODEL_PAPER_LIST_MAX;
  // A row outside the list means the model's default paper. That order may be a user paper id and
  // so lie outside the list too, hence the second test.
  if (row < 0 || row >= count) row = cap->PaperOrder;
  if (row < 0 || row >= count) return nullptr;
  LONG index = cap->aPaperList[row];
  if (index < 0 || index >= PAPER_TABLE_SIZE) return nullptr;
  return &g_PaperTable.records[index];
}

int FormatPaperName(const ModelCapabilityRecord* cap, int row, LPWSTR out, DWORD cbOut, int width, int length,
                    BOOL fInch, HMODULE hStringModule) {
  // The size comes in bytes, while the copies count characters.
  DWORD cchOut = cbOut / sizeof(WCHAR);
  if (out && cchOut) out[0] = 0;
  const PaperRecord* r = PaperRecordAtRow(cap, row);
  if (!r) return 0;
  size_t n = 0;
  while (n < PAPER_NAME_CCH && r->szName[n]) ++n;
  // The length was limited to the array, so a name without a NUL is not read past its end.
  std::u16string_view name(r->szName, n);
  if (r->wFlags & PAPER_FLAG_SIZE_FORMAT) {
    bool inch = fInch != FALSE;
    std::u16string text = FillSizeFormat(name, Measure(width, inch), Measure(length, inch));
    WCHAR unit[32] = {};
    LoadText(hStringModule, inch ? IDS_UNIT_INCH : IDS_UNIT_MM, unit, 32);
    text += dd::View(unit);
    dd::CopyCut(out, cchOut, text);
  } else {
    dd::CopyCut(out, cchOut, name);
  }
  return r->wPaperId;
}

// Uses the record's second string id and loads the text afresh from the given module, not from the
// stored name.
int LoadPaperNameString(HMODULE hStringModule, const ModelCapabilityRecord* cap, int row, LPWSTR out, DWORD cbOut) {
  DWORD cchOut = cbOut / sizeof(WCHAR);
  if (out && cchOut) out[0] = 0;
  const PaperRecord* r = PaperRecordAtRow(cap, row);
  if (!r) return 0;
  WCHAR name[64] = {};
  LoadText(hStringModule, UINT(r->wSecondStringId), name, 64);
  dd::CopyCut(out, cchOut, dd::View(name));
  return r->wPaperId;
}
