/*
 * Sends DrvEscape codes to a zeroed device record and checks the return value together with the
 * fields that the code should change or leave alone. A surface object carries the record's
 * pointer, and the Esc helpers fill in the call. Colour transforms come from a fake module of two
 * functions that number and log handles, so tests can follow their creation and release. SetUp
 * renews the record and clears the logs for each test. The last fixture covers the later step that
 * builds the transforms a deferred job had put off.
 */
#include "render_core/escape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driverdata/model_record.h"
#include "platform/windows.h"
#include "render_core/driver_entry.h"

namespace {

// A fake colour module: hands out numbered transforms and logs frees.
std::vector<ULONG_PTR> g_made;
std::vector<ULONG_PTR> g_freed;
ULONG_PTR g_nextHandle = 0x100;

// The number starts above zero and is not reset between tests, so a handle is non-null and unlike
// the earlier ones. That lets a test tell a remade transform from the one it replaced.
HANDLE FakeCopy(const void*) {
  g_made.push_back(g_nextHandle);
  return reinterpret_cast<HANDLE>(g_nextHandle++);
}
HANDLE FakeFree(HANDLE h) {
  g_freed.push_back(reinterpret_cast<ULONG_PTR>(h));
  return nullptr;
}

// A transform block of one empty stage: 4848 + 4 x 19200 fixed bytes plus
// one 128-byte stage record.
constexpr DWORD kOneStageBlock = 4848 + 4 * 19200 + 128;

// A block that the checks accept: the total size at offset 0, a stage count of 1 at offset 2752
// and zeros elsewhere. The total must equal the vector's size, 4848 + 76800 + 128 = 81776 bytes.
std::vector<BYTE> ValidBlob() {
  std::vector<BYTE> b(kOneStageBlock, 0);
  const DWORD total = kOneStageBlock, stages = 1;
  memcpy(b.data(), &total, 4);
  memcpy(b.data() + 2752, &stages, 4);
  return b;
}

// 8 x 2 pixels of 1 bit: header, two palette entries, two 4-byte rows.
std::vector<BYTE> OverlayDib(LONG width, LONG height, WORD bits, DWORD clrUsed, DWORD cbTotal) {
  // cbTotal is independent of the other values, so a test can hand in a size that contradicts the
  // header. Palette and pixels stay zero.
  std::vector<BYTE> d(cbTotal, 0);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biClrUsed = clrUsed;
  memcpy(d.data(), &h, cbTotal < sizeof h ? cbTotal : sizeof h);
  return d;
}

class EscapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GPTR gives zeroed memory, so a field that a test does not set reads as zero or null. Both
    // signatures must hold the tag or the escapes are refused.
    pdev_ = static_cast<DriverPdev*>(GlobalAlloc(GPTR, sizeof(DriverPdev)));
    ASSERT_NE(pdev_, nullptr);
    pdev_->dwSignature = pdev_->dwSignature2 = DRIVER_PDEV_TAG;
    // This key stands for no cached brush. Tests store another value to see whether an escape
    // brings it back.
    pdev_->dwSolidBrushKey = 0xFFFFFFFFu;
    so_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
    g_made.clear();
    g_freed.clear();
  }
  void TearDown() override {
    auto f = [](void* p) {
      if (p != nullptr) GlobalFree(p);
    };
    // This runs while the record is still alive and must null the pointers checked below. The
    // raster plane and the colour blobs are released by the fixture itself.
    FreeEscapeData(pdev_);
    EXPECT_EQ(pdev_->pSparePlaneK, nullptr);
    EXPECT_EQ(pdev_->rawPjl.psz, nullptr);
    f(pdev_->pPlaneK);
    for (int i = 0; i < COLOR_BLOB_SLOTS; ++i) {
      f(pdev_->apColorData[i]);
      f(pdev_->apColorData2[i]);
    }
    GlobalFree(pdev_);
  }
  ULONG Esc(ULONG code, const void* in, ULONG cjIn, void* out = nullptr, ULONG cjOut = 0) {
    // DrvEscape takes each size before its pointer, the helper the other way round.
    return DrvEscape(&so_, code, cjIn, const_cast<void*>(in), cjOut, out);
  }
  ULONG Esc(ULONG code, const std::string& text) { return Esc(code, text.data(), ULONG(text.size())); }
  ULONG Query(WORD code) { return Esc(ESC_QUERYESCSUPPORT, &code, 2); }
  void UseFakeModule() {
    pdev_->pfnCopyColorTransformMToH = FakeCopy;
    pdev_->pfnFreeColorTransform = FakeFree;
  }
  HANDLE Handle(ULONG_PTR v) { return reinterpret_cast<HANDLE>(v); }

  DriverPdev* pdev_ = nullptr;
  SURFOBJ so_{};
};

