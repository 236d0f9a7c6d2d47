// Runs a sequence of escapes on one device record. The first byte sets up
// the record (Anoto job, deferred transforms, a started document with its
// output buffer, a colour module); then each escape is a 16-bit code, a
// 16-bit payload length, an output size byte and the payload. A code with
// bit 15 set picks one of the accepted codes instead. A colour data code
// whose length has bit 15 set gets a believable transform block built
// around the payload, so the block checks are passed or failed by the
// stage records, not by the first four bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "driverdata/model_record.h"
#include "platform/windows.h"
#include "render_core/driver_entry.h"
#include "render_core/escape.h"
#include "render_core/halftone.h"

namespace {

const ULONG kCodes[] = {8,     17,    19,    4800,  4801,  4802,  10000, 10001, 11000, 11001, 11020, 11021,
                        11023, 11024, 11025, 11030, 11031, 11032, 11033, 11034, 11036, 11037, 11038, 11040,
                        11041, 11042, 11043, 11044, 11045, 11046, 11047, 11048, 11050, 11051, 11052, 11060,
                        11070, 11071, 11072, 11073, 11074, 11075, 11100, 11200, 11300, 10200};

ULONG_PTR g_next = 0x1000;
HANDLE FakeCopy(const void*) {
  return reinterpret_cast<HANDLE>(g_next++);
}
HANDLE FakeFree(HANDLE) {
  return nullptr;
}

void FreeIf(void* p) {
  if (p != nullptr) GlobalFree(p);
}

void FreeRecord(DriverPdev* pdev) {
  FreeEscapeData(pdev);
  FreeIf(pdev->pPlaneK);
  for (int i = 0; i < COLOR_BLOB_SLOTS; ++i) {
    FreeIf(pdev->apColorData[i]);
    FreeIf(pdev->apColorData2[i]);
  }
  for (HalftoneSet* set : {&pdev->htColor, &pdev->htColorTurned, &pdev->htMono, &pdev->htMonoTurned})
    FreeHalftoneMatrices(set);
  GlobalFree(pdev);
}

bool IsColorCode(ULONG code) {
  return (code >= 11040 && code <= 11043) || code == 11047 || code == 11048 ||
         (code >= 11070 && code <= 11075);
}

// A transform block of the payload's stage count with the payload over its
// stage records; totalSize is the length actually handed in.
std::vector<BYTE> BlockAround(const uint8_t* p, size_t n) {
  const uint32_t stages = n > 0 ? 1 + p[0] % 3 : 1;
  std::vector<BYTE> b(4848 + 4 * 19200 + 128 * stages, 0);
  const uint32_t total = uint32_t(b.size());
  memcpy(b.data(), &total, 4);
  memcpy(b.data() + 2752, &stages, 4);
  if (n > 1) memcpy(b.data() + 4848, p + 1, n - 1 < 128 * stages ? n - 1 : 128 * stages);
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  auto* pdev = static_cast<DriverPdev*>(GlobalAlloc(GPTR, sizeof(DriverPdev)));
  if (pdev == nullptr) return 0;
  pdev->dwSignature = pdev->dwSignature2 = DRIVER_PDEV_TAG;
  pdev->dwSolidBrushKey = 0xFFFFFFFFu;
  const uint8_t setup = data[0];
  pdev->nAnoto = setup & 1;
  pdev->fDeferTransforms = (setup >> 1) & 1;
  BYTE outBuf[SPOOL_BUFFER_SIZE];
  if (setup & 4) {
    pdev->dwJobFlags = JOB_DOC_STARTED;
    pdev->pOutBuf = pdev->pOutWrite = outBuf;
  }
  if (setup & 8) {
    pdev->pfnCopyColorTransformMToH = FakeCopy;
    pdev->pfnFreeColorTransform = FakeFree;
  }
  pdev->wResMode = (setup >> 4) & 0x13;
  pdev->cyRaster = 7;
  pdev->cbPlaneLine = 4;
  pdev->pPlaneK = static_cast<BYTE*>(GlobalAlloc(GPTR, 64));
  std::vector<BYTE> model(sizeof(ModelCapabilityRecord), 0x41);
  pdev->pModel = reinterpret_cast<ModelCapabilityRecord*>(model.data());

  SURFOBJ so{};
  so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
  size_t at = 1;
  while (at + 5 <= size) {
    ULONG code = ULONG(data[at]) | ULONG(data[at + 1]) << 8;
    if (code & 0x8000) code = kCodes[(code & 0x7FFF) % (sizeof kCodes / sizeof kCodes[0])];
    const uint16_t lenWord = uint16_t(data[at + 2] | data[at + 3] << 8);
    const ULONG cjOut = data[at + 4];
    at += 5;
    size_t len = lenWord & 0x7FFF;
    if (len > size - at) len = size - at;
    // An exact-size heap copy, so reads past the payload are caught.
    std::vector<BYTE> payload(data + at, data + at + len);
    at += len;
    if (IsColorCode(code) && (lenWord & 0x8000)) payload = BlockAround(data + at - len, len);
    std::vector<BYTE> out(cjOut);
    DrvEscape(&so, code, ULONG(payload.size()), payload.empty() ? nullptr : payload.data(), cjOut,
              out.empty() ? nullptr : out.data());
  }
  FreeRecord(pdev);
  return 0;
}
