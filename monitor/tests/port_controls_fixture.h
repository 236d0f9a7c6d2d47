// A port context over a scripted port monitor: every control, read and
// write the monitor sends below is recorded, and each is answered from a
// script. The shared block is plain memory with a real mutex, read back at
// its stored offsets.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "monitor/language_monitor.h"

namespace monb_test {

// One recorded control. The input is copied, as the caller's buffer may be gone when the test
// looks, and cbOut is the room offered for the answer, not the size returned.
struct ControlCall {
  DWORD code;
  std::vector<BYTE> in;
  DWORD cbOut;
};

// A refusal has ok FALSE and sets error as the last error. Otherwise out is returned, cut to the
// caller's buffer.
struct ControlAnswer {
  BOOL ok = TRUE;
  DWORD error = 0;
  std::vector<BYTE> out;
};

struct ReadAnswer {
  BOOL ok = TRUE;
  DWORD error = 0;
  std::string data;
};

struct WriteAnswer {
  BOOL ok = TRUE;
  DWORD error = 0;
  // The default sets no limit, since the smaller of this and the size asked for is used.
  DWORD take = 0xFFFFFFFF;  // bytes taken at most
};

// Stands in for the port monitor below. Its callbacks are static, as the function table needs, and
// find their object through the port handle, which is simply its address.
class FakePort {
 public:
  std::vector<ControlCall> controls;
  std::map<DWORD, std::deque<ControlAnswer>> controlScript;  // by code; the last one repeats
  std::vector<DWORD> readSizes;
  std::deque<ReadAnswer> readScript;  // empty: reads succeed with nothing
  std::deque<WriteAnswer> writeScript;
  std::string written;
  std::vector<COMMTIMEOUTS> setTimeouts;

  static FakePort* Of(HANDLE h) { return static_cast<FakePort*>(h); }

