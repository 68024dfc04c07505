# shellcheck shell=bash
# Starting a service that outlives its caller, and finding it again by its pid file (sourced by
# scripts/broker and scripts/devservice).
#
# run_detached CMD...: execs CMD in a session of its own holding none of the caller's
# descriptors but 0, 1 and 2. Use as `run_detached cmd ... </dev/null >>log 2>&1 &`; $! is then
# CMD's pid. A lock the caller holds (a serialised test run's) or CTest's output pipe would
# otherwise live on in the service, and a service a test left behind would hold them.
run_detached() {
  local fd
  for fd in "/proc/$BASHPID/fd/"*; do
    fd=${fd##*/}
    if ((fd > 2)); then
      eval "exec $fd>&-"
    fi
  done
  exec setsid "$@"
}

# detached_pid FILE WHAT: the pid in FILE when that process is alive and its command line still
# names WHAT (a recycled pid is not ours). A service in the middle of an exec as it starts (a
# node goes through env, erl, erlexec and beam) shows an empty command line for a moment: that
# is read again, for up to a second, not taken for a service gone.
detached_pid() {
  local file=$1 what=$2 pid cmd i
  [[ -f $file ]] || return 1
  pid=$(<"$file")
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || return 1
    cmd=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || return 1
    [[ -n $cmd ]] && break
    sleep 0.01
  done
  [[ $cmd == *"$what"* ]] || return 1
  echo "$pid"
}
