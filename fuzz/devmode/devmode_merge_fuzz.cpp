// Merges and converts arbitrary bytes as an incoming DEVMODE. The first byte
// picks the variant and how the record is made; the rest is the record.
// Bit 1 makes the header believable (so that the private part and the field
// merges are reached), declaring what the bytes carry. Bit 2 lays the bytes
// over the model's default record (XOR, so zero bytes keep a field), which
// then declares 1,860 bytes whatever the input carries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driverdata/common_tables.h"
#include "driverdata/devmode.h"
#include "driverdata/host.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_record.h"

namespace {

// Turns each input into one DEVMODE candidate and pushes it through the merge and then through two
// conversions. Setup builds a single fake model, with its papers and record table, on the first
// input, and every later input shares it through globals. The candidate is either the raw bytes,
// the bytes under a repaired header, or the bytes XORed over a default record. The merge result is
// held to fixed ranges by CheckValidated, while the conversions are judged only by whether they
// stay inside exactly sized heap buffers.
const char16_t kModel[] = u"Fuzz Model";
ModelRecord* g_model;

void Fail() {
  std::abort();
}

// Converts tenths of a millimetre to dots at 300 per inch, truncating: 2100 by 2970 gives 2480 by
// 3507. The landscape pair is the portrait pair swapped, and a 0 by 0 paper stays all zero apart
// from its id.
void SetPaper(int index, SHORT id, SHORT w, SHORT l) {
  PaperRecord& p = g_PaperTable.records[index];
  std::memset(&p, 0, sizeof p);
  p.wPaperId = id;
  p.widthTenthMm = w;
  p.lengthTenthMm = l;
  p.portWidth = p.landLength = SHORT(w * 3000 / 2540);
  p.portLength = p.landWidth = SHORT(l * 3000 / 2540);
}

// Stores the low 16 bits of v, low byte first, at a byte offset into the defaults; -3 becomes FD
// FF.
void SetUd16(int off, int v) {
  BYTE* p = reinterpret_cast<BYTE*>(&g_model->defaults) + off;
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}

void Setup() {
  SetPaper(0, 9, 2100, 2970);
  SetPaper(1, 8, 2970, 4200);
  SetPaper(2, 256, 0, 0);
  SetPaper(3, 264, 0, 0);
  SetPaper(4, 70, 1050, 1480);
  g_model = static_cast<ModelRecord*>(std::calloc(1, sizeof(ModelRecord)));
  ModelCapabilityRecord& c = g_model->cap;
  g_model->fLoaded = 1;
  std::memcpy(c.szModelName, kModel, sizeof kModel);
  std::memcpy(g_model->defaults.szModelName, kModel, sizeof kModel);
  c.dwCapabilities = 0x4 | 0x8 | 0x20 | 0x2 | 0x800 | 0x20000;
  // The list holds the record positions filled by the SetPaper calls above, not paper ids, so the
  // two must change together.
  for (int i = 0; i < 5; ++i) c.aPaperList[i] = i;
  c.nPapers = 5;
  c.aSourceList[0] = 1;
  c.aSourceList[1] = 7;
  c.nSources = 2;
  c.aPaperTypeList[0] = 0;
  c.nPaperTypes = 1;
  g_model->aMediaTypes[0] = MediaTypeEntry{0, 0, 0x5F0FFFFF, 0, 0, {}};
  g_model->aMediaTypes[1] = MediaTypeEntry{1, 0, 0x000301FF, 0, 0, {}};
  g_model->nMediaTypes = 2;
  c.aMediaList[0] = 0;
  c.aMediaList[1] = 1;
  c.nMedia = 2;
  c.aQualityType[0] = 3;
  c.aQualityType[1] = 2;
  c.aQualityType[2] = 1;
  c.aQualityType[3] = 0;
  for (int i = 0; i < 64; ++i) g_model->adwPaperMasks[i] = 0x5F0FF3FF;
  // The 2970 and 900 here are also the bounds CheckValidated puts on wCustomWidth; change them
  // together.
  g_model->aSizeLimits[SIZE_LIMIT_DPI_CHANGE_PORTRAIT] = SizeLimitRecord{2970, 4318, 0, 0, 900, 1480, 0, 0};
  g_model->aSizeLimits[SIZE_LIMIT_FREE_SIZE_PORTRAIT] = SizeLimitRecord{2970, 4318, 0, 0, 900, 1480, 0, 0};
  g_model->aSizeLimits[SIZE_LIMIT_FINISHER_PORTRAIT] = SizeLimitRecord{2970, 12000, 0, 0, 1000, 1480, 0, 0};
  SetUd16(260, 9);
  SetUd16(278, 1);
  SetUd16(286, 1);
  SetUd16(384, 100);
  SetUd16(402, 1);
  SetUd16(418, -3);
  SetUd16(2380, -3);
  SetUd16(2384, 1);
  // Neither the table nor the record is freed, since both must outlive this call and serve all
  // later inputs.
  auto* table = static_cast<ModelRecordTable*>(std::calloc(1, sizeof(ModelRecordTable)));
  table->nRecords = 1;
  table->apRecords[0] = g_model;
  g_pModelRecordTable = table;
}

void CheckValidated(const DriverDevmode& o) {
  // 220 public plus 1640 private bytes make the 1,860 of a full record.
  if (o.dm.dmSize != 220 || o.dm.dmDriverExtra != 1640) Fail();
  if (o.dm.dmOrientation != 1 && o.dm.dmOrientation != 2) Fail();
  if (o.dm.dmCopies < 1 || o.dm.dmCopies > 999) Fail();
  if (o.dm.dmDuplex < 1 || o.dm.dmDuplex > 3) Fail();
  if (o.UDmultipage < 0 || o.UDmultipage > 6) Fail();
  if (o.UDdwFinishingMode < 0 || o.UDdwFinishingMode > 2) Fail();
  if (o.wBandWidth < 0 || o.wBandWidth > 300) Fail();
  if (o.UDDarkness < 0 || o.UDDarkness > 255) Fail();
  // Density runs from -5 to 5 with no zero step, so 0 is rejected although it lies inside the
  // range.
  if (o.UDPrDensity < -5 || o.UDPrDensity > 5 || o.UDPrDensity == 0) Fail();
  if (o.wCustomWidth < 900 || o.wCustomWidth > 2970) Fail();
  if (o.wColorSelect < 0 || o.wColorSelect > 3) Fail();
  if (o.UDOutputBin != 0 && o.UDOutputBin != 1 && o.UDOutputBin != 17 && o.UDOutputBin != 18) Fail();
  // Only bits 0, 16, 17, 20, 21, 24 and 25 may be set.
  if (o.dwFinishing & ~0x03330001u) Fail();
  if (o.dm.dmPaperSize >= 356 && (o.dm.dmPaperWidth <= 0 || o.dm.dmPaperLength <= 0)) Fail();
}

// The record as the conversion is handed it: its own bytes, then zeros up
// to what its header declares (the conversion takes no size and may read
// all of that), never more, so a read past the declaration is caught.
std::vector<uint8_t> ConversionSource(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> source(bytes);
  constexpr size_t kHeader = offsetof(DEVMODEW, dmFields);
  // dmSize and dmDriverExtra lie before dmFields, so padding to that offset makes both readable
  // even for an empty input.
  if (source.size() < kHeader) source.resize(kHeader, 0);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(source.data());
  const size_t declared = size_t(dm->dmSize) + dm->dmDriverExtra;
  // The declared length is taken before this resize, which may move the buffer and leave dm
  // dangling. A 100-byte input declaring 220 + 1640 grows to 1,860 bytes.
  if (source.size() < declared) source.resize(declared, 0);
  return source;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_model) Setup();
  if (size == 0) return 0;
  const uint8_t control = data[0];
  std::vector<uint8_t> bytes(data + 1, data + size);
  DriverDataHost host{};
  host.variant = (control & 1) ? DriverVariantRenderer : DriverVariantInterface;
  SetDriverDataHost(&host);
  // This mode wins when both mask 4 and mask 2 are set. Bytes past the end of the default record
  // stay as they came.
  if (control & 4) {
    DriverDevmode base;
    if (!BuildDefaultDevmode(&base, &g_model->cap, u"Fuzz", kModel)) Fail();
    const auto* b = reinterpret_cast<const uint8_t*>(&base);
    for (size_t i = 0; i < bytes.size() && i < sizeof base; ++i) bytes[i] ^= b[i];
  } else if ((control & 2) && bytes.size() >= 72) {
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSpecVersion = 0x0401;
    dm->dmDriverVersion = 0x0500;
    dm->dmSize = 220;
    // 300 bytes declare 80 private ones, and 220 or fewer declare none. The cast keeps 16 bits, so
    // 65,756 bytes also declare 0.
    dm->dmDriverExtra = WORD(bytes.size() > 220 ? bytes.size() - 220 : 0);
    // The name lands 600 bytes into the private part; 884 leaves 64 bytes from offset 820, and the
    // name with its terminator takes 22.
    if (bytes.size() >= 884) std::memcpy(bytes.data() + 820, kModel, sizeof kModel);
  }

