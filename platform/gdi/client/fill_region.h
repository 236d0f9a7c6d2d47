// What GDI hands a driver in place of a fill or a wide line it does not
// take: the pixels the engine would set, as the rectangles of their scan
// lines, in target coordinates.
#pragma once

#include <vector>

#include "client.h"

namespace plat::gdi::client {

PATHOBJ* BuildOpPath(const DrawOp& op, LONG dx, LONG dy);
std::vector<RECTL> FillRegion(const DrawOp& op, const Target& t, bool unused);
std::vector<RECTL> StrokeRegion(const DrawOp& op, const Target& t, const LINEATTRS& la);

}  // namespace plat::gdi::client
