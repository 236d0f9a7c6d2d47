// Documents of a printer whose job-information watermark is off spool under
// a marked name; the caller's DOCINFOW gets its own name back at
// STARTDOCPOST.
#include <cstring>

#include "ui_core/document_events.h"
#include "ui_core/process_state.h"

// Shared by the process and used under DriverLock. A non-null hPrinter marks a slot as taken, and
// a taken slot owns its replacement block.
DocumentNameSlot DocumentNameSlots[DOCUMENT_NAME_SLOTS];

namespace {

constexpr WCHAR kMarkPrefix[] = u"WMオフ/";

// The zeroed block supplies the terminator, and GMEM_FIXED makes the handle usable as the pointer.
// The prefix has 5 characters, so a name of 5 needs 5 + 5 + 1 = 11 WCHARs; a null name yields the
// bare prefix.
HGLOBAL ComposeMarkedName(LPCWSTR name) {
  int prefix = lstrlenW(kMarkPrefix);
  int length = name ? lstrlenW(name) : 0;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, SIZE_T(prefix + length + 1) * sizeof(WCHAR));
  if (!block) return nullptr;
  auto* text = static_cast<WCHAR*>(static_cast<void*>(block));
  std::memcpy(text, kMarkPrefix, prefix * sizeof(WCHAR));
  if (length) std::memcpy(text + prefix, name, length * sizeof(WCHAR));
  return block;
}

// The caller holds DriverLock. On success the slot takes over the name block; null means the
// caller keeps it.
DocumentNameSlot* TakeFreeSlot(HANDLE hPrinter, HDC hdc, DOCINFOW* pdi, HGLOBAL name) {
  for (DocumentNameSlot& slot : DocumentNameSlots) {
    if (slot.hPrinter) continue;
    slot = DocumentNameSlot{hPrinter, hdc, pdi, pdi->lpszDocName, name};
    return &slot;
  }
  return nullptr;
}

}  // namespace

void RenameDocumentForAddOn(HANDLE hPrinter, HDC hdc, LPCWSTR printerName, LPCWSTR model, DOCINFOW* pdi) {
  if (!pdi || !hPrinter) return;
  HMODULE addOn = LoadJobInfoWmkAddOn(hPrinter, model);
  if (!addOn) return;
  using PfnIsWmkOn = BOOL(WINAPI*)(LPCWSTR);
  auto isOn = reinterpret_cast<PfnIsWmkOn>(GetProcAddress(addOn, "JobInfoWMK_IsJobInfoWMK_ONW"));
  // Without the export, or with any answer but 0, the document keeps its name.
  if (isOn && isOn(printerName) == 0) {
    HGLOBAL name = ComposeMarkedName(pdi->lpszDocName);
    EnterCriticalSection(&DriverLock);
    // The new name goes into the DOCINFOW only together with a slot, because the slot is what
    // later restores the old pointer and frees the block.
    DocumentNameSlot* slot = name ? TakeFreeSlot(hPrinter, hdc, pdi, name) : nullptr;
    if (slot) pdi->lpszDocName = static_cast<LPCWSTR>(static_cast<void*>(name));
    LeaveCriticalSection(&DriverLock);
    if (name && !slot) GlobalFree(name);  // every slot taken: the name stays
  }
  FreeLibrary(addOn);
}

// The pointer is put back only if the DOCINFOW still holds the replacement, so a name set by
// someone else in between stays. This happens before the block is freed, so the DOCINFOW is not
// left pointing at it.
void RestoreDocumentName(HANDLE hPrinter, HDC hdc) {
  EnterCriticalSection(&DriverLock);
  for (DocumentNameSlot& slot : DocumentNameSlots) {
    if (slot.hPrinter != hPrinter || slot.hdc != hdc) continue;
    // The DOCINFOW lives in the StartDoc call that sends STARTDOCPOST.
    if (slot.pDocInfo &&
        slot.pDocInfo->lpszDocName == static_cast<LPCWSTR>(static_cast<void*>(slot.replacement)))
      slot.pDocInfo->lpszDocName = slot.callerName;
    GlobalFree(slot.replacement);
    slot = DocumentNameSlot{};
    break;
  }
  LeaveCriticalSection(&DriverLock);
}

// Frees without writing to the DOCINFOW, whose StartDoc call may have returned by now. Goes
// through the whole table and ignores the printer handle.
void DropDocumentNameSlots(HDC hdc) {
  EnterCriticalSection(&DriverLock);
  for (DocumentNameSlot& slot : DocumentNameSlots) {
    if (!slot.hPrinter || slot.hdc != hdc) continue;
    GlobalFree(slot.replacement);
    slot = DocumentNameSlot{};
  }
  LeaveCriticalSection(&DriverLock);
}
