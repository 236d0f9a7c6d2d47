// DrvEscape and DrvDrawEscape: the codes the driver accepts and what each
// stores in the device record.
#include "render_core/escape.h"

#include <cstring>

#include "driverdata/model_record.h"
#include "render_core/driver_entry.h"
#include "render_core/overlay.h"
#include "render_core/spool.h"

namespace {

// An escape call enters through DrvEscape, which checks the device record, the code and the
// presence of the blocks that code needs, and then RunEscape hands it to a setter or getter.
// Setters copy the caller's data into memory the device record owns, so nothing depends on the
// caller's block afterwards. Colour data and tone tables may be held back while fDeferTransforms
// is set; RemakeDeferredTransforms later builds the transforms from the stored blobs. Changes that
// affect brushes end in ForgetCachedBrushes, and FreeEscapeData gives back the strings, the
// overlay and the set-aside plane. A result of 0 means refused or failed, except for the job
// option codes.
constexpr DWORD kMaxCopies = 99;
constexpr DWORD kNoSolidBrush = 0xFFFFFFFFu;

// Copies the bytes because a caller's block need not be aligned, as with the second coordinate at
// pvIn + 4. The caller must have checked the size first.
DWORD ReadU32(const void* p) {
  DWORD v;
  memcpy(&v, p, 4);
  return v;
}
WORD ReadU16(const void* p) {
  WORD v;
  memcpy(&v, p, 2);
  return v;
}

bool InRange(ULONG code, ULONG first, ULONG last) {
  return code >= first && code <= last;
}

// Codes that need neither an input nor an output block.
bool NeedsNoBlock(ULONG code) {
  // Two of these codes carry their value in cjIn itself: DRVESC_SET_CUSTOM_INCH stores it and
  // DRVESC_SET_DATATYPE tests it for zero. A null block or a zero length must therefore get
  // through.
  return code == DRVESC_SET_ROP_OVERRIDE || code == DRVESC_CLEAR_ROP_OVERRIDE ||
         code == DRVESC_SET_JOB_OPTION || code == DRVESC_CLEAR_JOB_OPTION || code == DRVESC_SET_DATATYPE ||
         code == DRVESC_SET_CUSTOM_INCH;
}
bool NeedsOutputBlock(ULONG code) {
  return code == DRVESC_GET_ANOTO_STATE || code == DRVESC_GET_ANOTO_FONT || code == DRVESC_GET_JOB_ID;
}

// A zero-filled copy of cb bytes with two spare zero bytes, so both 8-bit
// and UTF-16 text end terminated.
BYTE* CopyTerminated(const void* pv, DWORD cb) {
  // GPTR zero-fills the block, and that alone terminates the text; the copy below writes just the
  // first cb bytes.
  BYTE* p = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(cb) + 2));
  if (p != nullptr) memcpy(p, pv, cb);
  return p;
}

// The new copy is made before the old text is freed, so a failed allocation leaves the stored
// value as it was. The stored count is the caller's byte count, without the two spare bytes.
ULONG SetText(char** ppsz, DWORD* pcb, const void* pvIn, DWORD cjIn) {
  BYTE* copy = CopyTerminated(pvIn, cjIn);
  if (copy == nullptr) return 0;
  if (*ppsz != nullptr) GlobalFree(*ppsz);
  *ppsz = reinterpret_cast<char*>(copy);
  *pcb = cjIn;
  return 1;
}

ULONG SetJobString(DriverPdev* pdev, JobStringIndex i, const void* pvIn, DWORD cjIn, bool needFirstByte) {
  // Reading the first byte relies on DrvEscape having refused null and zero-length input. A
  // refused empty string leaves the earlier one in place.
  if (needFirstByte && static_cast<const BYTE*>(pvIn)[0] == 0) return 0;
  return SetText(&pdev->jobStrings[i].psz, &pdev->jobStrings[i].cb, pvIn, cjIn);
}

