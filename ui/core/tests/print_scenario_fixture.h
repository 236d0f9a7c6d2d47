// A printer whose rendering driver records every escape it receives and
// whose interface DLL hands GDI's document events to this test's own copy
// of the printer interface core; printing goes through client GDI.
#pragma once

#include <string>
#include <vector>

#include "driverdata/devmode.h"
#include "printer_event_fixture.h"

namespace scenario {

struct Escape {
  ULONG code = 0;
  ULONG cjIn = 0;
  std::vector<BYTE> bytes;
  ULONG result = 0;
  ULONG out = 0;
};

struct Event {
  int event = 0;
  HDC hdc = nullptr;
  const void* handedIn = nullptr;
  const void* handedOut = nullptr;
  int result = 0;
};

class PrintScenarioTest : public eventtest::AttachedDriverTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override;
  void SetUp() override;
  void TearDown() override;

  // The printer's default DEVMODE as the core builds it, no density read.
  DriverDevmode DefaultDevmode();
  // Document events go to the core (true) or are answered with success.
  void ForwardEvents(bool on);
  std::vector<Escape> TakeEscapes();
  std::vector<Event> TakeEvents();
  // The names of the colour cache files written so far ("VRDXCMS0.BIN", ...).
  std::vector<std::u16string> CacheFiles();
  // Replaces the sensor-density loader with the scripted one.
  void UseScriptedDensityLoader();
  void ScriptDensities(const std::vector<DWORD>& answers);
  DWORD DensityCalls();

  // Runs the colour set-up of a job start on a fresh DC and spool job of
  // the printer; the escapes it sent and its result.
  struct PipelineRun {
    std::vector<Escape> escapes;
    int result = -1;
  };
  PipelineRun RunPipeline(DriverDevmode dm);

  HMODULE forwarder_ = nullptr;
  HMODULE recorder_ = nullptr;
  HMODULE densities_ = nullptr;
};

std::vector<ULONG> Codes(const std::vector<Escape>& escapes);
// The escapes of one code, in order.
std::vector<Escape> OfCode(const std::vector<Escape>& escapes, ULONG code);

}  // namespace scenario
