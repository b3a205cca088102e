#!/usr/bin/env bash
# Installs everything needed to build, test and run the sandbox on Debian 12.
# Run as root. Safe to rerun: when every package is already installed it
# neither touches the package lists nor calls apt-get.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive

packages=(
    # build
    cmake ninja-build g++ clang-14 clang libclang-rt-14-dev clang-format
    qt6-base-dev libqt6sql6-ibase libqt6sql6-mysql qt6-translations-l10n
    firebird-dev libmariadb-dev libcurl4-openssl-dev libsimpleini-dev
    libgtest-dev googletest libsodium-dev libzstd-dev
    # sandbox servers and their clients
    firebird3.0-server firebird3.0-utils mariadb-server mariadb-client
    python3-pyftpdlib python3-openssl vsftpd curl openssl minisign zstd
    # headless windows and screenshots
    xvfb imagemagick xdotool libxcb1-dev
    # the Windows check: MinGW-w64 (posix threads, for std::async) and wine
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
)

log() { printf '[install-deps] %s\n' "$*" >&2; }

if [[ $EUID -ne 0 ]]; then
    log "run as root"
    exit 1
fi

# The sandbox runs its own database servers on other ports. Installing the
# server packages would start the stock ones on 3050 and 3306 and leave them
# running; a policy-rc.d that answers 101 makes the packages skip that.
policy=/usr/sbin/policy-rc.d
if [[ ! -x $policy ]] || { "$policy" firebird3.0 start >/dev/null 2>&1; [[ $? -ne 101 ]]; }; then
    [[ -e $policy ]] && cp -p "$policy" "$policy.before-tavik"
    log "writing $policy (service starts refused during installs)"
    printf '#!/bin/sh\n# Refuse service starts from package scripts.\nexit 101\n' >"$policy"
    chmod 755 "$policy"
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
    [[ $status == ii* ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
    log "all ${#packages[@]} packages already installed"
    exit 0
fi

log "missing: ${missing[*]}"
apt-get update -q

# A package name this release does not know would fail the whole install;
# leave it out and say so, the build will tell whether it mattered.
installable=()
for p in "${missing[@]}"; do
    candidate=$(apt-cache policy "$p" 2>/dev/null | awk '/Candidate:/ {print $2}')
    if [[ -n $candidate && $candidate != "(none)" ]]; then
        installable+=("$p")
    else
        log "WARNING: no package named $p here, skipped"
    fi
done

if ((${#installable[@]})); then
    apt-get install -y -q -o Dpkg::Options::=--force-confdef \
        -o Dpkg::Options::=--force-confold "${installable[@]}"
fi
log "done"