ULONG SetAppName(DriverPdev* pdev, const void* pvIn, DWORD cjIn) {
  // Aligned copy of the UTF-16 input.
  WCHAR* wide = reinterpret_cast<WCHAR*>(CopyTerminated(pvIn, cjIn));
  if (wide == nullptr) return 0;
  // Both allocations are made before the old name is touched, so running out of memory keeps it.
  char* text = static_cast<char*>(GlobalAlloc(GPTR, SIZE_T(cjIn) + 2));
  if (text == nullptr) {
    GlobalFree(wide);
    return 0;
  }
  // An odd last byte is dropped, and the loop strips trailing zero units: 10 bytes holding three
  // letters and two zeros go from 5 units to 3.
  int units = int(cjIn / 2);
  while (units > 0 && wide[units - 1] == 0) --units;
  // With an explicit unit count the conversion writes no terminator. Limiting it to cjIn bytes
  // keeps the last two bytes of the zero-filled buffer free for that.
  int cb = units > 0 ? WideCharToMultiByte(CP_ACP, 0, wide, units, text, int(cjIn), nullptr, nullptr) : 0;
  GlobalFree(wide);
  if (pdev->pszAppName != nullptr) GlobalFree(pdev->pszAppName);
  pdev->pszAppName = text;
  // A name of zeros only, or a failed conversion, is stored with length 0 and still replaces the
  // old name.
  pdev->cbAppName = DWORD(cb > 0 ? cb : 0);
  return 1;
}

ULONG SetRawPjl(DriverPdev* pdev, const void* pvIn, DWORD cjIn) {
  // Unlike the other texts, the old one goes first: if the copy fails, no raw PJL is left instead
  // of the earlier text.
  if (pdev->rawPjl.psz != nullptr) GlobalFree(pdev->rawPjl.psz);
  pdev->rawPjl.psz = nullptr;
  pdev->rawPjl.cb = 0;
  return SetText(&pdev->rawPjl.psz, &pdev->rawPjl.cb, pvIn, cjIn);
}

ULONG SetWideJobInfo(DriverPdev* pdev, const void* pvIn, DWORD cjIn) {
  BYTE* copy = CopyTerminated(pvIn, cjIn);
  if (copy == nullptr) return 0;
  if (pdev->pWideJobInfo != nullptr) GlobalFree(pdev->pWideJobInfo);
  pdev->pWideJobInfo = reinterpret_cast<WCHAR*>(copy);
  // The count is in bytes, not in UTF-16 units.
  pdev->cbWideJobInfo = cjIn;
  return 1;
}

ULONG SetOverlay(DriverPdev* pdev, const void* pvIn, DWORD cjIn) {
  // The picture is checked and copied before the old one is freed, so a rejected picture or a
  // failed allocation leaves the current overlay in use.
  if (!OverlayDibLooksValid(static_cast<const BYTE*>(pvIn), cjIn)) return 0;
  BYTE* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, cjIn));
  if (copy == nullptr) return 0;
  memcpy(copy, pvIn, cjIn);
  if (pdev->pOverlayDib != nullptr) GlobalFree(pdev->pOverlayDib);
  pdev->pOverlayDib = copy;
  ReleaseOverlay(pdev);
  return 1;
}

ULONG PassThrough(DriverPdev* pdev, const void* pvIn, DWORD cjIn) {
  // Outside a document there is no output buffer to write into.
  if ((pdev->dwJobFlags & JOB_DOC_STARTED) == 0 || pdev->pOutBuf == nullptr) return 0;
  if (cjIn < 2) return 0;
  // The block is a 16-bit byte count followed by the data. With cjIn of 10 the count may be at
  // most 8; a larger one is refused, and bytes beyond a smaller count are ignored.
  const DWORD n = ReadU16(pvIn);
  if (n > cjIn - 2) return 0;
  DWORD written = 0;
  return SpoolWrite(pdev, static_cast<const BYTE*>(pvIn) + 2, n, &written) ? 1 : 0;
}