// The declined list holds many direct neighbours of accepted codes, such as 11022 between 11021
// and 11023, so a range check that is one too wide fails here.
TEST_F(EscapeTest, QueryEscSupportAnswersTheAcceptedList) {
  const WORD accepted[] = {8,     17,    19,    10000, 10001, 11000, 11001, 11020, 11021, 11023,
                           11024, 11025, 11030, 11034, 11036, 11038, 11040, 11044, 11045, 11046,
                           11048, 11050, 11052, 11060, 11070, 11075, 11100, 11200, 11300};
  const WORD declined[] = {0,     9,     18,    20,    4799,  4803,  9999,  10002, 10200, 10999,
                           11002, 11019, 11022, 11026, 11029, 11035, 11039, 11049, 11053, 11059,
                           11061, 11069, 11076, 11099, 11101, 11199, 11201, 11299, 11301};
  for (WORD c : accepted) EXPECT_EQ(Query(c), 1u) << c;
  for (WORD c : declined) EXPECT_EQ(Query(c), 0u) << c;
  // The Anoto codes only in an Anoto job.
  for (WORD c : {4800, 4801, 4802}) EXPECT_EQ(Query(c), 0u) << c;
  pdev_->nAnoto = 1;
  for (WORD c : {4800, 4801, 4802}) EXPECT_EQ(Query(c), 1u) << c;
}

TEST_F(EscapeTest, DeclinedCodesBadTagsAndShortQueriesGiveZero) {
  EXPECT_EQ(Esc(10200, "abc"), 0u);
  // The output pointer and size are usable, so the refusal comes from nAnoto being 0.
  EXPECT_EQ(Esc(DRVESC_GET_ANOTO_STATE, nullptr, 0, &pdev_->cCopies, 4), 0u);
  const WORD code = 17;
  EXPECT_EQ(Esc(ESC_QUERYESCSUPPORT, &code, 1), 0u);
  EXPECT_EQ(Esc(ESC_QUERYESCSUPPORT, nullptr, 2), 0u);
  // One damaged signature is enough: even an escape that needs no input is refused and its flag
  // stays clear.
  pdev_->dwSignature2 = 0;
  EXPECT_EQ(Query(17), 0u);
  EXPECT_EQ(Esc(DRVESC_SET_ROP_OVERRIDE, nullptr, 0), 0u);
  EXPECT_EQ(pdev_->dwJobFlags & JOB_ROP_OVERRIDE, 0u);
}

// The count is held to 1..99 as an unsigned number: 0 becomes 1, while 0x80000001, negative if
// read as signed, becomes 99 and not 1. The clamped value also goes to the output buffer, but the
// call works without one.
TEST_F(EscapeTest, SetCopyCountClampsAndWritesTheCount) {
  const struct {
    DWORD in, want;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {98, 98}, {99, 99}, {150, 99}, {0x80000001u, 99}, {0xFFFFFFFFu, 99}};
  for (const auto& c : cases) {
    DWORD out = 12345;
    EXPECT_EQ(Esc(ESC_SETCOPYCOUNT, &c.in, 4, &out, 4), 1u) << c.in;
    EXPECT_EQ(pdev_->cCopies, c.want) << c.in;
    EXPECT_EQ(out, c.want) << c.in;
  }
  const DWORD five = 5;
  EXPECT_EQ(Esc(ESC_SETCOPYCOUNT, &five, 4), 1u);
  EXPECT_EQ(pdev_->cCopies, 5u);
}

TEST_F(EscapeTest, FixedSizePayloadsShorterThanTheirSizeAreRefused) {
  // The fields get known values first, so a write from the 0x01 bytes shows, for example as
  // cCopies no longer being 7.
  pdev_->cCopies = 7;
  pdev_->fDeferTransforms = 1;
  pdev_->xOverlay = pdev_->yOverlay = 3;
  pdev_->fOptionRecord = 4;
  const BYTE bytes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  const struct {
    ULONG code, cj;
  } cases[] = {
      {ESC_QUERYESCSUPPORT, 1},    {ESC_SETCOPYCOUNT, 3},         {ESC_PASSTHROUGH, 1},    {11046, 3},
      {DRVESC_SET_OVERLAY_POS, 7}, {DRVESC_SET_OPTION_RECORD, 3}, {DRVESC_SET_OVERLAY, 8}, {11040, 8}};
  // A started document and a buffer are in place so that the pass-through is refused for its
  // 1-byte size and for nothing else.
  pdev_->dwJobFlags = JOB_DOC_STARTED;
  BYTE buf[SPOOL_BUFFER_SIZE];
  pdev_->pOutBuf = pdev_->pOutWrite = buf;
  for (const auto& c : cases) EXPECT_EQ(Esc(c.code, bytes, c.cj), 0u) << c.code;
  EXPECT_EQ(pdev_->cCopies, 7u);
  EXPECT_EQ(pdev_->fDeferTransforms, 1u);
  EXPECT_EQ(pdev_->xOverlay, 3);
  EXPECT_EQ(pdev_->yOverlay, 3);
  EXPECT_EQ(pdev_->fOptionRecord, 4u);
  EXPECT_EQ(pdev_->cbOutUsed, 0u);
  EXPECT_EQ(pdev_->pOverlayDib, nullptr);
  EXPECT_EQ(pdev_->apColorData[0], nullptr);
}

