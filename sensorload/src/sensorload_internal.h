// Inside the loader: process state, the three roads and their helpers.
#pragma once

#include <cstddef>

#include "platform/windows.h"
#include "sensorload/sensorload.h"

namespace sensorload {

// String resources of the loader.
constexpr UINT kIdsNetOptionLibrary = 200;  // file name of the network option library
constexpr UINT kIdsNetOptionKey = 320;      // registry key of its answers
constexpr UINT kIdsMonitorKey = 321;        // registry key of the monitor's answers

constexpr char kRequestText[] = "ZebXferAdjustDCS";  // printer data name and request job data
constexpr char kLastDensityValue[] = "LastDCSData";

// ---- process state ----
struct ProcessState {
  HMODULE module = nullptr;
  DWORD osMajor = 0;
  DWORD osPlatformId = 0;
};
ProcessState& Process();
void AttachProcess(HMODULE module);
// A string resource of the loader; empty on failure.
bool LoadLoaderString(UINT id, char* out, int size);
bool IsVistaOrLater();

// ---- printers ----
// Opens with PRINTER_ALL_ACCESS, else with fallbackAccess (0: the default).
HANDLE OpenDensityPrinter(LPCSTR name, DWORD fallbackAccess);
// PRINTER_INFO_2A in a fixed global block (GlobalFree it), or NULL.
PRINTER_INFO_2A* ReadPrinterInfo2(HANDLE printer);
BOOL IsOtherJobPrinting(HANDLE printer, DWORD jobId);
BOOL IsClusterNode();
// Every 10 ms for up to 500 ms: read(context, text) until it gives a
// non-empty text.
BOOL PollForText(BOOL (*read)(const void* context, char* text), const void* context, char* text);

// ---- stored answer ----
BOOL ReadLastDensity(HANDLE printer, char* text);
void StoreLastDensity(HANDLE printer, const char* text);

// ---- network road ----
BOOL ReadDensityViaNetwork(const PRINTER_INFO_2A* info, char* text, HMODULE netOption, HANDLE printer,
                           DWORD jobId, const char* ipAddress);
BOOL ReadNetOptionValue(const char* ipAddress, char* text);
BOOL DeleteNetOptionKey(const char* ipAddress);
// An address fit to name a registry subkey: not empty, no backslash.
bool IsUsableAddressKey(const char* ipAddress);

// ---- USB road ----
BOOL ReadDensityViaBidiChannel(const PRINTER_INFO_2A* info, char* text, DWORD jobId);
BOOL ReadMonitorDensityValue(const PRINTER_INFO_2A* info, char* text, DWORD* date);
// TRUE when the key is ready for a fresh answer; FALSE when it could not be
// cleared, with the old answer (or an empty text) in text.
BOOL ResetMonitorDensityKey(const PRINTER_INFO_2A* info, char* text);
void WriteJobText(HANDLE printer, const char* text);

// ---- remote road ----
int ReadDensityViaService(const PRINTER_INFO_2A* info, char* text);

// Where the loader service is asked: the network address and the share.
struct ServiceTarget {
  char address[DCS_TEXT_BYTES];
  char share[DCS_TEXT_BYTES];
};
void DeriveServiceTarget(const char* serverName, const char* shareName, const char* portName,
                         ServiceTarget* target);
// "\pipe\pipe_" and the module file's base name without its extension.
void BuildServiceEndpoint(const char* moduleFileName, char* endpoint, size_t size);

// The pipe of char of the query: process-wide state and its callbacks.
constexpr unsigned long kPipeBufferBytes = 500;
struct PipeState {
  const char* share = nullptr;
  bool shareSent = false;
  DWORD resultWord = 0;
  char* text = nullptr;
};
PipeState& Pipe();
unsigned char* PipeBuffer();
void ResetPipe(const char* share, char* text);
void PipeAlloc(char* state, unsigned long requested, unsigned char** buffer, unsigned long* count);
void PipePull(char* state, unsigned char* buffer, unsigned long wanted, unsigned long* count);
void PipePush(char* state, unsigned char* buffer, unsigned long count);

// A density text as a printer sends it: digits, blanks, commas and dots.
bool IsDensityText(const char* text, size_t length);

}  // namespace sensorload
