# The SMTP servers of the test suite (aiosmtpd, see smtp_server.py), in a
# folder of their own. Sourced by scripts/test.
#
# smtp_start DIR  makes a throwaway CA with certificates for "localhost" and
#                 for "mail.other.test", starts the servers in the background
#                 and exports:
#   TEST_SMTP_DIR              DIR: DIR/<server>/ holds what each one received
#   TEST_SMTP_CA_FILE          the CA that signed both certificates
#   TEST_SMTP_USER, TEST_SMTP_PASSWORD   the credentials the servers accept
#   TEST_SMTP_PLAIN_PORT       localhost, AUTH LOGIN "Username:"/"Password:",
#                              8BITMIME and SMTPUTF8, no TLS
#   TEST_SMTP_TLS_PORT         localhost, STARTTLS (certificate for localhost),
#                              AUTH only after TLS
#   TEST_SMTP_TLS_OTHER_PORT   like TLS, certificate for mail.other.test only
#   TEST_SMTP_NOTLS_HOST, TEST_SMTP_NOTLS_PORT   127.0.0.2, AUTH offered
#                              without TLS
#   TEST_SMTP_STOCK_PORT       aiosmtpd's own challenges "User Name\0"
#   TEST_SMTP_NOEHLO_PORT      refuses EHLO
#   TEST_SMTP_BADCHALLENGE_PORT  sends a LOGIN challenge that is not base64
# smtp_stop DIR   stops them and waits until the process is gone.

SMTP_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

smtp_make_certs() {
  local dir=$1
  mkdir -p "$dir"
  local key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  openssl req -x509 "${key[@]}" -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 7 \
    -subj "/CN=Blog test CA" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null || return 1
  local name dns
  for name in localhost other; do
    dns=$name
    [ "$name" = other ] && dns=mail.other.test
    openssl req -new "${key[@]}" -keyout "$dir/$name.key" -out "$dir/$name.csr" \
      -subj "/CN=$dns" 2>/dev/null || return 1
    printf 'subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' \
      "$dns" >"$dir/$name.ext"
    openssl x509 -req -in "$dir/$name.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
      -CAcreateserial -days 7 -extfile "$dir/$name.ext" -out "$dir/$name.pem" 2>/dev/null || return 1
  done
}

smtp_start() {
  local dir=$1
  mkdir -p "$dir"
  rm -f "$dir/ports"
  smtp_make_certs "$dir/certs" || { echo "smtp: could not make the test certificates" >&2; return 1; }
  local user=blog-mailer@localhost
  local password
  password=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  setsid /usr/bin/python3 "$SMTP_LIB_DIR/smtp_server.py" "$dir" "$user" "$password" \
    </dev/null >"$dir/stdout.log" 2>&1 &
  local i
  for i in $(seq 1 100); do
    [ -f "$dir/ports" ] && break
    if ! kill -0 $! 2>/dev/null; then
      echo "smtp: the test servers did not start:" >&2
      cat "$dir/stdout.log" >&2
      return 1
    fi
    sleep 0.1
  done
  [ -f "$dir/ports" ] || { echo "smtp: the test servers did not start in time" >&2; return 1; }

  local name port var
  while read -r name port; do
    var=TEST_SMTP_$(printf '%s' "$name" | tr '[:lower:]' '[:upper:]')_PORT
    export "$var=$port"
  done <"$dir/ports"
  export TEST_SMTP_DIR=$dir TEST_SMTP_CA_FILE=$dir/certs/ca.pem
  export TEST_SMTP_USER=$user TEST_SMTP_PASSWORD=$password
  export TEST_SMTP_NOTLS_HOST=127.0.0.2
}

smtp_stop() {
  local dir=$1 pid i
  [ -f "$dir/server.pid" ] || return 0
  pid=$(cat "$dir/server.pid")
  kill -TERM "$pid" 2>/dev/null || true
  # The server removes its pid file on the way out.
  for i in $(seq 1 100); do
    [ -f "$dir/server.pid" ] || return 0
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "smtp: the test servers in $dir did not stop" >&2
  return 1
}
