// Questions about a printer answered without showing anything: device
// capabilities, DEVMODE conversion and the job's attributes.
#pragma once

#include "driverdata/devmode.h"
#include "platform/windows.h"

DLLEXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                             DEVMODEW* pDevMode);
DLLEXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut,
                                        LONG* pcbNeeded, DWORD fMode);
DLLEXPORT BOOL WINAPI DrvQueryJobAttributes(HANDLE hPrinter, DEVMODEW* pDevMode, DWORD dwLevel,
                                            LPBYTE lpAttributeInfo);

// Size of one name slot of DC_BINNAMES and DC_PAPERNAMES, in characters.
#define CAPS_BIN_NAME_CCH 24
#define CAPS_PAPER_NAME_CCH 64
// Paper 264 is never reported to applications.
#define CAPS_HIDDEN_PAPER 264
// Paper option bits of the stacker and finisher outputs.
#define CAPS_FINISHER_OUTPUT_MASK 0xE0000

// The model's string resource module for one call (module id 11 for the
// model, then the general entry, default "VRDXS%s.DLL", in the folder of
// this DLL); the process-wide module handles are not touched. NULL when it
// does not load; free it with FreeModelStringModule.
HMODULE LoadModelStringModule(LPCWSTR modelName);
void FreeModelStringModule(HMODULE hModule);

// One DrvDeviceCapabilities call: the DEVMODE it answers from, a private
// copy of the model's capability record and the call's string module.
struct CapabilityCall {
  DriverDevmode dm;
  ModelCapabilityRecord caps;
  HMODULE hStrings;
  BOOL emfCompliant;
  BOOL finisherInstalled;
};

// Fills the call from the printer's defaults and the caller's DEVMODE
// (NULL: the printer's own when its data stamp is current). FALSE when the
// printer information or the default DEVMODE cannot be had.
BOOL BeginCapabilityCall(CapabilityCall* call, HANDLE hPrinter, LPCWSTR deviceName,
                         const DEVMODEW* pCallerDm);
void EndCapabilityCall(CapabilityCall* call);

// DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES: the count of rows, written when
// out is given.
DWORD AnswerPaperList(const CapabilityCall* call, WORD iDevCap, PVOID out);
// DC_BINS, DC_BINNAMES.
DWORD AnswerBinList(const CapabilityCall* call, WORD iDevCap, PVOID out);