ULONG SetCopyCount(DriverPdev* pdev, const void* pvIn, DWORD cjIn, DWORD cjOut, void* pvOut) {
  if (cjIn < 4) return 0;
  DWORD n = ReadU32(pvIn);
  // Keeps the count within 1 to 99: 150 becomes 99 and 0 becomes 1. The corrected number is also
  // returned to a caller that gave room for it.
  if (n >= kMaxCopies) n = kMaxCopies;
  if (n == 0) n = 1;
  pdev->cCopies = n;
  if (pvOut != nullptr && cjOut >= 4) memcpy(pvOut, &n, 4);
  return 1;
}

// IsEscapeSupported lets this code through only while nAnoto is 1, so a caller gets either that 1,
// as a SHORT or LONG by the size of its block, or a refusal.
ULONG GetAnotoState(const DriverPdev* pdev, DWORD cjOut, void* pvOut) {
  if (cjOut == 2) {
    const SHORT v = SHORT(pdev->nAnoto);
    memcpy(pvOut, &v, 2);
  } else if (cjOut == 4) {
    const LONG v = pdev->nAnoto;
    memcpy(pvOut, &v, 4);
  }
  return 1;
}

ULONG GetAnotoFont(const DriverPdev* pdev, DWORD cjOut, void* pvOut) {
  if (cjOut < ANOTO_FONT_OUT_SIZE || pdev->pModel == nullptr) return 0;
  const ModelCapabilityRecord* m = pdev->pModel;
  // The answer is put together here and copied out at once: the name in the first 64 bytes, the
  // font size at 64 and its unit at 68. Zero-filling keeps unused name bytes defined.
  BYTE out[ANOTO_FONT_OUT_SIZE] = {};
  WCHAR name[65] = {};
  memcpy(name, m->szAnotoFontName, sizeof m->szAnotoFontName);
  int units = 0;
  while (units < 64 && name[units] != 0) ++units;
  // Converted in full, then cut to 63 bytes so the name always ends with a
  // zero byte.
  char text[2 * 64 + 2] = {};
  if (units > 0) WideCharToMultiByte(CP_ACP, 0, name, units, text, int(sizeof text) - 2, nullptr, nullptr);
  memcpy(out, text, 63);
  const LONG size = m->AnotoFontFontSize, unit = m->AnotoFontSizeUnit;
  memcpy(out + 64, &size, 4);
  memcpy(out + 68, &unit, 4);
  memcpy(pvOut, out, sizeof out);
  return 1;
}

// Mode 1 sets the black plane aside and draws into a fresh one; 0 and 2
// bring the set-aside plane back.
ULONG SetAnotoMode(DriverPdev* pdev, const void* pvIn, DWORD cjIn) {
  // Blocks of another size and modes outside 0 to 2 are reported as done but change nothing. From
  // a 4-byte block only the first 16 bits are read.
  if (cjIn != 2 && cjIn != 4) return 1;
  const SHORT mode = SHORT(ReadU16(pvIn));
  if (mode < 0 || mode > 2) return 1;
  // The test for an empty spare slot keeps a repeated mode 1 from setting the fresh plane aside,
  // which would lose the original.
  if (mode == 1 && pdev->pSparePlaneK == nullptr && pdev->pPlaneK != nullptr) {
    // Sized as the plane it replaces.
    SIZE_T k = 1;
    if (pdev->wResMode & RESMODE_600_FINE) k = 2;
    // Checked last, so these bits override the factor 2 set above.
    if (pdev->wResMode & (RESMODE_300_DOUBLED | RESMODE_2BPP)) k = 4;
    const SIZE_T lines = pdev->cyRaster > 0 ? SIZE_T(pdev->cyRaster) + 1 : 1;
    BYTE* fresh = static_cast<BYTE*>(GlobalAlloc(GPTR, lines * pdev->cbPlaneLine * k));
    // Nothing has been moved yet, so the job keeps drawing into its present plane.
    if (fresh == nullptr) return 0;
    pdev->pSparePlaneK = pdev->pPlaneK;
    pdev->pPlaneK = fresh;
  } else if (mode != 1 && pdev->pSparePlaneK != nullptr) {
    // The plane drawn since mode 1 is thrown away before the original returns to its place.
    if (pdev->pPlaneK != nullptr) GlobalFree(pdev->pPlaneK);
    pdev->pPlaneK = pdev->pSparePlaneK;
    pdev->pSparePlaneK = nullptr;
  }
  ForgetCachedBrushes(pdev);
  pdev->wAnotoMode = mode;
  return 1;
}