TEST_F(EscapeTest, TextEscapesLandInTheirFieldsTerminatedAndReplaced) {
  const struct {
    ULONG code;
    JobStringIndex index;
  } cases[] = {
      {11020, JOBSTR_ACCOUNT_ID},    {11021, JOBSTR_USER_ID},        {11024, JOBSTR_ACCOUNT_JOB_NAME},
      {11025, JOBSTR_ALT_USER_ID},   {11030, JOBSTR_DOCUMENT_NAME},  {11031, JOBSTR_USER_NAME},
      {11032, JOBSTR_COMPUTER_NAME}, {11033, JOBSTR_RECEPTION_TIME}, {11034, JOBSTR_PORT_NAME}};
  for (const auto& c : cases) {
    const std::string first = "first-" + std::to_string(c.code);
    // The first text is longer than the second, so a leftover tail or a stale length would show
    // against "xy" and 2.
    ASSERT_EQ(Esc(c.code, first), 1u) << c.code;
    ASSERT_EQ(Esc(c.code, "xy"), 1u) << c.code;  // no terminator in the input
    const JobString& s = pdev_->jobStrings[c.index];
    ASSERT_NE(s.psz, nullptr);
    EXPECT_STREQ(s.psz, "xy") << c.code;
    EXPECT_EQ(s.cb, 2u);
  }
  EXPECT_EQ(Esc(DRVESC_SET_PIN_JOB_NAME, "1234"), 1u);
  EXPECT_STREQ(pdev_->pszPinJobName, "1234");
  EXPECT_EQ(pdev_->cbPinJobName, 4u);
}

TEST_F(EscapeTest, EmptyFirstByteRefusedOnlyWhereRequired) {
  // The explicit length keeps the leading zero in the string; built from the literal alone it
  // would be empty.
  const std::string empty("\0ab", 3);
  for (ULONG code : {11020u, 11021u, 11024u}) {
    ASSERT_EQ(Esc(code, "keep"), 1u);
    EXPECT_EQ(Esc(code, empty), 0u) << code;
  }
  EXPECT_STREQ(pdev_->jobStrings[JOBSTR_ACCOUNT_ID].psz, "keep");
  EXPECT_STREQ(pdev_->jobStrings[JOBSTR_USER_ID].psz, "keep");
  EXPECT_STREQ(pdev_->jobStrings[JOBSTR_ACCOUNT_JOB_NAME].psz, "keep");
  EXPECT_EQ(Esc(11025, empty), 1u);
  // The stored length is the input size of 3, not the text length up to the first zero, which is
  // 0.
  EXPECT_EQ(pdev_->jobStrings[JOBSTR_ALT_USER_ID].cb, 3u);
  // Every other code needs a non-empty input block.
  EXPECT_EQ(Esc(11030, nullptr, 4), 0u);
  EXPECT_EQ(Esc(11030, "x", 0), 0u);
}

TEST_F(EscapeTest, WideTextAndApplicationName) {
  const std::u16string info = u"Job info";
  // Sizes are in bytes: 8 UTF-16 units give 16. The comparison below reads up to a zero unit, so
  // it also needs the terminator that the escape adds.
  ASSERT_EQ(Esc(DRVESC_SET_WIDE_JOB_INFO, info.data(), ULONG(info.size() * 2)), 1u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(pdev_->pWideJobInfo)), info);
  EXPECT_EQ(pdev_->cbWideJobInfo, 16u);
  const std::u16string app = u"WordPad";
  ASSERT_EQ(Esc(DRVESC_SET_APP_NAME, app.data(), ULONG(app.size() * 2)), 1u);
  EXPECT_STREQ(pdev_->pszAppName, "WordPad");
  // The name is stored narrowed, but its block is sized from the wide input: 14 + 2 = 16 bytes, of
  // which the text and its zero use 8.
  EXPECT_EQ(GlobalSize(pdev_->pszAppName), 16u);  // cjIn + 2
}

TEST_F(EscapeTest, RawPjlIsCopiedWithItsLength) {
  const std::string pjl = "@PJL SET X=1\r\n";
  ASSERT_EQ(Esc(DRVESC_SET_RAW_PJL, pjl), 1u);
  ASSERT_EQ(Esc(DRVESC_SET_RAW_PJL, "@PJL\r\n"), 1u);
  EXPECT_EQ(std::string(pdev_->rawPjl.psz, pdev_->rawPjl.cb), "@PJL\r\n");
  // The zero sits at index 6, just past the 6 counted bytes, so cb does not include it.
  EXPECT_EQ(pdev_->rawPjl.psz[6], 0);
}

