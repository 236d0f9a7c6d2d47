// The remote road against the loader service stand-in: endpoints and their
// fallback, the share name sent, the chunks pushed back and the result word.
#include <gtest/gtest.h>

#include <string>

#include "dcsservice/dcs_service.h"
#include "loader_fixture.h"
#include "platform/rpc.h"

namespace loader_test {
namespace {

using dcsservice::Chunk;

// Runs the loader against a service started in the test, for a printer whose port names a share on
// another host. SetUp sets that port and makes the host reachable; Ask starts a service that
// follows a script, keeps it in service_ and returns the loader's result. The tests then compare
// the result and text_ with what the service recorded: the shares it was sent and how often the
// exchange was ended. In these cases the result is 0x10 combined with the word at the head of the
// chunk, so word 1 gives 0x11 and word 4 gives 0x14.
class RemoteRoadTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    if (HasFatalFailure()) return;
    SetPort(u"\\\\srv\\Kalto");
    PlatRpcSetHostReachable("srv", TRUE);
  }

  int Ask(dcsservice::Script script) {
    // The new service is built before the one held here is destroyed, so a test that asks twice
    // resets service_ in between.
    service_ = std::make_unique<dcsservice::Service>(script);
    EXPECT_TRUE(service_->Start());
    return Inquire();
  }

  std::unique_ptr<dcsservice::Service> service_;
};

dcsservice::Script Answering(std::vector<std::string> chunks, bool pipe = true, bool tcp = false) {
  dcsservice::Script s;
  s.namedPipe = pipe;
  s.tcp = tcp;
  s.chunks = std::move(chunks);
  return s;
}

// The share expected here is the last part of the port \\srv\Kalto, as the printer has not been
// given a share name of its own.
TEST_F(RemoteRoadTest, NamedPipeAnswerSendsTheShareAndEndsWithDone) {
  EXPECT_EQ(Ask(Answering({Chunk(1, kDensities)})), 0x11);
  EXPECT_STREQ(text_, kDensities);
  EXPECT_EQ(service_->Shares(), std::vector<std::string>{"Kalto"});
  EXPECT_EQ(service_->QueryArguments(), std::vector<int32_t>{1});
  EXPECT_EQ(service_->DoneCalls(), 1);
}

TEST_F(RemoteRoadTest, ServiceOnTcpOnlyAnswersThroughTheFallback) {
  EXPECT_EQ(Ask(Answering({Chunk(1, kDensities)}, false, true)), 0x11);
  EXPECT_STREQ(text_, kDensities);
  EXPECT_EQ(service_->Shares(), std::vector<std::string>{"Kalto"});
  EXPECT_EQ(service_->DoneCalls(), 1);
}

TEST_F(RemoteRoadTest, ServiceOnNeitherEndpointIsNoAnswer) {
  EXPECT_EQ(Ask(Answering({Chunk(1, kDensities)}, false, false)), 0x10);
  EXPECT_STREQ(text_, "");
}

// Both endpoints are on in the script, so the missing answer can only come from the host, and the
// service sees no request.
TEST_F(RemoteRoadTest, ServerThatCannotBeReachedIsNoAnswer) {
  PlatRpcSetHostReachable("srv", FALSE);
  EXPECT_EQ(Ask(Answering({Chunk(1, kDensities)}, true, true)), 0x10);
  EXPECT_TRUE(service_->Shares().empty());
}

// The stored text stands in and the result becomes 0x31, where the same answer with nothing stored
// would give 0x10. The request did arrive, yet a zero word leaves the exchange without its done
// call.
TEST_F(RemoteRoadTest, ResultWordZeroIsNoAnswerWithoutDone) {
  StoreLast(kStored);
  EXPECT_EQ(Ask(Answering({Chunk(0, "")})), 0x31);
  EXPECT_STREQ(text_, kStored);
  EXPECT_EQ(service_->Shares().size(), 1u);
  EXPECT_EQ(service_->DoneCalls(), 0);
}

struct ChunkCase {
  const char* name;
  std::vector<std::string> chunks;
  int expected;
  std::string text;
};

class RemoteChunkTest : public RemoteRoadTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(RemoteChunkTest, TextOfTheChunks) {
  const ChunkCase& c = GetParam();
  EXPECT_EQ(Ask(Answering(c.chunks)), c.expected);
  EXPECT_EQ(std::string(text_), c.text);
}

const std::string kLong(600, '7');

