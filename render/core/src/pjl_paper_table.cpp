// PJL PAPER values by paper id.
#include "render_core/pjl.h"

// Maps Windows paper ids to PJL PAPER values, with a second value for paper fed turned; only A4,
// B5 and LETTER differ there. FindPjlPaperRow turns an id into a row number, and the page setup
// later uses that number as an index, so both must see the same row order. Row 0 also serves as
// the fallback and has to stay a usable default.
const PjlPaperRow PjlPaperTable[PJL_PAPER_ROWS] = {
    {9, "A4", "A4LONGEDGE"},
    {11, "A5", "A5"},
    {70, "A6", "A6"},
    {13, "B5", "B5LONGEDGE"},
    {263, "CUSTOM", "CUSTOM"},
    {1, "LETTER", "LETTERLONGEDGE"},
    {5, "LEGAL", "LEGAL"},
    {14, "LEGAL13", "LEGAL13"},
    {7, "EXECUTIVE", "EXECUTIVE"},
    {43, "JPOST", "JPOST"},
    {82, "JPOSTD", "JPOSTD"},
    {73, "ENVELOPE1", "ENVELOPE1"},
    {74, "ENVELOPE2", "ENVELOPE2"},
    {91, "ENVELOPE3", "ENVELOPE3"},
    {264, "ENVELOPECUSTOM", "ENVELOPECUSTOM"},
    {27, "DL", "DL"},
    {28, "C5", "C5"},
    {20, "COM10", "COM10"},
    {37, "MONARCH", "MONARCH"},
    {256, "CUSTOM", "CUSTOM"},
    {19, "COM9", "COM9"},
    {30, "C4", "C4"},
    {266, "A3NOBI", "A3NOBI"},
    {8, "A3", "A3"},
    {12, "B4", "B4"},
    {267, "A3WIDE", "A3WIDE"},
    {268, "LEGAL135", "LEGAL135"},
    {3, "TABLOID", "TABLOID"},
    {269, "TABLOIDEXTRA", "TABLOIDEXTRA"},
    {270, "INDEXCARD", "INDEXCARD"},
    {271, "ENVELOPE4", "ENVELOPE4"},
    // Never chosen: rows 23 and 24 carry these ids first.
    {8, "A4", "A4"},
    {12, "A4", "A4"},
    {272, "CUSTOM", "CUSTOM"},
    {273, "CUSTOM", "CUSTOM"},
    {274, "CUSTOM", "CUSTOM"},
    {69, "JPOSTD", "JPOSTD"},
    {259, "ENVELOPE8", "ENVELOPE8"},
    {275, "CUSTOM", "CUSTOM"},
    {276, "CUSTOM", "CUSTOM"},
    {277, "CUSTOM", "CUSTOM"},
    {278, "SIXTEENK184X260", "SIXTEENK184X260"},
    {279, "SIXTEENK195X270", "SIXTEENK195X270"},
    {280, "ROC16K", "ROC16K"},
};

// The first match wins, which decides between rows sharing an id: 8 finds A3, not the later A4. An
// unknown id returns 0, the same result as for A4, so callers cannot tell the two apart.
DWORD FindPjlPaperRow(DWORD paperId) {
  for (DWORD row = 0; row < PJL_PAPER_ROWS; ++row) {
    if (PjlPaperTable[row].wPaperId == paperId) return row;
  }
  return 0;
}
