// The PJL job header: job kind and name, ready message, application name,
// accounting, auxiliary job information and the sender's raw PJL.
#include "pjl_internal.h"
#include "render_core/pjl.h"

namespace {

// Writes the PJL that opens a job: a UEL, the held-job or ordinary-job lines, a blank ready
// message, the application name, accounting, auxiliary information and last the raw PJL. The
// helpers append to the one PjlOut made in WritePjlJobHeader, so the order of the calls is the
// order in the stream, and a failed write in one of them shows in the returned ok. Texts that are
// null or empty mostly drop their line or their part of it.
constexpr SHORT kJobProof = 1;
constexpr SHORT kJobSecure = 2;
constexpr DWORD kKeepStoredJob = 0x0004;  // UDdwJobTypeOption
constexpr WORD kDetailSpoolAll = 0x0040;  // wDetailFlags

// Folds an empty string into null, so callers need only one test for "not given".
const char* JobString(const DriverPdev* pdev, JobStringIndex i) {
  const char* psz = pdev->jobStrings[i].psz;
  return PjlTextGiven(psz) ? psz : nullptr;
}

// A null job name still gives a complete line, with an empty quoted value, because JobText writes
// nothing for null.
void WriteHeldJob(PjlOut& out, const DriverPdev* pdev) {
  const DriverDevmode& dm = pdev->devmode;
  out.Text(dm.UDwJobType == kJobProof ? "@PJL ZEBPROOF PASSWORD=" : "@PJL ZEBSECURE PASSWORD=");
  out.Format("%4d PERMANENT=%s\n", int(dm.dwPIN), (dm.UDdwJobTypeOption & kKeepStoredJob) ? "ON" : "ONCE");
  out.Text("@PJL JOB NAME = \"");
  out.JobText(pdev->pszPinJobName);
  out.Text("\"\n");
}

// The spool line needs both the device option and the detail flag. The job name is a fixed text
// here; the document's own name goes out later through WriteAuxJobInfo.
void WriteOrdinaryJob(PjlOut& out, const DriverPdev* pdev) {
  const DriverDevmode& dm = pdev->devmode;
  if ((dm.DeviceOption & DEVOPT_HDD) && (dm.wDetailFlags & kDetailSpoolAll))
    out.Text("@PJL ZEBSPOOL MODE=ALL\n");
  out.Text("@PJL JOB NAME = \"WindowsNT\"\n");
}

void WriteAuxInfo(PjlOut& out, const char* key, const char* value) {
  out.Text("@PJL ZEBAUXJOBINFO DATA=\"");
  out.Text(key);
  out.Text("=");
  out.JobText(value);
  out.Text("\"\n");
}

void WriteJobName(PjlOut& out, const char* jobName) {
  out.Text(" JOBNAME=\"");
  out.JobText(jobName);
  out.Text("\"\n");
}

// Builds at most one line from up to three parts, and the branch that ends it supplies the line
// feed. Account A1 with user bob gives JOBACCOUNTID=A1 USERID="bob"; an alternative user x alone
// gives USERID="x" JOBNAME="". A job name without account or user writes nothing.
void WriteAccounting(PjlOut& out, const DriverPdev* pdev) {
  const char* account = JobString(pdev, JOBSTR_ACCOUNT_ID);
  const char* user = JobString(pdev, JOBSTR_USER_ID);
  // Looked up only when there is no user ID, so a non-null altUser later means that the
  // alternative is the one in use.
  const char* altUser = user == nullptr ? JobString(pdev, JOBSTR_ALT_USER_ID) : nullptr;
  const char* jobName = JobString(pdev, JOBSTR_ACCOUNT_JOB_NAME);

  if (account != nullptr) {
    out.Text("@PJL ZEBJOBACCOUNTJOB JOBACCOUNTID=");
    out.JobText(account);
  }
  const char* userId = user != nullptr ? user : altUser;
  if (userId != nullptr) {
    // With an account the line is already open and the user ID continues it after a blank;
    // otherwise the command word has to come first.
    out.Text(account != nullptr ? " USERID=\"" : "@PJL ZEBJOBACCOUNTJOB USERID=\"");
    out.JobText(userId);
    out.Text("\"");
    // The alternative user ID always names a job, empty when none was given.
    if (jobName != nullptr || altUser != nullptr)
      WriteJobName(out, jobName);
    else
      out.Text("\n");
    return;
  }
  if (account == nullptr) return;
  if (jobName != nullptr)
    WriteJobName(out, jobName);
  else
    out.Text("\n");
}

void WriteAuxJobInfo(PjlOut& out, const DriverPdev* pdev) {
  static constexpr struct {
    JobStringIndex index;
    const char* key;
  } kAux[] = {
      {JOBSTR_DOCUMENT_NAME, "DocumentName"}, {JOBSTR_USER_NAME, "UserName"},
      {JOBSTR_COMPUTER_NAME, "ComputerName"}, {JOBSTR_RECEPTION_TIME, "ReceptionTime"},
      {JOBSTR_PORT_NAME, "PortName"},
  };
  for (const auto& aux : kAux) {
    const char* value = JobString(pdev, aux.index);
    if (value != nullptr) WriteAuxInfo(out, aux.key, value);
  }
}

}  // namespace

BOOL WritePjlJobHeader(DriverPdev* pdev) {
  PjlOut out = PjlBegin(pdev);
  out.Uel();
  const SHORT jobType = pdev->devmode.UDwJobType;
  if (jobType == kJobProof || jobType == kJobSecure)
    WriteHeldJob(out, pdev);
  else
    WriteOrdinaryJob(out, pdev);
  out.Text("@PJL RDYMSG DISPLAY = \"\"\n");
  if (PjlTextGiven(pdev->pszAppName)) WriteAuxInfo(out, "ApplicationName", pdev->pszAppName);
  WriteAccounting(out, pdev);
  WriteAuxJobInfo(out, pdev);
  // Sent by byte count and unchanged, so a zero byte does not end it and no line feed is added
  // after it.
  if (pdev->rawPjl.psz != nullptr) out.Bytes(pdev->rawPjl.psz, pdev->rawPjl.cb);
  // Set whatever the writes did; only the return value tells of a failure.
  pdev->dwJobFlags |= JOB_PJL_HEADER_SENT;
  return out.ok;
}
