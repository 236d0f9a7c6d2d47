// Colour math shared by the colour management module: CIE L*a*b* and XYZ,
// hue angles, 3 x 3 matrices, RGB primaries, the IPT-like gamut-mapping space
// and the lightness and contrast tone curves. No state, no allocation.
//
// Hues are in units of pi, in [0, 2); -1 marks a neutral colour.
// Matrices are nine values in row order; row r produces output component r.
#pragma once

#include <cstdint>

// CIE 1976 L*a*b* relative to a white point (any XYZ scale, as long as the
// white uses the same one).
int LabToXYZ(const float lab[3], const float white[3], float xyz[3]);
void XYZToLab(const float xyz[3], const float white[3], float lab[3]);

// (a * c) ^ b
float PowScaled(float a, float b, float c);

float HueAngle(float a, float b);
int HueToAB(float hue, float chroma, float* a, float* b);
float Chroma(float a, float b);

void MulMatrix3(const float m[9], const float in[3], float out[3]);
void MulMatrix3(const double m[9], const double in[3], double out[3]);
void MulMatrix3(const float m[9], const double in[3], float out[3]);
void MulMatrix3(const float m[9], const float in[3], double out[3]);

// 0, or -1 when y is 0 (xyz untouched).
int XyYToXYZ(float Y, float x, float y, float xyz[3]);

// Each component multiplied by dstWhite / srcWhite.
void ScaleByWhite(float t[3], const float srcWhite[3], const float dstWhite[3]);
void ScaleByWhite(double t[3], const double srcWhite[3], const double dstWhite[3]);

// RGB -> XYZ matrix (white Y = 1) and its inverse; 0, or -1 for degenerate
// primaries or a white with y = 0 (matrix untouched).
int PrimariesToRGBMatrix(float xr, float yr, float xg, float yg, float xb, float yb, float xw, float yw,
                         float m[9]);
int PrimariesToXYZToRGBMatrix(float xr, float yr, float xg, float yg, float xb, float yb, float xw, float yw,
                              float m[9]);

// The IPT-like space, evaluated in double. An XYZ white with Y = 100 has
// lightness 100.
int XYZToIPT(const double xyz[3], double ipt[3]);
int IPTToXYZ(const double ipt[3], double xyz[3]);
int XYZToIPT(const float xyz[3], float ipt[3]);
int IPTToXYZ(const float ipt[3], float xyz[3]);

// 256-entry tone curves of a transform block; n in -100..100 (clamped).
void MakeLightnessCurve(int n, uint8_t curve[256]);
void MakeContrastCurve(int n, uint8_t curve[256]);
