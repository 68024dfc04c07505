# shellcheck shell=bash disable=SC2154  # $dir, $json, ... are scripts/broker's
# The clustered backend of scripts/broker (sourced, not run): two ejabberd nodes with their
# MQTT module on loopback TLS, joined in one cluster. The service logs in on node b, the
# visitors on node a, so every message between them crosses the cluster.
#
# Everything runs from DIR and is stopped by its own pid: a private epmd on a port of its own
# (never the machine's 4369), the nodes started with erl, the accounts registered and the join
# made by one short-lived hidden node. ejabberdctl is never used: its stop kills every epmd and
# beam of the machine.
#
# Uses scripts/broker's $dir, $visitors, $json and its helpers pick_port, port_free,
# make_accounts and detached_pid (lib/detached.sh); writes DIR/broker.json (visitors' node as
# "port", the service's as "servicePort") and DIR/node-a/run.json, DIR/node-b/run.json (one
# node each).

cluster_nodes=(a b)
cluster_host=localhost

cluster_erl_libs() {
  local ebin
  for ebin in /usr/lib/*/ejabberd-*/ebin; do
    if [[ -d $ebin ]]; then
      dirname "$(dirname "$ebin")"
      return 0
    fi
  done
  echo "broker: ejabberd is not installed (scripts/install-deps)" >&2
  return 1
}

# The environment of every Erlang process of this DIR: our epmd, our cookie (HOME), no
# crash dumps. An array, not a function: a function sent to the background would leave its
# subshell's pid in $!, not the node's.
cluster_envs() {
  envs=(HOME="$dir/erlang" ERL_EPMD_PORT="$(<"$dir/epmd.port")" ERL_EPMD_ADDRESS=127.0.0.1
    ERL_CRASH_DUMP_BYTES=0 ERL_LIBS="$erl_libs")
}
cluster_env() {
  local -a envs
  cluster_envs
  env "${envs[@]}" "$@"
}

cluster_epmd_pid() {
  [[ -s $dir/epmd.port ]] || return 1
  detached_pid "$dir/epmd.pid" "-port $(<"$dir/epmd.port")"
}
cluster_node_pid() { detached_pid "$dir/node-$1/erl.pid" "$dir/node-$1/mnesia"; }

cluster_running() {
  local n
  cluster_epmd_pid >/dev/null || return 1
  for n in "${cluster_nodes[@]}"; do cluster_node_pid "$n" >/dev/null || return 1; done
}

cluster_port_of() { cat "$dir/node-$1/port"; }

cluster_pick_ports() {
  local n
  [[ -s $dir/epmd.port ]] || pick_port >"$dir/epmd.port"
  for n in "${cluster_nodes[@]}"; do
    mkdir -p "$dir/node-$n"
    [[ -s $dir/node-$n/port ]] || pick_port >"$dir/node-$n/port"
  done
  # Two picks may collide; a restart keeps what it had.
  if [[ $(cat "$dir/epmd.port" "$dir/node-a/port" "$dir/node-b/port" | sort -u | wc -l) -ne 3 ]]; then
    rm -f "$dir/epmd.port" "$dir"/node-*/port
    cluster_pick_ports
  fi
}

# The same ACL as the mosquitto backend: the service everything, a visitor reads its own
# topics and writes the gateways. A refused subscription is answered 0x8F.
cluster_write_conf() {
  local n=$1
  cat >"$dir/node-$n/ejabberd.yml" <<CONF
hosts:
  - $cluster_host
loglevel: info
log_rotate_count: 0
hide_sensitive_log_data: true
certfiles:
  - $dir/server.crt
  - $dir/server.key
ca_file: $dir/ca.crt
acme:
  auto: false
auth_method: internal
# Hashing 257 accounts would cost seconds; the database lives in DIR beside creds.txt.
auth_password_format: plain
acl:
  service:
    user: ovra-service
access_rules:
  service_only:
    allow: service
  signed_in:
    allow: all
listen:
  -
    port: $(cluster_port_of "$n")
    ip: "127.0.0.1"
    module: mod_mqtt
    backlog: 1000
    tls: true
modules:
  mod_mqtt:
    access_subscribe:
      "user/%u": signed_in
      "user/%u/#": signed_in
      "group/%u/#": signed_in
      "#": service_only
    access_publish:
      "gateway/#": signed_in
      "#": service_only
CONF
}

