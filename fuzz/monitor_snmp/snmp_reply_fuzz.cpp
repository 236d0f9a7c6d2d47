// SNMP replies come from the network: the input is what the printer answers.
// The stand-in client (snmp_stand_in.h) answers each request the monitor
// posts with the next reply of the input, and the monitor reads the device
// ID, the language table, the online state and the status table from them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "monitor/device_id.h"
#include "monitor/snmp_status.h"
#include "snmp_stand_in.h"

using namespace fuzz_snmp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_in = Input{data, size};
  // A reply record without its bindings array is copied as one without
  // bindings.
  {
    std::vector<Binding> bindings{ReadBinding(nullptr)};
    std::vector<SnmpVarBind> vars;
    CheckCopy(MakeReply(bindings, vars, 0, true));
  }

  FakeNetworkPort fake;
  PortContext* port = fake.port.get();
  CHAR id[DEVICE_ID_MAX_BYTES];
  DWORD cbId = 0;
  if (ReadSnmpDeviceId(port, id, &cbId) && (cbId == 0 || cbId >= DEVICE_ID_MAX_BYTES || id[cbId] != 0))
    std::abort();
  ReadSnmpLanguageTable(port);
  DWORD online = 7;
  if (ReadSnmpOnlineState(port, &online) && online > 1) std::abort();
  DWORD codes[SNMP_STATUS_CODES_KEPT + 1], count = 0;
  if (ReadSnmpStatusTable(port, codes, &count) && (count == 0 || count > SNMP_STATUS_CODES_KEPT))
    std::abort();
  BYTE value[8];
  DWORD cbValue = 0;
  if (SnmpGetValue(port, SNMP_OID_ONLINE, value, sizeof value, &cbValue) && cbValue > sizeof value)
    std::abort();
  return 0;
}
