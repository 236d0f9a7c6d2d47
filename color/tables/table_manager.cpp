// CMS_TableManager: fills its directory from the static selection tables.
#include "table_manager.h"

#include <array>

#include "cmdt_data.h"

namespace {

// Turns a set of selectors into a pointer to a constant table through flat arrays. The directory
// builders run at compile time, decoding each index into its selectors to choose a table number,
// and the constructor swaps those numbers for pointers. LutEntry and DensityEntry encode the same
// selectors, so a change to either layout must be made on both sides. The cached instance is only
// remembered here, not owned.
CMS_TableManager* g_cached = nullptr;

// Which of a set's six lookup tables each entry names.
constexpr std::array<uint8_t, kLutEntries> MakeLutDirectory() {
  std::array<uint8_t, kLutEntries> d{};
  for (int e = 0; e < kLutEntries; ++e) {
    const int flag = e & 1;
    // Each group has four slots but only the low bit is read, so slots 2 and 3 repeat 0 and 1.
    // Entry 76 is group 19: kind 1, tableType2 2, resolution 1, hence table 4. The table type is
    // not decoded, so all four types share tables.
    const int group = e / 4;
    const int kind = group % 3;
    const int rest = group / 3;
    const int tableType2 = rest % 4;
    const int resolution = (rest / 4) % 4;
    int table = 0;
    if (kind == 1 && resolution == 1 && tableType2 == 0) table = 2;
    if (kind == 1 && resolution == 1 && tableType2 == 2) table = 4;
    d[e] = static_cast<uint8_t>(table + flag);
  }
  return d;
}

// Which of the four density tables each entry names (same for every kind).
constexpr std::array<uint8_t, kDensityEntries> MakeDensityDirectory() {
  std::array<uint8_t, kDensityEntries> d{};
  for (int e = 0; e < kDensityEntries; ++e) {
    const int kind = e % 3;
    const int tableType2 = (e / 3) % 4;
    const int resolution = (e / 12) % 4;
    // Table 3 serves every combination not listed below.
    int table = 3;
    if (kind == 1 && resolution == 0 && tableType2 == 0) table = 0;
    if (kind == 1 && resolution == 1 && tableType2 == 0) table = 1;
    if (kind == 1 && resolution == 1 && tableType2 == 2) table = 2;
    d[e] = static_cast<uint8_t>(table);
  }
  return d;
}

constexpr auto kLutDirectory = MakeLutDirectory();
constexpr auto kDensityDirectory = MakeDensityDirectory();

}  // namespace

int ClampTableType(int x) {
  return x >= 0 && x <= 3 ? x : 0;
}

int ClampKind(int x) {
  return x == 0 || x == 2 ? x : 1;
}

// The resolution index is not clamped and must be 0..3; a 4 would run into the next table type's
// entries, or past the array for type 3.
int LutEntry(int tableType, int resolutionIndex, int lutKind, int lutFlag, int tableType2) {
  return ((16 * ClampTableType(tableType) + 4 * resolutionIndex + ClampTableType(tableType2)) * 3 +
          ClampKind(lutKind)) *
             4 +
         (lutFlag != 0 ? 1 : 0);
}

int DensityEntry(int tableType, int resolutionIndex, int kind, int tableType2) {
  return 48 * ClampTableType(tableType) + 12 * resolutionIndex + 3 * ClampTableType(tableType2) +
         ClampKind(kind);
}

CMS_TableManager::CMS_TableManager() noexcept
    : other(cmdt_data::kOtherTable), filter(cmdt_data::kFilterConfig) {
  for (int i = 0; i < 2; ++i) ccmParam[i] = cmdt_data::kCcmParams[i];
  for (int i = 0; i < 4; ++i) black[i] = cmdt_data::kBlackTables[i];
  for (int set = 0; set < 2; ++set)
    for (int e = 0; e < kLutEntries; ++e) lut[set][e] = cmdt_data::kLutTables[set][kLutDirectory[e]];
  for (int e = 0; e < kDensityEntries; ++e) {
    // One number picks from all four families, so an entry's reference, convert, gradation and
    // target data belong together.
    const int t = kDensityDirectory[e];
    density[kDensityReference][e] = cmdt_data::kReferenceTables[t];
    density[kDensityConvert][e] = cmdt_data::kConvertTables[t];
    density[kDensityGradation][e] = cmdt_data::kGradationTables[t];
    density[kDensityTarget][e] = cmdt_data::kTargetTables[t];
  }
}

CMS_TableManager::~CMS_TableManager() {
  // Destroying an instance that is not the cached one leaves the cache alone.
  if (g_cached == this) g_cached = nullptr;
}

CMS_TableManager* CachedTableManager() {
  return g_cached;
}

void SetCachedTableManager(CMS_TableManager* inst) {
  g_cached = inst;
}
