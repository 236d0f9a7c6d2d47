// Device controls sent through the port monitor below: the device ID and
// the status capability it decides, IEEE 1284 modes and presence on LPT
// ports, the data-waiting question and buffer clear on USB ports, and the
// port time-outs.
//
// Each exchange with the port runs under the port's I/O lock (csPortIo);
// the port's state is then changed under csMonitor, which is never held
// while the port is waited on. Call these without csPortIo held.
#pragma once

#include "platform/windows.h"

struct PortContext;

// IEEE 1284 mode masks.
#define IEEE1284_CENTRONICS 0x1u
#define IEEE1284_NIBBLE 0x4u
#define IEEE1284_ECP_RLE 0x200u
#define IEEE1284_ECP 0x100u

// Port time-outs (ms) set at the start of a document.
#define LPT_READ_INTERVAL_TIMEOUT 200u
#define LPT_READ_TOTAL_CONSTANT 250u
#define LPT_WRITE_TOTAL_CONSTANT 3000u
#define PORT_READ_INTERVAL_TIMEOUT 500u
#define PORT_READ_TOTAL_CONSTANT 5000u
#define PORT_WRITE_TOTAL_CONSTANT 5000u

// One control through pfnGetPrinterDataFromPort with no value name; FALSE
// with ERROR_NOT_SUPPORTED when the port monitor has no such entry.
BOOL SendPortControl(PortContext* pPort, DWORD dwControl, const void* pIn, DWORD cbIn, void* pOut,
                     DWORD cbOut, DWORD* pcbReturned);

// Reads the device ID into the shared block and takes the languages from
// it; TRUE when the printer speaks PJL.
BOOL QueryLocalDeviceId(PortContext* pPort);
// The same after a fresh IEEE 1284 negotiation on an LPT port.
BOOL QueryLocalDeviceIdFresh(PortContext* pPort);
// Sets or clears LMF_STATUS_CAPABLE; network ports ask by SNMP.
void UpdateStatusCapability(PortContext* pPort);
// The network road's capability query (snmp_status.cpp).
BOOL QuerySnmpCapabilities(PortContext* pPort);

// TRUE when a read should go ahead. FALSE with *pdwError 0 when the printer
// says nothing waits, with ERROR_DEVICE_NOT_CONNECTED when it is gone.
BOOL IsUsbDataAvailable(PortContext* pPort, DWORD* pdwError);
BOOL ClearUsbBuffer(PortContext* pPort);
// FALSE only when an LPT port reports its printer powered off or not connected.
BOOL IsLptPrinterPresent(PortContext* pPort);
BOOL SetPortTimeouts(PortContext* pPort);

// IEEE 1284 modes of an LPT port: recorded at open, negotiated for a
// document, restored after it.
void RecordIeee1284Mode(PortContext* pPort);
BOOL NegotiateIeee1284Mode(PortContext* pPort);
BOOL RestoreIeee1284Mode(PortContext* pPort);
