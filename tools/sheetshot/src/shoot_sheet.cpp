// A sheet opened through the sheet host, each page shown in turn and
// pictured, the dialogs that clicks open pictured and cancelled, the sheet
// closed with Cancel.
#include <fstream>
#include <memory>

#include "platform/internal/user_host.h"
#include "sheetshot/sheetshot.h"
#include "walk_faces.h"

namespace sheetshot {
namespace {

// Borrows ShootSheet's options and result, so it must not be used after that call returns.
struct Run {
  const ShotOptions* options;
  ShotResult* result;
};

// A failure becomes a fault and the run goes on; the checks read the picture in memory, so they
// still run when the PNG could not be written.
void Save(Run& run, HWND window, const std::string& name) {
  std::string path = run.options->outDir + "/" + name + ".png";
  std::string error;
  const Picture picture = RenderWindow(window);
  if (WritePng(picture, path, &error))
    run.result->files.push_back(path);
  else
    run.result->faults.push_back(error);
  for (const std::string& f : CheckPicture(window, picture)) run.result->faults.push_back(name + ": " + f);
  if (run.options->texts) {
    const std::string textPath = run.options->outDir + "/" + name + ".txt";
    std::ofstream out(textPath, std::ios::binary);
    out << ControlTexts(window);
    // A failed open leaves the stream failed and the write does nothing, so this one test covers
    // both.
    if (!out) run.result->faults.push_back("cannot write " + textPath);
  }
}

void Cancel(HWND dialog) {
  if (HWND cancel = GetDlgItem(dialog, IDCANCEL);
      cancel && IsWindowVisible(cancel) && IsWindowEnabled(cancel))
    plat::user::UserClick(cancel);
  // The click may already have destroyed the dialog; one that ignored it, or has no usable Cancel,
  // is ended here so that its modal loop returns.
  if (IsWindow(dialog)) EndDialog(dialog, IDCANCEL);
}

void ClickOpening(Run& run, HWND page, int pageIndex, int id) {
  HWND control = GetDlgItem(page, id);
  if (!control) {
    run.result->faults.push_back("page " + std::to_string(pageIndex) + " has no control " +
                                 std::to_string(id));
    return;
  }
  // The scenario may outlive the click when the click opens nothing: then
  // it only cancels whatever dialog comes later.
  struct State {
    Run* run;
    std::string name;
    bool opened = false;
  };
  // Shared with the scenario, which can run after this function's locals are gone.
  auto state = std::make_shared<State>();
  state->run = &run;
  // Prefix "page", page 0 and control 50 give "page-0-50".
  state->name = run.options->prefix + "-" + std::to_string(pageIndex) + "-" + std::to_string(id);
  // Queued before the click, because a modal dialog holds the click until it closes.
  plat::user::ScriptDialog(nullptr, [state](HWND dialog) {
    if (state->run) {
      state->opened = true;
      Save(*state->run, dialog, state->name);
    }
    Cancel(dialog);
  });
  plat::user::UserClick(control);
  if (!state->opened) run.result->faults.push_back("control " + std::to_string(id) + " opened no dialog");
  // A scenario still waiting now skips Save and no longer reaches the caller's Run.
  state->run = nullptr;
}

}  // namespace

ShotResult ShootSheet(PFNPROPSHEETUI fn, LPARAM lParamInit, const ShotOptions& options) {
  ShotResult result;
  Run run{&options, &result};
  plat::user::SheetRun sheet = plat::user::RunPropertySheet(fn, lParamInit, [&](HWND frame) {
    int pages = plat::user::SheetPageCount(frame);
    for (int i = 0; i < pages; ++i) {
      plat::user::SelectSheetPage(frame, i);
      HWND page = plat::user::SheetPage(frame, i);
      if (!page || !IsWindowVisible(page)) {
        result.faults.push_back("page " + std::to_string(i) + " did not show");
        continue;
      }
      // The whole frame is pictured, not just the page window.
      Save(run, frame, options.prefix + "-" + std::to_string(i));
      // Clicks come before the walk, which therefore starts from whatever state they leave.
      for (const Click& c : options.clicks)
        if (c.page == i) ClickOpening(run, page, i, c.controlId);
      // Depth 2 walks a button's dialog with 1 and a dialog opened from that with 0, where push
      // buttons are left alone. A new face of the page is saved as the frame, a dialog as itself.
      if (options.allFaces)
        WalkFaces(page, options.prefix + "-" + std::to_string(i), 2,
                  [&](HWND w, const std::string& name) { Save(run, w == page ? frame : w, name); });
    }
    plat::user::UserClick(GetDlgItem(frame, IDCANCEL));
  });
  result.initResult = sheet.initResult;
  // Taken after the sheet has closed, so these follow the faults found while picturing.
  for (std::string& f : plat::user::TakeUserFaults()) result.faults.push_back(std::move(f));
  return result;
}

}  // namespace sheetshot
