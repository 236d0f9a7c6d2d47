// The CCM engine's road to the colour table library: the exports it calls
// and where the library is found.
#pragma once

#include <cstdint>

extern "C" {
typedef void* (*CcmGetInstFn)(void);
typedef void (*CcmDelInstFn)(void* instance);
typedef const void* (*CcmGetOtherFn)(void* instance);
typedef const void* (*CcmGetParamFn)(void* instance, int32_t selector);
typedef const void* (*CcmGetLutFn)(void* instance, int32_t tableType, int32_t resolutionIndex,
                                   int32_t lutKind, int32_t lutFlag, int32_t inkMode, int32_t tableType2);
}

struct CcmTableExports {
  CcmGetInstFn getinst = nullptr;
  CcmDelInstFn delinst = nullptr;
  CcmGetOtherFn stGetOTHERTBL = nullptr;
  CcmGetParamFn stGetCCMPARAM = nullptr;
  CcmGetLutFn stGetCCMLUT = nullptr;
};

// Full path of the colour table library, kept by the module's start-up
// (at most 260 characters; a longer one is refused and the path emptied).
void CcmSetTableLibraryPath(const char* path);
const char* CcmTableLibraryPath();

// Exports an engine uses instead of loading the library (NULL: load it).
void CcmSetTableOverride(const CcmTableExports* exports);
const CcmTableExports* CcmTableOverride();
