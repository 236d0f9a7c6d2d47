// Device controls through GetPrinterDataFromPort, as a parallel or USB port
// answers them; payload sizes are checked as the drivers check them.
#include <cstring>

#include "port_state.h"

namespace portmon {

namespace {

// Answers device control codes for one port. DeviceControl is the way in: it handles the device id
// itself and passes other codes to ParallelControl or UsbControl by the port's kind. Data goes out
// through Give, and Refuse sets the last error and returns FALSE so that a case can end in one
// statement. Nothing here locks, so the caller must hold the lock that guards the port.
BOOL Refuse(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL Give(BYTE* out, DWORD cbOut, const void* data, DWORD size, DWORD* returned) {
  // The answer is given whole or not at all; on refusal the count stays at the 0 that
  // DeviceControl set.
  if (!out || cbOut < size) return Refuse(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out, data, size);
  *returned = size;
  return TRUE;
}

// LPT status byte: 0x10 power off, 0x20 not connected; 0x08 selected.
BYTE LptStatus(Port* port) {
  return port->printer.Unplugged() ? 0x20 : 0x08;
}

BOOL ParallelControl(Port* port, DWORD control, const BYTE* in, DWORD cbIn, BYTE* out, DWORD cbOut,
                     DWORD* returned) {
  switch (control) {
    case IOCTL_PAR_QUERY_INFORMATION: {
      BYTE status = LptStatus(port);
      return Give(out, cbOut, &status, 1, returned);
    }
    case IOCTL_IEEE1284_GET_MODE: {
      WORD modes[2] = {port->readMode, port->writeMode};
      return Give(out, cbOut, modes, 4, returned);
    }
    case IOCTL_IEEE1284_NEGOTIATE: {
      if (!in || cbIn != 4) return Refuse(ERROR_INVALID_PARAMETER);
      WORD asked[2];
      std::memcpy(asked, in, 4);
      // A mode the device lacks cannot be negotiated; the basic modes always can.
      const WORD basic = 0x0001 | 0x0004;
      // Both modes are tested before either is stored, so a refusal leaves the old pair in place.
      // With caps 0x300 the allowed bits are 0x305: 0x0100 passes, 0x0002 is refused.
      for (WORD m : asked)
        if (m & ~(port->caps | basic)) return Refuse(ERROR_NOT_SUPPORTED);
      port->readMode = asked[0];
      port->writeMode = asked[1];
      return Give(out, cbOut, asked, 4, returned);
    }
    case IOCTL_PAR_GET_DEVICE_CAPS:
      return Give(out, cbOut, &port->caps, 2, returned);
    case IOCTL_SERIAL_SET_TIMEOUTS:
      if (!in || cbIn != sizeof(COMMTIMEOUTS)) return Refuse(ERROR_INVALID_PARAMETER);
      std::memcpy(&port->timeouts, in, sizeof(COMMTIMEOUTS));
      return TRUE;
    case IOCTL_SERIAL_GET_TIMEOUTS:
      return Give(out, cbOut, &port->timeouts, sizeof(COMMTIMEOUTS), returned);
  }
  return Refuse(ERROR_INVALID_PARAMETER);
}

BOOL UsbControl(Port* port, DWORD control, const BYTE* in, DWORD cbIn, BYTE* out, DWORD cbOut,
                DWORD* returned) {
  static const BYTE kDataQuestion[7] = {0, 0, 0, 0, 0, 0, 1};
  static const BYTE kBufferClear[4] = {1, 0, 0, 0};
  switch (control) {
    case IOCTL_USBPRINT_VENDOR_GET_COMMAND: {
      if (!in || cbIn != 7 || std::memcmp(in, kDataQuestion, 7) != 0) return Refuse(ERROR_INVALID_PARAMETER);
      // The scripted error is looked at only after the request itself has proved well formed, so a
      // malformed one still gets ERROR_INVALID_PARAMETER.
      if (port->dataQuestionError) return Refuse(port->dataQuestionError);
      DWORD waiting = port->printer.Readable() ? 1 : 0;
      return Give(out, cbOut, &waiting, 4, returned);
    }
    case IOCTL_USBPRINT_VENDOR_SET_COMMAND:
      if (!in || cbIn != 4 || std::memcmp(in, kBufferClear, 4) != 0) return Refuse(ERROR_INVALID_PARAMETER);
      port->printer.ClearBuffers();
      return TRUE;
    case IOCTL_USBPRINT_SOFT_RESET:
      // This control carries no data: an input pointer or length is refused, and so is an output
      // buffer with a size. An output pointer with size 0 passes.
      if (in || cbIn || (out && cbOut)) return Refuse(ERROR_INVALID_PARAMETER);
      port->printer.ClearBuffers();
      return TRUE;
  }
  return Refuse(ERROR_INVALID_PARAMETER);
}

}  // namespace

BOOL DeviceControl(Port* port, DWORD control, const BYTE* in, DWORD cbIn, BYTE* out, DWORD cbOut,
                   DWORD* returned) {
  *returned = 0;
  if (control == IOCTL_PAR_QUERY_DEVICE_ID) {
    if (port->kind == PortKind::Other) return Refuse(ERROR_INVALID_PARAMETER);
    if (port->printer.Unplugged()) return Refuse(ERROR_DEVICE_NOT_CONNECTED);
    std::string id = port->printer.DeviceId();
    // An id longer than the buffer is cut, not refused: 100 bytes into a buffer of 64 gives 64. An
    // empty id and a buffer of size 0 both make n 0 and end in the error below.
    DWORD n = DWORD(std::min<size_t>(id.size(), cbOut));
    if (!out || !n) return Refuse(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(out, id.data(), n);
    *returned = n;
    return TRUE;
  }
  if (port->kind == PortKind::Parallel) return ParallelControl(port, control, in, cbIn, out, cbOut, returned);
  if (port->kind == PortKind::Usb) return UsbControl(port, control, in, cbIn, out, cbOut, returned);
  return Refuse(ERROR_INVALID_PARAMETER);
}

}  // namespace portmon
