#!/usr/bin/env bash
# Starts a throwaway sandbox: a Firebird 3 SuperServer holding the local
# fixture database and a MariaDB server holding the vendor registry, both
# on 127.0.0.1 only, with credentials chosen here. Writes
# $TAVIK_SANDBOX/env.sh for tests and tools to source.
#
# Settings (environment, all optional):
#   TAVIK_SANDBOX          folder, wiped on every start (default: <repo>/sandbox)
#   TAVIK_FB_PORT          Firebird port (3051)
#   TAVIK_FB_PASSWORD      SYSDBA password (sandbox-fb-1)
#   TAVIK_MY_PORT          MariaDB port (3307)
#   TAVIK_MY_PASSWORD      password of the MariaDB user "tavik" (sandbox-my-1)
#   TAVIK_SANDBOX_TIMEOUT  seconds a server may take to come up (30)
set -euo pipefail

SB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$SB_DIR/lib.sh"

started_at=$EPOCHREALTIME

[[ $EUID -eq 0 ]] || sb_die "run as root: the servers' lock and log folders belong to root"
[[ -x $FB_SERVER ]] || sb_die "$FB_SERVER missing: run scripts/install-deps.sh"
[[ -x $MY_SERVER ]] || sb_die "$MY_SERVER missing: run scripts/install-deps.sh"
for port in "$TAVIK_FB_PORT" "$TAVIK_MY_PORT"; do
    if ! [[ $port =~ ^[0-9]{1,5}$ ]] || ((port < 1 || port > 65535)); then
        sb_die "not a port number: $port"
    fi
done

# A sandbox left running in this folder goes first.
bash "$SB_DIR/stop.sh"

for port in "$TAVIK_FB_PORT" "$TAVIK_MY_PORT"; do
    if sb_port_open "$port"; then
        sb_die "127.0.0.1:$port is taken by another program (a sandbox started from another folder?)"
    fi
done

# The folder is wiped, so refuse anything that does not look like a sandbox.
case $TAVIK_SANDBOX in
    / | "$TAVIK_REPO" | "${HOME:-/root}" | /root | /tmp)
        sb_die "refusing to use $TAVIK_SANDBOX as the sandbox folder" ;;
