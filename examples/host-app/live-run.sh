#!/usr/bin/env bash
# Runs host-app --live in a real X window under Xvfb against the stand-in (CTest "host-app.live").
# Exits 77 (skipped) only where Xvfb is not installed. The run stops and starts the stand-in's
# broker (kept beside its run file) for its outage steps; the broker is started again at the
# end whatever happened.
# Usage: live-run.sh <host-app> <run.json> <screens folder>
set -euo pipefail
host=$1 runfile=$2 screens=$3
here=$(cd "$(dirname "$0")" && pwd)
broker_script=$here/../../scripts/broker
broker_dir=$(cd "$(dirname "$runfile")" && pwd)/broker
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "host-app.live: Xvfb is not installed (scripts/install-deps installs it); skipped"
  exit 77
fi
rm -rf "$screens"
mkdir -p "$screens"
# The web engine's sandbox cannot start as root; a test run has nothing else to protect it from.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
fi
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2
restart_broker() { "$broker_script" start --dir "$broker_dir" >/dev/null 2>&1 || true; }
trap restart_broker EXIT
xvfb-run -a -s "-screen 0 1200x1800x24 -nolisten tcp" \
  "$host" --run-file "$runfile" --screens "$screens" --live \
  --broker "$broker_script" --broker-dir "$broker_dir"