// Where a colour data code keeps its blob, which transform slot it makes,
// and whether deferral holds the transform back.
struct ColorDataRoute {
  // The fields blob and transform are separate indexes: the first into the blob table that second
  // selects, the other into ahTransform.
  ULONG code;
  bool second;  // apColorData2
  int blob;
  int transform;
  bool deferrable;
};
// Two codes share each transform slot. For example, 11040 and 11042 keep their blobs in slots 0
// and 3, yet both make transform 0, so the later call decides which one is in use.
constexpr ColorDataRoute kColorRoutes[] = {
    {11040, false, 0, 0, true},  {11041, false, 1, 1, true},  {11047, false, 2, 2, false},
    {11042, false, 3, 0, false}, {11043, false, 4, 1, false}, {11048, false, 5, 2, false},
    {11070, true, 0, 3, true},   {11071, true, 1, 4, true},   {11072, true, 2, 5, false},
    {11073, true, 3, 3, false},  {11074, true, 4, 4, false},  {11075, true, 5, 5, false},
};

const ColorDataRoute* FindColorRoute(ULONG code) {
  for (const ColorDataRoute& r : kColorRoutes)
    if (r.code == code) return &r;
  return nullptr;
}

// Slots 0 and 3 are the ones whose change leaves the cached brushes valid.
bool SlotServesBrushes(int slot) {
  return slot == 1 || slot == 2 || slot == 4 || slot == 5;
}

ULONG SetColorData(DriverPdev* pdev, const ColorDataRoute& r, const void* pvIn, DWORD cjIn) {
  BYTE** ppBlob = r.second ? &pdev->apColorData2[r.blob] : &pdev->apColorData[r.blob];
  DWORD* pcbBlob = r.second ? &pdev->acbColorData2[r.blob] : &pdev->acbColorData[r.blob];
  // The first blob of each code wins.
  if (*ppBlob != nullptr) return 1;
  if (!ColorBlobLooksValid(static_cast<const BYTE*>(pvIn), cjIn)) return 0;
  BYTE* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, cjIn));
  if (copy == nullptr) return 0;
  memcpy(copy, pvIn, cjIn);
  *ppBlob = copy;
  *pcbBlob = cjIn;

  // Without the colour module's function the blob is still kept, and the call counts as done.
  if (pdev->pfnCopyColorTransformMToH == nullptr) return 1;
  // The blob stays stored for RemakeDeferredTransforms. Codes that are not deferrable make their
  // transform at once even while deferral is on.
  if (r.deferrable && pdev->fDeferTransforms != 0) return 1;
  // A reference, so that freeing and remaking act on the record's own slot.
  HANDLE& slot = pdev->ahTransform[r.transform];
  if (slot != nullptr && pdev->pfnFreeColorTransform != nullptr) slot = pdev->pfnFreeColorTransform(slot);
  slot = pdev->pfnCopyColorTransformMToH(copy);
  if (SlotServesBrushes(r.transform)) ForgetCachedBrushes(pdev);
  return 1;
}

bool ColorScreensBuilt(const DriverPdev* pdev) {
  for (const HalftoneScreen& s : pdev->htColor.screen)
    if (s.pMatrix == nullptr) return false;
  return true;
}

