// Pieces shared by the writers of the PJL job stream.
#pragma once

#include "render_core/driver_pdev.h"

// Writes PJL text into the output buffer and remembers whether every write
// went through.
struct PjlOut {
  DriverPdev* pdev;
  bool ok;

  void Bytes(const void* p, DWORD cb);
  void Text(const char* psz);
  // Text from the job, with each double quote, CR and LF made a blank so it
  // cannot close its quoted value or its line. Any length.
  void JobText(const char* psz);
  // Numbers through FormatText; never for text from the job.
  void Format(const char* format, ...);
  // UEL, then "@PJL" CR LF.
  void Uel();
  // UEL alone.
  void UelOnly();
};

PjlOut PjlBegin(DriverPdev* pdev);

// Tray number (1..7) of the PJL media variables for a source kind, 0 when
// the kind has none.
DWORD PjlTrayNumber(DWORD sourceKind);

// A job text was given when it holds at least one character.
inline bool PjlTextGiven(const char* psz) {
  return psz != nullptr && psz[0] != '\0';
}
