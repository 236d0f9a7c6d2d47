// The JBIG module through its exports, checked with JBIG-KIT's own decoder.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

extern "C" {
#include <jbig85.h>
}

#include "jbigmod/jbigmod.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

using Plane = std::vector<std::vector<BYTE>>;  // lines of bytes

// Gathers what the encoder hands to Collect: the joined output bytes, one total and one chunk
// count per call, and a flag that stays true while the chains agree with their totals.
struct Callback {
  std::vector<BYTE> bytes;
  std::vector<uint64_t> totals;
  std::vector<size_t> chunksPerCall;
  bool chainsConsistent = true;
};

// Walks the chain to its null pNext and copies the bytes out as it goes. The flag falls if a chunk
// holds more than JBIGMOD_CHUNK_DATA bytes or if the chunk sizes do not add up to total. It is not
// set back, so one bad call marks the whole run.
void Collect(JbigOutputChunk* first, ULONGLONG total, void* ctx) {
  auto& cb = *static_cast<Callback*>(ctx);
  ULONGLONG sum = 0;
  size_t chunks = 0;
  for (JbigOutputChunk* c = first; c; c = c->pNext, ++chunks) {
    if (c->cbData > JBIGMOD_CHUNK_DATA) cb.chainsConsistent = false;
    cb.bytes.insert(cb.bytes.end(), c->data, c->data + c->cbData);
    sum += c->cbData;
  }
  if (sum != total) cb.chainsConsistent = false;
  cb.totals.push_back(total);
  cb.chunksPerCall.push_back(chunks);
}

// Builds a 20-byte header for one plane without extra resolution layers. The 32-bit fields go in
// high byte first, so a width of 1203 (0x4B3) becomes 00 00 04 B3. Stripes are 256 lines high,
// which is what the tests' heights are chosen around.
std::array<BYTE, 20> Bih(DWORD xd, DWORD yd, BYTE options = 0x48) {
  std::array<BYTE, 20> b{};
  b[2] = 1;
  auto put = [&](int at, DWORD v) {
    b[at] = BYTE(v >> 24);
    b[at + 1] = BYTE(v >> 16);
    b[at + 2] = BYTE(v >> 8);
    b[at + 3] = BYTE(v);
  };
  put(4, xd);
  put(8, yd);
  put(12, 256);
  b[16] = 16;
  b[19] = options;
  return b;
}

// The line is copied because it lies in a buffer the decoder uses again; returning 0 lets decoding
// go on.
int OnLine(const jbg85_dec_state*, unsigned char* start, size_t len, unsigned long, void* file) {
  static_cast<Plane*>(file)->emplace_back(start, start + len);
  return 0;
}

// Decodes a plane's data as a reader would: the lines the stream says were
// coded, from the BIH the caller kept.
Plane Decode(const std::vector<BYTE>& data, DWORD xd) {
  DWORD lines = JbigLinesCoded(data.data(), data.size());
  EXPECT_NE(lines, 0u);
  std::vector<BYTE> bie;
  auto bih = Bih(xd, lines);
  bie.insert(bie.end(), bih.begin(), bih.end());
  bie.insert(bie.end(), data.begin(), data.end());
  Plane out;
  // The decoder works in a window of three lines: for 101 pixels that is 13 bytes a line, 39 in
  // all.
  std::vector<BYTE> buf(((xd + 7) / 8) * 3);
  jbg85_dec_state s;
  jbg85_dec_init(&s, buf.data(), buf.size(), OnLine, &out);
  size_t used = 0;
  int rc = jbg85_dec_in(&s, bie.data(), bie.size(), &used);
  EXPECT_EQ(rc, JBG_EOK) << jbg85_strerror(rc);
  return out;
}

// The seed makes the noise repeatable, and bits past xd stay 0.
Plane MakePlane(DWORD xd, DWORD yd, unsigned seed, double density) {
  const size_t bpl = (xd + 7) / 8;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  Plane p(yd, std::vector<BYTE>(bpl, 0));
  for (DWORD y = 0; y < yd; ++y)
    for (DWORD x = 0; x < xd; ++x) {
      // Blobs plus noise, so both the typical-line and the coder paths run.
      bool blob = ((x / 37 + y / 23) % 5) == 0;
      // The leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1.
      if (blob || u(rng) < density) p[y][x / 8] |= BYTE(0x80 >> (x % 8));
    }
  return p;
}