ULONG SetToneTable(DriverPdev* pdev, ULONG code, const void* pvIn, DWORD cjIn) {
  // Once every colour screen has its matrix, a further table is accepted but has no effect.
  if (ColorScreensBuilt(pdev)) return 1;
  BYTE table[sizeof pdev->abToneTable] = {};
  // A short table is filled up with zeros and a long one is cut to size.
  memcpy(table, pvIn, cjIn < sizeof table ? cjIn : sizeof table);
  // Only this code honours deferral; the other one that leads here builds the screens immediately.
  if (code == DRVESC_SET_TONE_TABLE && pdev->fDeferTransforms != 0) {
    memcpy(pdev->abToneTable, table, sizeof table);
    return 1;
  }
  const BOOL built = BuildFourHalftoneSets(pdev, table, HalftoneTurnCode(pdev));
  ForgetCachedBrushes(pdev);
  return built ? 1 : 0;
}

// Returns the whole option word after the change, so 0 may mean that no option is set and not that
// the escape was refused. The query code passes both tests and just reads.
ULONG SetJobOption(DriverPdev* pdev, ULONG code) {
  if (code == DRVESC_SET_JOB_OPTION) pdev->devmode.wJobOption |= JOB_OPTION_ESCAPE_BIT;
  if (code == DRVESC_CLEAR_JOB_OPTION) pdev->devmode.wJobOption &= WORD(~JOB_OPTION_ESCAPE_BIT);
  return pdev->devmode.wJobOption;
}

ULONG RunEscape(DriverPdev* pdev, ULONG code, DWORD cjIn, const void* pvIn, DWORD cjOut, void* pvOut) {
  // Colour codes are looked up in their table first; the switch below has no cases for them.
  if (const ColorDataRoute* r = FindColorRoute(code)) return SetColorData(pdev, *r, pvIn, cjIn);
  switch (code) {
    case ESC_SETCOPYCOUNT:
      return SetCopyCount(pdev, pvIn, cjIn, cjOut, pvOut);
    case ESC_PASSTHROUGH:
      return PassThrough(pdev, pvIn, cjIn);
    case DRVESC_GET_ANOTO_STATE:
      return GetAnotoState(pdev, cjOut, pvOut);
    case DRVESC_SET_ANOTO_MODE:
      return SetAnotoMode(pdev, pvIn, cjIn);
    case DRVESC_GET_ANOTO_FONT:
      return GetAnotoFont(pdev, cjOut, pvOut);
    case DRVESC_SET_ROP_OVERRIDE:
      pdev->dwJobFlags |= JOB_ROP_OVERRIDE;
      return 1;
    case DRVESC_CLEAR_ROP_OVERRIDE:
      pdev->dwJobFlags &= ~JOB_ROP_OVERRIDE;
      return 1;
    case DRVESC_SET_PIN_JOB_NAME:
      return SetText(&pdev->pszPinJobName, &pdev->cbPinJobName, pvIn, cjIn);
    case DRVESC_SET_WIDE_JOB_INFO:
      return SetWideJobInfo(pdev, pvIn, cjIn);
    case DRVESC_SET_ACCOUNT_ID:
      return SetJobString(pdev, JOBSTR_ACCOUNT_ID, pvIn, cjIn, true);
    case DRVESC_SET_USER_ID:
      return SetJobString(pdev, JOBSTR_USER_ID, pvIn, cjIn, true);
    case DRVESC_GET_JOB_ID:
      // DrvEscape has only made sure that the output block is not empty, so the full size is
      // checked here.
      if (cjOut < 4) return 0;
      memcpy(pvOut, &pdev->dwSpoolJobId, 4);
      return 1;
    case DRVESC_SET_ACCOUNT_JOB_NAME:
      return SetJobString(pdev, JOBSTR_ACCOUNT_JOB_NAME, pvIn, cjIn, true);
    case DRVESC_SET_ALT_USER_ID:
      return SetJobString(pdev, JOBSTR_ALT_USER_ID, pvIn, cjIn, false);
    case DRVESC_SET_DOCUMENT_NAME:
      return SetJobString(pdev, JOBSTR_DOCUMENT_NAME, pvIn, cjIn, false);
    case DRVESC_SET_USER_NAME:
      return SetJobString(pdev, JOBSTR_USER_NAME, pvIn, cjIn, false);
    case DRVESC_SET_COMPUTER_NAME:
      return SetJobString(pdev, JOBSTR_COMPUTER_NAME, pvIn, cjIn, false);
    case DRVESC_SET_RECEPTION_TIME:
      return SetJobString(pdev, JOBSTR_RECEPTION_TIME, pvIn, cjIn, false);
    case DRVESC_SET_PORT_NAME:
      return SetJobString(pdev, JOBSTR_PORT_NAME, pvIn, cjIn, false);
    case DRVESC_SET_JOB_OPTION:
    case DRVESC_CLEAR_JOB_OPTION:
    case DRVESC_QUERY_JOB_OPTION:
      return SetJobOption(pdev, code);
    case 11044:
    case 11045:
      return SetToneTable(pdev, code, pvIn, cjIn);
    case DRVESC_SET_DEFER_TRANSFORMS:
      if (cjIn < 4) return 0;
      pdev->fDeferTransforms = ReadU32(pvIn) != 0 ? 1 : 0;
      return 1;
    case DRVESC_SET_OVERLAY:
      return SetOverlay(pdev, pvIn, cjIn);
    case DRVESC_SET_OVERLAY_POS:
      if (cjIn < 8) return 0;
      // Two 32-bit values, x then y; the casts let negative offsets through.
      pdev->xOverlay = LONG(ReadU32(pvIn));
      pdev->yOverlay = LONG(ReadU32(static_cast<const BYTE*>(pvIn) + 4));
      return 1;
    case DRVESC_SET_OPTION_RECORD:
      if (cjIn < 4) return 0;
      pdev->fOptionRecord = ReadU32(pvIn);
      return 1;
    case DRVESC_SET_RAW_PJL:
      return SetRawPjl(pdev, pvIn, cjIn);
    case DRVESC_SET_CUSTOM_INCH:
      // The length argument is the value, and only its low 16 bits survive: 70000 is stored as
      // 4464.
      pdev->wCustomInch = SHORT(cjIn);
      return 1;
    case DRVESC_SET_APP_NAME:
      return SetAppName(pdev, pvIn, cjIn);
    case DRVESC_SET_DATATYPE:
      pdev->fRawDatatype = cjIn == 0 ? 1 : 0;
      return 1;
  }
  return 0;
}

}  // namespace