  static BOOL WINAPI Control(HANDLE h, DWORD code, LPWSTR, LPWSTR in, DWORD cbIn, LPWSTR out, DWORD cbOut,
                             LPDWORD returned) {
    FakePort* p = Of(h);
    const BYTE* bin = reinterpret_cast<const BYTE*>(in);
    // Recorded before the script is consulted, so refused and unscripted controls show up as well.
    // The length is in bytes although the parameter is a wide string pointer.
    p->controls.push_back({code, bin ? std::vector<BYTE>(bin, bin + cbIn) : std::vector<BYTE>{}, cbOut});
    *returned = 0;
    auto it = p->controlScript.find(code);
    // A control without a script is refused, so a test has to script whatever must succeed.
    if (it == p->controlScript.end() || it->second.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Copied, because the entry may be removed on the next line while its bytes are still needed.
    ControlAnswer a = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    if (!a.ok) {
      SetLastError(a.error);
      return FALSE;
    }
    DWORD n = DWORD(std::min<size_t>(a.out.size(), cbOut));
    if (n) std::memcpy(out, a.out.data(), n);
    *returned = n;
    return TRUE;
  }

  static BOOL WINAPI Read(HANDLE h, LPBYTE buf, DWORD cb, LPDWORD got) {
    FakePort* p = Of(h);
    p->readSizes.push_back(cb);
    *got = 0;
    if (p->readScript.empty()) return TRUE;
    // A reference, so that bytes handed out are removed from the scripted reply itself. A reply of
    // 10 bytes read 4 at a time gives 4, 4 and 2, and then the entry goes.
    ReadAnswer& a = p->readScript.front();
    if (!a.ok) {
      // Saved before the pop, which destroys the entry that the reference points to.
      DWORD e = a.error;
      p->readScript.pop_front();
      SetLastError(e);
      return FALSE;
    }
    DWORD n = DWORD(std::min<size_t>(a.data.size(), cb));
    std::memcpy(buf, a.data.data(), n);
    *got = n;
    a.data.erase(0, n);
    // An entry scripted with no data is used up too, as one successful read of nothing.
    if (a.data.empty()) p->readScript.pop_front();
    return TRUE;
  }

  static BOOL WINAPI Write(HANDLE h, LPBYTE buf, DWORD cb, LPDWORD written) {
    FakePort* p = Of(h);
    // With an empty script this default stands, and the write takes everything.
    WriteAnswer a;
    if (!p->writeScript.empty()) {
      a = p->writeScript.front();
      p->writeScript.pop_front();
    }
    *written = 0;
    if (!a.ok) {
      SetLastError(a.error);
      return FALSE;
    }
    // A short write still succeeds: 30 bytes with a take of 10 return TRUE and a count of 10.
    DWORD n = std::min(cb, a.take);
    p->written.append(reinterpret_cast<const char*>(buf), n);
    *written = n;
    return TRUE;
  }

  static BOOL WINAPI Timeouts(HANDLE h, LPCOMMTIMEOUTS cto, DWORD) {
    Of(h)->setTimeouts.push_back(*cto);
    return TRUE;
  }

  // Replaces the whole script of that code, so a later call in the same test overrides an earlier
  // one, as Refuse does.
  void Answer(DWORD code, std::vector<BYTE> out) { controlScript[code] = {ControlAnswer{TRUE, 0, out}}; }
  void Refuse(DWORD code, DWORD error) { controlScript[code] = {ControlAnswer{FALSE, error, {}}}; }
  void Reply(const std::string& data) { readScript.push_back({TRUE, 0, data}); }
  std::vector<DWORD> ControlCodes() const {
    std::vector<DWORD> codes;
    for (const ControlCall& c : controls) codes.push_back(c.code);
    return codes;
  }
};

inline DWORD BlockWord(const BYTE* block, DWORD offset) {
  DWORD v;
  // Copied bytewise, so the offset needs no alignment.
  std::memcpy(&v, block + offset, 4);
  return v;
}

// Block offsets as the status-monitor program reads them.
constexpr DWORD kBlockSize = 4596;
// The code list runs from 176 up to its count at 1196, which is 1020 bytes or 255 words.
constexpr DWORD kOffMain = 164, kOffSub = 168, kOffOnline = 172, kOffCodes = 176, kOffCodeCount = 1196,
                kOffDeviceId = 2480;

// Takes its base as a parameter so that the same port can be put on top of another fixture. The
// base is set up first and torn down last.
template <class Base>
class PortTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    InitializeCriticalSection(&monitor_.csMonitor);
    // The braces zero the plain fields, so flags, languages and the request state start from
    // nothing.
    port_ = new PortContext{};
    port_->pMonitor = &monitor_;
    InitializeCriticalSection(&port_->csPortIo);
    port_->abReadBuffer = new BYTE[LM_READ_BUFFER_SIZE];
    port_->hPort = &fake_;
    port_->LowerMonitor.cbSize = sizeof(MONITOR2);
    port_->LowerMonitor.pfnGetPrinterDataFromPort = &FakePort::Control;
    port_->LowerMonitor.pfnReadPort = &FakePort::Read;
    port_->LowerMonitor.pfnWritePort = &FakePort::Write;
    port_->LowerMonitor.pfnSetPortTimeOuts = &FakePort::Timeouts;
    port_->cbReadChunk = 65536;
    port_->dwJobMode = 2;
    port_->dwStatusRequestMode = 1;
    PortSetFlags(port_, LMF_PORT_OPEN);
    // The fill makes a word nobody wrote read 0xEEEEEEEE, which tells it from a stored 0.
    block_.assign(kBlockSize, 0xEE);
    // The port points into this vector, so block_ must not be resized while a test runs.
    port_->pShared = reinterpret_cast<SharedStatusBlock*>(block_.data());
    port_->hSharedMutex = CreateMutexW(nullptr, FALSE, nullptr);
  }
  void TearDown() override {
    // Null when a test has closed the mutex itself.
    if (port_->hSharedMutex) CloseHandle(port_->hSharedMutex);
    if (port_->hPrinter) ClosePrinter(port_->hPrinter);
    DeleteCriticalSection(&port_->csPortIo);
    delete[] port_->abReadBuffer;
    delete port_;
    DeleteCriticalSection(&monitor_.csMonitor);
    Base::TearDown();
  }
  void MakeLpt() {
    port_->dwPortKind = LM_PORT_LPT;
    port_->dwPortSubtype = LM_SUBTYPE_LPT;
  }
  void MakeUsb() {
    port_->dwPortKind = LM_PORT_USB;
    port_->dwPortSubtype = LM_SUBTYPE_USB;
  }
  DWORD Word(DWORD offset) const { return BlockWord(block_.data(), offset); }
  std::vector<DWORD> Codes() const {
    std::vector<DWORD> codes;
    const DWORD n = Word(kOffCodeCount);
    // The cap keeps a count that was never written, 0xEEEEEEEE, from running the loop off the end
    // of the block.
    for (DWORD i = 0; i < n && i < 255; ++i) codes.push_back(Word(kOffCodes + 4 * i));
    return codes;
  }

  LanguageMonitor monitor_{};
  PortContext* port_ = nullptr;
  FakePort fake_;
  std::vector<BYTE> block_;
};

using PortTest = PortTestOn<::testing::Test>;

}  // namespace monb_test