cluster_start_epmd() {
  cluster_epmd_pid >/dev/null && return 0
  local p
  p=$(<"$dir/epmd.port")
  port_free "$p" || { rm -f "$dir/epmd.port"; cluster_pick_ports; p=$(<"$dir/epmd.port"); }
  run_detached epmd -port "$p" -address 127.0.0.1 </dev/null >>"$dir/epmd.out" 2>&1 &
  echo $! >"$dir/epmd.pid"
  local i
  for ((i = 0; i < 50; i++)); do
    cluster_env epmd -names >/dev/null 2>&1 && cluster_epmd_pid >/dev/null && return 0
    sleep 0.1
  done
  echo "broker: epmd did not start on port $p; see $dir/epmd.out" >&2
  return 1
}

# Starts node N from an empty database: accounts and membership are made anew by the join.
cluster_start_node() {
  local n=$1 home=$dir/node-$1
  cluster_node_pid "$n" >/dev/null && return 0
  cluster_write_conf "$n"
  rm -rf "$home/mnesia"
  : >>"$home/ejabberd.log"
  # No busy-waiting schedulers: on a small machine they would take the CPU the tests need.
  (
    cd "$home" || exit 1
    umask 077
    local -a envs
    cluster_envs
    run_detached env "${envs[@]}" EJABBERD_CONFIG_PATH="$home/ejabberd.yml" \
      EJABBERD_LOG_PATH="$home/ejabberd.log" EJABBERD_PID_PATH="$home/ejabberd.pid" erl \
      -sname "ovra-$n@$cluster_host" -noinput -start_epmd false \
      -kernel inet_dist_use_interface '{127,0,0,1}' \
      +sbwt none +sbwtdcpu none +sbwtdio none \
      -mnesia dir "\"$home/mnesia\"" -s ejabberd </dev/null >>"$home/erl.out" 2>&1 &
    echo $! >"$home/erl.pid"
  )
}

cluster_accepts_tls() {
  timeout 3 openssl s_client -connect "127.0.0.1:$1" -CAfile "$dir/ca.crt" \
    -verify_return_error -verify_hostname localhost </dev/null >/dev/null 2>&1
}

# Waits until every node accepts TLS on its MQTT port (or one of them died).
cluster_wait_ready() {
  local i n ready
  for ((i = 0; i < 300; i++)); do
    ready=1
    for n in "${cluster_nodes[@]}"; do
      if ! cluster_node_pid "$n" >/dev/null; then
        echo "broker: node $n exited; see $dir/node-$n/erl.out" >&2
        tail -n 20 "$dir/node-$n/erl.out" >&2 2>/dev/null || true
        return 1
      fi
      cluster_accepts_tls "$(cluster_port_of "$n")" || { ready=0; break; }
    done
    ((ready)) && return 0
    sleep 0.1
  done
  echo "broker: the cluster did not accept TLS in time" >&2
  return 1
}

