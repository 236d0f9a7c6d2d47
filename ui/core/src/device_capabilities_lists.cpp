// The paper and bin lists of DrvDeviceCapabilities. Every list counts
// exactly the rows it writes, so a size query and the fill agree.
#include <cstring>

#include "driverdata/common_tables.h"
#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"
#include "ui_core/device_capabilities.h"
#include "ui_core/process_state.h"

namespace {

constexpr int kAutomaticSource = 7;
constexpr int kFeederSource = 258;
constexpr WORD kFeederFitted = 0x100;
constexpr int kPaperNameBytes = CAPS_PAPER_NAME_CCH * sizeof(WCHAR);
constexpr int kBinNameBytes = CAPS_BIN_NAME_CCH * sizeof(WCHAR);

int ListCount(SHORT n, int max) {
  return n < 0 ? 0 : (n > max ? max : n);
}

// A finisher leaves out papers that reach none of its outputs.
bool PaperOffered(const CapabilityCall* call, int row) {
  if (!call->finisherInstalled) return true;
  return (GetPaperSourceMask(&call->caps, row) & CAPS_FINISHER_OUTPUT_MASK) != 0;
}

// The rows the setup page lists: a row naming no paper of the paper table
// (id 0) is not a paper, and paper 264 is never reported.
bool PaperListed(const CapabilityCall* call, int row) {
  if (!PaperOffered(call, row)) return false;
  int id = GetPaperIdAt(&call->caps, row);
  return id != 0 && id != CAPS_HIDDEN_PAPER;
}

void WritePaperRow(const CapabilityCall* call, int row, WORD iDevCap, BYTE* out, int index) {
  const DriverDevmode& dm = call->dm;
  switch (iDevCap) {
    case DC_PAPERS: {
      WORD id = WORD(GetPaperIdAt(&call->caps, row));
      std::memcpy(out + index * sizeof(WORD), &id, sizeof id);
      break;
    }
    case DC_PAPERSIZE: {
      SHORT w = 0, l = 0;
      const PaperRecord* r = PaperRecordAtRow(&call->caps, row);
      if (r && (r->wFlags & PAPER_FLAG_SIZE_FORMAT)) {
        w = dm.wCustomWidth;
        l = dm.wCustomLength;
      } else {
        GetPaperSizeTenthMm(&call->caps, row, &w, &l);
      }
      POINT pt{w, l};
      std::memcpy(out + index * sizeof(POINT), &pt, sizeof pt);
      break;
    }
    default: {
      auto* slot = reinterpret_cast<LPWSTR>(out + index * kPaperNameBytes);
      std::memset(slot, 0, kPaperNameBytes);
      FormatPaperName(&call->caps, row, slot, kPaperNameBytes, dm.wCustomWidth, dm.wCustomLength,
                      dm.UDDispType, call->hStrings);
      break;
    }
  }
}

int UserPaperKind(WORD iDevCap, int* perRecord) {
  switch (iDevCap) {
    case DC_PAPERS:
      *perRecord = sizeof(WORD);
      return UPQ_ID;
    case DC_PAPERSIZE:
      *perRecord = sizeof(POINT);
      return UPQ_SIZE32;
    default:
      *perRecord = kPaperNameBytes;
      return UPQ_TEXT;
  }
}

// The user-defined papers within the model's limits, appended behind the
// model's rows. The caller holds the list, so count and fill agree.
int AppendUserPapers(const CapabilityCall* call, WORD iDevCap, BYTE* out) {
  WORD visited = 0;
  LONG first = QueryUserPaperList(&call->caps, UPQ_VISITED, &visited, sizeof visited, 0,
                                  call->finisherInstalled, call->hStrings);
  if (first < 0 || visited == 0xFFFF || visited == 0) return 0;
  if (!out) return visited;
  int perRecord = 0;
  int kind = UserPaperKind(iDevCap, &perRecord);
  LONG written = QueryUserPaperList(&call->caps, kind, out, DWORD(visited) * DWORD(perRecord), 0,
                                    call->finisherInstalled, call->hStrings);
  return written < 0 ? 0 : int(written);
}

}  // namespace

DWORD AnswerPaperList(const CapabilityCall* call, WORD iDevCap, PVOID pvOut) {
  ReloadUserPaperList();
  auto* out = static_cast<BYTE*>(pvOut);
  int written = 0;
  int rows = ListCount(call->caps.nPapers, MODEL_PAPER_LIST_MAX);
  for (int row = 0; row < rows; ++row) {
    if (!PaperListed(call, row)) continue;
    if (out) WritePaperRow(call, row, iDevCap, out, written);
    ++written;
  }
  DWORD cbBlock = 0;
  if (LockUserPaperList(&cbBlock)) {
    int perRecord = 0;
    UserPaperKind(iDevCap, &perRecord);
    written += AppendUserPapers(call, iDevCap, out ? out + written * perRecord : nullptr);
    UnlockUserPaperList();
  }
  return DWORD(written);
}

namespace {

// Optional sources need their trays: 258 the feeder, 259..262 the first to
// fourth optional tray.
bool SourceFitted(int id, WORD sourceOption) {
  int trays = sourceOption & 0xFF;
  switch (id) {
    case kFeederSource:
      return (sourceOption & kFeederFitted) != 0;
    case 259:
      return trays >= 1;
    case 260:
      return trays >= 2;
    case 261:
      return trays >= 3;
    case 262:
      return trays >= 4;
    default:
      return true;
  }
}

void WriteBin(BYTE* out, int index, WORD iDevCap, WORD id, LPCWSTR name) {
  if (iDevCap == DC_BINS) {
    std::memcpy(out + index * sizeof(WORD), &id, sizeof id);
    return;
  }
  auto* slot = reinterpret_cast<LPWSTR>(out + index * kBinNameBytes);
  std::memset(slot, 0, kBinNameBytes);
  for (int i = 0; i + 1 < CAPS_BIN_NAME_CCH && name[i]; ++i) slot[i] = name[i];
}

}  // namespace

DWORD AnswerBinList(const CapabilityCall* call, WORD iDevCap, PVOID pvOut) {
  auto* out = static_cast<BYTE*>(pvOut);
  const ModelCapabilityRecord* caps = &call->caps;
  int written = 0;
  WCHAR name[CAPS_BIN_NAME_CCH];
  int sources = ListCount(caps->nSources, MODEL_LIST_MAX);
  // The automatic bin first, then the fitted sources in list order.
  for (int pass = 0; pass < 2; ++pass) {
    for (int row = 0; row < sources; ++row) {
      int id = GetSourceIdAt(caps, row);
      if ((id == kAutomaticSource) != (pass == 0)) continue;
      if (!SourceFitted(id, call->dm.SourceOption)) continue;
      if (out) {
        name[0] = 0;
        CopySourceName(caps, row, name, sizeof name);
        WriteBin(out, written, iDevCap, WORD(id), name);
      }
      ++written;
    }
  }
  int types = ListCount(caps->nPaperTypes, MODEL_LIST_MAX);
  for (int row = 0; row < types; ++row) {
    if (out) {
      name[0] = 0;
      CopyPaperTypeName(caps, row, name, sizeof name);
      WriteBin(out, written, iDevCap, WORD(GetPaperTypeIdAt(caps, PAPER_TYPE_ROW_BASE + row)), name);
    }
    ++written;
  }
  return DWORD(written);
}
