// The tables behind the PJL page setup: paper rows, media mapping, tenths.
#include <gtest/gtest.h>

#include <string>

#include "render_core/pjl.h"

namespace {

// Turns a null pointer into text before comparing, since building a std::string from null is
// undefined. It also keeps null apart from the empty string, which the media table expects as two
// different results.
std::string OrNull(const char* s) {
  return s == nullptr ? "<none>" : s;
}

// The first matching row decides: id 8 gives row 23 although row 31 carries it too. Ids 999 and 0
// fall back to row 0, which is also the row of paper 9, so a result of 0 does not tell a match
// from a miss.
TEST(PjlPaperTableTest, FirstRowOfAnIdWins) {
  struct Case {
    DWORD id;
    DWORD row;
  } const cases[] = {
      {9, 0},    {11, 1},  {263, 4},  {1, 5},    {256, 19}, {8, 23},  {12, 24}, {3, 27},
      {271, 30}, {69, 36}, {259, 37}, {277, 40}, {280, 43}, {999, 0}, {0, 0},   {0xFFFF0009u, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindPjlPaperRow(c.id), c.row) << "paper " << c.id;
}

// Rows 31 and 32 repeat ids 8 and 12, whose first rows are 23 and 24, so a lookup by id stops
// before reaching them.
TEST(PjlPaperTableTest, RowsNeverChosenAndLongEdgeNames) {
  EXPECT_STREQ(PjlPaperTable[31].pszPaper, "A4");
  EXPECT_EQ(PjlPaperTable[31].wPaperId, 8);
  EXPECT_STREQ(PjlPaperTable[32].pszPaper, "A4");
  EXPECT_EQ(PjlPaperTable[32].wPaperId, 12);
  // Only A4, B5 and Letter have a name of their own for long-edge feed.
  for (DWORD row = 0; row < PJL_PAPER_ROWS; ++row) {
    const PjlPaperRow& r = PjlPaperTable[row];
    // A row added with its own long-edge name, or a shift of these three rows, has to be reflected
    // in this condition; any other row must repeat its plain name.
    if (row == 0 || row == 3 || row == 5)
      EXPECT_EQ(std::string(r.pszPaperLongEdge), std::string(r.pszPaper) + "LONGEDGE") << row;
    else
      EXPECT_STREQ(r.pszPaperLongEdge, r.pszPaper) << row;
  }
}

// Inputs first, then the expected fields. In the three text columns nullptr means the field must
// stay null, while "" means it must point to an empty string.
struct MediaCase {
  const char* name;
  LONG source;
  LONG media;
  DWORD kind;
  const char* type;
  const char* weight;
  const char* mediaName;
};

TEST(PjlMediaTest, MapMediaToPjl) {
  // Source and index each contribute. Source 518 with index 5 takes "Card Stock" from the source
  // and HEAVY from the index, but index 7 replaces the name of source 520 with "Transparency". For
  // a tray, PLAIN is only the starting type: source 1 with index 10 ends as LABELS.
  const MediaCase cases[] = {
      // Sources that name a media become kind 7.
      {"plain source, index 0", 512, 0, 7, nullptr, nullptr, "Plain"},
      {"letterhead", 513, 0, 7, nullptr, nullptr, "Letterhead"},
      {"card stock, heavy", 518, 5, 7, nullptr, "HEAVY", "Card Stock"},
      {"glossy source, transparency index", 520, 7, 7, "TRANSPARENCY", nullptr, "Transparency"},
      {"rough, user type", 519, 17, 7, "USERTYPE1", nullptr, ""},
      {"521 keeps its value", 521, 3, 521, nullptr, "MEDIUM", ""},
      // Trays get PLAIN; a name only with a media index.
      {"cassette, index 0", 1, 0, 1, nullptr, nullptr, ""},
      {"cassette, light", 1, 1, 1, "PLAIN", "LIGHT", "Plain"},
      {"front tray, medium light", 4, 2, 4, "PLAIN", "MEDIUMLIGHT", "Plain"},
      {"257, medium heavy", 257, 4, 257, "PLAIN", "MEDIUMHEAVY", "Plain"},
      {"262, ultra heavy", 262, 9, 262, "PLAIN", "ULTRAHEAVY", "Plain"},
      {"258, ultra heavy 2", 258, 23, 258, "PLAIN", "ULTRAHEAVY2", "Plain"},
      {"auto source 7, index 3", 7, 3, 7, nullptr, "MEDIUM", "Plain"},
      {"auto source 7, index 0", 7, 0, 7, nullptr, nullptr, ""},
      {"263 is no tray", 263, 3, 263, nullptr, "MEDIUM", ""},
      // Indexes that clear the type keep the name.
      {"index 6 clears PLAIN", 1, 6, 1, nullptr, nullptr, "Plain"},
      {"index 8", 259, 8, 259, nullptr, nullptr, "Plain"},
      {"index 16", 260, 16, 260, nullptr, nullptr, "Plain"},
      {"index 21", 261, 21, 261, nullptr, nullptr, "Plain"},
      {"index 24", 1, 24, 1, nullptr, nullptr, "Plain"},
      {"index 300", 1, 300, 1, nullptr, nullptr, "Plain"},
      // Special media.
      {"labels heavy", 1, 10, 1, "LABELS", "HEAVY", "Labels"},
      {"labels ultra heavy", 4, 11, 4, "LABELS", "ULTRAHEAVY", "Labels"},
      {"glossy", 1, 12, 1, "GLOSSY", nullptr, "Glossy"},
      {"glossy1 medium", 1, 13, 1, "GLOSSY1", "MEDIUM", "Glossy"},
      {"glossy1 ultra heavy", 1, 14, 1, "GLOSSY1", "ULTRAHEAVY", "Glossy"},
      {"glossy1 heavy", 1, 15, 1, "GLOSSY1", "HEAVY", "Glossy"},
      {"user type 2", 1, 18, 1, "USERTYPE2", nullptr, ""},
      {"user type 3", 1, 19, 1, "USERTYPE3", nullptr, ""},
      {"user type 4", 1, 20, 1, "USERTYPE4", nullptr, ""},
      {"user type 5", 1, 22, 1, "USERTYPE5", nullptr, ""},
  };
  for (const MediaCase& c : cases) {
    PageMediaInfo info{};
    // The row and the custom-size flag are filled beforehand, so a mapping that cleared the whole
    // structure instead of just its media fields would fail below.
    info.iPaperRow = 17;
    info.fCustomSize = TRUE;
    MapMediaToPjl(c.source, c.media, 1, &info);
    EXPECT_EQ(info.dwSourceKind, c.kind) << c.name;
    // The index is stored unchanged even when it selects no type or weight, as with 300.
    EXPECT_EQ(info.dwMediaId, DWORD(c.media)) << c.name;
    EXPECT_EQ(OrNull(info.pszMediaType), OrNull(c.type)) << c.name;
    EXPECT_EQ(OrNull(info.pszMediaWeight), OrNull(c.weight)) << c.name;
    EXPECT_EQ(OrNull(info.pszMediaName), OrNull(c.mediaName)) << c.name;
    EXPECT_EQ(info.iPaperRow, 17u) << c.name << ": paper row left alone";
    EXPECT_TRUE(info.fCustomSize) << c.name;
  }
}

// A mapping starts empty: nothing of an earlier page carries over.
TEST(PjlMediaTest, StartsEmptyEachTime) {
  PageMediaInfo info{};
  MapMediaToPjl(1, 11, 0, &info);
  // The same structure is reused without clearing. Source 7 with index 0 supplies no type or
  // weight, so the label values from index 11 would survive if the mapping did not reset them
  // first. The name resets to an empty string, not to null.
  MapMediaToPjl(7, 0, 0, &info);
  EXPECT_EQ(info.pszMediaType, nullptr);
  EXPECT_EQ(info.pszMediaWeight, nullptr);
  EXPECT_STREQ(info.pszMediaName, "");
}

// The last decimal digit becomes the fraction, so 117 gives "11.7". The sign needs care for values
// between -9 and -1: -5 divided by 10 is 0, which would lose the minus of "-0.5". The result is
// the text length without the terminator.
TEST(PjlTenthsTest, FormatTenths) {
  struct Case {
    LONG value;
    const char* text;
  } const cases[] = {
      {85, "8.5"},  {5, "0.5"},      {0, "0.0"},
      {10, "1.0"},  {117, "11.7"},   {1000, "100.0"},
      {-5, "-0.5"}, {-123, "-12.3"}, {2147483647, "214748364.7"},
  };
  for (const Case& c : cases) {
    char out[32];
    EXPECT_EQ(FormatTenths(out, sizeof out, c.value), int(strlen(c.text))) << c.value;
    EXPECT_STREQ(out, c.text) << c.value;
  }
}

// 1234 would need "123.4" and a terminator, six bytes, so four bytes keep "123". The buffers start
// filled with 'x' to expose a missing terminator. With one byte the result is 0, not the 3
// characters that "0.5" would need.
TEST(PjlTenthsTest, BoundedOutput) {
  char out[4] = {'x', 'x', 'x', 'x'};
  FormatTenths(out, sizeof out, 1234);
  EXPECT_STREQ(out, "123");
  char one[1] = {'x'};
  EXPECT_EQ(FormatTenths(one, 1, 5), 0);
  EXPECT_EQ(one[0], '\0');
}

}  // namespace