class JbigModule : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories(root_.Host(u"C:\\drv"));
    fs::copy_file(plat_testing::BinaryDir() + "/bin/ZBKCSQMU.DLL", root_.Host(u"C:\\drv\\ZBKCSQMU.DLL"));
    module_ = LoadLibraryA("C:\\drv\\ZBKCSQMU.DLL");
    ASSERT_NE(module_, nullptr);
    init_ = reinterpret_cast<PFN_JBIGlibInitEncode>(GetProcAddress(module_, "JBIGlibInitEncode"));
    encode_ = reinterpret_cast<PFN_JBIGlibDoEncode>(GetProcAddress(module_, "JBIGlibDoEncode"));
    end_ = reinterpret_cast<PFN_JBIGlibEndEncode>(GetProcAddress(module_, "JBIGlibEndEncode"));
    live_ = reinterpret_cast<PFN_JBIGmod_LiveEncoders>(GetProcAddress(module_, "JBIGmod_LiveEncoders"));
    failAfter_ =
        reinterpret_cast<PFN_JBIGmod_FailInitAfter>(GetProcAddress(module_, "JBIGmod_FailInitAfter"));
    last_ = reinterpret_cast<PFN_JBIGmod_LastEncoder>(GetProcAddress(module_, "JBIGmod_LastEncoder"));
    // A missing export stops the set-up here, before a test body can call through a null pointer.
    ASSERT_TRUE(init_ && encode_ && end_ && live_ && failAfter_ && last_);
  }
  void TearDown() override {
    // This calls into the module, so it has to come before FreeLibrary. The null checks cover a
    // SetUp that stopped early.
    if (failAfter_) failAfter_(-1);
    if (module_) FreeLibrary(module_);
  }

  // Feeds the plane in pieces of `step` lines through a stride wider than the
  // line, as the driver's plane buffers are.
  Callback Encode(const Plane& plane, DWORD xd, DWORD yd, DWORD step, DWORD stride) {
    Callback cb;
    auto bih = Bih(xd, yd);
    // The encoder gets cb's address as the callback context, so cb has to live until end_ has
    // returned.
    HANDLE h = init_(bih.data(), 0x0D, Collect, &cb, 1);
    EXPECT_NE(h, nullptr);
    std::vector<BYTE> block;
    // The loop follows plane.size(), not yd, so a test can feed more or fewer lines than the
    // header announces. The last piece is cut short: 700 lines by 256 go in as 256, 256 and 188.
    for (size_t y = 0; y < plane.size(); y += step) {
      size_t n = std::min<size_t>(step, plane.size() - y);
      block.assign(n * stride, 0xFF);  // padding bytes past the line must not matter
      for (size_t i = 0; i < n; ++i)
        std::copy(plane[y + i].begin(), plane[y + i].end(), block.begin() + i * stride);
      EXPECT_TRUE(encode_(h, block.data(), stride, DWORD(n), 1));
    }
    EXPECT_TRUE(end_(h, 1));
    return cb;
  }

  HMODULE module_ = nullptr;
  PFN_JBIGlibInitEncode init_ = nullptr;
  PFN_JBIGlibDoEncode encode_ = nullptr;
  PFN_JBIGlibEndEncode end_ = nullptr;
  PFN_JBIGmod_LiveEncoders live_ = nullptr;
  PFN_JBIGmod_FailInitAfter failAfter_ = nullptr;
  PFN_JBIGmod_LastEncoder last_ = nullptr;
};

// Bits of the last byte past XD are padding.
Plane Masked(Plane p, DWORD xd) {
  // For xd = 101 the shift is 3 and the mask 0xF8, keeping the five real pixels. The outer % 8
  // matters when xd is a multiple of 8: a shift of 8 would clear the whole last byte instead of
  // keeping it.
  const BYTE mask = BYTE(0xFF << ((8 - xd % 8) % 8));
  for (auto& line : p) line.back() &= mask;
  return p;
}

