/*
 * Builds the line of text that describes the paper chosen in the working devmode, then copies it
 * to a caller's buffer or sets it on a dialog control. Both public functions go through PaperText,
 * which finds the paper's table row and picks one of two forms: a single paper description, or
 * "paper -> output paper" with an optional percentage. User papers have no row of their own, so
 * their text comes from the user paper list by id.
 */
#include <string>

#include "driverdata/common_tables.h"
#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/devmode_fields.h"
#include "ui_pages/dialog_helpers.h"

using namespace pages;

namespace {

constexpr int kPaperNameCch = 64;
constexpr int kOutputPaperTurned = 69;

bool FinisherInstalled(const DriverDevmode* dm) {
  return (dm->DeviceOption & DEVOPT_FINISHER) != 0;
}

// The user paper's name, empty when the list lacks it.
std::u16string UserPaperName(const PropertySheetContext* ctx, int id) {
  UserPaperRecord record{};
  if (QueryUserPaperList(&ctx->modelCaps, UPQ_RECORD | UPQ_ALSO_OUTSIDE, &record, sizeof record, id,
                         FinisherInstalled(ctx->pdmWorking), ctx->hStringModule) < 0)
    return std::u16string();
  // A terminator is forced into the last place, so the string built from the field cannot run past
  // it.
  record.name[USER_PAPER_NAME_CCH - 1] = 0;
  return std::u16string(record.name);
}

std::u16string UserPaperText(const PropertySheetContext* ctx, int id) {
  WCHAR text[UPQ_TEXT_CCH] = {};
  if (QueryUserPaperList(&ctx->modelCaps, UPQ_TEXT | UPQ_ALSO_OUTSIDE, text, sizeof text, id,
                         FinisherInstalled(ctx->pdmWorking), ctx->hStringModule) < 0)
    return std::u16string();
  text[UPQ_TEXT_CCH - 1] = 0;
  return std::u16string(text);
}

// A listed paper's second name, or a user paper's name.
std::u16string SecondName(const PropertySheetContext* ctx, int id, int row) {
  if (row == -2) return UserPaperName(ctx, id);
  WCHAR name[kPaperNameCch] = {};
  LoadPaperNameString(ctx->hStringModule, &ctx->modelCaps, row, name, sizeof name);
  return std::u16string(name);
}

std::u16string Number(unsigned value) {
  std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

std::u16string ScaleText(const DriverDevmode* dm) {
  // Read through WORD, a size above 32767 stays positive. A zero size leaves before it can become
  // a divisor.
  unsigned paperW = WORD(dm->dm.dmPaperWidth), paperL = WORD(dm->dm.dmPaperLength);
  if (paperW == 0 || paperL == 0) return std::u16string();
  unsigned outW = WORD(OutputPaperWidth(dm)), outL = WORD(OutputPaperLength(dm));
  if (OutputPaper(dm) == kOutputPaperTurned) std::swap(outW, outL);
  // The smaller ratio wins, so the whole page fits both ways. Paper 2159 x 2794 onto output 2100 x
  // 2970 gives 106 by length and 97 by width, so 97% is shown; fractions are dropped.
  unsigned byLength = outL * 100 / paperL, byWidth = outW * 100 / paperW;
  return u" ( " + Number(byLength < byWidth ? byLength : byWidth) + u"% ) ";
}

std::u16string PaperText(const PropertySheetContext* ctx, bool withScale) {
  const DriverDevmode* dm = ctx->pdmWorking;
  const ModelCapabilityRecord* cap = &ctx->modelCaps;
  int id = dm->dm.dmPaperSize;
  int row = FindPaperIndex(cap, id, FinisherInstalled(dm));
  if (row == -1) row = 0;
  // Row -2 marks a user paper, which borrows the custom paper's row for the mask test. That lookup
  // can fail too, hence the maskRow >= 0 check below.
  int maskRow = row == -2 ? FindPaperIndex(cap, PAPER_ID_CUSTOM, FinisherInstalled(dm)) : row;
  bool viaOutput = (OutputPaperFlags(dm) & OUTPUT_FIT_TO_PAGE) ||
                   (maskRow >= 0 && (GetPaperSourceMask(cap, maskRow) & PAPER_MASK_OUTPUT_PAPER));
  if (viaOutput) {
    int outId = OutputPaper(dm);
    int outRow = FindPaperIndex(cap, outId, FinisherInstalled(dm));
    // An output paper without a row falls back to the row in PaperOrder, and the id is replaced
    // with it so that both name the same paper.
    if (outRow == -1) {
      outRow = cap->PaperOrder;
      outId = GetPaperIdAt(cap, outRow);
    }
    std::u16string text = SecondName(ctx, id, row) + u" -> " + SecondName(ctx, outId, outRow);
    return withScale ? text + ScaleText(dm) : text;
  }
  if (row == -2) return UserPaperText(ctx, id);
  WCHAR name[kPaperNameCch] = {};
  FormatPaperName(cap, row, name, sizeof name, CustomPaperWidth(dm), CustomPaperLength(dm), dm->UDDispType,
                  ctx->hStringModule);
  return std::u16string(name);
}

}  // namespace

void FormatPaperSizeText(const PropertySheetContext* ctx, BOOL withScale, LPWSTR out, int cchOut) {
  if (!out || cchOut <= 0) return;
  CopyBoundedText(out, PaperText(ctx, withScale != FALSE).c_str(), size_t(cchOut));
}

void UpdatePaperSizeText(HWND hDlg, PropertySheetContext* ctx) {
  SetDlgItemTextW(hDlg, IDC_PAPER_SIZE_TEXT, PaperText(ctx, true).c_str());
}
