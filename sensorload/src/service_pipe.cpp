// The pipe of char of the service query: the share name goes out, chunks of
// a result word and the density text come back.
#include <cstring>

#include "sensorload_internal.h"

namespace sensorload {

namespace {
constexpr unsigned long kWordBytes = 4;
}  // namespace

PipeState& Pipe() {
  static PipeState state;
  return state;
}

unsigned char* PipeBuffer() {
  static unsigned char buffer[kPipeBufferBytes];
  return buffer;
}

void ResetPipe(const char* share, char* text) {
  PipeState& p = Pipe();
  p.share = share;
  p.shareSent = false;
  p.resultWord = 0;
  p.text = text;
  std::memset(PipeBuffer(), 0, kPipeBufferBytes);
}

void PipeAlloc(char* state, unsigned long requested, unsigned char** buffer, unsigned long* count) {
  (void)state;
  *buffer = PipeBuffer();
  *count = requested < kPipeBufferBytes ? requested : kPipeBufferBytes;
}

void PipePull(char* state, unsigned char* buffer, unsigned long wanted, unsigned long* count) {
  auto* p = reinterpret_cast<PipeState*>(state);
  *count = 0;
  // One chunk: the share name and its NUL, cut to the buffer.
  if (p->shareSent || wanted == 0) return;
  size_t length = p->share ? std::strlen(p->share) : 0;
  if (length > wanted - 1) length = wanted - 1;
  if (length) std::memcpy(buffer, p->share, length);
  buffer[length] = '\0';
  *count = static_cast<unsigned long>(length + 1);
  p->shareSent = true;
}

void PipePush(char* state, unsigned char* buffer, unsigned long count) {
  auto* p = reinterpret_cast<PipeState*>(state);
  // 0 ends the pipe; a chunk without a whole result word carries nothing.
  if (count < kWordBytes) return;
  std::memcpy(&p->resultWord, buffer, kWordBytes);
  unsigned long length = count - kWordBytes;
  if (length > DCS_TEXT_BYTES - 1) length = DCS_TEXT_BYTES - 1;
  if (!p->text) return;
  std::memcpy(p->text, buffer + kWordBytes, length);
  p->text[length] = '\0';
}

}  // namespace sensorload