TEST_F(EscapeTest, SwitchesAndValues) {
  pdev_->dwJobFlags = JOB_DOC_STARTED;
  EXPECT_EQ(Esc(DRVESC_SET_ROP_OVERRIDE, nullptr, 0), 1u);
  EXPECT_EQ(pdev_->dwJobFlags, JOB_DOC_STARTED | JOB_ROP_OVERRIDE);
  EXPECT_EQ(Esc(DRVESC_CLEAR_ROP_OVERRIDE, nullptr, 0), 1u);
  EXPECT_EQ(pdev_->dwJobFlags, JOB_DOC_STARTED);

  pdev_->devmode.wJobOption = 0x0103;
  // The escape sets bit 0x08 and returns the whole word: 0x0103 | 0x08 = 0x010B.
  EXPECT_EQ(Esc(DRVESC_SET_JOB_OPTION, nullptr, 0), 0x010Bu);
  EXPECT_EQ(Esc(DRVESC_QUERY_JOB_OPTION, "?"), 0x010Bu);
  EXPECT_EQ(Esc(DRVESC_CLEAR_JOB_OPTION, nullptr, 0), 0x0103u);
  EXPECT_EQ(pdev_->devmode.wJobOption, 0x0103);
  // Unlike set and clear, the query needs an input block. Without one it gives 0 whatever the
  // option holds, which is why the call above passes a dummy byte.
  EXPECT_EQ(Esc(DRVESC_QUERY_JOB_OPTION, nullptr, 0), 0u);

  const LONG pos[2] = {-20, 300};
  EXPECT_EQ(Esc(DRVESC_SET_OVERLAY_POS, pos, 8), 1u);
  EXPECT_EQ(pdev_->xOverlay, -20);
  EXPECT_EQ(pdev_->yOverlay, 300);
  const DWORD on = 1;
  EXPECT_EQ(Esc(DRVESC_SET_OPTION_RECORD, &on, 4), 1u);
  EXPECT_EQ(pdev_->fOptionRecord, 1u);
  const DWORD defer = 1;
  EXPECT_EQ(Esc(DRVESC_SET_DEFER_TRANSFORMS, &defer, 4), 1u);
  EXPECT_EQ(pdev_->fDeferTransforms, 1u);
}

TEST_F(EscapeTest, CustomInchAndDatatypeCarryTheirValueInTheByteCount) {
  pdev_->wCustomInch = 1;
  EXPECT_EQ(Esc(DRVESC_SET_CUSTOM_INCH, nullptr, 0), 1u);  // metric
  EXPECT_EQ(pdev_->wCustomInch, 0);
  // The byte is 0, so the new value of 1 can come only from the count, not from the content.
  const BYTE one = 0;
  EXPECT_EQ(Esc(DRVESC_SET_CUSTOM_INCH, &one, 1), 1u);
  EXPECT_EQ(pdev_->wCustomInch, 1);

  EXPECT_EQ(Esc(DRVESC_SET_DATATYPE, nullptr, 0), 1u);
  EXPECT_EQ(pdev_->fRawDatatype, 1u);
  EXPECT_EQ(Esc(DRVESC_SET_DATATYPE, "EMF", 3), 1u);
  EXPECT_EQ(pdev_->fRawDatatype, 0u);
}

TEST_F(EscapeTest, JobIdAndAnotoState) {
  pdev_->dwSpoolJobId = 4711;
  DWORD out = 0;
  EXPECT_EQ(Esc(DRVESC_GET_JOB_ID, nullptr, 0, &out, 3), 0u);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(Esc(DRVESC_GET_JOB_ID, nullptr, 0, &out, 4), 1u);
  EXPECT_EQ(out, 4711u);
  EXPECT_EQ(Esc(DRVESC_GET_JOB_ID, nullptr, 0, nullptr, 4), 0u);

  pdev_->nAnoto = 1;
  // The 0xEE fill shows how many bytes get written. Size 3 returns 1 but writes nothing, 2 writes
  // a 16-bit value and 4 a 32-bit one, so byte 2 stays 0xEE until the last call.
  BYTE b[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(Esc(DRVESC_GET_ANOTO_STATE, nullptr, 0, b, 3), 1u);
  EXPECT_EQ(b[0], 0xEE);
  EXPECT_EQ(Esc(DRVESC_GET_ANOTO_STATE, nullptr, 0, b, 2), 1u);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 0xEE);
  EXPECT_EQ(Esc(DRVESC_GET_ANOTO_STATE, nullptr, 0, b, 4), 1u);
  EXPECT_EQ(b[2], 0);
}

