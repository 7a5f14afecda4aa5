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
