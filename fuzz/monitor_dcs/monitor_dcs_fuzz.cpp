// Feeds arbitrary bytes to the DINQUIRE answer finder and to the reply
// parser (no port, so nothing is stored): an answer lies inside the data,
// behind the echo line, is made of value bytes only and ends at a carriage
// return; a copy never runs past the caller's buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "monitor/dcs_inquiry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> reply(data, data + size);
  DWORD offset = 0, cb = 0;
  if (FindDcsInquiryAnswer(reply.data(), DWORD(size), &offset, &cb)) {
    if (cb == 0 || offset < DCS_ECHO_BYTES || size_t(offset) + cb >= size) std::abort();
    if (std::memcmp(reply.data() + offset - DCS_ECHO_BYTES, DCS_ECHO_LINE, DCS_ECHO_BYTES) != 0) std::abort();
    if (reply[offset + cb] != '\r') std::abort();
    for (DWORD i = 0; i < cb; ++i) {
      const BYTE b = reply[offset + i];
      if (!((b >= '0' && b <= '9') || b == ' ' || b == ',' || b == '.')) std::abort();
    }
  }
  // A small buffer with guard bytes behind it.
  const DWORD cbOut = size ? DWORD(data[0]) : 0;
  std::vector<BYTE> out(size_t(cbOut) + 8, 0xA5);
  DWORD got = 0xFFFFFFFF;
  const BOOL ok = ParseDcsInquiryReply(nullptr, reply.data(), DWORD(size), out.data(), cbOut, &got);
  if (ok != (FindDcsInquiryAnswer(reply.data(), DWORD(size), &offset, &cb) && cb <= cbOut)) std::abort();
  if (!ok && got != 0) std::abort();
  for (size_t i = cbOut; i < out.size(); ++i)
    if (out[i] != 0xA5) std::abort();
  return 0;
}
