// ResetDC between the pages of a document, printed end to end in both
// rendering modes: every sheet of the job must be printed on its own paper,
// that is, the PAPER of the page setup in force when a sheet starts is the
// paper of the pages on it.
#include <string>
#include <vector>

#include "page_player/page_player.h"
#include "platform/internal/host.h"
#include "print_fixture.h"
#include "print_setup/print_setup.h"

namespace e2e {
namespace {

struct Step {
  std::vector<SHORT> resets;  // papers the DC is reset to before the page
};

struct Case {
  const char* name;
  LONG multipage;  // 0: one page a sheet, 1: 2 x 1
  std::vector<Step> pages;
  std::vector<std::string> sheets;  // the paper each sheet must be printed on
};

class PrintResetTest : public PrintTest {
 protected:
  DriverDevmode WithPaper(const DriverDevmode& base, SHORT paper) {
    DriverDevmode dm = base;
    dm.dm.dmFields |= DM_PAPERSIZE;
    dm.dm.dmPaperSize = paper;
    return dm;
  }
  // Prints one page per step on a DC made with the first page's paper,
  // resetting the DC before a page as the step says; the job's bytes.
  std::vector<uint8_t> PrintWithResets(const DriverDevmode& base, SHORT firstPaper, const Case& c,
                                       const std::string& pagePath) {
    page_player::Page page;
    std::string error;
    EXPECT_TRUE(page_player::LoadPage(pagePath, &page, &error)) << error;
    DriverDevmode first = WithPaper(base, firstPaper);
    HDC hdc = CreateDCW(nullptr, std::u16string(kPrinterName).c_str(), nullptr, &first.dm);
    EXPECT_NE(hdc, nullptr);
    if (hdc == nullptr) return {};
    DOCINFOW di{sizeof(DOCINFOW), u"reset", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(hdc, &di), 0);
    for (const Step& s : c.pages) {
      for (SHORT paper : s.resets) {
        DriverDevmode dm = WithPaper(base, paper);
        EXPECT_EQ(ResetDCW(hdc, &dm.dm), hdc);
      }
      EXPECT_GT(StartPage(hdc), 0);
      EXPECT_TRUE(page_player::DrawPage(hdc, page, dir_, &error)) << error;
      EXPECT_GT(EndPage(hdc), 0);
    }
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    DWORD job = 0;
    std::u16string path;
    EXPECT_TRUE(print_setup::NewestJob(kPrinterName, &nextJob_, &job, &path)) << "no spooled job";
    std::string host;
    std::vector<uint8_t> bytes;
    if (job == 0 || !plat::MapPath(path, host)) return bytes;
    EXPECT_TRUE(jobreader::ReadFileBytes(host, bytes, error)) << error;
    return bytes;
  }
};

// The PAPER value of the last page setup up to each sheet.
std::vector<std::string> PapersInForce(const jobreader::Job& job) {
  const std::string key = "@PJL SET PAPER=";
  std::vector<std::string> papers;
  std::string current = "(none)";
  for (const jobreader::Page& p : job.pages) {
    for (const std::string& line : p.pjl)
      if (line.compare(0, key.size(), key) == 0) current = line.substr(key.size());
    papers.push_back(current);
  }
  return papers;
}

TEST_F(PrintResetTest, EverySheetIsPrintedOnItsOwnPaper) {
  constexpr SHORT A4 = DMPAPER_A4, Letter = DMPAPER_LETTER;
  const Case cases[] = {
      // A4; Letter before page 3; A4 before page 4 (the Letter sheet ends);
      // the same A4 again before page 5, while page 4's sheet is open.
      {"twoUp", 1, {{}, {}, {{Letter}}, {{A4}}, {{A4}}}, {"A4", "LETTER", "A4"}},
      // Letter, then Letter again before the same page.
      {"onePageASheet", 0, {{}, {{Letter, Letter}}, {}}, {"A4", "LETTER", "LETTER"}},
  };
  const std::string page = WritePage("reset.json", R"({"page": {"width_pt": 595, "height_pt": 842}, "ops": [
      {"op": "fill_rect", "x": 72, "y": 600, "w": 100, "h": 50, "rgb": [0, 0, 0]}]})");
  SetPrinterDword(u"DrvComp", 1);
  for (const Case& c : cases) {
    for (bool banding : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (banding ? " banding" : " plane mode"));
      DriverDevmode base = BandingDevmode();
      if (!banding) base.wColorFlags &= WORD(~COLORFLAG_MULTI_COLOR_ROP);
      base.UDmultipage = c.multipage;
      jobreader::Job job = Read(PrintWithResets(base, A4, c, page));
      ASSERT_EQ(job.pages.size(), c.sheets.size());
      const std::vector<std::string> papers = PapersInForce(job);
      for (size_t s = 0; s < c.sheets.size(); ++s)
        EXPECT_EQ(papers[s].compare(0, c.sheets[s].size(), c.sheets[s]), 0)
            << "sheet " << s + 1 << " is printed on " << papers[s] << ", not " << c.sheets[s];
    }
  }
}

}  // namespace
}  // namespace e2e