// This list decides what reaches RunEscape, so a new code needs an entry here as well as a case
// there, and one in NeedsNoBlock or NeedsOutputBlock if it works without input.
ULONG IsEscapeSupported(const DriverPdev* pdev, ULONG code) {
  if (InRange(code, DRVESC_GET_ANOTO_STATE, DRVESC_GET_ANOTO_FONT)) return pdev->nAnoto == 1 ? 1 : 0;
  const bool accepted =
      code == ESC_QUERYESCSUPPORT || code == ESC_SETCOPYCOUNT || code == ESC_PASSTHROUGH ||
      code == DRVESC_SET_ROP_OVERRIDE || code == DRVESC_CLEAR_ROP_OVERRIDE ||
      code == DRVESC_SET_PIN_JOB_NAME || code == DRVESC_SET_WIDE_JOB_INFO || code == DRVESC_SET_ACCOUNT_ID ||
      code == DRVESC_SET_USER_ID || InRange(code, 11023, 11025) || InRange(code, 11030, 11034) ||
      InRange(code, 11036, 11038) || InRange(code, 11040, 11048) || InRange(code, 11050, 11052) ||
      code == DRVESC_SET_RAW_PJL || InRange(code, 11070, 11075) || code == DRVESC_SET_CUSTOM_INCH ||
      code == DRVESC_SET_APP_NAME || code == DRVESC_SET_DATATYPE;
  return accepted ? 1 : 0;
}

DWORD HalftoneTurnCode(const DriverPdev* pdev) {
  // Both low bits must be set to count as a half turn; one alone does not. The result adds 1 for
  // landscape and 2 for the half turn, so a landscape page with wPageTurn 3 gives 3.
  const bool turned180 = (pdev->devmode.wPageTurn & 0x3) == 0x3;
  if (pdev->fLandscapeTurn) return turned180 ? 3 : 1;
  return turned180 ? 2 : 0;
}

