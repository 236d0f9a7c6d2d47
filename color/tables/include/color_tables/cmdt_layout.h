// Layouts of the colour table library's tables: sizes and byte offsets.
// Multi-byte values are little-endian.
#pragma once

#include <cstddef>

namespace cmdt {

// Miscellaneous block.
inline constexpr size_t kOtherSize = 392256;
inline constexpr size_t kOtherRamp = 0;              // byte[256], entry i = i
inline constexpr size_t kOtherPrinterWhite = 256;    // float32[3], XYZ of the printer white
inline constexpr size_t kOtherConeMatrix = 55664;    // float32[3][3], XYZ -> cone responses
inline constexpr size_t kOtherConeInverse = 55700;   // float32[3][3]
inline constexpr size_t kOtherBlackOffsets = 58020;  // int32[4][4], row = black table, column = select

// Base parameter records (a 228-byte CCM parameter record, zero padded).
inline constexpr size_t kCcmParamSize = 240;
inline constexpr int kCcmParamCount = 2;

// Black tables.
inline constexpr size_t kBlackSize = 1040;
inline constexpr size_t kBlackCurve = 0;     // int16[256]
inline constexpr size_t kBlackLimits = 512;  // uint16[256]
inline constexpr size_t kBlackFlags = 1024;  // uint32
inline constexpr int kBlackCount = 4;

// Printer lookup table: Lab -> CMYK grid with its gamut.
inline constexpr size_t kLutSize = 57728;
inline constexpr size_t kLutAdjustRecord = 0;   // 228-byte CCM parameter record of deltas
inline constexpr size_t kLutSpecialMode = 228;  // int32
inline constexpr size_t kLutAxisL = 232;        // float32[24], ascending
inline constexpr size_t kLutAxisA = 328;
inline constexpr size_t kLutAxisB = 424;
inline constexpr size_t kLutGrid = 520;  // 24 x 24 x 24 x (C, M, Y, K) bytes, L slowest
inline constexpr size_t kLutWhiteBytes = 55817;
inline constexpr size_t kLutBlackBytes = 55821;
inline constexpr size_t kLutGreySamples = 55852;    // float32[6][3] XYZ, white to black
inline constexpr size_t kLutBorderSamples = 55924;  // float32[150][3] XYZ, rings 1 to 9
inline constexpr int kLutGridPoints = 24;
inline constexpr int kLutGreyCount = 6;
inline constexpr int kLutBorderCount = 150;
inline constexpr int kLutRingSizes[9] = {6, 12, 18, 24, 30, 24, 18, 12, 6};
inline constexpr int kLutTablesPerSet = 6;
inline constexpr int kLutSets = 2;  // 0: three inks, 1: four inks

// Filter configuration: float32[200]; entries 115 .. 142 are the 28 default
// densities, four planes of seven patches.
inline constexpr size_t kFilterSize = 800;
inline constexpr int kFilterDensityFirst = 115;

// Density reference data (float64).
inline constexpr size_t kRefSize = 77888;
inline constexpr size_t kRefLowBasis = 0;         // + 9600 p + 384 s: double[3][16]
inline constexpr size_t kRefHighBasis = 38400;    // + 9600 p + 384 s
inline constexpr size_t kRefPlaneRecord = 76800;  // + 272 p: t[16], r[16], lambda gain, lambda threshold
inline constexpr size_t kRefPlaneStride = 9600;
inline constexpr size_t kRefSetStride = 384;
inline constexpr size_t kRefRecordStride = 272;
inline constexpr int kRefDataSets = 25;

// Density conversion curves.
inline constexpr size_t kConvertSize = 14512;
inline constexpr size_t kConvertA = 0;           // + 1792 p + 256 i: byte[256]
inline constexpr size_t kConvertB = 7168;        // + 1792 p + 256 i
inline constexpr size_t kConvertBlend = 14336;   // + 28 p: float32[7]
inline constexpr size_t kConvertLimits = 14448;  // + 16 p: float32 F, H, G, T

inline constexpr size_t kGradationSize = 64;  // 4 x 16 density bytes (density x 100)
inline constexpr size_t kTargetSize = 80;     // 4 x (16 density bytes, mode bytes 01 33 FF 00)
inline constexpr int kDensityTableCount = 4;

// The 16 density nodes (levels of 255) and the seven measured patches.
inline constexpr int kNodeLevels[16] = {0,   13,  26,  38,  51,  77,  102, 128,
                                        153, 178, 191, 204, 217, 229, 242, 255};
inline constexpr int kPatchNodes[7] = {0, 3, 5, 7, 9, 12, 15};

inline constexpr unsigned kCcmParamMagic = 0x11DE784A;

}  // namespace cmdt
