// The stand-in's ports, their scripts and the call log.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "portmon/portmon.h"
#include "simprinter/sim_printer.h"

namespace portmon {

enum class PortKind { Parallel, Usb, Other };

struct WriteStep {
  DWORD kind = PORTMON_WRITE_ALL, bytes = 0, error = 0;
};

struct Port {
  std::u16string name;
  PortKind kind = PortKind::Other;
  simprinter::Printer printer;
  DWORD openError = 0;
  DWORD dataQuestionError = 0;
  bool open = false;
  bool inDocument = false;
  std::deque<WriteStep> script;
  // A stall by time: once stallAfter more bytes were taken, writes answer as
  // stall.kind until stallMs have passed since the first of them.
  WriteStep stall;
  DWORD stallAfter = 0, stallMs = 0, stallStart = 0;
  bool stallStarted = false;
  std::vector<BYTE> bytes;
  std::vector<DWORD> writeSizes;
  // IEEE 1284 state of a parallel port.
  WORD caps = 0x300;
  WORD readMode = 4, writeMode = 1;
  COMMTIMEOUTS timeouts{0, 0, 0, 0, 0};
};

struct State {
  std::mutex lock;
  std::map<std::u16string, std::unique_ptr<Port>> ports;  // by upper-case name
  std::set<std::string> omitted;
  std::vector<PORTMON_CALL> calls;
  const CRITICAL_SECTION* watched = nullptr;
};

State& S();
// The port of a name, made on first use (state lock held).
Port* PortNamed(const std::u16string& name);
// Logs a call; result and error as the caller returns them.
struct CallNote {
  const char* call = "";
  const Port* port = nullptr;
  DWORD control = 0, in = 0, out = 0, level = 0, jobId = 0;
};
BOOL Logged(const CallNote& note, BOOL result);

// GetPrinterDataFromPort's device controls (port_controls.cpp).
BOOL DeviceControl(Port* port, DWORD control, const BYTE* in, DWORD cbIn, BYTE* out, DWORD cbOut,
                   DWORD* returned);

}  // namespace portmon
