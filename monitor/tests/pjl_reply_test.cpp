// The PJL status reply grammar and the shared code list built from a
// record's extra codes.
#include "monitor/pjl_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A copy of a status record that can be compared as a whole. The index of a code is the number
// behind CODE, while extra codes are counted from 1 again: 40021, 10001, 40018, 40019 have the
// indexes 1, 2, 1, 2.
struct Rec {
  DWORD type;
  DWORD online;
  std::vector<DWORD> codes;  // main first
  std::vector<DWORD> indexes;
  std::string display;  // of the main code
  bool operator==(const Rec&) const = default;
};

// Called by the parser once for each record, in reply order. The display stays empty here because
// it is stored as an offset into the reply, which this callback does not have; Parse fills it in.
void Collect(void* ctx, const PjlStatusRecord* r) {
  auto* out = static_cast<std::vector<Rec>*>(ctx);
  Rec rec{r->dwType, r->dwOnline, {}, {}, {}};
  for (DWORD i = 0; i < r->cCodes; ++i) {
    rec.codes.push_back(r->aCodes[i].dwCode);
    rec.indexes.push_back(r->aCodes[i].dwIndex);
  }
  out->push_back(rec);
}

struct Parsed {
  BOOL ok;
  std::vector<Rec> records;
  std::vector<std::string> displays;  // of the last record's codes
};

// Runs the parser with Collect and checks that the two outputs agree: the record count against the
// calls made, and result.last against the record delivered last.
Parsed Parse(const std::string& reply) {
  Parsed p;
  // Being static, it still holds the previous reply's result when the next parse begins, so the
  // parser must start its count afresh or the check on cRecords fails.
  static PjlReply result;
  p.ok = ParsePjlStatusReply(reinterpret_cast<const BYTE*>(reply.data()), DWORD(reply.size()), &result,
                             Collect, &p.records);
  EXPECT_EQ(result.cRecords, p.records.size());
  if (!p.records.empty()) {
    EXPECT_EQ(result.last.cCodes, p.records.back().codes.size());
    for (DWORD i = 0; i < result.last.cCodes; ++i) {
      const PjlCodeEntry& e = result.last.aCodes[i];
      // The parser copies no text: a display is an offset and a length into the reply, so the
      // reply must outlive the result. A code without a display gives an empty string.
      p.displays.push_back(reply.substr(e.offDisplay, e.cchDisplay));
    }
    // Only the last record gets its display, so in rows with several records the earlier ones are
    // expected with an empty one.
    p.records.back().display = p.displays.empty() ? "" : p.displays[0];
  }
  return p;
}

const std::string kInfo = "@PJL INFO STATUS\r\n";
const std::string kFF = "\f";

