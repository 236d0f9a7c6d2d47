// The application's colour space is outside input: its calibrated colour
// space record (endpoints and gammas) becomes a monitor profile, and the
// profile bytes it passes in are loaded within their block; both profiles
// then take a few colours to the connection space.
// Layout: a mode byte (kept for the corpus, unused), the record up to its
// file name, then profile bytes.
// Sampling a whole transform from them is left to cmsc_logcs_transform_fuzz,
// which builds it on the smaller grid.
#include <cstddef>
#include <cstdint>

#include "logcs_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LogcsInput in;
  if (!in.Read(data, size)) return 0;
  const ProfileBytes profile = in.Profile();

  ICC_Profile loaded, monitor;
  const bool haveLoaded = LoadProfileBytes(&loaded, profile) == 0;
  const bool haveMonitor = BuildMonitorProfile(&monitor, &in.space) == 0;
  for (ICC_Profile* p : {haveLoaded ? &loaded : nullptr, haveMonitor ? &monitor : nullptr}) {
    if (!p) continue;
    float samples[3 * 4] = {0, 0, 0, 0, 0.5f, 0.25f, 0.75f, 0.5f, 1, 1, 1, 1};
    p->toPCS(p->getColorSpace(), samples, 3, p->getPCS());
  }
  return 0;
}
