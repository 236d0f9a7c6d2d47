// Operation codes of the device raster engines. A ROP3 is defined on RGB
// bits (1 = white); an operation code is the same function on ink bits
// (1 = ink). A ROP4 becomes a pair: foreground code high, background low.
#pragma once

#include "platform/windows.h"

// Code bits.
#define OP_NO_OPERAND 0x08u  // constant or destination operation
#define OP_PATTERN 0x80u     // X is the brush tile, else the source
#define OP_INVERT_X 0x40u
#define OP_COMBINE 0x30u  // 00 X', 10 D AND X', 20 D OR X', 30 NOT X' XOR D
#define OP_INVERT 0x01u
#define OP_READS_D 0x33u

// Codes with a name of their own.
#define OP_ALL_INK 0x08u
#define OP_NO_INK 0x0Cu
#define OP_DEST 0x0Au
#define OP_NOT_DEST 0x0Du
#define OP_SRC_COPY 0x04u
#define OP_NOT_SRC_COPY 0x44u
#define OP_PAT_COPY 0x84u
#define OP_NOT_PAT_COPY 0xC4u
#define OP_PAT_OR 0xA0u
#define OP_PAT_INVERT 0xB6u

// Pairs with a name of their own.
#define PAIR_ROP_OVERRIDE 0xA0A0u
#define PAIR_SRCCOPY 0x0404u

// 256 entries by ROP3; 0 for a ROP the engines do not draw.
extern const DWORD RopOpTable[256];

// The operation pair of a ROP4.
inline DWORD OpPairFromRop4(DWORD rop4) {
  return (RopOpTable[rop4 & 0xFF] << 8) + RopOpTable[(rop4 >> 8) & 0xFF];
}

// One code on eight bits at a time: X the operand byte, D the destination.
inline BYTE EvalOp(DWORD code, BYTE x, BYTE d) {
  BYTE r;
  if ((code & OP_NO_OPERAND) != 0) {
    r = (code & OP_READS_D) != 0 ? d : (code == OP_NO_INK ? BYTE(0x00) : BYTE(0xFF));
  } else {
    const BYTE xp = (code & OP_INVERT_X) != 0 ? BYTE(~x) : x;
    switch (code & OP_COMBINE) {
      case 0x00:
        r = xp;
        break;
      case 0x10:
        r = BYTE(d & xp);
        break;
      case 0x20:
        r = BYTE(d | xp);
        break;
      default:
        r = BYTE(~xp ^ d);
        break;
    }
  }
  return (code & OP_INVERT) != 0 ? BYTE(~r) : r;
}

// The pair under a mask byte m: foreground code where m is 1.
inline BYTE EvalPair(DWORD pair, BYTE m, BYTE x, BYTE d) {
  const DWORD fg = pair >> 8, bg = pair & 0xFF;
  if (fg == bg) return EvalOp(fg, x, d);
  return BYTE((m & EvalOp(fg, x, d)) | (~m & EvalOp(bg, x, d)));
}

// The pair checks of the pattern, constant and destination engines: both
// codes present and each a pattern or no-operand code; differing codes need
// a mask.
inline bool RopPairAcceptable(DWORD pair, bool hasMask) {
  if (pair < 0x100 || (pair & 0xFF) == 0) return false;
  if (((pair >> 8) & 0x88) == 0 || (pair & 0x88) == 0) return false;
  return (pair >> 8) == (pair & 0xFF) || hasMask;
}
