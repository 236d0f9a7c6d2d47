// The simulated printer: replies per command and state, UEL splitting, the
// document capture, unsolicited status and the scripted reply faults.
#include "simprinter/sim_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "color_dcs/density_text.h"
#include "platform/internal/clock.h"
#include "printer_model/printer_model.h"

namespace {

using simprinter::Printer;
using simprinter::State;

// Drives a simulated printer through its public calls and checks the bytes it gives back. A test
// scripts the printer first, sends PJL wrapped in UELs through Send and collects what is due with
// ReadAll; the stream tests also look at the recorded commands and captured documents. Scripting
// comes first because a reply's text, garbage, form feed and due time are fixed when its command
// line completes. Tests build their own Printer, and the reply table one per row, so no queued
// reply or state leaks between cases.
const std::string kUel = "\x1B%-12345X";

// ASSERT_TRUE needs a void function and on failure leaves only this helper; the calling test is
// marked failed but runs on.
void Send(Printer& p, const std::string& bytes) {
  ASSERT_TRUE(p.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// One Read may give just a chunk, so the loop goes on until it gets 0. A reply still waiting out
// its delay is not included.
std::string ReadAll(Printer& p) {
  std::string out;
  uint8_t buf[4096];
  for (size_t n; (n = p.Read(buf, sizeof buf)) != 0;) out.append(reinterpret_cast<char*>(buf), n);
  return out;
}

struct ReplyCase {
  const char* name;
  State state;
  const char* command;
  const char* reply;
};

TEST(SimPrinterReplies, EachQueryInEachStateGivesItsBlock) {
  // The lower case row shows that matching ignores case and runs of blanks while the reply header
  // stays fixed text. LARGEST is half of TOTAL: 201326592 / 2 = 100663296.
  const ReplyCase cases[] = {
      {"status ready", State::Ready, "@PJL INFO STATUS\r\n",
       "@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n\f"},
      {"status offline", State::Offline, "@PJL INFO STATUS\r\n",
       "@PJL INFO STATUS\r\nCODE=10002\r\nDISPLAY=\"Offline\"\r\nONLINE=FALSE\r\n\f"},
      {"status paper out", State::PaperOut, "@PJL INFO STATUS\r\n",
       "@PJL INFO STATUS\r\nCODE=48001\r\nDISPLAY=\"Load Paper\"\r\nONLINE=FALSE\r\n\f"},
      {"status jam", State::Jam, "@PJL INFO STATUS\r\n",
       "@PJL INFO STATUS\r\nCODE=40051\r\nDISPLAY=\"Paper Jam\"\r\nONLINE=FALSE\r\n\f"},
      {"status toner low", State::TonerLow, "@PJL INFO STATUS\r\n",
       "@PJL INFO STATUS\r\nCODE=10006\r\nDISPLAY=\"Toner Low\"\r\nONLINE=TRUE\r\n\f"},
      {"own status toner out", State::TonerOut, "@PJL INFO ZEBSTATUS\r\n",
       "@PJL INFO ZEBSTATUS\r\nCODE=40028\r\nDISPLAY=\"Replace Toner\"\r\nONLINE=FALSE\r\n\f"},
      {"memory", State::Ready, "@PJL INFO MEMORY\r\n",
       "@PJL INFO MEMORY\r\nTOTAL=201326592\r\nLARGEST=100663296\r\n\f"},
      {"lower case words", State::Ready, "@PJL info   status\r\n",
       "@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n\f"},
      {"unknown command", State::Ready, "@PJL FROBNICATE\r\n", ""},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Printer p;
    p.SetState(c.state);
    Send(p, kUel + c.command + kUel);
    EXPECT_EQ(ReadAll(p), c.reply);
  }
}

TEST(SimPrinterReplies, ConfigCarriesTheInstalledMemory) {
  Printer p;
  p.SetMemory(524288, 1000);
  Send(p, kUel + "@PJL INFO CONFIG\r\n" + kUel);
  std::string r = ReadAll(p);
  EXPECT_EQ(r.rfind("@PJL INFO CONFIG\r\n", 0), 0u);
  EXPECT_NE(r.find("\r\nMEMORY=524288\r\n"), std::string::npos) << r;
  EXPECT_EQ(r.back(), '\f');
}

TEST(SimPrinterReplies, OwnStatusVariantPutsSubCodeAfterDisplayAndExtrasAfterOnline) {
  Printer p;
  // A status that no State gives: the non-zero sub code adds the CODE2 line, and the extras follow
  // as bare five-digit lines.
  p.SetStatus({40021, 10001, false, "Close Door", {40018, 40019}});
  Send(p, kUel + "@PJL INFO ZEBSTATUS\r\n" + kUel);
  EXPECT_EQ(ReadAll(p),
            "@PJL INFO ZEBSTATUS\r\nCODE=40021\r\nDISPLAY=\"Close Door\"\r\nCODE2=10001\r\nONLINE=FALSE\r\n"
            "40018\r\n40019\r\n\f");
}

TEST(SimPrinterReplies, UnsolicitedStatusFollowsStateChangesOnceAskedFor) {
  Printer p;
  p.SetState(State::Jam);  // nothing asked yet: nothing sent
  EXPECT_EQ(ReadAll(p), "");
  p.SetState(State::Ready);
  Send(p, kUel + "@PJL USTATUS DEVICE=ON\n" + kUel);
  EXPECT_EQ(ReadAll(p), "");
  p.SetState(State::Ready);  // no change
  p.SetState(State::PaperOut);
  EXPECT_EQ(ReadAll(p), "@PJL USTATUS DEVICE\r\nCODE=48001\r\nDISPLAY=\"Load Paper\"\r\nONLINE=FALSE\r\n\f");
  // The printer keeps a single unsolicited mode, so this replaces DEVICE and the next change gives
  // one block, not two. For the same reason DEVICE=OFF below silences ZEBDEVICE.
  Send(p, kUel + "@PJL USTATUS ZEBDEVICE=ON\n" + kUel);
  p.SetState(State::Ready);
  EXPECT_EQ(ReadAll(p), "@PJL USTATUS ZEBDEVICE\r\nCODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n\f");
  Send(p, kUel + "@PJL USTATUS DEVICE=OFF\n" + kUel);
  p.SetState(State::Jam);
  EXPECT_EQ(ReadAll(p), "");
}

TEST(SimPrinterReplies, UnpluggedRefusesBytesAndAnswersNothing) {
  Printer p;
  p.SetState(State::Unplugged);
  const uint8_t b[] = {'@'};
  EXPECT_FALSE(p.Write(b, 1));
  EXPECT_TRUE(p.Unplugged());
  EXPECT_EQ(p.Readable(), 0u);
  p.SetState(State::Ready);
  Send(p, kUel + "@PJL INFO STATUS\r\n" + kUel);
  EXPECT_NE(p.Readable(), 0u);
}

TEST(SimPrinterScript, ChunksGarbageAndMissingFormFeed) {
  Printer p;
  p.SetReplyChunk(7);
  // Garbage goes in front of the next reply only, so the first chunk of 7 is 3 garbage bytes plus
  // the 4 of "@PJL".
  p.QueueGarbage("\x01zz");
  p.SetFormFeed(false);
  Send(p, kUel + "@PJL ECHO hello\r\n" + kUel);
  uint8_t buf[64];
  EXPECT_EQ(p.Readable(), 7u);
  EXPECT_EQ(p.Read(buf, sizeof buf), 7u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 7), "\x01zz@PJL");
  EXPECT_EQ(ReadAll(p), " ECHO hello\r\n");  // no form feed
}

TEST(SimPrinterScript, RepliesWaitOutTheDelayOnTheMachineClock) {
  Printer p;
  p.SetReplyDelay(5000);
  Send(p, kUel + "@PJL INFO STATUS\r\n" + kUel);
  EXPECT_EQ(p.Readable(), 0u);
  // One past the delay of 5000; a reply is due once the clock reaches its queueing tick plus the
  // delay.
  plat::AdvanceClock(5001);
  EXPECT_EQ(ReadAll(p).substr(0, 17), "@PJL INFO STATUS\r");
}

TEST(SimPrinterStream, CommandsSplitAcrossWritesAndUelsCutAnywhere) {
  Printer p;
  std::string stream = kUel + "@PJL INFO STATUS\r\n" + kUel + "@PJL ECHO x\r\n" + kUel;
  // Byte by byte: every UEL and line is cut.
  for (char c : stream) Send(p, std::string(1, c));
  std::vector<std::string> commands = p.Commands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], "@PJL INFO STATUS");
  EXPECT_EQ(commands[1], "@PJL ECHO x");
}