TEST_F(EscapeTest, AnotoFontComesFromTheModelRecord) {
  pdev_->nAnoto = 1;
  std::vector<BYTE> rec(sizeof(ModelCapabilityRecord), 0);
  auto* m = reinterpret_cast<ModelCapabilityRecord*>(rec.data());
  const std::u16string name = u"AnotoDots";
  memcpy(m->szAnotoFontName, name.data(), name.size() * 2);
  m->AnotoFontFontSize = -12;
  m->AnotoFontSizeUnit = 3;
  pdev_->pModel = m;
  // The answer takes 72 bytes: a 64-byte narrow name, then the size at offset 64 and the unit at
  // 68, both 32 bits wide. With 71 bytes nothing is written.
  BYTE out[72];
  memset(out, 0xEE, sizeof out);
  EXPECT_EQ(Esc(DRVESC_GET_ANOTO_FONT, nullptr, 0, out, 71), 0u);
  EXPECT_EQ(out[0], 0xEE);
  ASSERT_EQ(Esc(DRVESC_GET_ANOTO_FONT, nullptr, 0, out, 72), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(out), "AnotoDots");
  EXPECT_EQ(out[63], 0);
  LONG size, unit;
  memcpy(&size, out + 64, 4);
  memcpy(&unit, out + 68, 4);
  EXPECT_EQ(size, -12);
  EXPECT_EQ(unit, 3);
  // A name that fills all 64 units is cut to 63 bytes and a terminator.
  const std::u16string full(64, u'N');
  memcpy(m->szAnotoFontName, full.data(), 128);
  ASSERT_EQ(Esc(DRVESC_GET_ANOTO_FONT, nullptr, 0, out, 72), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out)), std::string(63, 'N'));
}

TEST_F(EscapeTest, AnotoModeSetsTheBlackPlaneAsideAndBringsItBack) {
  pdev_->nAnoto = 1;
  pdev_->cyRaster = 9;
  pdev_->cbPlaneLine = 8;
  // (cyRaster + 1) lines x cbPlaneLine x k, k by the resolution mode.
  const struct {
    WORD resMode;
    SIZE_T bytes;
  } cases[] = {{0, 80}, {RESMODE_600_FINE, 160}, {RESMODE_300_DOUBLED, 320}, {RESMODE_2BPP, 320}};
  // Ten lines of 8 bytes give 80, times 1, 2 or 4. Mode 1 parks the page's plane in pSparePlaneK
  // and puts a new one in its place; mode 2 brings the page's plane back and empties the spare.
  for (const auto& c : cases) {
    pdev_->wResMode = c.resMode;
    BYTE* page = static_cast<BYTE*>(GlobalAlloc(GPTR, 16));
    pdev_->pPlaneK = page;
    pdev_->dwSolidBrushKey = 0x123456;
    const WORD one = 1;
    ASSERT_EQ(Esc(DRVESC_SET_ANOTO_MODE, &one, 2), 1u);
    EXPECT_EQ(pdev_->wAnotoMode, 1);
    EXPECT_EQ(pdev_->pSparePlaneK, page);
    ASSERT_NE(pdev_->pPlaneK, page);
    EXPECT_EQ(GlobalSize(pdev_->pPlaneK), c.bytes) << c.resMode;
    EXPECT_EQ(pdev_->dwSolidBrushKey, 0xFFFFFFFFu);
    // A second mode 1 keeps the spare.
    BYTE* fresh = pdev_->pPlaneK;
    ASSERT_EQ(Esc(DRVESC_SET_ANOTO_MODE, &one, 2), 1u);
    EXPECT_EQ(pdev_->pPlaneK, fresh);
    // The mode may come as 2 or 4 bytes. A 3-byte input returns 1 but changes nothing, as the end
    // of the test shows.
    const DWORD two = 2;
    ASSERT_EQ(Esc(DRVESC_SET_ANOTO_MODE, &two, 4), 1u);
    EXPECT_EQ(pdev_->wAnotoMode, 2);
    EXPECT_EQ(pdev_->pPlaneK, page);
    EXPECT_EQ(pdev_->pSparePlaneK, nullptr);
    // The test allocated this plane and frees it. The pointer is cleared next so that TearDown
    // does not free it a second time.
    GlobalFree(page);
    pdev_->pPlaneK = nullptr;
  }
  // Other input sizes keep the mode.
  const DWORD one = 1;
  EXPECT_EQ(Esc(DRVESC_SET_ANOTO_MODE, &one, 3), 1u);
  EXPECT_EQ(pdev_->wAnotoMode, 2);
}

TEST_F(EscapeTest, PassThroughWritesOnlyInsideADocument) {
  // The payload starts with a little-endian 16-bit count, 3 here. The letter D lies beyond that
  // count and is not written.
  const BYTE payload[] = {3, 0, 'A', 'B', 'C', 'D'};
  EXPECT_EQ(Esc(ESC_PASSTHROUGH, payload, sizeof payload), 0u);  // no document, no buffer
  BYTE buf[SPOOL_BUFFER_SIZE] = {};
  pdev_->pOutBuf = pdev_->pOutWrite = buf;
  EXPECT_EQ(Esc(ESC_PASSTHROUGH, payload, sizeof payload), 0u);  // buffer but no document
  pdev_->dwJobFlags = JOB_DOC_STARTED;
  EXPECT_EQ(Esc(ESC_PASSTHROUGH, payload, sizeof payload), 1u);
  EXPECT_EQ(pdev_->cbOutUsed, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "ABC");
  const BYTE tooLong[] = {5, 0, 'x', 'y', 'z', 'w'};  // 5 > cjIn - 2
  EXPECT_EQ(Esc(ESC_PASSTHROUGH, tooLong, sizeof tooLong), 0u);
  EXPECT_EQ(pdev_->cbOutUsed, 3u);
}

