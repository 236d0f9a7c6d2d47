/*
 * Turns the working DEVMODE into a few labelled lines of text and puts them in the settings
 * summary control. The caller's part bits choose the lines; small lookup functions map source,
 * colour and quality values to string ids, and the text comes from the string module. Nothing here
 * changes the DEVMODE, so a refresh can be repeated freely after each edit.
 */
#include <string>
#include <vector>

#include "driverdata/model_lookups.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/devmode_fields.h"
#include "ui_pages/dialog_helpers.h"

using namespace pages;

namespace {

constexpr int kLabelCch = 128;
constexpr DWORD kCapsDuplex = 0x20;
constexpr DWORD kCapsFast600 = 0x2000;

std::u16string Text(const PropertySheetContext* ctx, UINT id) {
  // The zeroed buffer yields an empty string when the load writes nothing, so a missing label
  // still gives a line.
  WCHAR buffer[kLabelCch] = {};
  LoadLocalizedString(ctx->hStringModule, id, buffer, kLabelCch);
  return std::u16string(buffer);
}

UINT SourceStringId(const PropertySheetContext* ctx, int source) {
  // Both ranges run on without a gap: 520 gives 9808, 521 gives 9809 and 525 gives 9813. Ids above
  // 525 fall back to 2103.
  if (source >= 512) {
    if (source <= 520) return UINT(9800 + source - 512);
    if (source <= 525) return UINT(9809 + source - 521);
    return 2103;
  }
  switch (source) {
    case 1:
      return (ctx->modelCaps.dwCapabilities & kCapsDuplex) ? 206 : 2103;
    case 4:
    case 258:
      return 2105;
    case 7:
      return 2112;
    case 257:
      return 2108;
    case 259:
      return 2104;
    case 260:
      return 2107;
    case 261:
      return 2110;
    case 262:
      return 2111;
  }
  return 2103;
}

UINT ColorStringId(const DriverDevmode* dm) {
  if (ColorEnabled(dm) == 0) return 5901;
  switch (ColorMode(dm)) {
    case 0:
      return 5900;
    case 1:
      return 5902;
    case 2:
      return 5903;
  }
  return 5904;
}

UINT QualityStringId(const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  int r = GetQualityDpi(&ctx->modelCaps, dm->dm.dmPrintQuality);
  int f = GetQualityFlags(&ctx->modelCaps, dm->dm.dmPrintQuality, dm->UDUiQuality);
  if (r == 300) return ((ctx->modelCaps.dwCapabilities & kCapsFast600) && (f & 0x20)) ? 8006 : 2402;
  // The first matching flag wins, so the order matters: flags 0x22 at 600 give 8001, not 8302.
  if (r == 600 || r == 1200) {
    if (f & 0x40) return 8300;
    if (f & 0x20) return 8001;
    if (f & 0x2) return 8302;
    if (f & 0x1) return 8002;
  }
  return 2404;
}

std::u16string SummaryText(const PropertySheetContext* ctx, UINT parts) {
  const DriverDevmode* dm = ctx->pdmWorking;
  std::vector<std::u16string> lines;
  if (parts & SUMMARY_PAPER) {
    WCHAR paper[SUMMARY_CCH] = {};
    FormatPaperSizeText(ctx, FALSE, paper, SUMMARY_CCH);
    lines.push_back(Text(ctx, 9100) + paper);
    lines.push_back(Text(ctx, 9101) + Text(ctx, SourceStringId(ctx, dm->dm.dmDefaultSource)));
    int mediaRow = FindMediaTypeIndex(&ctx->modelCaps, MediaType(dm));
    lines.push_back(Text(ctx, 9102) + Text(ctx, UINT(GetMediaTypeStringId(&ctx->modelCaps, mediaRow))));
  }
  if (parts & SUMMARY_COLOR) lines.push_back(Text(ctx, 9103) + Text(ctx, ColorStringId(dm)));
  if (parts & SUMMARY_QUALITY) lines.push_back(Text(ctx, 9104) + Text(ctx, QualityStringId(ctx)));
  std::u16string text;
  // The separator goes before each line but the first, so the text has no trailing line break.
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? u"\r\n" : u"") + lines[i];
  return text;
}

}  // namespace

void FormatSettingsSummary(const PropertySheetContext* ctx, UINT parts, LPWSTR out, int cchOut) {
  // A negative count must stop here, because the cast to size_t below would make it huge.
  if (!out || cchOut <= 0) return;
  CopyBoundedText(out, SummaryText(ctx, parts).c_str(), size_t(cchOut));
}

// Replaces the whole control text, so parts not asked for disappear from it.
void UpdateSettingsSummary(HWND hDlg, PropertySheetContext* ctx, UINT parts) {
  WCHAR text[SUMMARY_CCH];
  FormatSettingsSummary(ctx, parts, text, SUMMARY_CCH);
  SetDlgItemTextW(hDlg, IDC_SETTINGS_SUMMARY, text);
}
