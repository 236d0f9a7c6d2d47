// The table manager: a directory of pointers into the constant tables.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Selector rules shared by the getters.
int ClampTableType(int x);  // x in 0..3, else 0
int ClampKind(int x);       // 0 -> 0, 2 -> 2, else 1

inline constexpr int kLutEntries = 768;
inline constexpr int kDensityEntries = 192;

enum DensityKind { kDensityReference = 0, kDensityConvert = 1, kDensityGradation = 2, kDensityTarget = 3 };

class CMS_TableManager {
 public:
  CMS_TableManager() noexcept;
  virtual ~CMS_TableManager();

  CMS_TableManager(const CMS_TableManager&) = delete;
  CMS_TableManager& operator=(const CMS_TableManager&) = delete;

  const BYTE* other;
  const BYTE* ccmParam[2];
  const BYTE* black[4];
  const BYTE* filter;
  const BYTE* lut[2][kLutEntries];  // [0]: three inks, [1]: four inks
  const BYTE* density[4][kDensityEntries];
};

// The cached instance, NULL when there is none.
CMS_TableManager* CachedTableManager();
void SetCachedTableManager(CMS_TableManager* inst);

int LutEntry(int tableType, int resolutionIndex, int lutKind, int lutFlag, int tableType2);
int DensityEntry(int tableType, int resolutionIndex, int kind, int tableType2);