void ForgetCachedBrushes(DriverPdev* pdev) {
  EmptyBrushCache(pdev);
  pdev->dwSolidBrushKey = kNoSolidBrush;
}

// Frees all six transforms and rebuilds them from the first three blobs of each table, whose order
// matches the slots: the blob of 11071 makes transform 4. A slot without such a blob stays null,
// even if another code had filled it.
void RemakeDeferredTransforms(DriverPdev* pdev) {
  ForgetOverlayPlanes(pdev);
  for (HANDLE& h : pdev->ahTransform) {
    if (h != nullptr && pdev->pfnFreeColorTransform != nullptr) h = pdev->pfnFreeColorTransform(h);
    h = nullptr;
  }
  if (pdev->pfnCopyColorTransformMToH != nullptr) {
    // Blob slots 0, 1, 2 of each table: 11040, 11041, 11047 and 11070-11072.
    for (int i = 0; i < 3; ++i) {
      if (pdev->apColorData[i] != nullptr)
        pdev->ahTransform[i] = pdev->pfnCopyColorTransformMToH(pdev->apColorData[i]);
      if (pdev->apColorData2[i] != nullptr)
        pdev->ahTransform[3 + i] = pdev->pfnCopyColorTransformMToH(pdev->apColorData2[i]);
    }
  }
  ForgetCachedBrushes(pdev);
}

void FreeEscapeData(DriverPdev* pdev) {
  // Takes the pointer by reference and clears the field itself, so a second call finds nothing
  // left to free.
  auto release = [](auto*& p) {
    if (p != nullptr) GlobalFree(p);
    p = nullptr;
  };
  for (JobString& s : pdev->jobStrings) {
    release(s.psz);
    s.cb = 0;
  }
  release(pdev->rawPjl.psz);
  pdev->rawPjl.cb = 0;
  release(pdev->pszPinJobName);
  pdev->cbPinJobName = 0;
  release(pdev->pWideJobInfo);
  pdev->cbWideJobInfo = 0;
  release(pdev->pszAppName);
  pdev->cbAppName = 0;
  release(pdev->pOverlayDib);
  ReleaseOverlay(pdev);
  // Only the set-aside plane is freed here; pPlaneK is left alone.
  release(pdev->pSparePlaneK);
}

DLLEXPORT ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                   PVOID pvOut) {
  if (pso == nullptr) return 0;
  DriverPdev* pdev = reinterpret_cast<DriverPdev*>(pso->dhpdev);
  if (!PdevTagsGood(pdev) || !IsEscapeSupported(pdev, iEsc)) return 0;
  // Answered before the block checks because its input is the 16-bit number of the code being
  // asked about.
  if (iEsc == ESC_QUERYESCSUPPORT) {
    if (pvIn == nullptr || cjIn < 2) return 0;
    return IsEscapeSupported(pdev, ReadU16(pvIn));
  }
  if (NeedsOutputBlock(iEsc)) {
    if (pvOut == nullptr || cjOut == 0) return 0;
  } else if (!NeedsNoBlock(iEsc)) {
    // Every remaining code gets at least one input byte; setters that need more check the length
    // themselves.
    if (pvIn == nullptr || cjIn == 0) return 0;
  }
  return RunEscape(pdev, iEsc, cjIn, pvIn, cjOut, pvOut);
}

// The one code supported here is the query, and the one code it confirms is itself.
DLLEXPORT ULONG APIENTRY DrvDrawEscape(SURFOBJ*, ULONG iEsc, CLIPOBJ*, RECTL*, ULONG cjIn, PVOID pvIn) {
  if (iEsc != ESC_QUERYESCSUPPORT || pvIn == nullptr || cjIn < 2) return 0;
  return ReadU16(pvIn) == ESC_QUERYESCSUPPORT ? 1 : 0;
}
