// The printer's stream: bytes split at UEL into segments, PJL lines answered
// as they complete, language data passed through to the document capture;
// replies queued with their delay, chunking and form feed as scripted.
#include "simprinter/sim_printer.h"

#include <algorithm>
#include <cstring>

namespace simprinter {

namespace {

// Takes the host's bytes in, acts on the commands among them and hands replies back. Write passes
// bytes to Take, which spots UELs and builds segments and lines; EndLine hands PJL lines to
// Command, whose replies Answer queues for Read, while EndSegment decides whether a segment joins
// the document. Match and line state live in members, so a UEL or line may be cut between writes.
// Public methods other than the constructor take lock_, which is not recursive; the private
// helpers run with it held and must not call them.
constexpr char kUel[] = "\x1B%-12345X";
constexpr size_t kUelSize = 9;

}  // namespace

Printer::Printer()
    : status_(StatusOf(State::Ready)),
      deviceId_("MFG:Kalto;CMD:PJL,KALTOC;MDL:Kalto-C Color 1;CLS:PRINTER;") {}

bool Printer::Write(const uint8_t* data, size_t size) {
  std::lock_guard<std::mutex> guard(lock_);
  if (state_ == State::Unplugged) return false;
  size_t i = 0;
  while (i < size) {
    // Language data up to a possible UEL goes in one piece.
    if (data_ && uelMatch_.empty()) {
      // Copying in bulk is right only with nothing held in uelMatch_, since held bytes must enter
      // the segment first. The ESC itself is left for Take.
      const void* esc = std::memchr(data + i, 0x1B, size - i);
      size_t run = esc ? size_t(static_cast<const uint8_t*>(esc) - (data + i)) : size - i;
      segment_.insert(segment_.end(), data + i, data + i + run);
      i += run;
      if (i == size) break;
    }
    Take(data[i++]);
  }
  return true;
}

void Printer::Take(uint8_t byte) {
  if (byte == uint8_t(kUel[uelMatch_.size()])) {
    uelMatch_ += char(byte);
    if (uelMatch_.size() == kUelSize) {
      EndSegment();
      segment_.assign(kUel, kUel + kUelSize);
      uelMatch_.clear();
    }
    return;
  }
  // Not a UEL after all: what was held back is ordinary bytes.
  std::string held;
  held.swap(uelMatch_);
  held += char(byte);
  for (size_t k = 0; k < held.size(); ++k) {
    uint8_t b = uint8_t(held[k]);
    // ESC occurs only at the start of a UEL, so a failed match can restart only at its last byte.
    // For ESC % ESC the first two bytes become ordinary and the second ESC is held as a new start.
    if (k + 1 == held.size() && b == 0x1B && held.size() > 1) {
      uelMatch_ = "\x1B";
      break;
    }
    segment_.push_back(b);
    if (data_) continue;
    line_ += char(b);
    if (b == '\n') EndLine();
  }
}

void Printer::EndLine() {
  std::string line;
  line.swap(line_);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // Blank lines touch no flag, so they cannot turn a query segment into job data.
  if (line.empty()) return;
  if (line.size() >= 4 && line.compare(0, 4, "@PJL") == 0 &&
      (line.size() == 4 || line[4] == ' ' || line[4] == '\t'))
    Command(line);
  else
    segmentOnlyQueries_ = false;  // text that is no command: the language's own
}

// A segment made only of queries is the host talking to the printer, not
// part of the job: it stays out of the document, with the bare UEL that
// closes it.
void Printer::EndSegment() {
  // A last line cut off by the UEL still counts, and must run first because it can set the flags
  // read below.
  if (!line_.empty() && !data_) EndLine();
  bool bareUel = segment_.size() == kUelSize && std::memcmp(segment_.data(), kUel, kUelSize) == 0;
  // For UEL, query, UEL, UEL, job, the query segment is dropped and then the bare UEL after it.
  // lastDropped_ then goes false, so a second bare UEL in a row is kept.
  bool dropped = (segmentHasCommand_ && segmentOnlyQueries_) || (bareUel && lastDropped_);
  if (inDocument_ && !dropped) document_.insert(document_.end(), segment_.begin(), segment_.end());
  lastDropped_ = dropped && !bareUel;
  segment_.clear();
  line_.clear();
  data_ = false;
  segmentOnlyQueries_ = true;
  segmentHasCommand_ = false;
}

void Printer::Answer(std::string text) {
  if (formFeed_) text += '\f';
  Reply r;
  // Text, garbage and due time are fixed here; later scripting changes reach only replies not yet
  // queued, apart from the chunk size, which Read applies.
  r.bytes = garbage_ + text;
  garbage_.clear();
  r.readyAt = GetTickCount() + delay_;
  replies_.push_back(std::move(r));
}

size_t Printer::Read(uint8_t* out, size_t size) {
  std::lock_guard<std::mutex> guard(lock_);
  if (state_ == State::Unplugged) return 0;
  size_t limit = chunk_ ? std::min(chunk_, size) : size;
  size_t done = 0;
  DWORD now = GetTickCount();
  // The signed difference survives a wrap of the tick count: due at 0x10 with now at 0xFFFFFFF0
  // gives -32, not yet due. A reply that is not due blocks those behind it, which keeps the order.
  while (done < limit && !replies_.empty() && LONG(now - replies_.front().readyAt) >= 0) {
    Reply& r = replies_.front();
    size_t n = std::min(limit - done, r.bytes.size());
    std::memcpy(out + done, r.bytes.data(), n);
    done += n;
    r.bytes.erase(0, n);
    if (r.bytes.empty()) replies_.pop_front();
  }
  return done;
}

size_t Printer::Readable() {
  std::lock_guard<std::mutex> guard(lock_);
  if (state_ == State::Unplugged) return 0;
  size_t total = 0;
  DWORD now = GetTickCount();
  for (const Reply& r : replies_) {
    if (LONG(now - r.readyAt) < 0) break;
    total += r.bytes.size();
  }
  return chunk_ ? std::min(chunk_, total) : total;
}

void Printer::BeginDocument() {
  std::lock_guard<std::mutex> guard(lock_);
  inDocument_ = true;
  document_.clear();
}

void Printer::EndDocument() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!segment_.empty() || !uelMatch_.empty()) {
    // No UEL follows to close the last segment, so a half-matched one is given back as ordinary
    // bytes and the segment is closed here.
    segment_.insert(segment_.end(), uelMatch_.begin(), uelMatch_.end());
    uelMatch_.clear();
    EndSegment();
  }
  // A document of nothing but queries leaves no entry and no page count; the first stored one
  // takes the counters from 1200 to 1201.
  if (inDocument_ && !document_.empty()) {
    documents_.push_back(document_);
    for (uint32_t& c : counters_) ++c;
  }
  document_.clear();
  inDocument_ = false;
  lastDropped_ = false;
}

