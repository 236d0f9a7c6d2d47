// Two-bit lines as the block layout of two-bit banding output: each 2-bit
// line becomes a line of its low bits and, one line pitch later, a line of
// its high bits; a source line takes four block lines.
#pragma once

#include "platform/windows.h"

namespace banding {

constexpr DWORD kBlockLinesPer2bppLine = 4;
// Source lines of one 2-bit piece: a whole 256-line block.
constexpr DWORD kLinesPer2bppPiece = 64;

// ORs the low bits of cbLine2 bytes of 2-bit pixels (four a byte, first pixel
// in the top bits) into pLow and the high bits into pHigh, cbLine2 / 2 bytes
// each, from pixel x0 to x1 (exclusive) only.
void Split2bppLine(const BYTE* pSrc, DWORD cbLine2, BYTE* pLow, BYTE* pHigh, LONG x0, LONG x1);

}  // namespace banding
