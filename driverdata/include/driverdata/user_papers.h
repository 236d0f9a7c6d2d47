// The process-wide list of user-defined papers (built by the printer
// interface core from the settings file) and the query over it.
#pragma once

#include <cstddef>

#include "driverdata/model_record.h"
#include "platform/windows.h"

#define USER_PAPER_FIRST_ID 356
#define USER_PAPER_NAME_CCH 40

#pragma pack(push, 2)
struct UserPaperListHeader {
  SHORT maxId;     // highest id seen, at least 356
  SHORT count;     // records that follow
  SHORT updateNo;  // the settings file's UpdateNo when built
};
struct UserPaperRecord {
  SHORT id;
  WCHAR name[USER_PAPER_NAME_CCH];
  SHORT width;  // tenths of a millimetre
  SHORT length;
  SHORT optionFlag;  // the envelope choice of the user-paper dialog
  SHORT inchUnit;
};
#pragma pack(pop)
static_assert(sizeof(UserPaperListHeader) == 6);
static_assert(sizeof(UserPaperRecord) == 90);
static_assert(offsetof(UserPaperRecord, width) == 82);
static_assert(offsetof(UserPaperRecord, optionFlag) == 86);
static_assert(offsetof(UserPaperRecord, inchUnit) == 88);

// Kinds of QueryUserPaperList: the low byte selects what is written per
// record, the high byte filters by the model's custom-size limits.
enum UserPaperQueryKind {
  UPQ_COUNT = 1,
  UPQ_ID = 2,
  UPQ_TEXT = 3,
  UPQ_ID_TEXT = 4,
  UPQ_SIZE = 5,
  UPQ_ID_SIZE = 6,
  UPQ_RECORD = 7,
  UPQ_ID_RECORD = 8,
  UPQ_ENVELOPE = 9,
  UPQ_ID_ENVELOPE = 10,
  UPQ_MAX_ID = 11,
  UPQ_SIZE32 = 12,
  UPQ_ID_SIZE32 = 13,
  UPQ_NAME = 14,
  UPQ_VISITED = 15,
  UPQ_INCH = 16,
  UPQ_ALSO_OUTSIDE = 0x100,  // keep records outside the limits
  UPQ_ONLY_OUTSIDE = 0x200,  // keep only those
};

#define UPQ_TEXT_CCH 64
#define UPQ_NAME_CCH 16
#define UPQ_OUTSIDE_LIMITS 0x8000

// Runs a query over the user paper list; cbOut is the output's size in
// bytes. The limits are the model's custom-size limits (the finisher ones
// for an A3 printer when fFinisherInstalled, as FindPaperIndex takes them);
// a NULL capability record applies none. With a paper id only that record is visited and the result is the
// next record's id (0 after the last), with UPQ_OUTSIDE_LIMITS when the
// record lies outside the limits. With id 0 every record is visited and the
// result is the number kept (kind 11: the highest id in use; kind 15: the
// first kept id). -1 when there is no list, the id is absent, the kind is
// unknown, the capability record is of no loaded model, or the output does
// not fit (nothing is written then).
LONG QueryUserPaperList(const ModelCapabilityRecord* cap, int kind, void* out, DWORD cbOut, int paperId,
                        BOOL fFinisherInstalled, HMODULE hStringModule);
