// The texts a picture shows, as text: one line per visible control with a
// text, its id and its text, line ends written as "\n".
#include <string>

#include "platform/internal/host.h"
#include "sheetshot/sheetshot.h"

namespace sheetshot {

std::string ControlTexts(HWND root) {
  std::string out;
  for (HWND h : Descendants(root)) {
    const int n = GetWindowTextLengthW(h);
    if (!IsWindowVisible(h) || n <= 0) continue;
    std::u16string text(size_t(n) + 1, u'\0');
    GetWindowTextW(h, text.data(), n + 1);
    text.resize(size_t(n));
    std::string line;
    for (char c : plat::ToUtf8(text)) {
      if (c == '\r') continue;
      line += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    out += std::to_string(GetDlgCtrlID(h)) + "\t" + line + "\n";
  }
  return out;
}

}  // namespace sheetshot
