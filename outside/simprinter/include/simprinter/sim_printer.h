// A simulated PJL printer at the end of a port: it takes the job bytes a
// port monitor writes, splits them at UEL, answers the PJL status, memory
// and sensor-density queries, keeps each document's page data for the job
// reader, and can be scripted into states, slow or chunked replies, missing
// form feeds and garbage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace simprinter {

// Scriptable states and the status each one reports.
//   state      code   online  display
//   Ready      10001  TRUE    "Ready"
//   Offline    10002  FALSE   "Offline"
//   TonerLow   10006  TRUE    "Toner Low"
//   PaperOut   48001  FALSE   "Load Paper"
//   Jam        40051  FALSE   "Paper Jam"
//   TonerOut   40028  FALSE   "Replace Toner"
//   Unplugged  no answer at all; writes and reads are refused.
enum class State { Ready, Offline, TonerLow, PaperOut, Jam, TonerOut, Unplugged };

struct Status {
  uint32_t main = 10001;
  uint32_t sub = 0;  // sent as CODE2 in the printer's own variant when not 0
  bool online = true;
  std::string display = "Ready";
  std::vector<uint32_t> extras;  // further codes of the printer's own variant
};

Status StatusOf(State state);

// The densities the printer's sensor reports: the printer model's seven
// patches per toner (cyan, magenta, yellow, black) at the given strengths,
// two decimals each, then one page counter per toner.
std::string DensityReport(const double strength[4], const uint32_t counters[4]);

class Printer {
 public:
  Printer();

  // ---- the port's side ----
  // Takes all the bytes (false and nothing taken while unplugged).
  bool Write(const uint8_t* data, size_t size);
  // Reply bytes for the host: at most one chunk, and only what has waited
  // out the reply delay.
  size_t Read(uint8_t* out, size_t size);
  // Bytes Read would give now.
  size_t Readable();
  // A document starts and ends at the port (StartDocPort / EndDocPort).
  void BeginDocument();
  void EndDocument();
  // Drops queued replies and any half-read PJL (buffer clear, soft reset).
  void ClearBuffers();
  bool Unplugged();

  // ---- scripting ----
  void SetState(State state);  // reported unsolicited when asked for
  void SetStatus(const Status& status);
  Status CurrentStatus();
  void SetTonerStrength(int toner, double strength);
  void SetReplyChunk(size_t bytes);  // 0: a whole reply per read
  void SetReplyDelay(DWORD ms);      // on the machine clock
  void SetFormFeed(bool present);    // false: replies end without it
  void QueueGarbage(const std::string& bytes);
  void SetDeviceId(const std::string& id);
  std::string DeviceId();
  void SetMemory(uint32_t installedKb, uint32_t availableBytes);

  // ---- what it saw ----
  // Each document's bytes without the UEL segments that only held queries
  // (the page data as the driver wrote it), in order.
  std::vector<std::vector<uint8_t>> Documents();
  // Every PJL command line received, in order, without its line end.
  std::vector<std::string> Commands();
  // Writes a document to a file (Windows path) for the job reader.
  bool SaveDocument(size_t index, const std::u16string& path);

 private:
  struct Reply {
    std::string bytes;
    DWORD readyAt;
  };
  void Take(uint8_t byte);
  void EndLine();
  void EndSegment();
  void Command(const std::string& line);
  void Answer(std::string text);
  std::string StatusBlock(const char* header, bool ownVariant);
  void Unsolicited();

  std::mutex lock_;
  State state_ = State::Ready;
  Status status_;
  double strength_[4] = {1, 1, 1, 1};
  uint32_t counters_[4] = {1200, 1200, 1200, 1200};
  size_t chunk_ = 0;
  DWORD delay_ = 0;
  bool formFeed_ = true;
  std::string garbage_;
  std::string deviceId_;
  uint32_t installedKb_ = 262144, availableBytes_ = 201326592;
  int ustatus_ = 0;  // 0 off, 1 DEVICE, 2 the printer's own variant

  // Stream state: PJL lines, or language data up to the next UEL.
  bool data_ = false;
  std::string line_;
  std::string uelMatch_;  // bytes that may begin a UEL
  std::vector<uint8_t> segment_;
  bool segmentOnlyQueries_ = true;
  bool segmentHasCommand_ = false;
  bool lastDropped_ = false;
  bool inDocument_ = false;
  std::vector<uint8_t> document_;

  std::deque<Reply> replies_;
  std::vector<std::vector<uint8_t>> documents_;
  std::vector<std::string> commands_;
};

}  // namespace simprinter
