// The page description's JSON, read with nlohmann-json.
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "page_player/page_player.h"

namespace page_player {
namespace {

using nlohmann::json;

// Turns the JSON text of a page description into a Page. LoadPage reads the file and ParsePage
// checks the page size, then has ReadOp build each op with the field helpers. Those helpers report
// bad input by throwing; ParsePage catches it and returns false with a message. The result is
// built in a local Page and moved out last, so a failed parse leaves the caller's page unchanged.
double Number(const json& o, const char* key) {
  const json& v = o.at(key);
  if (!v.is_number()) throw std::runtime_error(std::string("\"") + key + "\" is not a number");
  return v.get<double>();
}

void Colour(const json& o, Op* op) {
  const json& c = o.at("rgb");
  if (!c.is_array() || c.size() != 3) throw std::runtime_error("\"rgb\" is not three numbers");
  for (int i = 0; i < 3; ++i) {
    if (!c[i].is_number()) throw std::runtime_error("\"rgb\" is not three numbers");
    // Out-of-range colours are clamped, not refused: 1.5 becomes 1 and -0.2 becomes 0, which keeps
    // the later conversion to bytes in range.
    op->rgb[i] = std::min(1.0, std::max(0.0, c[i].get<double>()));
  }
}

void Points(const json& o, Op* op) {
  const json& pts = o.at("points");
  // The minimum of two holds for polygons as well as polylines.
  if (!pts.is_array() || pts.size() < 2) throw std::runtime_error("\"points\" needs two points or more");
  for (const json& p : pts) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
      throw std::runtime_error("a point is not [x, y]");
    op->points.emplace_back(p[0].get<double>(), p[1].get<double>());
  }
}

Op ReadOp(const json& o) {
  if (!o.is_object()) throw std::runtime_error("an op is not an object");
  std::string kind = o.at("op").get<std::string>();
  Op op;
  if (kind == "text") {
    op.kind = Op::Text;
    op.x = Number(o, "x"), op.y = Number(o, "y"), op.size = Number(o, "size");
    op.font = o.at("font").get<std::string>();
    op.text = o.at("text").get<std::string>();
    Colour(o, &op);
  } else if (kind == "fill_rect" || kind == "stroke_rect") {
    op.kind = kind == "fill_rect" ? Op::FillRect : Op::StrokeRect;
    op.x = Number(o, "x"), op.y = Number(o, "y"), op.w = Number(o, "w"), op.h = Number(o, "h");
    if (op.kind == Op::StrokeRect) op.width = Number(o, "width");
    Colour(o, &op);
  } else if (kind == "polyline" || kind == "fill_polygon") {
    op.kind = kind == "polyline" ? Op::Polyline : Op::FillPolygon;
    Points(o, &op);
    if (op.kind == Op::Polyline) op.width = Number(o, "width");
    Colour(o, &op);
  } else if (kind == "image") {
    op.kind = Op::Image;
    op.x = Number(o, "x"), op.y = Number(o, "y"), op.w = Number(o, "w"), op.h = Number(o, "h");
    op.file = o.at("file").get<std::string>();
    // The name is later joined to the page's folder. Two dots are refused anywhere, so "a..b.ppm"
    // fails too, while "img/a.ppm" passes.
    if (op.file.empty() || op.file.find("..") != std::string::npos || op.file[0] == '/')
      throw std::runtime_error("image file must name a file beside the page");
  } else {
    throw std::runtime_error("unknown op \"" + kind + "\"");
  }
  // Runs for all kinds, including fields the kind did not read, so Op's defaults must pass as
  // well. Zero is allowed.
  if (op.size < 0 || op.width < 0 || op.size > 10000 || op.width > 10000)
    throw std::runtime_error("size or width out of range");
  return op;
}

}  // namespace

bool ParsePage(const std::string& text, Page* page, std::string* error) {
  try {
    json doc = json::parse(text);
    const json& size = doc.at("page");
    Page p;
    p.widthPt = Number(size, "width_pt");
    p.heightPt = Number(size, "height_pt");
    // Written as a negated test so that a NaN would also be refused; the limits themselves are
    // excluded.
    if (!(p.widthPt > 0 && p.heightPt > 0 && p.widthPt < 14400 && p.heightPt < 14400))
      throw std::runtime_error("page size out of range");
    const json& ops = doc.at("ops");
    if (!ops.is_array()) throw std::runtime_error("\"ops\" is not an array");
    for (size_t i = 0; i < ops.size(); ++i) {
      try {
        p.ops.push_back(ReadOp(ops[i]));
      } catch (const std::exception& e) {
        // Rethrown with the op's index, so the caller sees "bad page description: op 2: ..." with
        // the cause after it.
        throw std::runtime_error("op " + std::to_string(i) + ": " + e.what());
      }
    }
    *page = std::move(p);
    return true;
  } catch (const std::exception& e) {
    // Also receives the JSON library's own exceptions, such as a syntax error, a missing key from
    // at() or a wrong type from get().
    if (error) *error = std::string("bad page description: ") + e.what();
    return false;
  }
}

bool LoadPage(const std::string& path, Page* page, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ParsePage(ss.str(), page, error);
}

}  // namespace page_player