TEST_F(EscapeTest, ColorDataFillsSlotsAndMakesTransformsUnlessDeferred) {
  // code, blob slot (second table?), transform slot, made when deferred.
  const struct {
    ULONG code;
    bool second;
    int blob, transform;
    bool madeWhenDeferred;
  } cases[] = {
      {11040, false, 0, 0, false}, {11041, false, 1, 1, false}, {11042, false, 3, 0, true},
      {11043, false, 4, 1, true},  {11047, false, 2, 2, true},  {11048, false, 5, 2, true},
      {11070, true, 0, 3, false},  {11071, true, 1, 4, false},  {11072, true, 2, 5, true},
      {11073, true, 3, 3, true},   {11074, true, 4, 4, true},   {11075, true, 5, 5, true},
  };
  const std::vector<BYTE> blob = ValidBlob();
  // With the flag at 0 every listed code makes its transform at once. With 1, codes 11040, 11041,
  // 11070 and 11071 store their blob and make none.
  for (DWORD deferred : {0u, 1u}) {
    for (const auto& c : cases) {
      // Each round needs a new record, because a blob slot that is already filled ignores further
      // data. The record of the last round is released by the normal TearDown.
      TearDown();
      SetUp();
      UseFakeModule();
      pdev_->fDeferTransforms = deferred;
      ASSERT_EQ(Esc(c.code, blob.data(), ULONG(blob.size())), 1u) << c.code;
      BYTE* stored = c.second ? pdev_->apColorData2[c.blob] : pdev_->apColorData[c.blob];
      const DWORD cb = c.second ? pdev_->acbColorData2[c.blob] : pdev_->acbColorData[c.blob];
      ASSERT_NE(stored, nullptr) << c.code;
      EXPECT_EQ(cb, kOneStageBlock);
      EXPECT_EQ(memcmp(stored, blob.data(), blob.size()), 0);
      const bool made = !deferred || c.madeWhenDeferred;
      for (int s = 0; s < COLOR_TRANSFORM_SLOTS; ++s) {
        const bool want = made && s == c.transform;
        EXPECT_EQ(pdev_->ahTransform[s] != nullptr, want)
            << c.code << " slot " << s << " deferred " << deferred;
      }
    }
  }
}

TEST_F(EscapeTest, FirstBlobOfACodeWinsAndAReplacedTransformIsFreed) {
  UseFakeModule();
  std::vector<BYTE> blob = ValidBlob();
  ASSERT_EQ(Esc(11040, blob.data(), ULONG(blob.size())), 1u);
  HANDLE first = pdev_->ahTransform[0];
  ASSERT_NE(first, nullptr);
  // The changed byte marks the second blob, so a stored 0 at this position shows that the first
  // one was kept.
  blob[100] = 0x55;
  EXPECT_EQ(Esc(11040, blob.data(), ULONG(blob.size())), 1u);  // ignored
  EXPECT_EQ(pdev_->apColorData[0][100], 0);
  EXPECT_EQ(g_made.size(), 1u);
  // 11042 targets the same slot: the old transform goes first.
  EXPECT_EQ(Esc(11042, blob.data(), ULONG(blob.size())), 1u);
  ASSERT_EQ(g_freed.size(), 1u);
  EXPECT_EQ(g_freed[0], reinterpret_cast<ULONG_PTR>(first));
  EXPECT_NE(pdev_->ahTransform[0], first);
  EXPECT_NE(pdev_->ahTransform[0], nullptr);
  // Clears the slot so that no made-up handle is left in the record for TearDown.
  pdev_->ahTransform[0] = nullptr;
}

// The codes write transform slots 0 to 5 in that order. A change to slot 0 or 3 keeps the cached
// brush; a change to 1, 2, 4 or 5 forgets it.
TEST_F(EscapeTest, BrushCacheForgottenOnlyWhenABrushSlotChanges) {
  UseFakeModule();
  const std::vector<BYTE> blob = ValidBlob();
  const struct {
    ULONG code;
    bool forgets;
  } cases[] = {{11040, false}, {11041, true}, {11047, true}, {11070, false}, {11071, true}, {11072, true}};
  for (const auto& c : cases) {
    pdev_->dwSolidBrushKey = 0x00FF00;
    ASSERT_EQ(Esc(c.code, blob.data(), ULONG(blob.size())), 1u);
    EXPECT_EQ(pdev_->dwSolidBrushKey == 0xFFFFFFFFu, c.forgets) << c.code;
  }
  for (HANDLE& h : pdev_->ahTransform) h = nullptr;
}

