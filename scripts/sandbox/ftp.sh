#!/usr/bin/env bash
# The sandbox's FTP servers, standing in for the vendor's FTP server that
# Tranzel talks to. Two real implementations, both on 127.0.0.1 only:
#
#   pyftpdlib (Debian python3-pyftpdlib)  the default server
#   vsftpd    (Debian vsftpd)             the second implementation; skipped
#                                         with a warning when not installed
#
# Usage:
#   ftp.sh start   start both; append their settings to $TAVIK_SANDBOX/env.sh
#                  and write them to $TAVIK_SANDBOX/ftp.env as well
#   ftp.sh stop    stop both (always safe)
#   ftp.sh serve HOME PORT USER PASSWORD [BYTES_PER_SECOND]
#                  run one pyftpdlib server in the foreground (PORT 0 picks a
#                  free port); prints "PORT <n>" once it listens. Tests use it
#                  for private servers that they slow down, pause or kill;
#                  with TAVIK_FTP_SEM_REST=1 it refuses REST; with
#                  TAVIK_FTP_ENDERECO it listens on that address (another
#                  loopback one, behind scripts/sandbox/enlace-lento.py).
#
# Settings (environment, all optional):
#   TAVIK_FTP_PORT       pyftpdlib control port (2121); passive ports are the
#                        next 40 ports
#   TAVIK_FTP2_PORT      vsftpd control port (TAVIK_FTP_PORT + 50); passive
#                        ports are the next 40 ports
#   TAVIK_FTP_USER       pyftpdlib account (tavik)
#   TAVIK_FTP_PASSWORD   its password (sandbox-ftp-1)
#   TAVIK_FTP2_USER      vsftpd account, a system user made here (tavikftp)
#   TAVIK_FTP2_PASSWORD  its password (sandbox-ftp-2)
#
# Both servers also speak explicit FTP over TLS (AUTH TLS) on the same port,
# allowed but not required, so plain clients work as before. At start the
# sandbox makes a certificate authority of its own and, signed by it, a
# server certificate for the name "localhost" only (not for 127.0.0.1, so
# that a client connecting by address sees a name that does not match).
#
# Written to env.sh: TAVIK_FTP_HOST (host:port text as packages carry it),
# TAVIK_FTP_PORT, TAVIK_FTP_USER, TAVIK_FTP_PASSWORD, TAVIK_FTP_HOME (the
# folder the server shows as "/"), and the same with TAVIK_FTP2_ for vsftpd,
# plus TAVIK_FTP_LOG and TAVIK_FTP2_LOG (each server's log, one line per
# login: pyftpdlib's "USER '<name>' logged in.", vsftpd's "OK LOGIN"),
# TAVIK_FTP_SCRIPT (this script, for "serve"), TAVIK_FTP_CA (the
# authority's PEM file) and TAVIK_FTP_TLS_NAME ("localhost").
set -euo pipefail

SB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$SB_DIR/lib.sh"

PYTHON=/usr/bin/python3
VSFTPD=/usr/sbin/vsftpd
: "${TAVIK_FTP_PORT:=2121}"
: "${TAVIK_FTP2_PORT:=$((TAVIK_FTP_PORT + 50))}"
: "${TAVIK_FTP_USER:=tavik}"
: "${TAVIK_FTP_PASSWORD:=sandbox-ftp-1}"
: "${TAVIK_FTP2_USER:=tavikftp}"
: "${TAVIK_FTP2_PASSWORD:=sandbox-ftp-2}"

SB_FTP=$TAVIK_SANDBOX/ftp
SB_FTP2=$TAVIK_SANDBOX/vsftpd
SB_TLS=$TAVIK_SANDBOX/tls
PAM_SERVICE=tavik-vsftpd

# The pyftpdlib server. Arguments: home port user password [rate].
# Failed logins answer at once (the default makes a client wait 3 s).
read -r -d '' SERVIDOR_PY <<'PY' || true
import os
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

home, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
rate = int(sys.argv[5]) if len(sys.argv) > 5 else 0
pasv = (int(sys.argv[6]), int(sys.argv[7])) if len(sys.argv) > 7 else None

