#!/usr/bin/env bash
# Stops the sandbox's servers. Safe to run when nothing runs: it always
# exits 0 unless a server refuses to die even to SIGKILL.
set -uo pipefail

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

status=0

# Later services hook in here the same way they do in start.sh.
if [[ -f $TAVIK_REPO/scripts/sandbox/ftp.sh ]]; then
    bash "$TAVIK_REPO/scripts/sandbox/ftp.sh" stop || status=1
fi
# The server on the default port that a test may have left behind.
bash "$TAVIK_REPO/scripts/sandbox/firebird-padrao.sh" stop || status=1

stop_firebird() {
    local pidfile=$SB_RUN/firebird.pid pid
    if ! pid=$(sb_read_pid "$pidfile" "$FB_SERVER"); then
        rm -f "$pidfile"
        return 0
    fi
    sb_log "stopping Firebird (pid $pid)"
    kill -TERM "$pid" 2>/dev/null
    # SIGTERM now and then leaves the server running; do not wait forever.
    if ! sb_wait_gone "$pid" 5; then
        sb_log "Firebird ignored SIGTERM, sending SIGKILL"
        kill -KILL "$pid" 2>/dev/null
        sb_wait_gone "$pid" 5 || {
            sb_log "Firebird (pid $pid) is still running"
            return 1
        }
    fi
    wait "$pid" 2>/dev/null
    rm -f "$pidfile"
}

stop_mariadb() {
    local pidfile=$SB_RUN/mariadb.pid pid
    if ! pid=$(sb_read_pid "$pidfile" "$MY_SERVER"); then
        rm -f "$pidfile"
        return 0
    fi
    sb_log "stopping MariaDB (pid $pid)"
    # A clean shutdown first: it waits until the server has flushed.
    timeout 20 mariadb-admin --no-defaults --socket="$SB_MY_SOCKET" -uroot \
        shutdown >/dev/null 2>&1
    if ! sb_wait_gone "$pid" 10; then
        sb_log "MariaDB still up, sending SIGTERM"
        kill -TERM "$pid" 2>/dev/null
        if ! sb_wait_gone "$pid" 10; then
            kill -KILL "$pid" 2>/dev/null
            sb_wait_gone "$pid" 5 || {
                sb_log "MariaDB (pid $pid) is still running"
                return 1
            }
        fi
    fi
    wait "$pid" 2>/dev/null
    rm -f "$pidfile"
}

stop_firebird || status=1
stop_mariadb || status=1
exit "$status"
