# start_jack WORKDIR: starts a JACK server of this run's own on the dummy driver (48000 Hz,
# 256-frame periods) as JACK_DEFAULT_SERVER names it, sets jackpid, and waits until it answers.
# Synchronous (-S) with a long client timeout: a client the busy machine schedules late delays
# the dummy driver instead of making the cycle an xrun that drops audio. JACK serves only a few
# servers per machine at once; while other test runs hold them all, it tries again for a while.
# Sourced by the live tests.
start_jack() {
  local work=$1
  for _ in $(seq 30); do
    jackd -n "$JACK_DEFAULT_SERVER" -S -t 5000 -r -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jackpid=$!
    for _ in $(seq 100); do
      jack_lsp >/dev/null 2>&1 && return 0
      kill -0 "$jackpid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$jackpid" 2>/dev/null || true
    wait "$jackpid" 2>/dev/null || true
    jackpid=""
    grep -q "Too many servers already active" "$work/jackd.log" || break
    sleep 1
  done
  echo "FAIL: the JACK server did not start:"
  cat "$work/jackd.log"
  exit 1
}
