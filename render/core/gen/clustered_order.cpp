// Fill order of a clustered-dot supercell.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "screen_design.h"

namespace halftone_gen {

namespace {

struct Pixel {
  double priority;  // spot function: lower inks first
  double angle;     // tie-break among the symmetric pixels of one dot
  int dot;          // index of the dot the pixel belongs to
  int index;        // y * width + x
};

int Det(const ScreenDesign& d) {
  return d.ux * d.vy - d.uy * d.vx;
}

// (a, b) in lattice units solves a u + b v = (x, y); integer when the
// point lies on the lattice.
bool OnLattice(const ScreenDesign& d, int x, int y) {
  const int det = Det(d);
  return (x * d.vy - y * d.vx) % det == 0 && (d.ux * y - d.uy * x) % det == 0;
}

// Centred remainder of n / det: in (-det/2, det/2].
int CentredRem(int n, int det) {
  int r = ((n % det) + det) % det;
  if (2 * r > det) r -= det;
  return r;
}

// Round dot that turns into a round hole past 50 %, in lattice coordinates
// a, b in (-1/2, 1/2].
double Spot(double a, double b) {
  const double A = std::fabs(2 * a), B = std::fabs(2 * b);
  if (A + B <= 1.0) return (A * A + B * B) / 2;
  return 1.0 - ((1 - A) * (1 - A) + (1 - B) * (1 - B)) / 2;
}

// Dot centres of the tile, each reduced into it.
std::vector<std::pair<int, int>> DotCentres(const ScreenDesign& d) {
  std::vector<std::pair<int, int>> centres;
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x)
      if (OnLattice(d, x, y)) centres.push_back({x, y});
  return centres;
}

int TorusDistance2(const ScreenDesign& d, std::pair<int, int> p, std::pair<int, int> q) {
  int dx = std::abs(p.first - q.first), dy = std::abs(p.second - q.second);
  dx = std::min(dx, d.width - dx);
  dy = std::min(dy, d.height - dy);
  return dx * dx + dy * dy;
}

// Dispersed order of the dots: each next dot is the one farthest from all
// dots taken so far (first in row order on a tie).
std::vector<int> DotRanks(const ScreenDesign& d, const std::vector<std::pair<int, int>>& centres) {
  const size_t n = centres.size();
  std::vector<int> rank(n, -1);
  std::vector<int> nearest(n, INT32_MAX);
  for (size_t step = 0; step < n; ++step) {
    size_t best = n;
    for (size_t i = 0; i < n; ++i)
      if (rank[i] < 0 && (best == n || nearest[i] > nearest[best])) best = i;
    rank[best] = static_cast<int>(step);
    for (size_t i = 0; i < n; ++i)
      nearest[i] = std::min(nearest[i], TorusDistance2(d, centres[i], centres[best]));
  }
  return rank;
}

}  // namespace

std::vector<int> ClusteredOrder(const ScreenDesign& d) {
  const int det = Det(d);
  if (det <= 0 || !OnLattice(d, d.width, 0) || !OnLattice(d, 0, d.height)) return {};
  const auto centres = DotCentres(d);
  const std::vector<int> dotRank = DotRanks(d, centres);

  std::vector<Pixel> pixels;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      // Exact lattice coordinates times det, so translates of one pixel
      // position in different dots give bit-identical priorities.
      const int ra = CentredRem(x * d.vy - y * d.vx, det);
      const int rb = CentredRem(d.ux * y - d.uy * x, det);
      const double a = double(ra) / det, b = double(rb) / det;
      // The dot's centre: the pixel minus its offset, reduced into the tile.
      const int cx = ((x - (ra * d.ux + rb * d.vx) / det) % d.width + d.width) % d.width;
      const int cy = ((y - (ra * d.uy + rb * d.vy) / det) % d.height + d.height) % d.height;
      const auto it = std::find(centres.begin(), centres.end(), std::make_pair(cx, cy));
      pixels.push_back(
          {Spot(a, b), std::atan2(double(rb), double(ra)), dotRank[it - centres.begin()], y * d.width + x});
    }
  }
  std::sort(pixels.begin(), pixels.end(), [](const Pixel& p, const Pixel& q) {
    if (p.priority != q.priority) return p.priority < q.priority;
    if (p.angle != q.angle) return p.angle < q.angle;
    return p.dot < q.dot;
  });
  std::vector<int> rank(pixels.size());
  for (size_t r = 0; r < pixels.size(); ++r) rank[pixels[r].index] = static_cast<int>(r);
  return rank;
}

std::vector<uint8_t> ThresholdsFromOrder(const std::vector<int>& rank) {
  const int64_t n = static_cast<int64_t>(rank.size());
  std::vector<uint8_t> t(rank.size());
  for (size_t i = 0; i < rank.size(); ++i) t[i] = static_cast<uint8_t>(rank[i] * int64_t{255} / n + 1);
  return t;
}

std::vector<uint8_t> CellsFromOrder(const std::vector<int>& rank, int levels) {
  const int64_t n = static_cast<int64_t>(rank.size());
  std::vector<uint8_t> c(rank.size());
  for (size_t i = 0; i < rank.size(); ++i) c[i] = static_cast<uint8_t>(rank[i] * int64_t{levels} / n);
  return c;
}

}  // namespace halftone_gen
