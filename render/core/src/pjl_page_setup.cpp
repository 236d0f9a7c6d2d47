// The PJL page setup: paper checks, copies, duplex, feed, media, custom
// size, paper, block size, then the switch to the raster language.
#include "driverdata/model_record.h"
#include "pjl_internal.h"
#include "render_core/pjl.h"

namespace {

// Writes the PJL settings that precede a page's raster data and ends by switching the printer to
// the raster language. WritePjlPageSetup makes one PjlOut and passes it through the helpers, which
// read the device state and the PageMediaInfo without changing them. That info must already hold
// the source kind, media texts, paper row and custom-size flag. Nothing after the language switch
// may be PJL, so new settings belong before it.
constexpr SHORT kJobProof = 1;
constexpr WORD kSizeCheck = 0x0001;            // wPaperCheckFlags
constexpr WORD kDetailMaintenance = 0x0020;    // wDetailFlags
constexpr WORD kSourceOptionalTrays = 0x000F;  // SourceOption
constexpr WORD kSourceLargeCapacity = 0x0100;
constexpr DWORD kCapFastMonoPrint = 0x10000000;
constexpr DWORD kPlaneHeaderBytes = 20;

// The option record that may follow ENTER LANGUAGE.
constexpr BYTE kOptionRecord[16] = {0, 0, 0, 16, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0};

bool IsFrontTray(DWORD kind) {
  return kind == 4 || kind == 257;
}

// With checking on, the second check is still disabled for a custom size from the front tray,
// kinds 4 and 257.
void WriteSizeCheck(PjlOut& out, const DriverPdev* pdev, const PageMediaInfo* info) {
  if (pdev->devmode.wPaperCheckFlags & kSizeCheck) {
    out.Text("@PJL SET ZEBPAPERSIZECHECK=ENABLE\n");
    const bool frontCustom = IsFrontTray(info->dwSourceKind) && info->fCustomSize;
    out.Text(frontCustom ? "@PJL SET ZEBCUPAPERSIZECHECK=DISABLE\n"
                         : "@PJL SET ZEBCUPAPERSIZECHECK=ENABLE\n");
  } else {
    out.Text("@PJL SET ZEBCUPAPERSIZECHECK=DISABLE\n");
    out.Text("@PJL SET ZEBPAPERSIZECHECK=DISABLE\n");
  }
}

// Splits the copies between QTY and COPIES, one of which stays 1. Five copies give QTY=4 and
// COPIES=1 for a proof job, QTY=5 and COPIES=1 when collated, and QTY=1 and COPIES=5 otherwise.
// The proof test comes first, so collation does not matter there.
void WriteCopies(PjlOut& out, const DriverPdev* pdev) {
  const LONG copies = LONG(pdev->cCopies);
  LONG qty = 1, perSet = 1;
  if (pdev->devmode.UDwJobType == kJobProof)
    qty = copies > 1 ? copies - 1 : 1;  // the proof copy is one of them
  else if (pdev->devmode.wCollate == 1)
    qty = copies;
  else
    perSet = copies;
  out.Format("@PJL SET QTY=%d\n", int(qty));
  out.Format("@PJL SET COPIES=%d\n", int(perSet));
}

// These tray names run one behind PjlTrayNumber, because the front tray has its own name here but
// counts as tray 1 there: kind 1 is TRAY1 here and tray 2 there. A kind with no case, such as 7,
// writes nothing.
void WritePaperFeed(PjlOut& out, const DriverPdev* pdev, DWORD kind) {
  const char* feed = nullptr;
  switch (kind) {
    case 1:
      feed = "TRAY1";
      break;
    case 4:
    case 257:
      out.Text(pdev->devmode.UDMPFisManual != 0 ? "@PJL SET MANUALFEED=ON\n" : "@PJL SET MANUALFEED=OFF\n");
      feed = "FRONTTRAY";
      break;
    case 259:
      feed = "TRAY2";
      break;
    case 260:
      feed = "TRAY3";
      break;
    case 261:
      feed = "TRAY4";
      break;
    case 262:
      feed = "TRAY5";
      break;
    default:
      return;
  }
  out.Text("@PJL SET ZEBTRAYSEQUENCE=PAPERFEEDTRAY\n");
  out.Text("@PJL SET ZEBPAPERFEED=");
  out.Text(feed);
  out.Text("\n");
}

void WriteTrayValue(PjlOut& out, const char* variable, DWORD tray, const char* value) {
  out.Format("@PJL SET %s%d=", variable, int(tray));
  out.Text(value);
  out.Text("\n");
}

// Without a tray of its own the weight goes to every tray the printer has.
void WriteMediaWeight(PjlOut& out, const DriverPdev* pdev, const PageMediaInfo* info) {
  if (info->pszMediaWeight == nullptr) return;
  const DWORD tray = PjlTrayNumber(info->dwSourceKind);
  if (tray != 0) {
    WriteTrayValue(out, "ZEBMEDIAINTRAY", tray, info->pszMediaWeight);
    return;
  }
  const WORD options = pdev->devmode.SourceOption;
  // The low four bits are used as a count, not as separate flags. SourceOption 0x0102 means two
  // optional trays plus the large-capacity one, so trays 1 to 5 get the weight.
  const DWORD optional = options & kSourceOptionalTrays;
  // Trays 3, 5, 6 and 7 are the optional ones, 4 the large-capacity tray.
  const bool present[8] = {
      false,         true,          true,         optional >= 1, (options & kSourceLargeCapacity) != 0,
      optional >= 2, optional >= 3, optional >= 4};
  for (DWORD t = 1; t <= 7; ++t) {
    if (present[t]) WriteTrayValue(out, "ZEBMEDIAINTRAY", t, info->pszMediaWeight);
  }
}

// Unlike the weight, a type without a tray of its own is not spread over the other trays; the line
// is left out.
void WriteMediaType(PjlOut& out, const PageMediaInfo* info) {
  const DWORD tray = PjlTrayNumber(info->dwSourceKind);
  if (info->pszMediaType != nullptr && tray != 0)
    WriteTrayValue(out, "ZEBMEDIATYPEINTRAY", tray, info->pszMediaType);
}

// Tenths of a millimetre to tenths of an inch, each step rounded.
LONG MmTenthsToInchTenths(LONG v) {
  // 210 mm arrives as 2100: 2101270 / 2540 gives 827 hundredths, and 832 / 10 gives 83, that is
  // 8.3 inches. The added halves round correctly only for values that are not negative.
  const LONG hundredths = (v * 1000 + 1270) / 2540;
  return (hundredths + 5) / 10;
}

void WriteInchValue(PjlOut& out, const char* line, LONG v) {
  char text[32];
  FormatTenths(text, sizeof text, MmTenthsToInchTenths(v));
  out.Text(line);
  out.Text(text);
  out.Text("\n");
}

// A turned feed and a non-portrait orientation each swap the two sides, so together they cancel
// and x is the paper width again.
void WriteCustomSize(PjlOut& out, const DriverPdev* pdev) {
  const DEVMODEW& dm = pdev->devmode.dm;
  const LONG a = pdev->fFeedTurned == 1 ? dm.dmPaperLength : dm.dmPaperWidth;
  const LONG b = pdev->fFeedTurned == 1 ? dm.dmPaperWidth : dm.dmPaperLength;
  const LONG x = dm.dmOrientation == DMORIENT_PORTRAIT ? a : b;
  const LONG y = dm.dmOrientation == DMORIENT_PORTRAIT ? b : a;
  if (pdev->wCustomInch != 0) {
    out.Text("@PJL SET ZEBUNITOFMEASURE=INCH\n");
    WriteInchValue(out, "@PJL SET ZEBXDIMENSIONINCH=", x);
    WriteInchValue(out, "@PJL SET ZEBYDIMENSIONINCH=", y);
  } else {
    out.Text("@PJL SET ZEBUNITOFMEASURE=MILLIMETER\n");
    // Whole millimetres, with the tenths cut off rather than rounded: 2105 becomes 210.
    out.Format("@PJL SET ZEBXDIMENSIONMILLIMETER=%d\n", int(x / 10));
    out.Format("@PJL SET ZEBYDIMENSIONMILLIMETER=%d\n", int(y / 10));
  }
}

void WritePaper(PjlOut& out, const DriverPdev* pdev, const PageMediaInfo* info) {
  // A row number past the table falls back to row 0, which is A4.
  const PjlPaperRow& row = PjlPaperTable[info->iPaperRow < PJL_PAPER_ROWS ? info->iPaperRow : 0];
  out.Text("@PJL SET PAPER=");
  out.Text(pdev->fFeedTurned == 1 ? row.pszPaperLongEdge : row.pszPaper);
  out.Text("\n");
}

bool HasFastMono(const DriverPdev* pdev) {
  return pdev->pModel != nullptr && (pdev->pModel->dwCapabilities & kCapFastMonoPrint) != 0;
}

}  // namespace

