#pragma once

#include <functional>

namespace trawlbox {

// True on the thread that runs GTK: the thread that started the program (static
// initialisation runs there), which owns the default main context's loop.
bool IsGtkThread();

// Runs `call` on the GTK thread and returns after it has run. On the GTK thread itself the
// call runs at once; from any other thread it is handed to the default main context and the
// caller waits. The main loop (or a modal dialog's loop) must be running for it to return.
void RunOnGtkThreadAndWait(const std::function<void()>& call);

// Runs `call` on the GTK thread from the default main context's loop after `milliseconds`
// (0: as soon as the loop gets to it), never inside this call. Any thread.
void RunOnMainLoopAfter(int milliseconds, std::function<void()> call);

}  // namespace trawlbox
