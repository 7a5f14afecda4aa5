#pragma once

#include "app/AppWindow.h"
#include "capture/CollectOptions.h"

namespace trawlbox {

// Runs an unattended collection in a normal main window (a person can watch): every address
// in turn through the same command path as the panel's buttons, messages and progress as
// lines on standard error, no box and no progress dialog, config.ini left alone. Returns the
// process's exit status: 0 when every page was captured without a failed item, else 1.
// Runs the GTK main loop itself.
int RunUnattended(const CollectOptions& collect, AppWindowOptions window);

}  // namespace trawlbox