TEST(ParsePjlStatusReply, Grammar) {
  // A record reads as type, online, codes, indexes, display. The types seen below are 1 INFO
  // STATUS, 2 USTATUS DEVICE, 3 USTATUS TIMED, 4 INFO ZEBSTATUS and 5 USTATUS ZEBDEVICE. A block
  // without an ONLINE line counts as offline, 0.
  struct Case {
    const char* name;
    std::string reply;
    std::vector<Rec> records;  // displays other than the main code's are checked below
  } cases[] = {
      {"ready with display",
       kInfo + "CODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n" + kFF,
       {{1, 1, {10001}, {1}, "Ready"}}},
      {"code, code2, offline and extra codes",
       "@PJL USTATUS DEVICE\r\nCODE=40021\r\nCODE2=10001\r\nONLINE=FALSE\r\n40018\r\n40019\r\n" + kFF,
       {{2, 0, {40021, 10001, 40018, 40019}, {1, 2, 1, 2}, ""}}},
      {"every header type",
       "@PJL INFO ZEBSTATUS\r\nCODE=10001\r\n\f@PJL USTATUS ZEBDEVICE\r\nCODE=10002\r\n\f"
       "@PJL USTATUS TIMED\r\nCODE=10003\r\n\f",
       {{4, 0, {10001}, {1}, ""}, {5, 0, {10002}, {1}, ""}, {3, 0, {10003}, {1}, ""}}},
      {"noise before the header and missing online",
       std::string("\x00\x12junk", 6) + kInfo + "CODE=10006\r\n" + kFF,
       {{1, 0, {10006}, {1}, ""}}},
      {"two blocks keep reply order",
       kInfo + "CODE=40021\r\nONLINE=FALSE\r\n\f" + kInfo + "CODE=10001\r\nONLINE=TRUE\r\n\f",
       {{1, 0, {40021}, {1}, ""}, {1, 1, {10001}, {1}, ""}}},
      {"blanks, tabs and equals about the value",
       kInfo + "CODE 1 = \t10001 =\r\nONLINE= \tTRUE\r\n" + kFF,
       {{1, 1, {10001}, {1}, ""}}},
      {"index 0 counts as 1", kInfo + "CODE0=10001\r\n" + kFF, {{1, 0, {10001}, {1}, ""}}},
      {"unknown lines are skipped",
       kInfo + "PAGES=12\r\nCODE=10001\r\nFOO\r\n12345\r\n" + kFF,
       {{1, 0, {10001}, {1}, ""}}},
      {"other @ lines yield nothing",
       "@PJL USTATUS PAGE\r\nCODE=10001\r\n\f@PJL ECHO x\r\n" + kInfo + "CODE=10002\r\n" + kFF,
       {{1, 0, {10002}, {1}, ""}}},
      {"header without its carriage return is not a header", "@PJL INFO STATUS\nCODE=10001\n\f", {}},
      {"block ends where the data ends without a line feed",
       kInfo + "CODE=10001\r\nONLINE=TRUE\r\nCODE2=1",
       {{1, 1, {10001}, {1}, ""}}},
      // Grammar faults abandon the block; the parse goes on from that line.
      {"four-digit code", kInfo + "CODE=4002\r\nONLINE=TRUE\r\n" + kFF, {}},
      {"six-digit code", kInfo + "CODE=400210\r\n" + kFF, {}},
      {"stray byte after the code", kInfo + "CODE=40021x\r\n" + kFF, {}},
      {"code2 before code", kInfo + "CODE2=10001\r\nCODE=40021\r\n" + kFF, {}},
      {"second index-1 code", kInfo + "CODE=40021\r\nCODE1=10001\r\n" + kFF, {}},
      {"display of another index", kInfo + "CODE=10001\r\nDISPLAY2=\"x\"\r\n" + kFF, {}},
      {"display before any code", kInfo + "DISPLAY=\"x\"\r\nCODE=10001\r\n" + kFF, {}},
      {"empty display", kInfo + "CODE=10001\r\nDISPLAY=\"\"\r\n" + kFF, {}},
      {"display not closed", kInfo + "CODE=10001\r\nDISPLAY=\"Ready\r\n" + kFF, {}},
      {"online neither true nor false", kInfo + "CODE=10001\r\nONLINE=YES\r\n" + kFF, {}},
      {"extra code without a code list", kInfo + "ONLINE=TRUE\r\n40018\r\n" + kFF, {}},
      {"bad extra code", kInfo + "CODE=10001\r\nONLINE=TRUE\r\n4001\r\n" + kFF, {}},
      {"abandoned block then a good one",
       kInfo + "CODE=4002\r\n\f" + kInfo + "CODE=10001\r\n" + kFF,
       {{1, 0, {10001}, {1}, ""}}},
      {"form feed inside a header ends the parse", "@PJL INFO\fSTATUS\r\n" + kInfo + "CODE=10001\r\n\f", {}},
      {"header at the end of the data", kInfo, {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = Parse(c.reply);
    // The parser succeeds exactly when it delivered at least one record, so an abandoned block
    // does no harm when a good one follows.
    EXPECT_EQ(p.ok, !c.records.empty());
    EXPECT_EQ(p.records, c.records);
  }
}

TEST(ParsePjlStatusReply, DisplaysAttachToTheirCodes) {
  Parsed p =
      Parse(kInfo + "CODE=40021\r\nDISPLAY=\"Close cover\"\r\nCODE2=10001\r\nDISPLAY2 = \"Ready\"\r\n" + kFF);
  // Stops the test here if a display is missing, since the lines below index the vector.
  ASSERT_EQ(p.displays.size(), 2u);
  EXPECT_EQ(p.displays[0], "Close cover");
  EXPECT_EQ(p.displays[1], "Ready");
}

TEST(ParsePjlStatusReply, KeepsThePreviousRecordsCodes) {
  // The blocks differ in shape on purpose: the second has no sub code, so 10006 can only be found
  // in dwPrevSubCode if it was saved before the second block replaced the first.
  const std::string reply = kInfo + "CODE=40021\r\nCODE2=10006\r\n\f" + kInfo + "CODE=10001\r\n\f";
  static PjlReply r;
  ASSERT_TRUE(ParsePjlStatusReply(reinterpret_cast<const BYTE*>(reply.data()), DWORD(reply.size()), &r,
                                  nullptr, nullptr));
  EXPECT_EQ(r.cRecords, 2u);
  EXPECT_EQ(PjlMainCode(&r.last), 10001u);
  EXPECT_EQ(r.dwPrevMainCode, 40021u);
  EXPECT_EQ(r.dwPrevSubCode, 10006u);
}

TEST(ParsePjlStatusReply, EveryTruncationOfAReplyIsSafe) {
  // Each prefix parses without reading past its end (the sanitizer
  // watches a copy of exactly that size) and yields a record only once
  // the code line is whole.
  const std::string reply = kInfo + "CODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n" + kFF;
  // 12 is the length of the code line with its line end. The header takes 18 bytes, so the limit
  // is 30: a prefix of 29 lacks the line feed and gives no record, while 30 and all longer ones
  // do, even if cut inside DISPLAY or ONLINE.
  const size_t codeLineEnd = reply.find("CODE=10001\r\n") + 12;
  for (size_t n = 0; n <= reply.size(); ++n) {
    // The first round has n = 0, where data() may be a null pointer; the parser must accept that
    // together with a length of 0.
    std::vector<BYTE> copy(reply.begin(), reply.begin() + n);
    static PjlReply r;
    const BOOL ok = ParsePjlStatusReply(copy.data(), DWORD(n), &r, nullptr, nullptr);
    EXPECT_EQ(ok, n >= codeLineEnd) << n;
  }
}

// Parses the reply and builds the code list of its last record, cut to the count returned. The
// slots start as 0xDEAD, so one that was counted but not written shows up in the comparison.
DWORD ListOf(const std::string& reply, std::vector<DWORD>* list, DWORD cMax = 255) {
  static PjlReply r;
  EXPECT_TRUE(ParsePjlStatusReply(reinterpret_cast<const BYTE*>(reply.data()), DWORD(reply.size()), &r,
                                  nullptr, nullptr));
  list->assign(cMax, 0xDEAD);
  DWORD n = BuildPjlCodeList(&r.last, list->data(), cMax);
  list->resize(n);
  return n;
}

TEST(BuildPjlCodeList, MainSubZeroExtrasAndTwoZeros) {
  std::vector<DWORD> list;
  EXPECT_EQ(ListOf(kInfo + "CODE=40021\r\nCODE2=10001\r\nONLINE=FALSE\r\n40018\r\n40019\r\n" + kFF, &list),
            7u);
  // Seven slots: main code, sub code, a 0, two extra codes and two closing zeros. The 0 in the
  // middle tells a reader where the extra codes begin.
  EXPECT_EQ(list, (std::vector<DWORD>{40021, 10001, 0, 40018, 40019, 0, 0}));
  // Without a sub code the extra codes follow a single 0.
  EXPECT_EQ(ListOf(kInfo + "CODE=40021\r\nONLINE=FALSE\r\n40018\r\n40019\r\n" + kFF, &list), 6u);
  EXPECT_EQ(list, (std::vector<DWORD>{40021, 0, 40018, 40019, 0, 0}));
  // No extra codes: no list.
  EXPECT_EQ(ListOf(kInfo + "CODE=40021\r\nCODE2=10001\r\nONLINE=FALSE\r\n" + kFF, &list), 0u);
}

TEST(BuildPjlCodeList, ExtraCodesStopAtThe253rdSlot) {
  // All 300 codes from 20000 to 20299 have five digits, as the grammar demands, so none of them
  // abandons the block.
  std::string reply = kInfo + "CODE=40021\r\nCODE2=10001\r\nONLINE=FALSE\r\n";
  for (int i = 0; i < 300; ++i) reply += std::to_string(20000 + i) + "\r\n";
  std::vector<DWORD> list;
  // The 255 slots are two codes, a 0, 250 extra codes and two zeros. The last two slots are kept
  // for the closing zeros, so 50 of the 300 extra codes are left out.
  ASSERT_EQ(ListOf(reply + kFF, &list), 255u);
  EXPECT_EQ(list[2], 0u);
  EXPECT_EQ(list[3], 20000u);
  // Extra codes start at slot 3, so slot i holds 20000 + i - 3, and slot 252, the 253rd, holds
  // 20249.
  EXPECT_EQ(list[252], 20249u);
  EXPECT_EQ(list[253], 0u);
  EXPECT_EQ(list[254], 0u);
}

}  // namespace
