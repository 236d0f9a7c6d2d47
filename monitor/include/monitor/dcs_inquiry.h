// The sensor-density inquiry: a PJL DINQUIRE for the printer's measured
// toner densities, its answer found in a reply, and the answer stored where
// the sensor-density loader reads it.
#pragma once

#include "platform/windows.h"

struct PortContext;

#define DCS_REQUEST_NAME "ZebXferAdjustDCS"
#define DCS_REQUEST_BYTES 16u
#define DCS_INQUIRY_BYTES 50u
#define DCS_ECHO_LINE "@PJL DINQUIRE ZEBXFERADJUSTDCS\r\n"
#define DCS_ECHO_BYTES 32u
#define DCS_VALUE_DATE "Date"
#define DCS_ROAD_BUFFER_BYTES 256u
#define DCS_REPLY_WAIT_MS 10000u
#define DCS_READ_STEP_MS 100u

// The 50 bytes written to ask: UEL, the DINQUIRE line, UEL.
extern const BYTE kDcsInquiryRequest[DCS_INQUIRY_BYTES];

// Finds the answer in reply bytes: the value line behind the echo line, up
// to (not with) its carriage return. TRUE with its offset and length.
BOOL FindDcsInquiryAnswer(const BYTE* pData, DWORD cbData, DWORD* pdwOffset, DWORD* pcbAnswer);

// Finds the answer; with an output buffer it must fit and is copied there
// (no NUL). Stores the answer and returns TRUE when one was found. Makes no
// port I/O and takes no lock but the registry writer's.
BOOL ParseDcsInquiryReply(PortContext* pPort, const BYTE* pData, DWORD cbData, BYTE* pOut, DWORD cbOut,
                          DWORD* pcbAnswer);

// "ZebXferAdjustDCS" (REG_BINARY) and then "Date" (REG_DWORD) under
// "Software\Corvane\<port>" through the registry writer: HKEY_CURRENT_USER
// of the spooler account from NT 6 on, HKEY_LOCAL_MACHINE before. TRUE when
// both were written.
BOOL StoreSensorDensity(PortContext* pPort, LPCSTR pszPortName, const BYTE* pAnswer, DWORD cbAnswer);

// The stamp stored as "Date": the low 32 bits of Unix seconds, raised above
// the last stamp this process stored so a new answer always reads as new.
DWORD NextSensorDensityStamp(void);

// Writes the request and reads replies for up to 10 s under the port's I/O
// lock; replies also count as status replies. Call without csMonitor held.
// TRUE when an answer fitting cbOut was found and stored. A channel job
// carrying no inquiry of its own, or a document whose data has begun,
// fails without writing.
BOOL InquireSensorDensity(PortContext* pPort, BYTE* pOut, DWORD cbOut, DWORD* pcbAnswer);