// The name becomes part of the test's name, so it must be letters and digits. extraStride is the
// number of padding bytes after each line.
struct RoundTripCase {
  const char* name;
  DWORD xd, yd, step, extraStride;
  double density;
};

const RoundTripCase kRoundTrips[] = {
    {"OneStripeOddWidth", 101, 40, 7, 3, 0.02},
    {"SeveralStripesByBlocks", 1203, 700, 256, 5, 0.01},
    {"NoisyManyChunks", 2000, 600, 64, 0, 0.3},
    {"LineByLine", 64, 300, 1, 0, 0.05},
};

class JbigRoundTrip : public JbigModule, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(JbigRoundTrip, DecoderGivesBackThePlane) {
  const RoundTripCase& c = GetParam();
  Plane plane = MakePlane(c.xd, c.yd, 7, c.density);
  const DWORD stride = (c.xd + 7) / 8 + c.extraStride;
  Callback cb = Encode(plane, c.xd, c.yd, c.step, stride);
  EXPECT_TRUE(cb.chainsConsistent);
  // Three bytes is the length of a blank plane's output, so no callback for a plane with ink may
  // have that total.
  for (ULONGLONG t : cb.totals) EXPECT_NE(t, 3u) << "an inked callback of three bytes reads as blank";
  EXPECT_EQ(Decode(cb.bytes, c.xd), Masked(plane, c.xd));
  // Encode has ended its handle, so an encoder still counted here would be a leak.
  EXPECT_EQ(live_(), 0);
}

INSTANTIATE_TEST_SUITE_P(Planes, JbigRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// Dense noise codes poorly, which makes the output long enough to need several callbacks. The
// width fills whole bytes, so the planes compare without Masked.
TEST_F(JbigModule, LongOutputArrivesInSeveralCallbacksOfChunkChains) {
  Plane plane = MakePlane(4000, 512, 3, 0.5);
  Callback cb = Encode(plane, 4000, 512, 16, 500);
  ASSERT_GE(cb.totals.size(), 2u);
  EXPECT_GT(*std::max_element(cb.chunksPerCall.begin(), cb.chunksPerCall.end()), 1u);
  EXPECT_TRUE(cb.chainsConsistent);
  EXPECT_EQ(Decode(cb.bytes, 4000), plane);
}

TEST_F(JbigModule, BlankPlaneIsThreeBytes) {
  Plane plane(300, std::vector<BYTE>(13, 0));
  // The last byte holds pixels 96 to 103, and 0x07 sets 101 to 103, all outside the width.
  plane[5].back() = 0x07;  // past XD = 101: padding, not ink
  Callback cb = Encode(plane, 101, 300, 256, 13);
  ASSERT_EQ(cb.totals.size(), 1u);
  EXPECT_EQ(cb.bytes, std::vector<BYTE>({0x00, 0xFF, 0x02}));
  JbigEncoderInfo info;
  // Encode has already ended the handle; the module still reports on that encoder afterwards.
  ASSERT_TRUE(last_(&info));
  EXPECT_FALSE(info.fInk);
  EXPECT_EQ(info.cLinesFed, 300u);
}

TEST_F(JbigModule, WhiteLinesBeforeTheFirstInkAreCoded) {
  Plane plane(520, std::vector<BYTE>(16, 0));
  plane[517][3] = 0x81;  // the only ink, in the third stripe
  Callback cb = Encode(plane, 128, 520, 256, 16);
  EXPECT_EQ(Decode(cb.bytes, 128), plane);
}

TEST_F(JbigModule, CodesExactlyTheLinesOfItsHeader) {
  // The driver feeds whole 256-line blocks; the header it gave says 300.
  Plane fed = MakePlane(96, 512, 11, 0.1);
  Callback cb = Encode(fed, 96, 300, 256, 12);
  Plane decoded = Decode(cb.bytes, 96);
  ASSERT_EQ(decoded.size(), 300u);
  // Only the 300 decoded lines are compared; the other 212 that were fed have no counterpart.
  EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), fed.begin()));
  JbigEncoderInfo info;
  ASSERT_TRUE(last_(&info));
  EXPECT_EQ(info.cLinesFed, 512u);
  EXPECT_EQ(info.cLinesCoded, 300u);
  EXPECT_EQ(info.bPlaneCode, 0x0D);
}

