// A device record writing into a started job of the fixture's printer, and
// a plain reader of the Kalto-C records it writes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/internal/spooler_jobs.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "render_core/driver_entry.h"
#include "render_core/outside_modules.h"
#include "render_core/page_records.h"
#include "render_core/spool.h"

namespace records_test {

using Bytes = std::vector<BYTE>;

inline DWORD BE32(const BYTE* p) {
  return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | p[3];
}

inline void AppendBE32(Bytes& b, DWORD v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(BYTE(v >> s));
}

// One record of the stream: its type word (0xFF end, 0x7F cancel) and bytes.
struct Record {
  DWORD type = 0;
  Bytes bytes;
  DWORD Word(size_t i) const { return BE32(bytes.data() + 4 * i); }
  // Raster block: plane in the top byte of word 3; data from byte 20.
  DWORD Plane() const { return bytes[12]; }
  Bytes Data() const { return Bytes(bytes.begin() + 20, bytes.end()); }
};

// Splits a run of records; PJL text before them is the caller's to skip.
// Fails the test on a record that runs past the end.
inline std::vector<Record> SplitRecords(const Bytes& s, size_t from = 0) {
  std::vector<Record> out;
  size_t pos = from;
  while (pos < s.size()) {
    if (s.size() - pos < 8) {
      ADD_FAILURE() << "truncated record at " << pos;
      break;
    }
    const DWORD len = BE32(&s[pos]);
    if (len < 8 || len > s.size() - pos) {
      ADD_FAILURE() << "record of " << len << " bytes at " << pos;
      break;
    }
    Record r;
    r.type = BE32(&s[pos + 4]);
    r.bytes.assign(s.begin() + long(pos), s.begin() + long(pos + len));
    out.push_back(std::move(r));
    pos += len;
  }
  return out;
}

// Where the records start after the last "ENTER LANGUAGE" line, or 0.
inline size_t AfterEnterLanguage(const Bytes& s) {
  static const std::string line = "@PJL ENTER LANGUAGE=KALTOC\n";
  std::string text(s.begin(), s.end());
  size_t at = text.rfind(line);
  return at == std::string::npos ? 0 : at + line.size();
}

class PageRecordsTest : public plat_testing::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    std::u16string name = kPrinterName;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &d));
    std::u16string doc = u"records";
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(job_, 0u);
    FreshPdev();
  }
  // A new device record on the same job.
  void FreshPdev() {
    if (pdev_) SpoolFlush(pdev_.get());
    pdev_ = std::make_unique<DriverPdev>();
    pdev_->hPrinter = printer_;
    pdev_->pOutBuf = buffer_;
    pdev_->pOutWrite = buffer_;
  }
  void TearDown() override {
    PlatSpoolerResetHooks();
    g_wszDriverPath[0] = 0;
    if (pdev_) DiscardJbigEncoders(pdev_.get());
    if (pdev_ && pdev_->hCompressModule) FreeLibrary(pdev_->hCompressModule);
    if (printer_) {
      EndDocPrinter(printer_);
      ClosePrinter(printer_);
    }
  }

  // A page of cx x cy dots at 600 dpi, colour or mono, banding or plane
  // mode, raw; blocks of 257 lines for the planes the job has.
  void Page(LONG cx, LONG cy, bool colour, bool banding = true) {
    DriverPdev& p = *pdev_;
    p.wResolution = 600;
    p.cxRaster = cx;
    p.cyRaster = cy;
    p.cxPlane = DWORD(cx + 7) / 8 * 8;
    p.cbPlaneLine = p.cxPlane / 8;
    p.cBlockLines = 256;
    p.cPageLinesRounded = DWORD(cy + 255) / 256 * 256;
    p.devmode.wColorMode = colour ? 1 : 0;
    if (banding) p.devmode.wColorFlags |= COLORFLAG_MULTI_COLOR_ROP;
    p.devmode.dm.dmDuplex = 1;
    AllocateBlocks(257 * p.cbPlaneLine);
  }
  void AllocateBlocks(DWORD cb) {
    PlaneBlockBuffer* blocks[4] = {&pdev_->blockC, &pdev_->blockM, &pdev_->blockY, &pdev_->blockK};
    for (int i = 0; i < 4; ++i) {
      storage_[i].assign(cb, 0);
      blocks[i]->pBase = blocks[i]->pWrite = storage_[i].data();
      blocks[i]->cbUsed = 0;
      blocks[i]->cbCapacity = cb;
    }
  }
  PlaneBlockBuffer* Block(int plane) {
    PlaneBlockBuffer* blocks[4] = {&pdev_->blockC, &pdev_->blockM, &pdev_->blockY, &pdev_->blockK};
    return blocks[plane];
  }

  // The JBIG module from the driver folder, as a document start loads it.
  void LoadJbig() {
    std::u16string driver = installed_.driverFolder + u"\\VRDX_UM.DLL";
    lstrcpynW(g_wszDriverPath, driver.c_str(), MAX_PATH);
    std::u16string name = u"ZBKCSQMU.DLL";
    std::memcpy(pdev_->wszCompressModule, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    ASSERT_TRUE(LoadCompressModule(pdev_.get()));
    pdev_->fCompress = 1;
    liveEncoders_ = reinterpret_cast<PFN_JBIGmod_LiveEncoders>(
        GetProcAddress(pdev_->hCompressModule, "JBIGmod_LiveEncoders"));
    failInitAfter_ = reinterpret_cast<PFN_JBIGmod_FailInitAfter>(
        GetProcAddress(pdev_->hCompressModule, "JBIGmod_FailInitAfter"));
    lastEncoder_ = reinterpret_cast<PFN_JBIGmod_LastEncoder>(
        GetProcAddress(pdev_->hCompressModule, "JBIGmod_LastEncoder"));
    ASSERT_TRUE(liveEncoders_ && failInitAfter_ && lastEncoder_);
    failInitAfter_(-1);
  }

  // Everything the job holds so far (the output buffer flushed first).
  Bytes Stream() {
    EXPECT_TRUE(SpoolFlush(pdev_.get()));
    WCHAR path[MAX_PATH];
    if (!PlatSpoolerGetJobSpoolFile(printer_, job_, path, MAX_PATH)) return {};
    std::ifstream in(root_.Host(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<Record> Records() {
    Bytes s = Stream();
    return SplitRecords(s, AfterEnterLanguage(s));
  }
  // What the job received since the last call.
  Bytes NewBytes() {
    Bytes s = Stream();
    Bytes fresh(s.begin() + long(std::min(seen_, s.size())), s.end());
    seen_ = s.size();
    return fresh;
  }
  // The records among them, after the page setup if there is one.
  std::vector<Record> NewRecords() {
    Bytes s = NewBytes();
    return SplitRecords(s, AfterEnterLanguage(s));
  }

  HANDLE printer_ = nullptr;
  DWORD job_ = 0;
  BYTE buffer_[SPOOL_BUFFER_SIZE];
  std::unique_ptr<DriverPdev> pdev_;
  Bytes storage_[4];
  size_t seen_ = 0;
  PFN_JBIGmod_LiveEncoders liveEncoders_ = nullptr;
  PFN_JBIGmod_FailInitAfter failInitAfter_ = nullptr;
  PFN_JBIGmod_LastEncoder lastEncoder_ = nullptr;
};

}  // namespace records_test
