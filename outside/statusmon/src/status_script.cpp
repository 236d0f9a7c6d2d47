/*
 * Turns script text into steps, one line at a time. The first word decides which arguments are
 * read, and a shared check then refuses leftover words. The first bad line stops the parse and
 * reports its number, counting blank and comment lines; steps before it stay in the vector.
 */
#include "status_script.h"

#include <sstream>

namespace statusmon {

namespace {

bool Number(std::istringstream& in, unsigned long* out) {
  std::string word;
  if (!(in >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *out = std::stoul(word);
  return true;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<Step>* steps, size_t* badLine) {
  std::istringstream lines(text);
  std::string line;
  size_t number = 0;
  steps->clear();
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    Step s;
    if (!(in >> s.verb) || s.verb[0] == '#') continue;
    bool ok = true;
    if (s.verb == "mode") {
      // At most 15 characters, leaving room for the terminator in the 16-byte mode field.
      ok = static_cast<bool>(in >> s.text) && s.text.size() < 16;
    } else if (s.verb == "busy" || s.verb == "keep" || s.verb == "sleep" || s.verb == "exit") {
      ok = Number(in, &s.a);
    } else if (s.verb == "answer") {
      ok = Number(in, &s.a);
      // Set before the optional number is read, so "answer 2" waits 10000 ms.
      s.b = 10000;
      std::string more;
      if (ok && (in >> more)) {
        std::istringstream again(more);
        ok = Number(again, &s.b);
      }
    } else {
      ok = s.verb == "ready" || s.verb == "hold" || s.verb == "release" || s.verb == "die";
    }
    std::string extra;
    if (ok && (in >> extra)) ok = false;
    if (!ok) {
      if (badLine) *badLine = number;
      return false;
    }
    steps->push_back(s);
  }
  return true;
}

}  // namespace statusmon
