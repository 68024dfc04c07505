# shellcheck shell=bash
# Starting a service that outlives its caller (sourced by scripts/broker and scripts/devservice).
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
