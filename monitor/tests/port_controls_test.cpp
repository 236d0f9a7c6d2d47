// Device controls sent through the port monitor: their codes and payloads,
// how answers and refusals change the port's state.
#include "monitor/port_controls.h"

#include <gtest/gtest.h>

#include "monitor/device_id.h"
#include "port_controls_fixture.h"

namespace {

using monb_test::ControlCall;
using monb_test::PortTest;

// Gives the characters without a terminator, as a device would send them.
std::vector<BYTE> Bytes(const std::string& s) {
  return std::vector<BYTE>(s.begin(), s.end());
}

// Lays out each word with the low byte first, so 200 becomes C8 00 00 00.
std::vector<BYTE> Le32(std::initializer_list<DWORD> words) {
  std::vector<BYTE> b;
  for (DWORD w : words)
    for (int i = 0; i < 4; ++i) b.push_back(BYTE(w >> (8 * i)));
  return b;
}

// The same for 16-bit words: 0x4 and 0x1 become 04 00 01 00.
std::vector<BYTE> Le16(std::initializer_list<WORD> words) {
  std::vector<BYTE> b;
  for (WORD w : words) {
    b.push_back(BYTE(w));
    b.push_back(BYTE(w >> 8));
  }
  return b;
}

using PortControls = PortTest;

TEST_F(PortControls, DeviceIdGoesToTheBlockAndGivesTheLanguages) {
  MakeUsb();
  fake_.Answer(IOCTL_PAR_QUERY_DEVICE_ID, Bytes("MFG:X;CMD:PJL,KALTOC,PCLXL;"));
  EXPECT_TRUE(QueryLocalDeviceId(port_));
  ASSERT_EQ(fake_.controls.size(), 1u);
  EXPECT_EQ(fake_.controls[0].code, 0x16000Cu);
  // The buffer offered is as large as the ID field in the block.
  EXPECT_EQ(fake_.controls[0].cbOut, 1024u);
  // One bit for each of the three names after CMD.
  EXPECT_EQ(port_->dwLanguages, 0x2u | 0x100u | 0x10u);
  const char* id = reinterpret_cast<const char*>(block_.data() + monb_test::kOffDeviceId);
  EXPECT_STREQ(id, "MFG:X;CMD:PJL,KALTOC,PCLXL;");  // the field cleared behind the text
  EXPECT_EQ(block_[monb_test::kOffDeviceId + 1023], 0);

  // A printer without PJL: languages kept, not capable.
  fake_.Answer(IOCTL_PAR_QUERY_DEVICE_ID, Bytes("MFG:X;CMD:POSTSCRIPT;"));
  // The result tells whether the printer speaks PJL, not whether the question was answered, so it
  // is FALSE here even though the languages are filled in.
  EXPECT_FALSE(QueryLocalDeviceId(port_));
  EXPECT_EQ(port_->dwLanguages, 0x800u);
}

TEST_F(PortControls, DeviceIdFillingTheFieldHasNoTerminator) {
  MakeUsb();
  // The text before the padding is 14 characters long, so the whole ID is exactly 1024 and leaves
  // no room for a terminator.
  std::string id = "MFG:X;CMD:PJL," + std::string(1024 - 14, 'Q');
  fake_.Answer(IOCTL_PAR_QUERY_DEVICE_ID, Bytes(id));
  EXPECT_TRUE(QueryLocalDeviceId(port_));
  // Compared by length, because a string comparison would run on into the next field.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block_.data() + monb_test::kOffDeviceId), 1024), id);
  EXPECT_EQ(block_[monb_test::kOffDeviceId + 1024], 0xEE);  // the next field untouched
}

TEST_F(PortControls, DeviceIdFailuresLeaveNoLanguages) {
  MakeUsb();
  // Planted so that the refusal can be seen to clear it.
  port_->dwLanguages = 0x2;
  fake_.Refuse(IOCTL_PAR_QUERY_DEVICE_ID, ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(QueryLocalDeviceId(port_));
  EXPECT_EQ(port_->dwLanguages, 0u);
  // An answer that succeeds with no bytes counts as a failure too.
  fake_.Answer(IOCTL_PAR_QUERY_DEVICE_ID, {});
  EXPECT_FALSE(QueryLocalDeviceId(port_));
  EXPECT_EQ(block_[monb_test::kOffDeviceId], 0xEE);  // nothing written
  // A closed port is not asked.
  fake_.controls.clear();
  PortClearFlags(port_, LMF_PORT_OPEN);
  EXPECT_FALSE(QueryLocalDeviceId(port_));
  // The earlier calls were cleared from the record, so an empty list shows that the closed port
  // was turned away before any control went out.
  EXPECT_TRUE(fake_.controls.empty());
}

TEST_F(PortControls, StatusCapabilityFollowsTheDeviceId) {
  MakeUsb();
  fake_.Answer(IOCTL_PAR_QUERY_DEVICE_ID, Bytes("CMD:PJL;"));
  UpdateStatusCapability(port_);
  EXPECT_TRUE(PortHasFlags(port_, LMF_STATUS_CAPABLE));
  fake_.Refuse(IOCTL_PAR_QUERY_DEVICE_ID, ERROR_DEVICE_NOT_CONNECTED);
  UpdateStatusCapability(port_);
  // A flag set earlier does not survive a failed question.
  EXPECT_FALSE(PortHasFlags(port_, LMF_STATUS_CAPABLE));
  // No status work: cleared without asking.
  fake_.Answer(IOCTL_PAR_QUERY_DEVICE_ID, Bytes("CMD:PJL;"));
  PortSetFlags(port_, LMF_STATUS_CAPABLE);
  port_->bNoStatus = 1;
  fake_.controls.clear();
  UpdateStatusCapability(port_);
  EXPECT_FALSE(PortHasFlags(port_, LMF_STATUS_CAPABLE));
  EXPECT_TRUE(fake_.controls.empty());
  // A network port is not asked for a device ID on the port.
  port_->bNoStatus = 0;
  port_->dwPortKind = LM_PORT_NETWORK;
  // bNoStatus is 0 again, so the port kind alone must be what stops the question.
  UpdateStatusCapability(port_);
  EXPECT_TRUE(fake_.controls.empty());
}

TEST_F(PortControls, UsbDataWaitingQuestion) {
  // The result means that a read should be tried. A subtype that is not asked, or a failure other
  // than the CRC error, still leads to a read, so waiting data is not missed. An answer of 0 or
  // one without bytes means no read and no error.
  struct Case {
    const char* name;
    DWORD subtype;
    bool answer;
    DWORD error;
    std::vector<BYTE> out;
    BOOL read;
    DWORD readError;
    bool asked;
  } cases[] = {
      {"data waits", LM_SUBTYPE_USB, true, 0, Le32({1}), TRUE, 0, true},
      {"nothing waits", LM_SUBTYPE_USB, true, 0, Le32({0}), FALSE, 0, true},
      {"answer without bytes", LM_SUBTYPE_USB, true, 0, {}, FALSE, 0, true},
      {"CRC error: gone", LM_SUBTYPE_USB, false, ERROR_CRC, {}, FALSE, ERROR_DEVICE_NOT_CONNECTED, true},
      {"other failure: read", LM_SUBTYPE_USB, false, ERROR_GEN_FAILURE, {}, TRUE, 0, true},
      {"QX1USB is not asked", LM_SUBTYPE_QX1USB, true, 0, Le32({0}), TRUE, 0, false},
      {"LPT is not asked", LM_SUBTYPE_LPT, true, 0, Le32({0}), TRUE, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one port, so the record starts empty and the script is replaced on every
    // round.
    fake_.controls.clear();
    port_->dwPortSubtype = c.subtype;
    if (c.answer)
      fake_.Answer(IOCTL_USBPRINT_VENDOR_GET_COMMAND, c.out);
    else
      fake_.Refuse(IOCTL_USBPRINT_VENDOR_GET_COMMAND, c.error);
    // Preset to a value no case expects, so the function must write the error even when it
    // succeeds or asks nothing.
    DWORD error = 0xBAD;
    EXPECT_EQ(IsUsbDataAvailable(port_, &error), c.read);
    EXPECT_EQ(error, c.readError);
    ASSERT_EQ(fake_.controls.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(fake_.controls[0].code, 0x22003Cu);
      EXPECT_EQ(fake_.controls[0].in, (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 1}));
      EXPECT_EQ(fake_.controls[0].cbOut, 4u);
    }
  }
}

TEST_F(PortControls, UsbBufferClear) {
  MakeUsb();
  // The empty answer lets the control succeed with nothing returned, which is enough for the
  // clear.
  fake_.Answer(IOCTL_USBPRINT_VENDOR_SET_COMMAND, {});
  EXPECT_TRUE(ClearUsbBuffer(port_));
  ASSERT_EQ(fake_.controls.size(), 1u);
  EXPECT_EQ(fake_.controls[0].code, 0x220038u);
  EXPECT_EQ(fake_.controls[0].in, (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_EQ(fake_.controls[0].cbOut, 0u);
}

TEST_F(PortControls, LptPresence) {
  // Absence needs evidence: bit 0x10 or 0x20 must be set. The value 0x38 holds both along with
  // 0x08, and the selected bit does not outweigh them. A refusal or an answer without a byte
  // leaves the printer present.
  struct Case {
    const char* name;
    bool answer;
    std::vector<BYTE> out;
    BOOL present;
  } cases[] = {
      {"selected", true, {0x08}, TRUE},
      {"power off", true, {0x10}, FALSE},
      {"not connected", true, {0x20}, FALSE},
      {"both bits", true, {0x38}, FALSE},
      {"no byte", true, {}, TRUE},
      {"refused", false, {}, TRUE},
  };
  MakeLpt();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.controls.clear();
    if (c.answer)
      fake_.Answer(IOCTL_PAR_QUERY_INFORMATION, c.out);
    else
      fake_.Refuse(IOCTL_PAR_QUERY_INFORMATION, ERROR_GEN_FAILURE);
    EXPECT_EQ(IsLptPrinterPresent(port_), c.present);
    ASSERT_EQ(fake_.controls.size(), 1u);
    EXPECT_EQ(fake_.controls[0].code, 0x160004u);
    EXPECT_EQ(fake_.controls[0].cbOut, 1u);
  }
  // Other ports are always present and never asked.
  MakeUsb();
  fake_.controls.clear();
  // Would mean power off if it were asked for, so a TRUE below shows that the USB port was not.
  fake_.Answer(IOCTL_PAR_QUERY_INFORMATION, {0x10});
  EXPECT_TRUE(IsLptPrinterPresent(port_));
  EXPECT_TRUE(fake_.controls.empty());
}

TEST_F(PortControls, LptTimeoutsAfterReadingTheCurrentOnes) {
  MakeLpt();
  // Five distinct words, none of them equal to a value set later, so the payload below cannot be a
  // copy of what was read.
  fake_.Answer(IOCTL_SERIAL_GET_TIMEOUTS, Le32({1, 2, 3, 4, 5}));
  fake_.Answer(IOCTL_SERIAL_SET_TIMEOUTS, {});
  EXPECT_TRUE(SetPortTimeouts(port_));
  ASSERT_EQ(fake_.controls.size(), 2u);
  EXPECT_EQ(fake_.controls[0].code, 0x1B0020u);
  EXPECT_EQ(fake_.controls[0].cbOut, 20u);
  EXPECT_EQ(fake_.controls[1].code, 0x1B001Cu);
  // In order: read interval, read multiplier, read constant, write multiplier and write constant.
  EXPECT_EQ(fake_.controls[1].in, Le32({200, 0, 250, 0, 3000}));
  EXPECT_TRUE(fake_.setTimeouts.empty());

  // Current time-outs unreadable: nothing set.
  fake_.controls.clear();
  fake_.Refuse(IOCTL_SERIAL_GET_TIMEOUTS, ERROR_GEN_FAILURE);
  EXPECT_FALSE(SetPortTimeouts(port_));
  // The set control is still scripted to succeed, so its absence here is the function's own
  // choice.
  EXPECT_EQ(fake_.ControlCodes(), (std::vector<DWORD>{0x1B0020u}));

  // A port monitor may lack this entry. The call must then fail with an error of its own and not
  // go through the null pointer.
  port_->LowerMonitor.pfnGetPrinterDataFromPort = nullptr;
  EXPECT_FALSE(SetPortTimeouts(port_));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
}

TEST_F(PortControls, OtherPortsTimeoutsThroughThePortMonitor) {
  MakeUsb();
  EXPECT_TRUE(SetPortTimeouts(port_));
  // These ports use the port monitor's own time-out function, so the values arrive as a structure
  // and no control is sent.
  ASSERT_EQ(fake_.setTimeouts.size(), 1u);
  const COMMTIMEOUTS& t = fake_.setTimeouts[0];
  EXPECT_EQ(t.ReadIntervalTimeout, 500u);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 5000u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 5000u);
  EXPECT_TRUE(fake_.controls.empty());
  port_->LowerMonitor.pfnSetPortTimeOuts = nullptr;
  EXPECT_FALSE(SetPortTimeouts(port_));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
}

TEST_F(PortControls, Ieee1284ModeRecordedNegotiatedAndRestored) {
  MakeLpt();
  // The first word is the read mask, the second the write mask.
  fake_.Answer(IOCTL_IEEE1284_GET_MODE, Le16({0x4, 0x1}));
  fake_.Answer(IOCTL_PAR_GET_DEVICE_CAPS, Le16({0x300}));
  fake_.Answer(IOCTL_IEEE1284_NEGOTIATE, Le16({0x200, 0x200}));
  RecordIeee1284Mode(port_);
  EXPECT_EQ(port_->wDeviceCaps, 0x300);
  EXPECT_EQ(port_->wSavedReadMask, 0x4);
  EXPECT_EQ(port_->wSavedWriteMask, 0x1);
  // Recording only asks: the two controls below read the mode and the capabilities, and nothing is
  // negotiated yet.
  EXPECT_EQ(port_->bModeNegotiated, 0u);
  EXPECT_EQ(fake_.ControlCodes(), (std::vector<DWORD>{0x160014u, 0x160024u}));

  // ECP with RLE is asked; the masks in force just before are saved.
  fake_.controls.clear();
  // The write mask now differs from the recorded 0x1, so the check for 0x8 shows that the masks
  // are read anew.
  fake_.Answer(IOCTL_IEEE1284_GET_MODE, Le16({0x4, 0x8}));
  EXPECT_TRUE(NegotiateIeee1284Mode(port_));
  // The mode is read before the negotiation, which would otherwise already have replaced the masks
  // to be saved.
  ASSERT_EQ(fake_.ControlCodes(), (std::vector<DWORD>{0x160014u, 0x160018u}));
  EXPECT_EQ(fake_.controls[1].in, Le16({0x200, 0x200}));
  EXPECT_EQ(fake_.controls[1].cbOut, 4u);
  EXPECT_EQ(port_->bModeNegotiated, 1u);
  EXPECT_EQ(port_->wSavedWriteMask, 0x8);

  fake_.controls.clear();
  EXPECT_TRUE(RestoreIeee1284Mode(port_));
  ASSERT_EQ(fake_.controls.size(), 1u);
  // Restoring goes through the negotiate control as well, this time with the saved masks.
  EXPECT_EQ(fake_.controls[0].in, Le16({0x4, 0x8}));
  EXPECT_EQ(port_->bModeNegotiated, 0u);
  // Nothing to restore twice.
  fake_.controls.clear();
  // The cleared flag, not the masks, decides whether there is anything to restore.
  EXPECT_FALSE(RestoreIeee1284Mode(port_));
  EXPECT_TRUE(fake_.controls.empty());
}

TEST_F(PortControls, Ieee1284NegotiationByCapabilities) {
  // Capabilities of 0x300 contain both 0x100 and 0x200, and the mode with RLE wins. With 0x100
  // alone plain ECP is asked for, and with neither bit no negotiation is sent at all.
  struct Case {
    const char* name;
    WORD caps;
    bool asked;
    WORD mode;
    bool refused;
  } cases[] = {
      {"ECP with RLE", 0x300, true, 0x200, false},
      {"ECP only", 0x100, true, 0x100, false},
      {"neither", 0x0004, false, 0, false},
      {"refused", 0x200, true, 0x200, true},
  };
  MakeLpt();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.controls.clear();
    port_->wDeviceCaps = c.caps;
    // Reset on each round, or the success of an earlier case would show through in a later one.
    port_->bModeNegotiated = 0;
    fake_.Answer(IOCTL_IEEE1284_GET_MODE, Le16({0x4, 0x1}));
    if (c.refused)
      fake_.Refuse(IOCTL_IEEE1284_NEGOTIATE, ERROR_NOT_SUPPORTED);
    else
      fake_.Answer(IOCTL_IEEE1284_NEGOTIATE, Le16({c.mode, c.mode}));
    EXPECT_EQ(NegotiateIeee1284Mode(port_), c.asked && !c.refused);
    EXPECT_EQ(port_->bModeNegotiated, c.asked && !c.refused ? 1u : 0u);
    // Searched by code and not by position, since a read of the current mode may come first. The
    // pointer stays valid because no further control is recorded in this round.
    const ControlCall* negotiate = nullptr;
    for (const ControlCall& call : fake_.controls)
      if (call.code == IOCTL_IEEE1284_NEGOTIATE) negotiate = &call;
    ASSERT_EQ(negotiate != nullptr, c.asked);
    if (negotiate) {
      EXPECT_EQ(negotiate->in, Le16({c.mode, c.mode}));
    }
  }
}

TEST_F(PortControls, Ieee1284RecordFailuresKeepTheBasicModes) {
  MakeLpt();
  fake_.Refuse(IOCTL_IEEE1284_GET_MODE, ERROR_GEN_FAILURE);
  fake_.Refuse(IOCTL_PAR_GET_DEVICE_CAPS, ERROR_GEN_FAILURE);
  // A stale value that must be zeroed when the capabilities cannot be read, or a later negotiation
  // would ask for a mode nobody confirmed.
  port_->wDeviceCaps = 0x300;
  RecordIeee1284Mode(port_);
  EXPECT_EQ(port_->wDeviceCaps, 0);
  // With the mode unreadable too, the masks fall back to 0x4 for reading and 0x1 for writing, so a
  // restore still has something to send.
  EXPECT_EQ(port_->wSavedReadMask, 0x4);
  EXPECT_EQ(port_->wSavedWriteMask, 0x1);
  // Not an LPT port: defaults only, nothing asked.
  MakeUsb();
  fake_.controls.clear();
  RecordIeee1284Mode(port_);
  EXPECT_TRUE(fake_.controls.empty());
  EXPECT_FALSE(NegotiateIeee1284Mode(port_));
}

TEST_F(PortControls, FreshDeviceIdRenegotiatesAnLptPort) {
  MakeLpt();
  // The state after an earlier successful negotiation, so the query has a mode to leave first.
  port_->wDeviceCaps = 0x100;
  port_->bModeNegotiated = 1;
  port_->wSavedReadMask = 0x4;
  port_->wSavedWriteMask = 0x1;
  fake_.Answer(IOCTL_IEEE1284_GET_MODE, Le16({0x4, 0x1}));
  fake_.Answer(IOCTL_IEEE1284_NEGOTIATE, Le16({0x100, 0x100}));
  fake_.Answer(IOCTL_PAR_QUERY_DEVICE_ID, Bytes("CMD:PJL;"));
  EXPECT_TRUE(QueryLocalDeviceIdFresh(port_));
  // The old mode is restored, the masks are read, the mode is negotiated again, and only then is
  // the ID asked for.
  EXPECT_EQ(fake_.ControlCodes(), (std::vector<DWORD>{0x160018u, 0x160014u, 0x160018u, 0x16000Cu}));
  // The two negotiate calls differ in payload: the first carries the saved masks, the second the
  // ECP mode taken from the capabilities.
  EXPECT_EQ(fake_.controls[0].in, Le16({0x4, 0x1}));
  EXPECT_EQ(fake_.controls[2].in, Le16({0x100, 0x100}));
  EXPECT_EQ(port_->bModeNegotiated, 1u);
}

}  // namespace