BOOL WritePjlPageSetup(DriverPdev* pdev, const PageMediaInfo* pInfo, BOOL fHeaderJustWritten) {
  PjlOut out = PjlBegin(pdev);
  const DriverDevmode& dm = pdev->devmode;
  // A header just written has already sent the UEL and opened PJL, so the settings can follow it
  // directly.
  if (!fHeaderJustWritten) {
    out.Uel();
    out.Text("@PJL RESET\n");
  }
  WriteSizeCheck(out, pdev, pInfo);
  out.Text(dm.UDautotray != 0 ? "@PJL SET ZEBAUTOTRAYSWITCH=ON\n" : "@PJL SET ZEBAUTOTRAYSWITCH=OFF\n");
  WriteCopies(out, pdev);
  // dmDuplex holds a meaningful value only when dmFields says so; without the bit no DUPLEX line
  // is sent.
  if (dm.dm.dmFields & DM_DUPLEX)
    out.Text(dm.dm.dmDuplex == DMDUP_SIMPLEX ? "@PJL SET DUPLEX=OFF\n" : "@PJL SET DUPLEX=ON\n");
  out.Text((dm.wDetailFlags & kDetailMaintenance) ? "@PJL SET ZEBDRUMCLEANINGMODE=ON\n"
                                                  : "@PJL SET ZEBDRUMCLEANINGMODE=OFF\n");
  out.Text("@PJL SET RESOLUTION=600\n");
  out.Text("@PJL SET LPARM:PCL ZEBPRINTMARGIN=INCH1D6\n");
  WritePaperFeed(out, pdev, pInfo->dwSourceKind);
  WriteMediaWeight(out, pdev, pInfo);
  WriteMediaType(out, pInfo);
  if (pInfo->fCustomSize) WriteCustomSize(out, pdev);
  WritePaper(out, pdev, pInfo);
  if (dm.wColorMode != 1 && HasFastMono(pdev)) out.Text("@PJL SET ZEBMONOPRINTSPEED=FASTMONO\n");
  // The size of one block of plane data plus its header: 128 lines of 600 bytes give 76800 + 20 =
  // 76820.
  out.Format("@PJL SET KALTOCEFFECTIVEBLOCKSIZE=%d\n",
             int(pdev->cBlockLines * pdev->cbPlaneLine + kPlaneHeaderBytes));
  out.Text("@PJL ENTER LANGUAGE=KALTOC\n");
  // Goes through Bytes because the record starts with a zero byte, at which Text would stop.
  if (pdev->fOptionRecord != 0) out.Bytes(kOptionRecord, sizeof kOptionRecord);
  return out.ok;
}