// When several chunks come, the last one holding at least a whole word decides both result and
// text, even if its text is empty; pieces of one to three bytes change nothing. Of 600 characters
// 511 are kept, which with the closing NUL makes 512. Text that is not a line of values turns word
// 1 into 0x10, whereas word 8 keeps its place in the result, 0x18, and loses only the text.
INSTANTIATE_TEST_SUITE_P(
    Chunks, RemoteChunkTest,
    ::testing::Values(
        ChunkCase{"LastChunkWins", {Chunk(1, "1.11,2.22,3.33"), Chunk(1, "4.4")}, 0x11, "4.4"},
        ChunkCase{"LaterShortChunkOfAFailureWins", {Chunk(1, kDensities), Chunk(4, "")}, 0x14, ""},
        ChunkCase{"ChunksUnderAWordAreIgnored",
                  {Chunk(1, "0.5,0.6"), "\x01", "ab", "\x01\x02\x03"},
                  0x11,
                  "0.5,0.6"},
        ChunkCase{"OnlyAWord", {Chunk(1, "")}, 0x11, ""},
        ChunkCase{
            "ChunkBeyondTheBufferKeepsFiveHundredEleven", {Chunk(1, kLong)}, 0x11, kLong.substr(0, 511)},
        ChunkCase{"ChunkOfFiveHundredBytes", {Chunk(1, std::string(496, '1'))}, 0x11, std::string(496, '1')},
        ChunkCase{"TextThatIsNoValueLineIsNoAnswer", {Chunk(1, "0.5;rm -rf")}, 0x10, ""},
        ChunkCase{"ControlCharacterInTheTextIsNoAnswer", {Chunk(1, "0.5,\r\n0.6")}, 0x10, ""},
        ChunkCase{"CauseWordDropsItsText", {Chunk(8, "not a value")}, 0x18, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The result equals that of a zero word, but here the word was 1 and only the text was refused, so
// done is still called once.
TEST_F(RemoteRoadTest, RejectedTextFallsBackToTheStoredOneAfterDone) {
  StoreLast(kStored);
  EXPECT_EQ(Ask(Answering({Chunk(1, "0.5,x")})), 0x31);
  EXPECT_STREQ(text_, kStored);
  // The service did answer: its exchange is ended.
  EXPECT_EQ(service_->DoneCalls(), 1);
}

TEST_F(RemoteRoadTest, CallThatFailsOnBothEndpointsIsNoAnswer) {
  dcsservice::Script s = Answering({Chunk(1, kDensities)}, true, true);
  // The fault applies to the query itself: both endpoints accept the request and record the share,
  // but neither gives an answer.
  s.queryFault = RPC_S_CALL_FAILED;
  EXPECT_EQ(Ask(s), 0x10);
  // Asked on the pipe, then on TCP.
  EXPECT_EQ(service_->Shares().size(), 2u);
  EXPECT_EQ(service_->DoneCalls(), 0);
}

TEST_F(RemoteRoadTest, OwnShareNameIsSentCutToThePipeBuffer) {
  SetShareName(u"Shared Kalto");
  EXPECT_EQ(Ask(Answering({Chunk(1, kDensities)})), 0x11);
  EXPECT_EQ(service_->Shares(), std::vector<std::string>{"Shared Kalto"});
  // Ends the first service before Ask starts the next one on the same endpoint.
  service_.reset();

  // Of the 600 characters set as the share name, 499 reach the service.
  std::u16string longName(600, u'k');
  SetShareName(longName);
  EXPECT_EQ(Ask(Answering({Chunk(1, kDensities)})), 0x11);
  ASSERT_EQ(service_->Shares().size(), 1u);
  EXPECT_EQ(service_->Shares()[0], std::string(499, 'k'));
}

// Unlike an answer from the network road, one from the remote road leaves LastDCSData absent, so
// GetData reports false.
TEST_F(RemoteRoadTest, RemoteAnswerIsNotStored) {
  EXPECT_EQ(Ask(Answering({Chunk(1, kDensities)})), 0x11);
  std::string stored;
  EXPECT_FALSE(GetData("LastDCSData", &stored));
}

// The bracket makes the host part malformed, and 1700 is RPC_S_INVALID_STRING_BINDING. Inquire is
// called directly, as no service is needed when the binding cannot be made.
TEST_F(RemoteRoadTest, BindingThatCannotBeMadeIsPrintedAndNoAnswer) {
  SetPort(u"\\\\bad[host\\Kalto");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Inquire(), 0x10);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "RpcBindingFromStringBinding returned with error: 1700\n");
}

}  // namespace
}  // namespace loader_test
