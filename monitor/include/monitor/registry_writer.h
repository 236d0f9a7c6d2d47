// The port's registry-writer thread: writes that must land in the spooler
// account's own hive run on it, one request at a time, the poster waiting.
#pragma once

#include "platform/windows.h"

struct PortContext;

#define LM_WRITER_STACK_BYTES 16384u
#define LM_WRITE_KIND_WRITE 1u

typedef struct RegistryWriteRequest {
  HANDLE hRoot;
  LPCSTR pszKeyPath;
  DWORD dwOptions;
  DWORD dwAccess;
  LPCSTR pszValueName;  // NULL: only the key is made
  DWORD dwValueType;
  const BYTE* pData;
  DWORD cbData;
} RegistryWriteRequest;

typedef struct RegistryWriter {
  HANDLE hThread;
  DWORD dwThreadId;
  HANDLE hRequestEvent;
  HANDLE hStopEvent;
  RegistryWriteRequest* pRequest;
  DWORD dwKind;
  DWORD dwResult;
  volatile LONG lBusy;
  volatile LONG lPosting;  // one poster at a time
} RegistryWriter;

// At OpenPortEx; FALSE (nothing left behind) when any part cannot be made.
BOOL StartRegistryWriter(PortContext* pPort);
// At ClosePort: stops the thread and frees what StartRegistryWriter made.
void StopRegistryWriter(PortContext* pPort);
// Makes the key (and writes the value) on the writer thread; FALSE when no
// writer runs or the write failed. The caller may hold csMonitor.
BOOL PostRegistryWrite(PortContext* pPort, const RegistryWriteRequest* pRequest);
DWORD WINAPI RegistryWriterThreadProc(LPVOID pParam);
