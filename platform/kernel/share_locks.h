// Share modes of open files, seen by every process of the machine. Each
// open records the access it has and the access it denies others as shared
// open-file-description locks on bytes of the file far past any data; the
// host drops them when the open is closed or its process dies.
#pragma once

#include "platform/types.h"

namespace plat {

struct ShareRequest {
  bool read = false;
  bool write = false;
  bool del = false;
  DWORD share = 0;  // FILE_SHARE_* granted to others
};

// Checks the request against the opens of every process and records it on
// fd, an open of the file for reading that stays open as long as the
// handle. False on a conflict (nothing is then recorded).
bool RecordShare(int fd, const ShareRequest& request);

// Whether any handle of any process has the file (fd, an open of it for
// reading) open.
bool OpenAnywhere(int fd);

// Holds the file's gate for a check followed by an act (delete, rename), so
// no open slips in between. fd is any open of the file for reading; a
// negative fd makes a gate that holds nothing.
class ShareGate {
 public:
  explicit ShareGate(int fd);
  ~ShareGate();
  ShareGate(const ShareGate&) = delete;
  ShareGate& operator=(const ShareGate&) = delete;

  // Whether an open of the file would conflict with the request.
  bool Conflicts(const ShareRequest& request) const;

 private:
  int fd_;
};

}  // namespace plat