TEST_F(JbigModule, MissingLinesAreCodedWhite) {
  Plane fed = MakePlane(96, 100, 5, 0.1);
  Callback cb = Encode(fed, 96, 260, 50, 12);
  Plane decoded = Decode(cb.bytes, 96);
  ASSERT_EQ(decoded.size(), 260u);
  EXPECT_TRUE(std::equal(fed.begin(), fed.end(), decoded.begin()));
  for (size_t y = 100; y < 260; ++y) EXPECT_EQ(decoded[y], std::vector<BYTE>(12, 0)) << y;
}

// Each case changes one thing in a header that is otherwise accepted, so a refusal can be put down
// to that change.
TEST_F(JbigModule, RefusesHeadersItCannotCode) {
  struct {
    const char* what;
    std::array<BYTE, 20> bih;
  } cases[] = {
      {"two planes",
       [] {
         auto b = Bih(64, 64);
         b[2] = 2;
         return b;
       }()},
      {"resolution layers",
       [] {
         auto b = Bih(64, 64);
         b[1] = 1;
         return b;
       }()},
      {"zero width", Bih(0, 64)},
      {"zero height", Bih(64, 0)},
      {"unknown option", Bih(64, 64, 0x48 | 0x04)},
  };
  Callback cb;
  for (auto& c : cases) EXPECT_EQ(init_(c.bih.data(), 0x14, Collect, &cb, 1), nullptr) << c.what;
  auto good = Bih(64, 64);
  // With a good header, the null header pointer and the null callback are each refused on their
  // own account.
  EXPECT_EQ(init_(nullptr, 0x14, Collect, &cb, 1), nullptr);
  EXPECT_EQ(init_(good.data(), 0x14, nullptr, &cb, 1), nullptr);
}

TEST_F(JbigModule, InitCanBeMadeToFailAndLiveEncodersAreCounted) {
  Callback cb;
  auto bih = Bih(64, 64);
  // One more init may succeed and the one after it fails; -1 lifts the limit again.
  failAfter_(1);
  HANDLE first = init_(bih.data(), 0x0D, Collect, &cb, 1);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(init_(bih.data(), 0x0D, Collect, &cb, 1), nullptr);
  failAfter_(-1);
  HANDLE second = init_(bih.data(), 0x10, Collect, &cb, 1);
  ASSERT_NE(second, nullptr);
  // The refused init is not counted: only first and second are live.
  EXPECT_EQ(live_(), 2);
  EXPECT_TRUE(end_(first, 1));
  EXPECT_EQ(live_(), 1);
  EXPECT_TRUE(end_(second, 1));
  EXPECT_EQ(live_(), 0);
}

TEST_F(JbigModule, UnknownOrFinishedHandlesAreRefused) {
  Callback cb;
  auto bih = Bih(64, 64);
  HANDLE h = init_(bih.data(), 0x0D, Collect, &cb, 1);
  ASSERT_NE(h, nullptr);
  BYTE line[8] = {};
  int dummy;
  // The address of a local is no handle the module gave out, so it has to be refused without being
  // used as an encoder.
  EXPECT_FALSE(encode_(&dummy, line, 8, 1, 1));
  // 64 pixels need 8 bytes a line, so a stride of 4 would make lines overlap.
  EXPECT_FALSE(encode_(h, line, 4, 1, 1)) << "a stride shorter than the line";
  EXPECT_TRUE(end_(h, 1));
  // Ending twice is refused, and so is feeding lines to an ended handle.
  EXPECT_FALSE(end_(h, 1));
  EXPECT_FALSE(encode_(h, line, 8, 1, 1));
}

}  // namespace
