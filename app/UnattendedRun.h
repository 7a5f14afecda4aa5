#pragma once

#include "app/frame/AppWindow.h"
#include "capture/collect/CollectOptions.h"

namespace trawlbox {

// Runs an unattended collection in normal main windows (a person can watch), one per page
// captured at the same time (--jobs), all with the same browser profile: every
// address through the same command path as the panel's buttons, messages and progress as
// lines on standard error, no box, no save dialog (downloads a page starts are refused with a
// line) and no progress dialog, config.ini left alone. A window or view of the run closed by
// its person ends its lane (BatchCollector::LaneGone). SIGINT and SIGTERM stop the run within
// about 5 s (see BatchCollector::Stop); a second one ends the process at once.
// Returns the process's exit status: 0 when every page was captured without a failed item
// or skipped, 1 otherwise, 2 when the archive or report cannot be opened, 128 + the signal
// after a stop. Runs the GTK main loop itself.
int RunUnattended(const CollectOptions& collect, AppWindowOptions window);

// Sets up the run's output (RunOutput on standard error, at the options' verbosity); unless
// -v, the browser engine's own warnings are kept out of it from here on, for this process and
// every process it starts. Before GTK starts (the process has one thread then); RunUnattended
// calls it when it was not called.
void StartRunOutput(const CollectOptions& collect);

}  // namespace trawlbox