TEST_F(EscapeTest, MalformedColorBlobsAreRefused) {
  UseFakeModule();
  std::vector<BYTE> sizeOff = ValidBlob();
  const DWORD wrongTotal = kOneStageBlock - 1;
  memcpy(sizeOff.data(), &wrongTotal, 4);
  std::vector<BYTE> noStages = ValidBlob();
  memset(noStages.data() + 2752, 0, 4);
  std::vector<BYTE> lutNotCounted = ValidBlob();
  const int32_t lut = 64;
  // The stage data at offset 4848 now asks for 64 while the total stays as it was, so the two no
  // longer agree.
  memcpy(lutNotCounted.data() + 4848, &lut, 4);
  std::vector<BYTE> manyStages = ValidBlob();
  // This many stage records of 128 bytes come to 2^37 bytes, more than a DWORD holds; computed in
  // 32 bits, that part would wrap to 0.
  const DWORD many = 0x40000000;
  memcpy(manyStages.data() + 2752, &many, 4);
  for (const std::vector<BYTE>* b : {&sizeOff, &noStages, &lutNotCounted, &manyStages}) {
    EXPECT_EQ(Esc(11040, b->data(), ULONG(b->size())), 0u);
    EXPECT_EQ(pdev_->apColorData[0], nullptr);
  }
  // A whole blob handed in with fewer bytes than it says.
  const std::vector<BYTE> good = ValidBlob();
  // Here the block's own total is right and the input is one byte short of it.
  EXPECT_EQ(Esc(11040, good.data(), ULONG(good.size() - 1)), 0u);
  EXPECT_TRUE(g_made.empty());
}

TEST_F(EscapeTest, ColorDataWithoutAColorModuleKeepsOnlyTheBlob) {
  const std::vector<BYTE> blob = ValidBlob();
  // The zeroed record has no module functions, so the blob is accepted and stored but no transform
  // follows.
  ASSERT_EQ(Esc(11041, blob.data(), ULONG(blob.size())), 1u);
  EXPECT_NE(pdev_->apColorData[1], nullptr);
  EXPECT_EQ(pdev_->ahTransform[1], nullptr);
}

TEST_F(EscapeTest, ToneTableOfADeferredJobIsStoredZeroPadded) {
  pdev_->fDeferTransforms = 1;
  // The 0xEE fill means that the zeros from byte 300 on must be written by the escape and are not
  // left from the zeroed record.
  memset(pdev_->abToneTable, 0xEE, sizeof pdev_->abToneTable);
  std::vector<BYTE> table(300, 0x11);
  ASSERT_EQ(Esc(11044, table.data(), ULONG(table.size())), 1u);
  EXPECT_EQ(pdev_->abToneTable[0], 0x11);
  EXPECT_EQ(pdev_->abToneTable[299], 0x11);
  EXPECT_EQ(pdev_->abToneTable[300], 0);
  EXPECT_EQ(pdev_->abToneTable[1023], 0);
  // Longer input: only the first 1024 bytes.
  std::vector<BYTE> big(2000, 0x22);
  ASSERT_EQ(Esc(11044, big.data(), ULONG(big.size())), 1u);
  EXPECT_EQ(pdev_->abToneTable[1023], 0x22);
}

TEST_F(EscapeTest, ToneTableIgnoredOnceColourScreensExist) {
  BYTE matrix[4] = {};
  // The escape sees a matrix in every colour screen. Both codes then return 1 but leave the tone
  // table and the brush key alone.
  for (HalftoneScreen& s : pdev_->htColor.screen) s.pMatrix = matrix;
  pdev_->fDeferTransforms = 1;
  pdev_->dwSolidBrushKey = 0x10;
  std::vector<BYTE> table(1024, 0x33);
  EXPECT_EQ(Esc(11044, table.data(), 1024), 1u);
  EXPECT_EQ(Esc(11045, table.data(), 1024), 1u);
  EXPECT_EQ(pdev_->abToneTable[0], 0);
  EXPECT_EQ(pdev_->dwSolidBrushKey, 0x10u);
}

// The code is made of two bits: landscape gives 1, and a page turn with both low bits set gives 2.
// So turn 7 counts like 3, turns 1 and 2 add nothing, and landscape with turn 3 gives 1 + 2 = 3.
TEST_F(EscapeTest, HalftoneTurnCodeFromLandscapeAndPageTurnBits) {
  const struct {
    LONG landscape;
    SHORT turn;
    DWORD want;
  } cases[] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 2}, {0, 7, 2}, {1, 0, 1}, {1, 2, 1}, {1, 3, 3}};
  for (const auto& c : cases) {
    pdev_->fLandscapeTurn = c.landscape;
    pdev_->devmode.wPageTurn = c.turn;
    EXPECT_EQ(HalftoneTurnCode(pdev_), c.want) << c.landscape << "/" << c.turn;
  }
}

