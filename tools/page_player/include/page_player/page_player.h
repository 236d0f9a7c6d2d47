// Page descriptions (JSON: page size in points, origin bottom left; text,
// rectangles, polylines, polygons and images) read and drawn through client
// GDI onto a printer DC; pictures read from PPM and PNG, written as PNG.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace page_player {

struct Op {
  enum Kind { Text, FillRect, StrokeRect, Polyline, FillPolygon, Image } kind = Text;
  double x = 0, y = 0, w = 0, h = 0;
  double size = 0;   // text size in points
  double width = 0;  // line width in points
  double rgb[3] = {0, 0, 0};
  std::string font;
  std::string text;  // UTF-8
  std::string file;  // image file, relative to the page's folder
  std::vector<std::pair<double, double>> points;
};

struct Page {
  double widthPt = 0;
  double heightPt = 0;
  std::vector<Op> ops;
};

// Parses a page description; false with a message for anything malformed.
bool ParsePage(const std::string& json, Page* page, std::string* error);
bool LoadPage(const std::string& path, Page* page, std::string* error);

// An 8-bit RGB picture, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};
bool ReadPpm(const std::string& path, Picture* pic, std::string* error);
bool ParsePpm(const std::string& bytes, Picture* pic, std::string* error);
bool ReadPng(const std::string& path, Picture* pic, std::string* error);
bool WritePng(const std::string& path, const Picture& pic, std::string* error);
// PNG when the name ends in .png, else PPM.
bool ReadPicture(const std::string& path, Picture* pic, std::string* error);

// A picture as a top-down 24-bit DIB would hold it: rows of blue, green,
// red bytes, each padded with zeros to a multiple of four bytes.
struct DibPicture {
  int width = 0;
  int height = 0;
  size_t stride = 0;
  struct Free {
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<unsigned char[], Free> bits;
};
// Reads a picture (PNG or PPM as ReadPicture chooses) straight into DIB
// rows, without an RGB copy on the way; the same pixels and errors.
bool ReadPictureDib(const std::string& path, DibPicture* pic, std::string* error);

// Draws the page's ops on a DC inside StartPage/EndPage; images are looked
// up beside baseDir. A failure names the element ("ops[3] (polyline)") and
// the call that failed, or why its picture cannot be read.
bool DrawPage(HDC hdc, const Page& page, const std::string& baseDir, std::string* error);
// A whole document of the pages on the named printer, with the given
// DEVMODE or the printer's defaults; its job id in *jobId when the
// document started. A failure names the page file and what failed.
bool PrintPages(const std::u16string& printer, const std::vector<std::string>& pagePaths,
                const std::u16string& docName, std::string* error, const DEVMODEW* devmode = nullptr,
                DWORD* jobId = nullptr);
// Where a job of the printer lies on the host: its spool file under the
// platform root. False when the printer or the job is not there (any more).
bool JobSpoolFile(const std::u16string& printer, DWORD jobId, std::string* hostPath);

}  // namespace page_player