void Printer::ClearBuffers() {
  std::lock_guard<std::mutex> guard(lock_);
  replies_.clear();
  line_.clear();
  uelMatch_.clear();
  data_ = false;
}

bool Printer::Unplugged() {
  std::lock_guard<std::mutex> guard(lock_);
  return state_ == State::Unplugged;
}

void Printer::SetState(State state) {
  std::lock_guard<std::mutex> guard(lock_);
  bool changed = state != state_;
  state_ = state;
  if (state == State::Unplugged) {
    // status_ keeps its old value, so the next state is compared with what held before the
    // unplugging.
    replies_.clear();
    return;
  }
  Status next = StatusOf(state);
  changed = changed && (next.main != status_.main || next.online != status_.online);
  status_ = next;
  if (changed) Unsolicited();
}

void Printer::SetStatus(const Status& status) {
  std::lock_guard<std::mutex> guard(lock_);
  // A new display text or new extras alone do not count as a change. state_ stays as it is.
  bool changed = status.main != status_.main || status.sub != status_.sub || status.online != status_.online;
  status_ = status;
  if (changed && state_ != State::Unplugged) Unsolicited();
}

Status Printer::CurrentStatus() {
  std::lock_guard<std::mutex> guard(lock_);
  return status_;
}

void Printer::SetTonerStrength(int toner, double strength) {
  std::lock_guard<std::mutex> guard(lock_);
  if (toner >= 0 && toner < 4) strength_[toner] = strength;
}

void Printer::SetReplyChunk(size_t bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  chunk_ = bytes;
}

void Printer::SetReplyDelay(DWORD ms) {
  std::lock_guard<std::mutex> guard(lock_);
  delay_ = ms;
}

void Printer::SetFormFeed(bool present) {
  std::lock_guard<std::mutex> guard(lock_);
  formFeed_ = present;
}

void Printer::QueueGarbage(const std::string& bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  garbage_ += bytes;
}

void Printer::SetDeviceId(const std::string& id) {
  std::lock_guard<std::mutex> guard(lock_);
  deviceId_ = id;
}

std::string Printer::DeviceId() {
  std::lock_guard<std::mutex> guard(lock_);
  return deviceId_;
}

void Printer::SetMemory(uint32_t installedKb, uint32_t availableBytes) {
  std::lock_guard<std::mutex> guard(lock_);
  installedKb_ = installedKb;
  availableBytes_ = availableBytes;
}

std::vector<std::vector<uint8_t>> Printer::Documents() {
  std::lock_guard<std::mutex> guard(lock_);
  return documents_;
}

std::vector<std::string> Printer::Commands() {
  std::lock_guard<std::mutex> guard(lock_);
  return commands_;
}

bool Printer::SaveDocument(size_t index, const std::u16string& path) {
  std::vector<uint8_t> bytes;
  {
    // Copying under the lock lets the file be written without holding up the port.
    std::lock_guard<std::mutex> guard(lock_);
    if (index >= documents_.size()) return false;
    bytes = documents_[index];
  }
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as failure even when WriteFile itself succeeds.
  BOOL ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(h);
  return ok;
}

}  // namespace simprinter
