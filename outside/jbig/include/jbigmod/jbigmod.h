// The JBIG compression module (ZBKCSQMU.DLL): the three encoder entry points
// the rendering driver binds by name, and the form of what they deliver.
//
// Each encoder codes one bi-level plane as an ITU-T T.82 (T.85 profile)
// stream. The caller keeps the bi-level image header (BIH) itself, so the
// output is the image data that follows a BIH, never the BIH.
//
// Lines. The encoder codes exactly the YD of the BIH given to
// JBIGlibInitEncode. Lines fed beyond it (the white fill of a last 256-line
// block) are dropped; lines missing at JBIGlibEndEncode are coded white.
// A page's plane header may announce a larger YD than was coded, so every
// plane that carries ink starts with a comment marker segment naming the
// lines coded:
//     FF 07 | 00 00 00 08 | 'K' 'C' 'Y' 'D' | YD, 32-bit big-endian
// A T.82 decoder skips it; a reader decodes that many lines and takes the
// rest of the plane as white.
//
// Blank planes. A plane that received no ink at all is delivered as exactly
// the three bytes 00 FF 02 and nothing else. It is not a T.82 stream: a
// reader takes a plane whose whole data is three bytes as white. No other
// output ever totals three bytes in one callback, since every inked plane
// opens with the 14-byte comment above and tails are never split off alone.
//
// Delivery. Output reaches the callback in stream order as chains of
// JbigOutputChunk; a callback's chain may be longer than one chunk. Chunks
// belong to the module and are valid only during the callback.
#pragma once

#include "platform/windows.h"

#define JBIGMOD_CHUNK_DATA 2048

struct JbigOutputChunk {
  BYTE data[JBIGMOD_CHUNK_DATA];
  DWORD cbData;  // valid bytes in data
  DWORD dwReserved;
  JbigOutputChunk* pNext;
};
static_assert(sizeof(JbigOutputChunk) == 2064);
static_assert(offsetof(JbigOutputChunk, cbData) == 2048);
static_assert(offsetof(JbigOutputChunk, pNext) == 2056);

// Receives (first chunk, total bytes of the chain, context).
typedef void (*PFN_JBIG_OUTPUT)(JbigOutputChunk* pFirst, ULONGLONG cbTotal, void* pContext);

typedef HANDLE (*PFN_JBIGlibInitEncode)(const BYTE* pBih, BYTE bPlaneCode, PFN_JBIG_OUTPUT pfnOutput,
                                        void* pContext, INT nMode);
typedef BOOL (*PFN_JBIGlibDoEncode)(HANDLE hEncoder, const BYTE* pData, DWORD cbLine, DWORD cLines,
                                    INT nMode);
typedef BOOL (*PFN_JBIGlibEndEncode)(HANDLE hEncoder, INT nMode);

#define JBIGMOD_BIH_SIZE 20
#define JBIGMOD_BLANK_SIZE 3
#define JBIGMOD_LINES_COMMENT_SIZE 14

// The three bytes of a plane without ink.
static const BYTE kJbigBlankPlane[JBIGMOD_BLANK_SIZE] = {0x00, 0xFF, 0x02};

// Reads the lines-coded comment at the start of a plane's data: the line
// count, or 0 when the data does not start with one.
inline DWORD JbigLinesCoded(const BYTE* p, size_t cb) {
  static const BYTE head[10] = {0xFF, 0x07, 0x00, 0x00, 0x00, 0x08, 'K', 'C', 'Y', 'D'};
  if (cb < JBIGMOD_LINES_COMMENT_SIZE) return 0;
  for (size_t i = 0; i < sizeof head; ++i)
    if (p[i] != head[i]) return 0;
  return (DWORD(p[10]) << 24) | (DWORD(p[11]) << 16) | (DWORD(p[12]) << 8) | DWORD(p[13]);
}

// What a test or a person can learn about the module's encoders.
struct JbigEncoderInfo {
  BYTE bih[JBIGMOD_BIH_SIZE];  // as given to JBIGlibInitEncode
  BYTE bPlaneCode;
  DWORD cLinesFed;    // lines handed to JBIGlibDoEncode
  DWORD cLinesCoded;  // lines in the stream (YD), known at the end
  BOOL fInk;
  ULONGLONG cbOut;  // bytes delivered so far
};

// Module controls for tests (not used by the driver).
typedef LONG (*PFN_JBIGmod_LiveEncoders)(void);
typedef void (*PFN_JBIGmod_FailInitAfter)(LONG nCalls);  // -1: never
typedef BOOL (*PFN_JBIGmod_LastEncoder)(JbigEncoderInfo* pInfo);
