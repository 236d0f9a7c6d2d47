// The job type dialog: the PIN shown and stored with four digits, the
// checks before anything is written, and Cancel writing nothing.
#include "ui_pages/job_type_dialog.h"

#include <cstring>

#include "job_options_fixture.h"

namespace joboptstest {
namespace {

using plat::user::ScriptMessageBox;
using plat::user::UserType;

// Bits of UDdwJobTypeOption. They combine: 0x6 is kNoPin with kVariant.
constexpr DWORD kAsk = 0x1, kNoPin = 0x2, kVariant = 0x4;

// A scenario runs while the dialog is modal and has to end with a click that closes it. The tests
// then read the results straight from the DEVMODE.
class JobTypeDialogTest : public JobOptsTest {
 protected:
  LPWSTR JobName() { return reinterpret_cast<LPWSTR>(Dm()->abReserved948); }
  LPWSTR JobNameKept() { return reinterpret_cast<LPWSTR>(Dm()->abReserved948 + 40); }
  // Clears 40 bytes, 20 UTF-16 units, and no more, so the kept name behind them survives. The text
  // may have at most 19 characters, since the zeros left over are its terminator.
  void SetJobName(const char16_t* s) {
    std::memset(Dm()->abReserved948, 0, 40);
    std::memcpy(JobName(), s, std::char_traits<char16_t>::length(s) * 2);
  }
  INT_PTR Run(int templateId, const std::function<void(HWND)>& scenario) {
    return RunModal(templateId, JobTypeDlgProc, scenario);
  }
};

TEST_F(JobTypeDialogTest, PinIsShownAndStoredWithFourDigits) {
  Dm()->UDdwJobTypeOption = 0;
  Dm()->dwPIN = 7;
  SetJobName(u"report");
  EXPECT_EQ(Run(IDD_JOB_TYPE,
                [&](HWND d) {
                  EXPECT_EQ(Text(d, 1121), u"0007");
                  EXPECT_EQ(Text(d, 1112), u"report");
                  UserType(GetDlgItem(d, 1121), u"0042");
                  Click(d, IDOK);
                }),
            IDOK);
  // The PIN is kept as a number, so its leading zeros are lost here and have to be put back for
  // display, as the second run checks.
  EXPECT_EQ(Dm()->dwPIN, 42);
  Run(IDD_JOB_TYPE, [&](HWND d) {
    EXPECT_EQ(Text(d, 1121), u"0042");
    Click(d, IDCANCEL);
  });
}

TEST_F(JobTypeDialogTest, NoPinYetOpensWithAnEmptyBoxAndOkClearsTheMark) {
  // kVariant is set as well to show that OK clears kNoPin alone: 0x6 becomes 0x4. The stored 1234
  // must stay hidden while kNoPin is set.
  Dm()->UDdwJobTypeOption = kNoPin | kVariant;
  Dm()->dwPIN = 1234;
  SetJobName(u"x");
  Run(IDD_JOB_TYPE, [&](HWND d) {
    EXPECT_EQ(Text(d, 1121), u"");
    EXPECT_TRUE(Checked(d, 2808));
    EXPECT_FALSE(Checked(d, 1113));
    UserType(GetDlgItem(d, 1121), u"9876");
    Click(d, IDOK);
  });
  EXPECT_EQ(Dm()->UDdwJobTypeOption, kVariant);
  EXPECT_EQ(Dm()->dwPIN, 9876);
}

// Each refusal keeps the dialog open and writes nothing; the box names
// what is missing.
TEST_F(JobTypeDialogTest, RefusalsKeepTheDialogAndTheDevmode) {
  // The third row has an empty name too, but kAsk lets that pass, so the PIN message 7601 is
  // expected and not 7600.
  struct Case {
    const char* name;
    DWORD option;
    const char16_t* typedName;
    const char16_t* typedPin;
    UINT message;
  } cases[] = {
      {"empty name", 0, u"", u"1234", 7600},
      {"three digits", 0, u"job", u"123", 7601},
      {"asking at print still needs four digits", kAsk, u"", u"12", 7601},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dm()->UDdwJobTypeOption = c.option;
    Dm()->dwPIN = 5555;
    SetJobName(u"kept");
    Run(IDD_JOB_TYPE, [&](HWND d) {
      SetDlgItemTextW(d, 1112, u"");
      if (c.typedName[0]) UserType(GetDlgItem(d, 1112), c.typedName);
      UserType(GetDlgItem(d, 1121), c.typedPin);
      // Drops what was recorded so far, so that the check below sees this refusal's box alone.
      Boxes();
      // The answer has to be queued before the click, because the box opens and closes within it.
      ScriptMessageBox(IDOK);
      Click(d, IDOK);
      EXPECT_EQ(Boxes(), std::vector<std::u16string>{String(c.message)});
      EXPECT_TRUE(IsWindow(d));
      EXPECT_EQ(std::u16string(JobName()), u"kept");
      EXPECT_EQ(Dm()->dwPIN, 5555);
      Click(d, IDCANCEL);
    });
  }
}

TEST_F(JobTypeDialogTest, AskingAtPrintLetsAnEmptyNamePass) {
  Dm()->UDdwJobTypeOption = kAsk | kNoPin;
  SetJobName(u"old");
  EXPECT_EQ(Run(IDD_JOB_TYPE,
                [&](HWND d) {
                  UserType(GetDlgItem(d, 1112), u"");
                  // Clears the box outright, in case typing an empty string leaves the old name in
                  // place.
                  SetDlgItemTextW(d, 1112, u"");
                  // The four digits are counted in the text, not in the value: "0001" passes and
                  // stores 1.
                  UserType(GetDlgItem(d, 1121), u"0001");
                  Click(d, IDOK);
                }),
            IDOK);
  EXPECT_EQ(std::u16string(JobName()), u"");
  EXPECT_EQ(Dm()->dwPIN, 1);
  EXPECT_EQ(Dm()->UDdwJobTypeOption, kAsk);
}

// The name edit takes at most 16 characters of 32..126; whatever reaches
// the box, no more than 16 reach the DEVMODE and the kept name behind it
// stays.
TEST_F(JobTypeDialogTest, NameIsBoundedAndTheFieldBehindItKept) {
  Dm()->UDdwJobTypeOption = 0;
  SetJobName(u"");
  // Eight bytes are the four letters without a terminator, hence the fixed length of 4 when they
  // are read back.
  std::memcpy(JobNameKept(), u"KEPT", 8);
  Run(IDD_JOB_TYPE, [&](HWND d) {
    UserType(GetDlgItem(d, 1112), u"abcdefghijklmnopqrstuvwxyz");
    UserType(GetDlgItem(d, 1121), u"4321");
    Click(d, IDOK);
  });
  EXPECT_EQ(std::u16string(JobName()), u"abcdefghijklmnop");
  EXPECT_EQ(std::u16string(JobNameKept(), 4), u"KEPT");
  // Pasted text longer than the box takes is refused whole.
  Run(IDD_JOB_TYPE, [&](HWND d) {
    plat::user::UserPaste(GetDlgItem(d, 1112), u"0123456789ABCDEFGHIJ");
    EXPECT_EQ(Text(d, 1112), u"abcdefghijklmnop");
    // No PIN is typed this time; the 4321 stored by the first run satisfies the check.
    Click(d, IDOK);
  });
  EXPECT_EQ(std::u16string(JobName()), u"abcdefghijklmnop");
}

TEST_F(JobTypeDialogTest, PinTakesDigitsOnly) {
  // With kNoPin set the box starts empty, so "12" can come from the typing alone.
  Dm()->UDdwJobTypeOption = kNoPin;
  SetJobName(u"job");
  Run(IDD_JOB_TYPE, [&](HWND d) {
    UserType(GetDlgItem(d, 1121), u"1a2b");
    EXPECT_EQ(Text(d, 1121), u"12");
    Click(d, IDCANCEL);
  });
}

TEST_F(JobTypeDialogTest, CancelWritesNothing) {
  Dm()->UDdwJobTypeOption = kNoPin;
  Dm()->dwPIN = 77;
  SetJobName(u"before");
  // The second round starts from what the first one left, so it relies on Cancel having kept the
  // DEVMODE as it was.
  for (int templateId : {IDD_JOB_TYPE, IDD_JOB_TYPE_PRINT}) {
    EXPECT_EQ(Run(templateId,
                  [&](HWND d) {
                    UserType(GetDlgItem(d, 1112), u"after");
                    UserType(GetDlgItem(d, 1121), u"1111");
                    Click(d, 1113);
                    Click(d, 2808);
                    Keep(d, templateId == IDD_JOB_TYPE ? "job_type_dialog" : "job_type_dialog_print");
                    Click(d, IDCANCEL);
                  }),
              IDCANCEL);
    EXPECT_EQ(std::u16string(JobName()), u"before");
    EXPECT_EQ(Dm()->dwPIN, 77);
    EXPECT_EQ(Dm()->UDdwJobTypeOption, kNoPin);
  }
}

}  // namespace
}  // namespace joboptstest