TEST(SimPrinterStream, LanguageDataHidesPjlLookalikesUntilTheNextUel) {
  Printer p;
  p.BeginDocument();
  // An ESC that does not start a UEL and a false "@PJL" inside the data.
  std::string data = std::string("\x1B%-123\n@PJL INFO STATUS\r\n\x00\xFF", 28);
  // The 28 bytes of data are 27 written ones plus the literal's closing NUL; the explicit length
  // keeps the embedded NUL from ending the string early.
  std::string job = kUel + "@PJL JOB\r\n@PJL ENTER LANGUAGE=KALTOC\r\n" + data + kUel + "@PJL EOJ\r\n" + kUel;
  // Byte 40 falls inside the ENTER LANGUAGE line (9 + 10 + 21), right after "LANGUAGE=K", so that
  // line must be pieced together across two writes before data starts.
  Send(p, job.substr(0, 40));
  Send(p, job.substr(40));
  p.EndDocument();
  // No reply, because INFO STATUS sits in language data, and JOB, ENTER LANGUAGE and EOJ are not
  // queries.
  EXPECT_EQ(ReadAll(p), "");
  std::vector<std::vector<uint8_t>> documents = p.Documents();
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(std::string(documents[0].begin(), documents[0].end()), job);
}

TEST(SimPrinterStream, DocumentLeavesOutQuerySegmentsOnly) {
  Printer p;
  p.BeginDocument();
  // The request ends with a UEL and the job opens with one, leaving an empty segment between them.
  // That bare UEL must go with the request, or the document would start with two UELs.
  std::string request = kUel + "@PJL USTATUS DEVICE=ON\n@PJL INFO STATUS\r\n" + kUel;
  std::string job = kUel + "@PJL JOB\r\n@PJL ENTER LANGUAGE=KALTOC\r\nDATA" + kUel + "@PJL EOJ\r\n" + kUel;
  Send(p, request + job);
  p.EndDocument();
  std::vector<std::vector<uint8_t>> documents = p.Documents();
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(std::string(documents[0].begin(), documents[0].end()), job);
  EXPECT_NE(ReadAll(p).find("CODE=10001"), std::string::npos);
}

