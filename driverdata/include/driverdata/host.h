// What the driver data library needs of the DLL that carries it. Both driver
// DLLs link the library once; each registers one host at process attach and
// the library takes its module, lock and (in the printer interface DLL) the
// interface core's services from it.
#pragma once

#include "platform/windows.h"

enum DriverVariant {
  // The printer interface DLL: parses data files, writes caches and the
  // settings file, knows the user-defined papers and the string module.
  DriverVariantInterface = 0,
  // The rendering driver: reads caches only; no user papers, no strings.
  DriverVariantRenderer = 1,
};

// Services of the printer interface core. Every pointer may be NULL (the
// rendering driver leaves them all NULL); the library then behaves as if
// the service had nothing to give.
struct InterfaceServices {
  // Loads a string through the language list of a resource module.
  int (*LoadLocalizedString)(HMODULE hModule, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
  // The current string resource module of the user's language.
  HMODULE (*StringResourceModule)(void);
  // The settings file and the names of its user-paper and watermark parts.
  LPCWSTR SettingsFilePath;
  LPCWSTR UserDefPaperSection;
  LPCWSTR KeyNumDefine;   // "numDefine"
  LPCWSTR KeyPaperEntry;  // "PaperEntry"
  LPCWSTR KeyPaperFormat; // "Paper%d"
  LPCWSTR KeyUpdateNo;    // "UpdateNo"
  LPCWSTR WatermarkSection;
  // Locks the shared user paper list for reading: returns the block (header
  // and records) and its size in bytes, or NULL when there is no list. While
  // locked the list is neither rebuilt nor freed. Every successful call is
  // paired with UnlockUserPaperList.
  const BYTE* (*LockUserPaperList)(DWORD* pcbBlock);
  void (*UnlockUserPaperList)(void);
};

struct DriverDataHost {
  DriverVariant variant;
  // The carrying DLL's own module: its folder holds the driver data file.
  HMODULE hModule;
  // The DLL's one lock around shared model data (recursive).
  CRITICAL_SECTION* lock;
  InterfaceServices services;
};

// Registers the host (copied); NULL forgets it. Called at process attach.
void SetDriverDataHost(const DriverDataHost* host);
// The registered host; a zeroed one when none is.
const DriverDataHost& GetDriverDataHost();

// Scoped hold of the host's lock (nothing when the host has none).
class DriverDataLock {
 public:
  DriverDataLock();
  ~DriverDataLock();
  DriverDataLock(const DriverDataLock&) = delete;
  DriverDataLock& operator=(const DriverDataLock&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};
