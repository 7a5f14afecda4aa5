# Helpers of the worker benchmarks (sourced).

# Starts the loopback fixture server with every answer held <delay ms>; sets server_pid and
# base ("http://127.0.0.1:<port>").
start_fixture_server() {  # work folder, delay ms
  python3 "$root/tests/support/fixture_http_server.py" --delay-ms "$2" >"$1/server.out" &
  server_pid=$!
  for _ in $(seq 50); do grep -qs PORT "$1/server.out" && break; sleep 0.1; done
  base="http://127.0.0.1:$(awk '/PORT/ {print $2}' "$1/server.out")"
}

# Runs the command and prints its wall-clock seconds (its own output goes where it is sent).
seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# The median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}

# CPU time of a process tree. cpu_tree_start <name> makes a CPU accounting group of its own
# (cgroup v1 cpuacct or v2, when this user may make one) and sets cpu_group; a process started
# with `cpu_tree_exec <command...>` runs in it with everything it starts. cpu_tree_seconds
# waits up to 10 s for the group's processes to end, prints the CPU seconds they used and
# removes the group. Without a group, cpu_tree_exec runs the command as it is and the polled
# figure of cpu_tree_poll (the summed utime + stime of the tree below a process, as last
# seen) is used instead.
cpu_tree_start() {
  cpu_group=
  local base
  for base in /sys/fs/cgroup/cpuacct /sys/fs/cgroup; do
    if [[ -w $base && ( -f $base/cpuacct.usage || -f $base/cgroup.controllers ) ]] &&
      mkdir "$base/trawlbox-bench-$$-$1" 2>/dev/null; then
      cpu_group=$base/trawlbox-bench-$$-$1
      return 0
    fi
  done
  declare -gA cpu_seen=()
}
cpu_tree_exec() {
  [[ -n $cpu_group ]] && echo "$BASHPID" > "$cpu_group/cgroup.procs"
  exec "$@"
}
# cpu_tree_poll <pid>: remembers the CPU ticks of every process of the tree (fallback only).
cpu_tree_poll() {
  [[ -n $cpu_group ]] && return 0
  local pid=$1 child ticks
  ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo "")
  [[ -n $ticks ]] && cpu_seen[$pid]=$ticks
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do cpu_tree_poll "$child"; done
}
cpu_tree_seconds() {
  if [[ -z $cpu_group ]]; then
    local total=0 pid
    for pid in "${!cpu_seen[@]}"; do total=$((total + cpu_seen[$pid])); done
    echo "$total / $(getconf CLK_TCK)" | bc -l
    return 0
  fi
  for _ in $(seq 50); do [[ -z $(cat "$cpu_group/cgroup.procs") ]] && break; sleep 0.2; done
  if [[ -f $cpu_group/cpuacct.usage ]]; then
    echo "$(cat "$cpu_group/cpuacct.usage") / 1000000000" | bc -l
  else
    echo "$(awk '/^usage_usec/ {print $2}' "$cpu_group/cpu.stat") / 1000000" | bc -l
  fi
  rmdir "$cpu_group" 2>/dev/null || true
}
# The CPU seconds a process has used so far (for the display server, outside the tree).
process_cpu_seconds() {
  echo "$(awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0) / $(getconf CLK_TCK)" | bc -l
}
