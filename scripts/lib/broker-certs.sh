# Certificate helpers for scripts/broker (sourced, not run).
# broker_make_certs DIR: a CA and a server certificate for localhost / 127.0.0.1, kept when
# they already exist so a restarted broker serves the same chain.
# broker_make_ca DIR: a CA alone (tests use it as the "wrong" CA).

broker_make_ca() {
  local d=$1
  [[ -s $d/ca.crt && -s $d/ca.key ]] && return 0
  (
    umask 077
    openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 \
      -subj "/CN=Ovra Test CA $(openssl rand -hex 4)" \
      -addext "basicConstraints=critical,CA:TRUE" \
      -addext "keyUsage=critical,keyCertSign,cRLSign" \
      -keyout "$d/ca.key.tmp" -out "$d/ca.crt.tmp" >/dev/null 2>&1
    mv "$d/ca.key.tmp" "$d/ca.key"
    mv "$d/ca.crt.tmp" "$d/ca.crt"
    chmod 644 "$d/ca.crt"
  )
}

broker_make_certs() {
  local d=$1
  broker_make_ca "$d"
  [[ -s $d/server.crt && -s $d/server.key ]] && return 0
  (
    umask 077
    local ext=$d/server.ext
    cat >"$ext" <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
EXT
    openssl req -newkey rsa:2048 -nodes -sha256 -subj "/CN=localhost" \
      -keyout "$d/server.key.tmp" -out "$d/server.csr" >/dev/null 2>&1
    openssl x509 -req -in "$d/server.csr" -CA "$d/ca.crt" -CAkey "$d/ca.key" \
      -CAcreateserial -days 30 -sha256 -extfile "$ext" -out "$d/server.crt.tmp" >/dev/null 2>&1
    rm -f "$d/server.csr" "$ext"
    mv "$d/server.key.tmp" "$d/server.key"
    mv "$d/server.crt.tmp" "$d/server.crt"
    chmod 644 "$d/server.crt"
  )
}
