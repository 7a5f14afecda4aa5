// Keeps this process and the processes it starts from real-time thread scheduling.
#pragma once

namespace trawlbox {

// From here on no thread of this process, nor of any process it starts later, can make itself
// real-time (SCHED_RR or SCHED_FIFO): the real-time priority limit becomes 0 and, where the
// process has it (as root), the right to raise priorities (CAP_SYS_NICE) is given up, also for
// programs it executes. Threads that are real-time already stay so. Best effort: what the
// system refuses is left as it is. Call it before other threads start.
//
// Why: the browser engine makes its message threads real-time where it may. Its allocator's
// lock waits by spinning with sched_yield, which lets only other real-time threads run; when
// such a thread waits for a lock that an ordinary thread holds and the cores are busy, the
// holder gets only the kernel's small reserve for ordinary threads (5 % of each second), and
// the waiting thread burns its core for seconds.
void KeepOffRealTimeScheduling();

}  // namespace trawlbox
