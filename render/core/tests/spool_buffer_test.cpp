/*
 * These tests drive the driver's output buffer through SpoolWrite, SpoolFlush and
 * SpoolWriteStrings and then compare two things: what is left in the buffer, and the sizes of the
 * writes that the spooler recorded for the job. The fixture opens the printer and starts a job
 * before it builds the device record, because the record needs the printer handle. Spooler hooks
 * make writes fail or come up short, and TearDown clears them before it ends the document.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/internal/spooler_jobs.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "render_core/spool.h"

namespace {

// The i >> 8 term makes 256-byte blocks differ: bytes 0, 4096 and 8192 are 0, 16 and 32, so data
// copied from the wrong buffer-sized offset fails the comparison.
std::vector<BYTE> Pattern(size_t n) {
  std::vector<BYTE> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = BYTE((i * 7 + (i >> 8)) & 0xFF);
  return b;
}

// A device record on a started job of the fixture's printer.
class SpoolBufferTest : public plat_testing::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    std::u16string name = kPrinterName;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &d));
    std::u16string doc = u"spool";
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(job_, 0u);
    pdev_ = std::make_unique<DriverPdev>();
    pdev_->hPrinter = printer_;
    pdev_->pOutBuf = buffer_;
    // Both pointers start at the buffer's first byte, matching a used count of zero.
    pdev_->pOutWrite = buffer_;
  }
  // This also runs after a failed SetUp, hence the test of printer_. Hooks are reset first so that
  // an injected failure reaches neither EndDocPrinter nor the next test.
  void TearDown() override {
    PlatSpoolerResetHooks();
    if (printer_) {
      EndDocPrinter(printer_);
      ClosePrinter(printer_);
    }
  }

  std::vector<DWORD> Writes() {
    DWORD sizes[64], n = 0;
    EXPECT_TRUE(PlatSpoolerGetJobWrites(printer_, job_, sizes, 64, &n));
    // The count is capped at 64 so that a larger n never reads past the array.
    return std::vector<DWORD>(sizes, sizes + std::min<DWORD>(n, 64));
  }
  void ExpectBufferConsistent() {
    // The bound is strict because a buffer that becomes full is written at once, so a full one is
    // never left behind.
    EXPECT_LT(pdev_->cbOutUsed, SPOOL_BUFFER_SIZE);
    EXPECT_EQ(pdev_->pOutWrite, pdev_->pOutBuf + pdev_->cbOutUsed);
  }

  HANDLE printer_ = nullptr;
  DWORD job_ = 0;
  BYTE buffer_[SPOOL_BUFFER_SIZE];
  std::unique_ptr<DriverPdev> pdev_;
};

TEST_F(SpoolBufferTest, LargeWriteGoesOutInFullBuffers) {
  std::vector<BYTE> data = Pattern(10000);
  DWORD count = 0;
  ASSERT_TRUE(SpoolWrite(pdev_.get(), data.data(), 10000, &count));
  // The count covers every byte taken, including the 1808 still buffered: 10000 - 2 x 4096 = 1808.
  EXPECT_EQ(count, 10000u);
  EXPECT_EQ(Writes(), (std::vector<DWORD>{4096, 4096}));
  EXPECT_EQ(pdev_->cbOutUsed, 1808u);
  ExpectBufferConsistent();
  EXPECT_EQ(0, memcmp(buffer_, data.data() + 8192, 1808));

  ASSERT_TRUE(SpoolFlush(pdev_.get()));
  EXPECT_EQ(Writes(), (std::vector<DWORD>{4096, 4096, 1808}));
  EXPECT_EQ(pdev_->cbOutUsed, 0u);
  ExpectBufferConsistent();
  // An empty buffer writes nothing.
  ASSERT_TRUE(SpoolFlush(pdev_.get()));
  EXPECT_EQ(Writes().size(), 3u);
}

TEST_F(SpoolBufferTest, FillingTheFreePartExactlyWritesIt) {
  std::vector<BYTE> data = Pattern(4096);
  DWORD count = 0;
  ASSERT_TRUE(SpoolWrite(pdev_.get(), data.data(), 100, &count));
  EXPECT_TRUE(Writes().empty());
  // 100 + 3995 = 4095 leaves one free byte, so the next single byte reaches 4096 and triggers the
  // write without a flush.
  ASSERT_TRUE(SpoolWrite(pdev_.get(), data.data() + 100, 3995, &count));
  EXPECT_TRUE(Writes().empty()) << "4095 bytes stay buffered";
  ASSERT_TRUE(SpoolWrite(pdev_.get(), data.data() + 4095, 1, &count));
  EXPECT_EQ(Writes(), (std::vector<DWORD>{4096}));
  EXPECT_EQ(pdev_->cbOutUsed, 0u);
  ExpectBufferConsistent();
}

TEST_F(SpoolBufferTest, ArgumentsChecked) {
  BYTE b = 1;
  // A starting value of 99 shows that the empty write really stores 0. A null data pointer is
  // accepted only with length 0.
  DWORD count = 99;
  EXPECT_TRUE(SpoolWrite(pdev_.get(), nullptr, 0, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(SpoolWrite(pdev_.get(), nullptr, 1, &count));
  EXPECT_FALSE(SpoolWrite(pdev_.get(), &b, 1, nullptr));
  EXPECT_FALSE(SpoolFlush(nullptr));
  // No output buffer yet (outside a document): refused, nothing written.
  pdev_->pOutBuf = pdev_->pOutWrite = nullptr;
  EXPECT_FALSE(SpoolWrite(pdev_.get(), &b, 1, &count));
  EXPECT_TRUE(Writes().empty());
}

TEST_F(SpoolBufferTest, FailedWriteIsStickyForTheDocument) {
  std::vector<BYTE> data = Pattern(5000);
  DWORD count = 0;
  // Write 1 is the full buffer of the first call and succeeds; write 2 comes from inside the
  // 5000-byte call and fails.
  PlatSpoolerFailWritesFrom(2, ERROR_NOT_READY);
  ASSERT_TRUE(SpoolWrite(pdev_.get(), data.data(), 4096, &count));
  EXPECT_FALSE(SpoolWrite(pdev_.get(), data.data(), 5000, &count));
  EXPECT_TRUE(pdev_->dwJobFlags & JOB_WRITE_FAILED);
  ExpectBufferConsistent();

  // The spooler would take bytes again; the document still writes none.
  PlatSpoolerFailWritesFrom(0, 0);
  EXPECT_FALSE(SpoolWrite(pdev_.get(), data.data(), 5000, &count));
  SpoolWriteStrings(pdev_.get(), "a", "b", "c");
  EXPECT_EQ(pdev_->cbOutUsed, 0u);
  EXPECT_TRUE(pdev_->dwJobFlags & JOB_WRITE_FAILED);
  EXPECT_EQ(Writes(), (std::vector<DWORD>{4096}));
}

TEST_F(SpoolBufferTest, FlushFailureSetsTheFlag) {
  DWORD count = 0;
  ASSERT_TRUE(SpoolWrite(pdev_.get(), "abc", 3, &count));
  // The three bytes are still buffered here, so the failure can only show up in the flush.
  PlatSpoolerFailWritesFrom(1, ERROR_NOT_READY);
  EXPECT_FALSE(SpoolFlush(pdev_.get()));
  EXPECT_TRUE(pdev_->dwJobFlags & JOB_WRITE_FAILED);
}

// A spooler that takes fewer bytes than offered still gets them all.
TEST_F(SpoolBufferTest, ShortWritesCarryOn) {
  std::vector<BYTE> data = Pattern(4096);
  DWORD count = 0;
  PlatSpoolerLimitWrites(1500);
  ASSERT_TRUE(SpoolWrite(pdev_.get(), data.data(), 4096, &count));
  // 4096 = 1500 + 1500 + 1096: the rest is offered again after each short write, and a short count
  // does not set the failure flag.
  EXPECT_EQ(Writes(), (std::vector<DWORD>{1500, 1500, 1096}));
  EXPECT_FALSE(pdev_->dwJobFlags & JOB_WRITE_FAILED);
}

// The arguments come as prefix, suffix, text, but the output order is prefix, text, suffix. Null
// parts are skipped. The 28 bytes stay below the buffer size, so buffer_ still holds all of them.
TEST_F(SpoolBufferTest, StringsInOrderPrefixTextSuffix) {
  EXPECT_TRUE(SpoolWriteStrings(pdev_.get(), "@PJL SET JOBNAME=\"", "\"\n", "Report"));
  EXPECT_TRUE(SpoolWriteStrings(pdev_.get(), nullptr, nullptr, "|"));
  EXPECT_TRUE(SpoolWriteStrings(pdev_.get(), "<", nullptr, nullptr));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer_), pdev_->cbOutUsed),
            "@PJL SET JOBNAME=\"Report\"\n|<");
}

}  // namespace