  DriverDevmode out;
  if (!BuildDefaultDevmode(&out, &g_model->cap, u"Fuzz", kModel)) Fail();
  // The result is ignored because out must pass CheckValidated whether the input was merged or
  // refused.
  MergeDevmodeForModel(&out, bytes.empty() ? nullptr : bytes.data(), bytes.size(), &g_model->cap);
  CheckValidated(out);

  const std::vector<uint8_t> source = ConversionSource(bytes);
  std::vector<uint8_t> target(DRIVER_DEVMODE_SIZE, 0);
  LONG cb = LONG(target.size());
  auto* dst = reinterpret_cast<DEVMODEW*>(target.data());
  dst->dmSize = 220;
  dst->dmDriverExtra = 1640;
  dst->dmSpecVersion = 0x0401;
  HandleConvertDevMode(reinterpret_cast<const DEVMODEW*>(source.data()), dst, &cb, CDM_CONVERT);
  // The first call was given cb by address and may have changed it, so the full size is restored.
  // The target is not reset, so this conversion starts from whatever the first one left there.
  cb = LONG(target.size());
  HandleConvertDevMode(reinterpret_cast<const DEVMODEW*>(source.data()), dst, &cb, CDM_CONVERT351);
  // The host lives on this stack frame, so it is unregistered before returning.
  SetDriverDataHost(nullptr);
  return 0;
}
