// Configuration of the simulated machine and test hooks of the kernel.
// Used by platform/testing and by tests; product code never includes this.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace plat {

// What Windows takes from the machine. Folders are Windows paths on the
// platform root; empty folder fields are derived (system = windows +
// "\System32", appData = profile + "\AppData\Roaming", localAppData =
// profile + "\AppData\Local", temp = localAppData + "\Temp").
struct SystemConfig {
  DWORD osMajor = 10;
  DWORD osMinor = 0;
  DWORD osBuild = 19045;
  DWORD osPlatformId = 2;  // VER_PLATFORM_WIN32_NT
  std::u16string csdVersion;
  WORD servicePackMajor = 0;
  WORD servicePackMinor = 0;
  BYTE productType = 1;  // VER_NT_WORKSTATION

  std::u16string userName = u"User";
  std::u16string computerName = u"KALTO-PC";
  LCID userLcid = 0x0409;
  LCID systemLcid = 0x0409;
  LANGID userUiLanguage = 0x0409;
  LANGID systemUiLanguage = 0x0409;
  UINT acp = 1252;
  UINT oemcp = 437;

  std::u16string windowsDir = u"C:\\Windows";
  std::u16string systemDir;
  std::u16string profilesDir = u"C:\\Users";
  std::u16string profileDir = u"C:\\Users\\User";
  std::u16string appDataDir;
  std::u16string localAppDataDir;
  std::u16string commonAppDataDir = u"C:\\ProgramData";
  std::u16string programFilesDir = u"C:\\Program Files";
  std::u16string tempDir;

  // Clock: when fixedClock is set, the system time is fixedUtc (FILETIME
  // units) and does not move; otherwise it is the host's clock. Local time
  // is UTC plus utcOffsetMinutes.
  bool fixedClock = false;
  ULONGLONG fixedUtc = 0;
  int utcOffsetMinutes = 0;
  // Added to GetTickCount (to test wrap-around).
  DWORD tickOffset = 0;

  // Free and total bytes of every drive; 0 takes the host's figures.
  ULONGLONG diskFreeBytes = 0;
  ULONGLONG diskTotalBytes = 0;

  // GlobalMemoryStatus figures.
  ULONGLONG totalPhys = 16ull << 30;
  ULONGLONG availPhys = 8ull << 30;
  ULONGLONG totalPageFile = 20ull << 30;
  ULONGLONG availPageFile = 10ull << 30;
};

PLATAPI_CPP SystemConfig GetSystemConfig();
// Takes effect at once; the calling thread's locale follows the new user LCID.
PLATAPI_CPP void SetSystemConfig(const SystemConfig& config);
// Back to the defaults above; also clears the environment set by
// SetEnvironmentVariable and the pending reboot moves.
PLATAPI_CPP void ResetSystemConfig();

// Sets the configuration for one scope and restores the previous one.
class ScopedSystemConfig {
 public:
  explicit ScopedSystemConfig(const SystemConfig& config) : saved_(GetSystemConfig()) {
    SetSystemConfig(config);
  }
  ~ScopedSystemConfig() { SetSystemConfig(saved_); }
  ScopedSystemConfig(const ScopedSystemConfig&) = delete;
  ScopedSystemConfig& operator=(const ScopedSystemConfig&) = delete;

 private:
  SystemConfig saved_;
};

// ---- Memory ------------------------------------------------------------------
// Blocks alive in the global/local pool and the heaps.
PLATAPI_CPP size_t LiveMemoryBlocks();
// The n-th allocation from now (1 = the next one) fails; 0 turns it off.
// Counts Global/Local/Heap allocations and reallocations.
PLATAPI_CPP void FailNthAllocation(int n);
// Allocations above this many bytes fail; 0 turns it off.
PLATAPI_CPP void FailAllocationsAbove(size_t bytes);
// Blocks of 1 MB and more as demand-zero pages of their own (the default
// outside sanitizer builds, whose heap checks need the C heap).
PLATAPI_CPP void UseWholePageBlocks(bool on);
// Frees, locks and reallocations seen with a bad or already freed handle.
PLATAPI_CPP size_t BadMemoryHandleCount();
// Turns fault injection off and zeroes the bad-handle count.
PLATAPI_CPP void ResetMemoryHooks();

// ---- Threads and events ---------------------------------------------------------
// The n-th CreateThread (or CreateEventW/A) from now fails with
// ERROR_NOT_ENOUGH_MEMORY (1 = the next one); 0 turns it off. Counted
// across all threads.
PLATAPI_CPP void FailNthThreadCreation(int n);
PLATAPI_CPP void FailNthEventCreation(int n);
// Turns both off.
PLATAPI_CPP void ResetCreationFaults();

// ---- Files -------------------------------------------------------------------
// Moves asked for with MOVEFILE_DELAY_UNTIL_REBOOT: (source, target or "").
PLATAPI_CPP std::vector<std::pair<std::u16string, std::u16string>> PendingRebootMoves();

// ---- INI profiles -------------------------------------------------------------
// How many times a profile file has been parsed from disk (cache misses).
PLATAPI_CPP size_t IniParseCount();
// How many times a profile file's bytes have been read to check or load it.
PLATAPI_CPP size_t IniByteReadCount();
// Drops every cached file.
PLATAPI_CPP void FlushIniCache();

}  // namespace plat
