// Feeds arbitrary chunks to the query pipe's push callback as a loader
// service would send them, and an arbitrary share name through the pull
// callback into buffers of any size; the text must stay inside the
// caller's 512 bytes, NUL-terminated, and the check must agree with a plain
// reading of the value characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sensorload_internal.h"

namespace {

bool PlainValueText(const char* s) {
  for (; *s; ++s)
    if (!std::strchr("0123456789 ,.", *s)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sensorload;
  std::vector<char> text(DCS_TEXT_BYTES + 16, '\x7f');
  std::string share;
  size_t at = 0;
  // The share name: up to the first zero byte.
  while (at < size && data[at]) share.push_back(char(data[at++]));
  if (at < size) ++at;
  ResetPipe(share.c_str(), text.data());
  char* state = reinterpret_cast<char*>(&Pipe());

  // The pull side into buffers of the sizes the run time may offer.
  unsigned char* buffer = nullptr;
  unsigned long offered = 0;
  PipeAlloc(state, at < size ? data[at] * 4u : 4096u, &buffer, &offered);
  if (offered > kPipeBufferBytes) std::abort();
  unsigned long count = 0;
  PipePull(state, buffer, offered, &count);
  if (count > offered || (offered && count == 0)) std::abort();
  if (count && buffer[count - 1] != '\0') std::abort();
  PipePull(state, buffer, offered, &count);
  if (count != 0) std::abort();

  // Chunks: a length byte (times 3, to pass the text's size) and its bytes.
  while (at < size) {
    size_t length = size_t(data[at++]) * 3;
    if (length > size - at) length = size - at;
    std::vector<unsigned char> chunk(data + at, data + at + length);
    at += length;
    PipePush(state, chunk.data(), static_cast<unsigned long>(chunk.size()));
  }
  PipePush(state, nullptr, 0);
  for (size_t i = DCS_TEXT_BYTES; i < text.size(); ++i)
    if (text[i] != '\x7f') std::abort();
  const char* end = static_cast<const char*>(std::memchr(text.data(), '\0', DCS_TEXT_BYTES));
  bool pushed = text[0] != '\x7f';
  if (pushed && !end) std::abort();
  if (end && IsDensityText(text.data(), size_t(end - text.data())) != PlainValueText(text.data()))
    std::abort();
  return 0;
}
