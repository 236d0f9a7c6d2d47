// Design of the built-in halftone screens and dither patterns: clustered
// dots on a rational lattice, ordered across the tile as a supercell, and
// dispersed (Bayer) dither patterns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halftone_gen {

// A clustered-dot screen: dots centred on the lattice spanned by u and v
// (pixels), which must hold (width, 0) and (0, height).
struct ScreenDesign {
  std::string name;
  int width, height;
  int ux, uy, vx, vy;
  int ink;     // 0..3: C, M, Y, K of the printer model
  int levels;  // 0: one-bit thresholds; else two-bit cell indexes below it
};

// Fill order of the tile: rank[y * width + x] in 0..width*height-1, dots
// growing from their centres, every dot a step before any takes the next.
// Empty when the lattice does not tile width x height.
std::vector<int> ClusteredOrder(const ScreenDesign& d);

// Thresholds 1..255 from a fill order: a flat level v covers about
// v / 255 of the tile once every threshold t is taken as t - 1.
std::vector<uint8_t> ThresholdsFromOrder(const std::vector<int>& rank);

// Cell indexes 0..levels-1 from a fill order, groups of near-equal size.
std::vector<uint8_t> CellsFromOrder(const std::vector<int>& rank, int levels);

// 256 rows of `levels` bytes, 0..3: row v prints the fraction of the
// printer model's density range v / 255 of ink `ink`, filling the cells in
// index order.
std::vector<uint8_t> LevelTable(const std::vector<uint8_t>& cells, int levels, int ink);

// Bayer dispersed pattern of size x size (a power of two), values 1..255.
std::vector<uint8_t> BayerPattern(int size);

}  // namespace halftone_gen