// The density report parses as the colour module reads it, and its values
// are the printer model's patches at the strengths set.
TEST(SimPrinterDensities, ReportFollowsThePrinterModelAndTonerStrength) {
  Printer p;
  p.SetTonerStrength(1, 0.5);
  Send(p, kUel + "@PJL DINQUIRE ZEBXFERADJUSTDCS\r\n" + kUel);
  std::string r = ReadAll(p);
  const std::string echo = "@PJL DINQUIRE ZEBXFERADJUSTDCS\r\n";
  ASSERT_EQ(r.rfind(echo, 0), 0u);
  ASSERT_EQ(r.substr(r.size() - 3), "\r\n\f");
  std::string value = r.substr(echo.size(), r.size() - echo.size() - 3);
  EXPECT_EQ(value.find_first_not_of("0123456789,. "), std::string::npos) << value;
  dcs::SensorDensities d{};
  ASSERT_TRUE(dcs::ParseSensorDensityText(value.c_str(), &d));
  // Paper 0.08 under every toner; cyan's solid 1.45 at full strength;
  // magenta at half strength: 0.08 + (1.40 - 0.08) / 2.
  EXPECT_DOUBLE_EQ(d.density[0][0], 0.08);
  EXPECT_DOUBLE_EQ(d.density[0][6], 1.45);
  EXPECT_DOUBLE_EQ(d.density[1][6], 0.74);
  printer_model::PrinterModel m = printer_model::NominalPrinter();
  m.strength[1] = 0.5;
  double expect[4][7];
  printer_model::PatchDensities(m, expect);
  // Reported values are rounded to two decimals, so they may differ from the model by up to half a
  // hundredth.
  for (int ink = 0; ink < 4; ++ink)
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(d.density[ink][k], expect[ink][k], 0.005) << ink << "," << k;
  // Counters start at 1200 and grow only when a document is stored; none was here.
  EXPECT_EQ(d.counter[0], 1200);
}

}  // namespace
