// The status-monitor stand-in's script: one step per line, read from
// "statusmon.txt" in the program's working folder.
//   mode TEXT       write the warning mode text ("PerDoc", ...)
//   busy N          set dwMonitorBusy
//   keep N          set dwKeepLastStatus
//   ready           set dwWarningProgramReady
//   answer N [MS]   wait (up to MS, default 10000) for a life-warning
//                   request, show it, answer N and clear the request
//   sleep MS        wait on the machine clock
//   hold            take the mutex and keep it
//   release         let it go
//   die             end at once (a held mutex is abandoned)
//   exit N          end with code N
// Blank lines and lines starting with '#' are skipped.
#pragma once

#include <string>
#include <vector>

namespace statusmon {

struct Step {
  std::string verb;
  std::string text;  // the rest of the line (mode)
  unsigned long a = 0, b = 0;
};

// False with the line number of the first step it does not know.
bool ParseScript(const std::string& text, std::vector<Step>* steps, size_t* badLine);

}  // namespace statusmon
