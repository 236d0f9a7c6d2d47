// The PJL commands the printer answers and the texts of its answers.
#include <cstdio>
#include <string>

#include "simprinter/sim_printer.h"

namespace simprinter {

namespace {

// Turns a complete PJL line into a reply or a change of mode. Command, run by the stream code with
// the printer's lock held, records the line, folds it to upper-case words and compares it with the
// known commands; replies go to Answer, which queues them. It also sets the flags that decide
// whether the segment stays out of the document. SetState and SetStatus reach the same status text
// through Unsolicited.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

std::string Code(uint32_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%05u", code);
  return buf;
}

// The words after "@PJL", blanks folded, upper case.
std::string Words(const std::string& line) {
  // substr(4) needs at least four characters, which EndLine has checked. Starting with blank set
  // swallows the blanks after "@PJL", so "@PJL info   status" becomes "INFO STATUS".
  std::string rest = Upper(line.substr(4)), out;
  bool blank = true;
  for (char c : rest) {
    bool b = c == ' ' || c == '\t';
    if (b && !blank) out += ' ';
    if (!b) out += c;
    blank = b;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

Status StatusOf(State state) {
  switch (state) {
    case State::Offline:
      return {10002, 0, false, "Offline", {}};
    case State::TonerLow:
      return {10006, 0, true, "Toner Low", {}};
    case State::PaperOut:
      return {48001, 0, false, "Load Paper", {}};
    case State::Jam:
      return {40051, 0, false, "Paper Jam", {}};
    case State::TonerOut:
      return {40028, 0, false, "Replace Toner", {}};
    case State::Ready:
    case State::Unplugged:
      break;
  }
  return {10001, 0, true, "Ready", {}};
}

std::string Printer::StatusBlock(const char* header, bool ownVariant) {
  std::string s =
      std::string(header) + "\r\nCODE=" + Code(status_.main) + "\r\nDISPLAY=\"" + status_.display + "\"\r\n";
  if (ownVariant && status_.sub) s += "CODE2=" + Code(status_.sub) + "\r\n";
  s += std::string("ONLINE=") + (status_.online ? "TRUE" : "FALSE") + "\r\n";
  if (ownVariant)
    for (uint32_t extra : status_.extras) s += Code(extra) + "\r\n";
  return s;
}

// A query leaves the segment query-only; anything else makes it data.
void Printer::Command(const std::string& line) {
  commands_.push_back(line);
  std::string w = Words(line);
  bool query = true;
  if (w == "USTATUS DEVICE=ON") {
    ustatus_ = 1;
  } else if (w == "USTATUS ZEBDEVICE=ON") {
    ustatus_ = 2;
  } else if (w == "USTATUS DEVICE=OFF" || w == "USTATUS ZEBDEVICE=OFF" || w == "USTATUSOFF") {
    ustatus_ = 0;
  } else if (w == "INFO STATUS") {
    Answer(StatusBlock("@PJL INFO STATUS", false));
  } else if (w == "INFO ZEBSTATUS") {
    Answer(StatusBlock("@PJL INFO ZEBSTATUS", true));
  } else if (w == "INFO CONFIG") {
    Answer(
        "@PJL INFO CONFIG\r\nIN TRAYS [1 ENUMERATED]\r\n\tINTRAY1 MP\r\nLANGUAGES [2 ENUMERATED]\r\n\tPJL\r\n"
        "\tKALTOC\r\nMEMORY=" +
        std::to_string(installedKb_) + "\r\n");
  } else if (w == "INFO MEMORY") {
    Answer("@PJL INFO MEMORY\r\nTOTAL=" + std::to_string(availableBytes_) +
           "\r\nLARGEST=" + std::to_string(availableBytes_ / 2) + "\r\n");
  } else if (w == "DINQUIRE ZEBXFERADJUSTDCS") {
    Answer("@PJL DINQUIRE ZEBXFERADJUSTDCS\r\n" + DensityReport(strength_, counters_) + "\r\n");
  } else if (w.rfind("ECHO", 0) == 0 && (w.size() == 4 || w[4] == ' ')) {
    // The line as received, not the folded words, so case and inner blanks come back unchanged.
    Answer(line + "\r\n");
  } else {
    query = false;
    // Holds from the next byte on: Write and Take then stop collecting lines until a UEL ends the
    // segment.
    if (w.rfind("ENTER LANGUAGE", 0) == 0) data_ = true;
  }
  // Both flags are needed: a segment without any command also counts as query-only, and must not
  // be dropped for that.
  if (query)
    segmentHasCommand_ = true;
  else
    segmentOnlyQueries_ = false;
}

// The caller must have stored the new status in status_ already, as the block is built from it.
void Printer::Unsolicited() {
  if (ustatus_ == 1) Answer(StatusBlock("@PJL USTATUS DEVICE", false));
  if (ustatus_ == 2) Answer(StatusBlock("@PJL USTATUS ZEBDEVICE", true));
}

}  // namespace simprinter
