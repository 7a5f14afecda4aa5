// Keeps this process and the processes it starts from real-time thread scheduling.
#include "base/RealTimeScheduling.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace trawlbox {

void KeepOffRealTimeScheduling() {
  // Without CAP_SYS_NICE, a thread may become real-time only up to this limit; 0 allows none.
  // Lowering both limits needs no privilege, and the processes started later inherit them.
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_RTPRIO, &none);

  // Root (or a program given CAP_SYS_NICE) is not held by that limit. The capability leaves
  // the bounding set first: a program root executes gets back every capability of that set.
  // Refused without CAP_SETPCAP, where the process holds no capability to give up anyway.
  ::prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, sets) != 0) return;
  const unsigned word = CAP_SYS_NICE / 32;
  const __u32 bit = 1u << (CAP_SYS_NICE % 32);
  if (((sets[word].permitted | sets[word].effective | sets[word].inheritable) & bit) == 0) return;
  sets[word].effective &= ~bit;
  sets[word].permitted &= ~bit;
  sets[word].inheritable &= ~bit;
  ::syscall(SYS_capset, &header, sets);
}

}  // namespace trawlbox
