# shellcheck shell=bash disable=SC2034
# Helpers shared by the sandbox scripts. Sourced, never run.
#
# The sandbox is a throwaway folder holding private Firebird and MariaDB
# servers that listen on 127.0.0.1 only, so that tests and the demo never
# touch the machine's own servers, /etc or /var/lib.

TAVIK_REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

: "${TAVIK_SANDBOX:=$TAVIK_REPO/sandbox}"
TAVIK_SANDBOX=$(realpath -m -- "$TAVIK_SANDBOX")
: "${TAVIK_FB_PORT:=3051}"
: "${TAVIK_FB_PASSWORD:=sandbox-fb-1}"
: "${TAVIK_MY_PORT:=3307}"
: "${TAVIK_MY_PASSWORD:=sandbox-my-1}"
: "${TAVIK_SANDBOX_TIMEOUT:=30}"

# Where the Debian packages put things.
FB_SERVER=/usr/sbin/firebird
FB_HOME=/usr/lib/x86_64-linux-gnu/firebird/3.0
FB_ETC=/etc/firebird/3.0
FB_SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
# The server has no setting for its log folder: it always writes here.
FB_SYSTEM_LOG=/var/log/firebird/firebird3.0.log
MY_SERVER=/usr/sbin/mariadbd

# Folder layout inside the sandbox.
SB_RUN=$TAVIK_SANDBOX/run
SB_FB=$TAVIK_SANDBOX/firebird
SB_FB_ROOT=$SB_FB/root
SB_FB_DATA=$SB_FB/data
SB_FB_DATABASE=$SB_FB_DATA/tavik.fdb
SB_MY=$TAVIK_SANDBOX/mariadb
SB_MY_DATA=$SB_MY/data
SB_MY_SOCKET=$SB_MY/mysqld.sock
SB_MARKER=$TAVIK_SANDBOX/.tavik-sandbox

sb_log() { printf '[sandbox] %s\n' "$*" >&2; }
sb_die() {
    printf '[sandbox] ERROR: %s\n' "$*" >&2
    exit 1
}

# Text as the body of an SQL string literal: quotes doubled. MariaDB also
# treats the backslash as an escape, so it is doubled there.
sb_sql_fb() { printf '%s' "${1//\'/\'\'}"; }
sb_sql_my() {
    local s=${1//\\/\\\\}
    printf '%s' "${s//\'/\'\'}"
}

# True while PID runs. A zombie counts as gone: the servers outlive the
# script that started them, so nobody here can reap them, and kill -0
# still succeeds on a zombie.
sb_alive() {
    local pid=$1 state
    [[ -r /proc/$pid/stat ]] || return 1
    state=$(sed -E 's/^.*\) (.).*$/\1/' "/proc/$pid/stat" 2>/dev/null) || return 1
    [[ -n $state && $state != Z && $state != X ]]
}

# PID from a pid file, only while that PID is still the expected program:
# a stale pid file must never make us signal an unrelated process.
sb_read_pid() {
    local file=$1 exe=$2 pid
    [[ -s $file ]] || return 1
    pid=$(<"$file")
    [[ $pid =~ ^[0-9]+$ ]] || return 1
    sb_alive "$pid" || return 1
    [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$exe" ]] || return 1
    printf '%s' "$pid"
}

# Waits up to SECONDS (fractions allowed) for PID to end.
sb_wait_gone() {
    local pid=$1 seconds=$2 i
    for ((i = 0; i < ${seconds%.*} * 10; i++)); do
        sb_alive "$pid" || return 0
        sleep 0.1
    done
    ! sb_alive "$pid"
}

# True when something accepts TCP connections on 127.0.0.1:PORT.
sb_port_open() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Starts a server in its own session, so that a Ctrl-C in the terminal of
# the calling script does not kill it behind stop.sh's back, and records
# its PID. The inner shell writes its own PID and then becomes the server,
# so the file holds the server's PID whether or not setsid had to fork.
sb_spawn() {
    local pidfile=$1 logfile=$2
    shift 2
    # shellcheck disable=SC2016 # expanded by the inner shell
    setsid bash -c 'echo $$ >"$0"; exec "$@"' "$pidfile" "$@" \
        </dev/null >>"$logfile" 2>&1 &
    local i
    for ((i = 0; i < 50; i++)); do
        [[ -s $pidfile ]] && return 0
        sleep 0.02
    done
    sb_die "no pid file written for $1"
}

# Seconds since an $EPOCHREALTIME reading, to one decimal.
sb_elapsed() {
    local now=${EPOCHREALTIME/./} then=${1/./}
    local tenths=$(((now - then) / 100000))
    printf '%d.%d' $((tenths / 10)) $((tenths % 10))
}

sb_tail() {
    local f
    for f in "$@"; do
        [[ -f $f ]] || continue
        printf -- '----- last lines of %s -----\n' "$f" >&2
        tail -n 25 "$f" >&2
    done
}

# A private Firebird server root in ROOT for a server on 127.0.0.1:PORT:
# the packaged files are linked in, the settings and the user database are
# its own, and SYSDBA's password is $TAVIK_FB_PASSWORD. intl/ must be a
# real folder, or the server does not find the WIN1252 character set.
sb_fb_root() {
    local root=$1 port=$2 f
    mkdir -p "$root/intl"
    for f in "$FB_HOME"/*; do
        case ${f##*/} in
            firebird.conf | databases.conf | intl) ;;
            *) ln -s "$f" "$root/${f##*/}" ;;
        esac
    done
    cp "$FB_HOME/intl/libfbintl.so" "$root/intl/"
    cp "$FB_ETC/fbintl.conf" "$root/intl/"
    cp "$FB_SECURITY_DB" "$root/security3.fdb"
    cat >"$root/firebird.conf" <<CONF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $root/security3.fdb
UdfAccess = None
CONF
    cat >"$root/databases.conf" <<CONF
security.db = $root/security3.fdb
{
	RemoteAccess = false
}
CONF
    # The package sets a random SYSDBA password; set ours in the copy, in
    # embedded mode, before any server has it open.
    echo "CREATE OR ALTER USER SYSDBA PASSWORD '$(sb_sql_fb "$TAVIK_FB_PASSWORD")'; COMMIT;" |
        FIREBIRD=$root isql-fb -q -b -user SYSDBA "$root/security3.fdb" ||
        sb_die "could not set the SYSDBA password"
}
