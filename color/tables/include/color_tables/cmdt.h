// Exports of VRDXCMDT.DLL, the colour table library: one cached table
// manager and getters that hand out pointers into its constant tables.
// The tables stay valid for as long as the library is loaded.
#pragma once

#include "platform/types.h"

class CMS_TableManager;

DLLEXPORT CMS_TableManager* getinst(void);
DLLEXPORT void delinst(CMS_TableManager* inst);
DLLEXPORT const BYTE* stGetOTHERTBL(CMS_TableManager* inst);
DLLEXPORT const BYTE* stGetCCMPARAM(CMS_TableManager* inst, INT selector);
DLLEXPORT const BYTE* stGetBKTBL(CMS_TableManager* inst, INT index);
DLLEXPORT const BYTE* stGetCCMLUT(CMS_TableManager* inst, INT tableType, INT resolutionIndex, INT lutKind,
                                  INT lutFlag, INT inkMode, INT tableType2);
DLLEXPORT const BYTE* stGetFILTERCONF(CMS_TableManager* inst, INT selector);
DLLEXPORT const BYTE* stGetDATARF_C(CMS_TableManager* inst, INT tableType, INT resolutionIndex, INT kind,
                                    INT tableType2);
DLLEXPORT const BYTE* stGetCONVERT(CMS_TableManager* inst, INT tableType, INT resolutionIndex, INT kind,
                                   INT tableType2);
DLLEXPORT const BYTE* stGetGRADATDENSITY(CMS_TableManager* inst, INT tableType, INT resolutionIndex, INT kind,
                                         INT tableType2);
DLLEXPORT const BYTE* stGetTARGETDENSITY(CMS_TableManager* inst, INT tableType, INT resolutionIndex, INT kind,
                                         INT tableType2);

// Entry-point types for callers that bind by name.
typedef CMS_TableManager* (*PFN_getinst)(void);
typedef void (*PFN_delinst)(CMS_TableManager*);
typedef const BYTE* (*PFN_stGetTable)(CMS_TableManager*);
typedef const BYTE* (*PFN_stGetBySelector)(CMS_TableManager*, INT);
typedef const BYTE* (*PFN_stGetCCMLUT)(CMS_TableManager*, INT, INT, INT, INT, INT, INT);
typedef const BYTE* (*PFN_stGetDensity)(CMS_TableManager*, INT, INT, INT, INT);