# One hidden node registers every account of creds.txt on a (read there, never on a command
# line), joins b to a (b takes a copy of a's tables), then checks that both nodes see both.
cluster_join_and_register() {
  local out
  out=$(cluster_env erl -sname "ovra-ctl-$$@$cluster_host" -hidden -noinput -start_epmd false \
    -kernel inet_dist_use_interface '{127,0,0,1}' -eval '
      [A, B] = [list_to_atom("ovra-" ++ N ++ "@'"$cluster_host"'") || N <- ["a", "b"]],
      {ok, Creds} = file:read_file("'"$dir/creds.txt"'"),
      Host = <<"'"$cluster_host"'">>,
      Register = fun(Line) ->
          [User, Pass] = binary:split(Line, <<" ">>),
          case rpc:call(A, ejabberd_auth, try_register, [User, Host, Pass], 60000) of
            ok -> ok;
            {error, exists} -> rpc:call(A, ejabberd_auth, set_password, [User, Host, Pass]);
            Other -> Other
          end
        end,
      Registered = lists:usort([Register(L) || L <- binary:split(Creds, <<"\n">>, [global, trim_all])]),
      Joined = rpc:call(B, ejabberd_cluster, join, [A], 60000),
      Nodes = [lists:sort(rpc:call(N, ejabberd_cluster, get_nodes, [])) || N <- [A, B]],
      io:format("join ~w registered ~w nodes ~w~n", [Joined, Registered, Nodes]),
      halt(0).' 2>&1) || true
  echo "$out" >>"$dir/cluster.out"
  if [[ $out != *"join ok registered [ok] nodes [['ovra-a@$cluster_host','ovra-b@$cluster_host'],['ovra-a@$cluster_host','ovra-b@$cluster_host']]"* ]]; then
    echo "broker: the cluster join or the accounts failed: $out" >&2
    return 1
  fi
}

cluster_write_json() {
  local a b pa pb
  a=$(cluster_port_of a)
  b=$(cluster_port_of b)
  pa=$(cluster_node_pid a)
  pb=$(cluster_node_pid b)
  umask 077
  jq -n --arg host 127.0.0.1 --argjson port "$a" --argjson servicePort "$b" \
    --arg ca "$dir/ca.crt" --argjson pid "$pa" --argjson pidB "$pb" \
    --argjson epmd "$(<"$dir/epmd.port")" --rawfile creds "$dir/creds.txt" '
    ($creds | split("\n") | map(select(length > 0) | split(" "))) as $rows
    | {host: $host, port: $port, caFile: $ca, pid: $pid, backend: "cluster",
       servicePort: $servicePort,
       nodes: [{name: "ovra-a@localhost", port: $port, pid: $pid, role: "visitors"},
               {name: "ovra-b@localhost", port: $servicePort, pid: $pidB, role: "service"}],
       epmdPort: $epmd,
       service: {username: $rows[0][0], password: $rows[0][1]},
       visitors: [$rows[1:][] | {username: .[0], password: .[1]}]}' >"$json.tmp"
  mv "$json.tmp" "$json"
  local n
  for n in "${cluster_nodes[@]}"; do
    jq -n --arg node "ovra-$n@localhost" --argjson port "$(cluster_port_of "$n")" \
      --argjson pid "$(cluster_node_pid "$n")" --arg log "$dir/node-$n/ejabberd.log" \
      '{node: $node, host: "127.0.0.1", port: $port, pid: $pid, log: $log}' \
      >"$dir/node-$n/run.json.tmp"
    mv "$dir/node-$n/run.json.tmp" "$dir/node-$n/run.json"
  done
}

cluster_start() {
  erl_libs=$(cluster_erl_libs) || return 1
  local tool
  for tool in erl epmd; do
    command -v "$tool" >/dev/null || { echo "broker: $tool is not installed" >&2; return 1; }
  done
  echo cluster >"$dir/backend"
  if cluster_running && [[ -s $json ]]; then
    echo "broker: already running (cluster)"
    cluster_summary
    return 0
  fi
  broker_make_certs "$dir"
  make_accounts
  mkdir -p "$dir/erlang"
  if [[ ! -s $dir/erlang/.erlang.cookie ]]; then
    (umask 077 && openssl rand -hex 24 >"$dir/erlang/.erlang.cookie")
  fi
  chmod 400 "$dir/erlang/.erlang.cookie"
  cluster_pick_ports
  local n
  for n in "${cluster_nodes[@]}"; do
    port_free "$(cluster_port_of "$n")" || cluster_node_pid "$n" >/dev/null ||
      pick_port >"$dir/node-$n/port"
  done
  : >"$dir/cluster.out"
  if cluster_start_epmd && { for n in "${cluster_nodes[@]}"; do cluster_start_node "$n"; done; } &&
    cluster_wait_ready && cluster_join_and_register && cluster_wait_ready; then
    cluster_write_json
    cluster_summary
    return 0
  fi
  cluster_stop KILL
  return 1
}

cluster_summary() {
  echo "port $(cluster_port_of a)"
  echo "service port $(cluster_port_of b)"
  echo "ca $dir/ca.crt"
  echo "json $json"
}

# Nodes first (a TERM lets a node leave in order; a node that takes too long is killed), then
# our epmd.
cluster_stop() {
  local signal=$1 n pid i
  local -a pids=()
  for n in "${cluster_nodes[@]}"; do
    if pid=$(cluster_node_pid "$n"); then
      kill "-$signal" "$pid" 2>/dev/null || true
      pids+=("$pid")
    fi
  done
  for pid in "${pids[@]}"; do
    for ((i = 0; i < 100; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  if pid=$(cluster_epmd_pid); then
    kill -TERM "$pid" 2>/dev/null || true
  fi
  # The databases hold the accounts' passwords; a start makes them anew.
  rm -rf "$dir/epmd.pid" "$dir"/node-*/erl.pid "$dir"/node-*/mnesia
  return 0
}