TEST_F(EscapeTest, OverlayDibIsCheckedBeforeItIsKept) {
  // 8 x 2, 1 bit: 40 + 2 x 4 palette + 2 rows x 4 = 56 bytes.
  const std::vector<BYTE> good = OverlayDib(8, 2, 1, 0, 56);
  ASSERT_EQ(Esc(DRVESC_SET_OVERLAY, good.data(), 56), 1u);
  ASSERT_NE(pdev_->pOverlayDib, nullptr);
  EXPECT_EQ(GlobalSize(pdev_->pOverlayDib), 56u);
  // A refused overlay must leave this block in place, so the checks have to come before the old
  // one is released.
  const BYTE* kept = pdev_->pOverlayDib;

  // In the last row the 60 bytes match 40 + 3 x 4 + 2 x 4, so the refusal rests on the palette
  // count alone: 1 bit allows 2 entries. The huge height needs about 2^33 bytes of rows, which a
  // 32-bit size calculation would wrap.
  const struct {
    const char* what;
    std::vector<BYTE> dib;
  } bad[] = {
      {"one byte short", OverlayDib(8, 2, 1, 0, 55)},
      {"16 bits", OverlayDib(8, 2, 16, 0, 200)},
      {"width 0", OverlayDib(0, 2, 1, 0, 56)},
      {"height 0", OverlayDib(8, 0, 1, 0, 56)},
      {"huge height", OverlayDib(8, 0x7FFFFFFF, 1, 0, 56)},
      {"palette above 2^bits", OverlayDib(8, 2, 1, 3, 60)},
  };
  for (const auto& b : bad) {
    EXPECT_EQ(Esc(DRVESC_SET_OVERLAY, b.dib.data(), ULONG(b.dib.size())), 0u) << b.what;
    EXPECT_EQ(pdev_->pOverlayDib, kept) << b.what;
  }
  // Top-down, 24 bits: 40 + 3 rows x 8 bytes (2 pixels of 3, padded).
  const std::vector<BYTE> topDown = OverlayDib(2, -3, 24, 0, 64);
  EXPECT_EQ(Esc(DRVESC_SET_OVERLAY, topDown.data(), 64), 1u);
}

TEST(DrawEscapeTest, AnswersOnlyItsOwnSupportQuery) {
  WORD code = ESC_QUERYESCSUPPORT;
  // The null surface, clip and rectangle show that the answer rests on the code and the query
  // input alone.
  EXPECT_EQ(DrvDrawEscape(nullptr, ESC_QUERYESCSUPPORT, nullptr, nullptr, 2, &code), 1u);
  code = ESC_SETCOPYCOUNT;
  EXPECT_EQ(DrvDrawEscape(nullptr, ESC_QUERYESCSUPPORT, nullptr, nullptr, 2, &code), 0u);
  code = ESC_QUERYESCSUPPORT;
  EXPECT_EQ(DrvDrawEscape(nullptr, ESC_SETCOPYCOUNT, nullptr, nullptr, 2, &code), 0u);
  EXPECT_EQ(DrvDrawEscape(nullptr, ESC_QUERYESCSUPPORT, nullptr, nullptr, 1, &code), 0u);
}

}  // namespace

namespace {

class RemakeTest : public EscapeTest {};

TEST_F(RemakeTest, DeferredTransformsAreMadeFromTheNotDeferredCodesBlobs) {
  // The three blobs end differently. 11040 feeds slot 0 and 11071 slot 4, both empty until the
  // remake. 11043 fills slot 1 at once, but the remake takes slot 1 from an 11041 blob, which was
  // not sent, so that transform is freed and the slot ends null.
  UseFakeModule();
  pdev_->fDeferTransforms = 1;
  const std::vector<BYTE> blob = ValidBlob();
  // Deferred codes 11040 and 11071, and 11043 (made at once into slot 1).
  for (ULONG code : {11040u, 11071u, 11043u}) ASSERT_EQ(Esc(code, blob.data(), ULONG(blob.size())), 1u);
  const HANDLE atOnce = pdev_->ahTransform[1];
  ASSERT_NE(atOnce, nullptr);
  // Cleared so that the count below covers the remake alone: two transforms, for slots 0 and 4.
  g_made.clear();
  pdev_->dwSolidBrushKey = 0x42;
  RemakeDeferredTransforms(pdev_);
  ASSERT_EQ(g_freed.size(), 1u);
  EXPECT_EQ(g_freed[0], reinterpret_cast<ULONG_PTR>(atOnce));
  EXPECT_NE(pdev_->ahTransform[0], nullptr);
  EXPECT_EQ(pdev_->ahTransform[1], nullptr);  // no 11041 blob
  EXPECT_EQ(pdev_->ahTransform[2], nullptr);
  EXPECT_EQ(pdev_->ahTransform[3], nullptr);
  EXPECT_NE(pdev_->ahTransform[4], nullptr);
  EXPECT_EQ(pdev_->ahTransform[5], nullptr);
  EXPECT_EQ(g_made.size(), 2u);
  // The remake changes slots 1 and 4, which brushes depend on, so the cached brush has to be
  // forgotten here too.
  EXPECT_EQ(pdev_->dwSolidBrushKey, 0xFFFFFFFFu);
}

}  // namespace