autorizador = DummyAuthorizer()
autorizador.add_user(user, password, home, perm="elradfmwMT")
# With a certificate, explicit TLS is offered beside plain FTP.
certificado = os.environ.get("TAVIK_FTP_TLS_CERT", "")
Base = TLS_FTPHandler if certificado else FTPHandler
class Tratador(Base):
    # The vendor's server takes names, user names and passwords as
    # Windows-1252 bytes, as the suite's programs send them.
    def decode(self, dados):
        return dados.decode("cp1252", self.unicode_errors)
# A client that starts the TLS handshake of a data connection as soon as it
# connects (curl does) would be taken for one that hung up: pyftpdlib closes a
# data connection that has something to read before the transfer command.
class DadosTls(TLS_DTPHandler):
    def readable(self):
        return True if self._ssl_accepting else super().readable()
if certificado:
    Tratador.dtp_handler = DadosTls
    Tratador.certfile = certificado
    Tratador.keyfile = os.environ["TAVIK_FTP_TLS_KEY"]
    Tratador.tls_control_required = False
    Tratador.tls_data_required = False
Tratador.authorizer = autorizador
Tratador.auth_failed_timeout = 0.05
Tratador.permit_foreign_addresses = False
Tratador.banner = "Tavik sandbox FTP"
# A server that cannot continue a file (REST refused), for the resume tests.
if os.environ.get("TAVIK_FTP_SEM_REST") == "1":
    Tratador.proto_cmds = {k: v for k, v in Base.proto_cmds.items() if k != "REST"}
if pasv:
    Tratador.passive_ports = list(range(pasv[0], pasv[1] + 1))
if rate > 0:
    class Lento(ThrottledDTPHandler):
        read_limit = rate
        write_limit = rate
    Tratador.dtp_handler = Lento
servidor = FTPServer((os.environ.get("TAVIK_FTP_ENDERECO", "127.0.0.1"), port), Tratador)
print("PORT %d" % servidor.address[1], flush=True)
servidor.serve_forever(handle_exit=True)
PY

check_port() {
    [[ $1 =~ ^[0-9]{1,5}$ ]] && (($1 >= 1 && $1 <= 65000)) || sb_die "not a port number: $1"
}