esac
[[ $TAVIK_REPO/ != "$TAVIK_SANDBOX"/* ]] || sb_die "the sandbox cannot hold the repository"
if [[ -d $TAVIK_SANDBOX && ! -f $SB_MARKER ]] &&
    [[ -n $(ls -A "$TAVIK_SANDBOX") ]]; then
    sb_die "$TAVIK_SANDBOX is not empty and was not made by this script; not wiping it"
fi
rm -rf -- "$TAVIK_SANDBOX"
mkdir -p "$SB_RUN" "$SB_FB_DATA" "$SB_MY"
echo "Throwaway test sandbox: scripts/sandbox/start.sh wipes this folder." >"$SB_MARKER"

# Whatever fails from here on, leave no half-started server behind.
on_failure() {
    local rc=$?
    trap - EXIT
    if ((rc != 0)); then
        sb_log "start failed; stopping what was started"
        bash "$SB_DIR/stop.sh" || true
    fi
    exit "$rc"
}
trap on_failure EXIT

wait_for() {
    local what=$1 pid=$2 probe=$3
    shift 3
    local deadline=$((SECONDS + TAVIK_SANDBOX_TIMEOUT))
    while ! $probe; do
        if ! sb_alive "$pid"; then
            sb_tail "$@"
            sb_die "$what ended during start-up"
        fi
        if ((SECONDS >= deadline)); then
            sb_tail "$@"
            sb_die "$what did not come up within $TAVIK_SANDBOX_TIMEOUT s"
        fi
        sleep 0.1
    done
}

# ---------------------------------------------------------------- Firebird
sb_log "Firebird: preparing $SB_FB_ROOT"
sb_fb_root "$SB_FB_ROOT" "$TAVIK_FB_PORT"

fb_out=$SB_FB/firebird.out
sb_log "Firebird: starting on 127.0.0.1:$TAVIK_FB_PORT"
# Without -p: a port given there would make the server ignore the bind address.
sb_spawn "$SB_RUN/firebird.pid" "$fb_out" env FIREBIRD="$SB_FB_ROOT" "$FB_SERVER"
fb_pid=$(<"$SB_RUN/firebird.pid")
fb_listening() { sb_port_open "$TAVIK_FB_PORT"; }
wait_for Firebird "$fb_pid" fb_listening "$fb_out" "$FB_SYSTEM_LOG"

fb_conn=127.0.0.1/$TAVIK_FB_PORT:$SB_FB_DATABASE
sb_log "Firebird: creating $SB_FB_DATABASE"
fb_isql() {
    isql-fb -q -b -ch UTF8 -user SYSDBA -password "$TAVIK_FB_PASSWORD" "$@"
}
# The credentials go inside the statement: isql would paste -password into
# it between double quotes, which breaks on a password holding one.
echo "CREATE DATABASE '$(sb_sql_fb "$fb_conn")' USER 'SYSDBA'" \
    "PASSWORD '$(sb_sql_fb "$TAVIK_FB_PASSWORD")'" \
    "PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;" |
    isql-fb -q -b -ch UTF8 || {
    sb_tail "$fb_out" "$FB_SYSTEM_LOG"
    sb_die "could not create the Firebird database"
}
fb_isql -i "$TAVIK_REPO/tests/fixtures/firebird/schema.sql" "$fb_conn" ||
    sb_die "could not load tests/fixtures/firebird/schema.sql"

# ----------------------------------------------------------------- MariaDB
my_log=$SB_MY/mariadbd.err
sb_log "MariaDB: initialising $SB_MY_DATA"
# Temporary tables stay in the sandbox: two sandboxes initialising at once
# in the shared /tmp can trip over each other's files.
mkdir -p "$SB_MY/tmp"
mariadb-install-db --no-defaults --user=root --datadir="$SB_MY_DATA" \
    --tmpdir="$SB_MY/tmp" \
    --auth-root-authentication-method=normal --skip-test-db \
    >"$SB_MY/install.log" 2>&1 || {
    sb_tail "$SB_MY/install.log"
    sb_die "mariadb-install-db failed"
}

sb_log "MariaDB: starting on 127.0.0.1:$TAVIK_MY_PORT"
sb_spawn "$SB_RUN/mariadb.pid" "$SB_MY/mariadbd.out" "$MY_SERVER" --no-defaults \
    --user=root --datadir="$SB_MY_DATA" --socket="$SB_MY_SOCKET" \
    --port="$TAVIK_MY_PORT" --bind-address=127.0.0.1 --skip-name-resolve \
    --character-set-server=utf8mb4 --pid-file="$SB_MY/mariadbd.pid" \
    --tmpdir="$SB_MY/tmp" --log-error="$my_log"
my_pid=$(<"$SB_RUN/mariadb.pid")
my_root() { mariadb --no-defaults --socket="$SB_MY_SOCKET" -uroot "$@"; }
my_ready() {
    mariadb-admin --no-defaults --socket="$SB_MY_SOCKET" -uroot ping >/dev/null 2>&1
}
wait_for MariaDB "$my_pid" my_ready "$SB_MY/mariadbd.out" "$my_log"

sb_log "MariaDB: creating database tavik and user tavik"
my_pw=$(sb_sql_my "$TAVIK_MY_PASSWORD")
# root keeps only its socket login: over TCP the server serves the
# sandbox's own account alone.
my_root <<EOF
CREATE DATABASE tavik CHARACTER SET utf8mb4;
CREATE USER 'tavik'@'127.0.0.1' IDENTIFIED BY '$my_pw';
CREATE USER 'tavik'@'localhost' IDENTIFIED BY '$my_pw';
GRANT ALL PRIVILEGES ON tavik.* TO 'tavik'@'127.0.0.1';
GRANT ALL PRIVILEGES ON tavik.* TO 'tavik'@'localhost';
DELETE FROM mysql.global_priv WHERE User = '' OR (User = 'root' AND Host <> 'localhost');
FLUSH PRIVILEGES;
EOF
my_root --default-character-set=utf8mb4 tavik \
    <"$TAVIK_REPO/tests/fixtures/mariadb/schema.sql" ||
    sb_die "could not load tests/fixtures/mariadb/schema.sql"

# ------------------------------------------------------------------ env.sh
env_file=$TAVIK_SANDBOX/env.sh
{
    echo "# Written by scripts/sandbox/start.sh: the running sandbox's settings."
    for pair in \
        "TAVIK_SANDBOX=$TAVIK_SANDBOX" \
        "TAVIK_FB_PORT=$TAVIK_FB_PORT" \
        "TAVIK_FB_HOST=127.0.0.1/$TAVIK_FB_PORT" \
        "TAVIK_FB_USER=SYSDBA" \
        "TAVIK_FB_PASSWORD=$TAVIK_FB_PASSWORD" \
        "TAVIK_FB_DATABASE=$SB_FB_DATABASE" \
        "TAVIK_FB_ROOT=$SB_FB_ROOT" \
        "TAVIK_MY_HOST=127.0.0.1" \
        "TAVIK_MY_PORT=$TAVIK_MY_PORT" \
        "TAVIK_MY_SOCKET=$SB_MY_SOCKET" \
        "TAVIK_MY_USER=tavik" \
        "TAVIK_MY_PASSWORD=$TAVIK_MY_PASSWORD" \
        "TAVIK_MY_DATABASE=tavik"; do
        printf 'export %s=%q\n' "${pair%%=*}" "${pair#*=}"
    done
} >"$env_file"

# ------------------------------------------------------- further services
# Each further service is a script beside this one, called as
# "<script> start" after the databases are up and "<script> stop" by
# stop.sh, with TAVIK_SANDBOX and TAVIK_REPO exported. It keeps its files
# under $TAVIK_SANDBOX/<service>/ and its pid under $TAVIK_SANDBOX/run/, and
# appends its own "export" lines to $TAVIK_SANDBOX/env.sh.
export TAVIK_SANDBOX TAVIK_REPO
if [[ -f $SB_DIR/ftp.sh ]]; then
    sb_log "FTP: starting"
    bash "$SB_DIR/ftp.sh" start
fi

trap - EXIT
elapsed=$(sb_elapsed "$started_at")
sb_log "up in $elapsed s: Firebird 127.0.0.1/$TAVIK_FB_PORT (pid $fb_pid), MariaDB 127.0.0.1:$TAVIK_MY_PORT (pid $my_pid)"
sb_log "settings: source $env_file"
