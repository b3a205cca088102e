#!/usr/bin/env bash
# A second Firebird server of a running sandbox, on the workstation's
# default place: 127.0.0.1:3050, where a shop's config.ini reaches its own
# server as "127.0.0.1" or "localhost" and a path. Only the tests of a
# database on the local server start it, and stop it when they end:
#   firebird-padrao.sh start | stop
# Same SYSDBA password as the sandbox's server; its root and log are under
# $TAVIK_SANDBOX/firebird-padrao/.
set -euo pipefail

SB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$SB_DIR/lib.sh"

PORTA=3050
PASTA=$TAVIK_SANDBOX/firebird-padrao
PIDFILE=$SB_RUN/firebird-padrao.pid

para() {
    local pid
    if ! pid=$(sb_read_pid "$PIDFILE" "$FB_SERVER"); then
        rm -f "$PIDFILE"
        return 0
    fi
    kill -TERM "$pid" 2>/dev/null
    if ! sb_wait_gone "$pid" 5; then
        kill -KILL "$pid" 2>/dev/null
        sb_wait_gone "$pid" 5 || sb_die "Firebird on $PORTA (pid $pid) is still running"
    fi
    rm -f "$PIDFILE"
}

inicia() {
    [[ -f $SB_MARKER ]] || sb_die "no sandbox in $TAVIK_SANDBOX: run scripts/sandbox/start.sh first"
    para
    if sb_port_open "$PORTA"; then
        sb_die "127.0.0.1:$PORTA is taken by another program; the test needs it for its own server"
    fi
    rm -rf -- "$PASTA"
    mkdir -p "$PASTA"
    sb_fb_root "$PASTA/root" "$PORTA"
    local saida=$PASTA/firebird.out
    # Without -p: a port given there would make the server ignore the bind address.
    sb_spawn "$PIDFILE" "$saida" env FIREBIRD="$PASTA/root" "$FB_SERVER"
    local pid deadline=$((SECONDS + TAVIK_SANDBOX_TIMEOUT))
    pid=$(<"$PIDFILE")
    until sb_port_open "$PORTA"; do
        if ! sb_alive "$pid" || ((SECONDS >= deadline)); then
            sb_tail "$saida" "$FB_SYSTEM_LOG"
            para
            sb_die "Firebird did not come up on 127.0.0.1:$PORTA"
        fi
        sleep 0.1
    done
}

case ${1:-} in
    start) inicia ;;
    stop) para ;;
    *) sb_die "usage: $0 start|stop" ;;
esac