serve() {
    (($# >= 4)) || sb_die "usage: ftp.sh serve HOME PORT USER PASSWORD [BYTES_PER_SECOND [PASV_LO PASV_HI]]"
    [[ -d $1 ]] || sb_die "no such folder: $1"
    exec "$PYTHON" -u -c "$SERVIDOR_PY" "$@"
}

wait_listening() {
    local what=$1 pid=$2 port=$3 log=$4 i
    for ((i = 0; i < TAVIK_SANDBOX_TIMEOUT * 10; i++)); do
        sb_port_open "$port" && return 0
        if ! sb_alive "$pid"; then
            sb_tail "$log"
            sb_die "$what ended during start-up"
        fi
        sleep 0.1
    done
    sb_tail "$log"
    sb_die "$what did not come up on 127.0.0.1:$port"
}

# A system user for vsftpd, which logs in real accounts only. It cannot log
# in anywhere else: no shell, and the PAM service below serves vsftpd alone.
# The sandbox's certificate authority and the servers' certificate.
make_certificates() {
    rm -rf "$SB_TLS"
    mkdir -p "$SB_TLS"
    local ossl=(openssl req -new -newkey rsa:2048 -nodes -days 30)
    "${ossl[@]}" -x509 -subj "/CN=Tavik sandbox CA" -keyout "$SB_TLS/ca.key" \
        -out "$SB_TLS/ca.pem" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>"$SB_TLS/openssl.log" ||
        sb_die "openssl could not make the sandbox's authority"
    "${ossl[@]}" -subj "/CN=localhost" -keyout "$SB_TLS/servidor.key" \
        -out "$SB_TLS/servidor.csr" 2>>"$SB_TLS/openssl.log" ||
        sb_die "openssl could not make the server key"
    printf '%s\n' "subjectAltName=DNS:localhost" "basicConstraints=CA:FALSE" \
        "keyUsage=digitalSignature,keyEncipherment" "extendedKeyUsage=serverAuth" \
        >"$SB_TLS/servidor.ext"
    openssl x509 -req -in "$SB_TLS/servidor.csr" -CA "$SB_TLS/ca.pem" -CAkey "$SB_TLS/ca.key" \
        -CAcreateserial -days 30 -extfile "$SB_TLS/servidor.ext" \
        -out "$SB_TLS/servidor.pem" 2>>"$SB_TLS/openssl.log" ||
        sb_die "openssl could not sign the server certificate"
    chmod 600 "$SB_TLS/ca.key" "$SB_TLS/servidor.key"
}

prepare_vsftpd_account() {
    if ! id "$TAVIK_FTP2_USER" >/dev/null 2>&1; then
        sb_log "FTP: creating system user $TAVIK_FTP2_USER for vsftpd"
        useradd --system --no-create-home --home-dir / \
            --shell /usr/sbin/nologin "$TAVIK_FTP2_USER"
    fi
    # vsftpd enters the home folder before local_root; "/" always exists.
    usermod --home / "$TAVIK_FTP2_USER" >/dev/null 2>&1 || true
    printf '%s:%s\n' "$TAVIK_FTP2_USER" "$TAVIK_FTP2_PASSWORD" | chpasswd
    # Debian's own vsftpd service wants a login shell and delays failed
    # logins by 2 s; this one checks the password only.
    local pam=/etc/pam.d/$PAM_SERVICE
    if [[ ! -f $pam ]]; then
        printf '%s\n' "# Written by the Tavik sandbox (scripts/sandbox/ftp.sh)." \
            "auth required pam_unix.so nodelay" \
            "account required pam_unix.so" >"$pam"
    fi
}

start() {
    check_port "$TAVIK_FTP_PORT"
    check_port "$TAVIK_FTP2_PORT"
    [[ -x $PYTHON ]] || sb_die "$PYTHON missing"
    "$PYTHON" -c 'import pyftpdlib' 2>/dev/null ||
        sb_die "pyftpdlib missing: apt-get install python3-pyftpdlib"
    [[ -f $TAVIK_SANDBOX/env.sh ]] || sb_die "$TAVIK_SANDBOX/env.sh missing: start the sandbox first"
    stop
    local port
    for port in "$TAVIK_FTP_PORT" "$TAVIK_FTP2_PORT"; do
        ! sb_port_open "$port" || sb_die "127.0.0.1:$port is taken by another program"
    done
    mkdir -p "$SB_RUN" "$SB_FTP/home/www/arquivos/atualizacao"
    command -v openssl >/dev/null || sb_die "openssl missing: apt-get install openssl"
    "$PYTHON" -c 'import OpenSSL' 2>/dev/null ||
        sb_die "pyOpenSSL missing: apt-get install python3-openssl"
    make_certificates

    sb_log "FTP: pyftpdlib on 127.0.0.1:$TAVIK_FTP_PORT (plain, and TLS when asked)"
    sb_spawn "$SB_RUN/ftp.pid" "$SB_FTP/server.log" env TAVIK_FTP_TLS_CERT="$SB_TLS/servidor.pem" \
        TAVIK_FTP_TLS_KEY="$SB_TLS/servidor.key" "$PYTHON" -u -c "$SERVIDOR_PY" \
        "$SB_FTP/home" "$TAVIK_FTP_PORT" "$TAVIK_FTP_USER" "$TAVIK_FTP_PASSWORD" 0 \
        $((TAVIK_FTP_PORT + 1)) $((TAVIK_FTP_PORT + 40))
    wait_listening pyftpdlib "$(<"$SB_RUN/ftp.pid")" "$TAVIK_FTP_PORT" "$SB_FTP/server.log"

    local vars=(
        "TAVIK_FTP_SCRIPT=$SB_DIR/ftp.sh"
        "TAVIK_FTP_HOST=127.0.0.1:$TAVIK_FTP_PORT"
        "TAVIK_FTP_PORT=$TAVIK_FTP_PORT"
        "TAVIK_FTP_USER=$TAVIK_FTP_USER"
        "TAVIK_FTP_PASSWORD=$TAVIK_FTP_PASSWORD"
        "TAVIK_FTP_HOME=$SB_FTP/home"
        "TAVIK_FTP_CA=$SB_TLS/ca.pem"
        "TAVIK_FTP_TLS_NAME=localhost"
        "TAVIK_FTP_LOG=$SB_FTP/server.log"
    )

    if [[ -x $VSFTPD ]]; then
        prepare_vsftpd_account
        mkdir -p "$SB_FTP2/home/www/arquivos/atualizacao" "$SB_FTP2/empty"
        chmod 755 "$SB_FTP2" "$SB_FTP2/empty"
        chown -R "$TAVIK_FTP2_USER" "$SB_FTP2/home"
        cat >"$SB_FTP2/vsftpd.conf" <<EOF
listen=YES
listen_ipv6=NO
background=NO
listen_address=127.0.0.1
listen_port=$TAVIK_FTP2_PORT
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
chroot_local_user=YES
allow_writeable_chroot=YES
local_root=$SB_FTP2/home
secure_chroot_dir=$SB_FTP2/empty
pam_service_name=$PAM_SERVICE
userlist_enable=NO
seccomp_sandbox=NO
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=$((TAVIK_FTP2_PORT + 1))
pasv_max_port=$((TAVIK_FTP2_PORT + 40))
port_enable=YES
connect_from_port_20=NO
xferlog_enable=YES
dual_log_enable=NO
vsftpd_log_file=$SB_FTP2/vsftpd.log
ftpd_banner=Tavik sandbox vsftpd
delay_failed_login=0
ssl_enable=YES
rsa_cert_file=$SB_TLS/servidor.pem
rsa_private_key_file=$SB_TLS/servidor.key
allow_anon_ssl=NO
force_local_logins_ssl=NO
force_local_data_ssl=NO
require_ssl_reuse=NO
ssl_ciphers=HIGH
ssl_tlsv1=YES
ssl_sslv2=NO
ssl_sslv3=NO
EOF
        sb_log "FTP: vsftpd on 127.0.0.1:$TAVIK_FTP2_PORT (plain, and TLS when asked)"
        sb_spawn "$SB_RUN/vsftpd.pid" "$SB_FTP2/server.log" "$VSFTPD" "$SB_FTP2/vsftpd.conf"
        wait_listening vsftpd "$(<"$SB_RUN/vsftpd.pid")" "$TAVIK_FTP2_PORT" "$SB_FTP2/server.log"
        vars+=(
            "TAVIK_FTP2_HOST=127.0.0.1:$TAVIK_FTP2_PORT"
            "TAVIK_FTP2_PORT=$TAVIK_FTP2_PORT"
            "TAVIK_FTP2_USER=$TAVIK_FTP2_USER"
            "TAVIK_FTP2_PASSWORD=$TAVIK_FTP2_PASSWORD"
            "TAVIK_FTP2_HOME=$SB_FTP2/home"
            "TAVIK_FTP2_LOG=$SB_FTP2/vsftpd.log"
        )
    else
        sb_log "FTP: WARNING: $VSFTPD not installed (apt-get install vsftpd); only pyftpdlib runs"
    fi

    local pair
    {
        echo "# Written by scripts/sandbox/ftp.sh: the sandbox's FTP servers."
        for pair in "${vars[@]}"; do
            printf 'export %s=%q\n' "${pair%%=*}" "${pair#*=}"
        done
    } >"$TAVIK_SANDBOX/ftp.env"
    # env.sh gets the same lines once; a restart replaces the old ones.
    sed -i '/^# Written by scripts\/sandbox\/ftp.sh/d; /^export TAVIK_FTP/d' "$TAVIK_SANDBOX/env.sh"
    cat "$TAVIK_SANDBOX/ftp.env" >>"$TAVIK_SANDBOX/env.sh"
}

stop_one() {
    local pidfile=$1 exe=$2 what=$3 pid
    if ! pid=$(sb_read_pid "$pidfile" "$exe"); then
        rm -f "$pidfile"
        return 0
    fi
    sb_log "stopping $what (pid $pid)"
    kill -TERM "$pid" 2>/dev/null
    if ! sb_wait_gone "$pid" 5; then
        kill -KILL "$pid" 2>/dev/null
        sb_wait_gone "$pid" 5 || {
            sb_log "$what (pid $pid) is still running"
            return 1
        }
    fi
    rm -f "$pidfile"
}

stop() {
    local status=0
    stop_one "$SB_RUN/ftp.pid" "$(realpath "$PYTHON")" pyftpdlib || status=1
    stop_one "$SB_RUN/vsftpd.pid" "$VSFTPD" vsftpd || status=1
    return "$status"
}

case ${1:-} in
    start) start ;;
    stop) stop ;;
    serve)
        shift
        serve "$@"
        ;;
    *) sb_die "usage: ftp.sh start|stop|serve HOME PORT USER PASSWORD [BYTES_PER_SECOND]" ;;
esac
