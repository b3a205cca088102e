#!/usr/bin/env bash
# Takes a picture of Novarel's main window right after a search, on a
# virtual X display (Xvfb), against the sandbox servers, and pictures of its
# login, wait and return windows beside it (novarel-login.png,
# novarel-aguarde.png, novarel-retorno.png).
#
#   scripts/screenshot-novarel.sh [output.png]
#
# Needs: a build with the tests (TAVIK_BUILD_DIR, default build), the
# sandbox running and its env.sh sourced (scripts/sandbox/start.sh), Xvfb
# and ImageMagick (import, convert). Default output: docs/novarel-busca.png
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=$(realpath -m -- "${TAVIK_BUILD_DIR:-build}")
saida=$(realpath -m -- "${1:-docs/novarel-busca.png}")
vitrine=$build/tests/updater/novarel_vitrine

[[ -x $vitrine ]] || { echo "missing $vitrine: build the target novarel_vitrine" >&2; exit 1; }
[[ -n ${TAVIK_FB_HOST:-} && -n ${TAVIK_MY_PORT:-} ]] ||
    { echo "source the sandbox's env.sh first" >&2; exit 1; }
for programa in Xvfb import convert; do
    command -v "$programa" >/dev/null || { echo "missing $programa (xvfb, imagemagick)" >&2; exit 1; }
done

trabalho=$(mktemp -d)
xvfb_pid=""
vitrine_pid=""
encerra() {
    [[ -n $vitrine_pid ]] && kill "$vitrine_pid" 2>/dev/null && wait "$vitrine_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf -- "$trabalho"
}
trap encerra EXIT

# A free display number: Xvfb refuses one that is taken.
for numero in $(seq 90 140); do
    [[ -e /tmp/.X$numero-lock || -e /tmp/.X11-unix/X$numero ]] && continue
    Xvfb ":$numero" -screen 0 1024x768x24 -nolisten tcp >"$trabalho/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [[ -e /tmp/.X11-unix/X$numero ]] && break
        sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [[ -e /tmp/.X11-unix/X$numero ]]; then
        export DISPLAY=":$numero"
        break
    fi
    xvfb_pid=""
done
[[ -n ${DISPLAY:-} && -n $xvfb_pid ]] || { echo "Xvfb did not start" >&2; exit 1; }

QT_QPA_PLATFORM=xcb "$vitrine" "$trabalho/pronto" "$trabalho" >"$trabalho/vitrine.log" 2>&1 &
vitrine_pid=$!
for _ in $(seq 600); do
    [[ -s $trabalho/pronto ]] && break
    kill -0 "$vitrine_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ ! -s $trabalho/pronto ]]; then
    echo "the window did not get ready:" >&2
    cat "$trabalho/vitrine.log" >&2
    exit 1
fi

# The display has no window manager: the window is its client area.
geometria=$(tr -d '\n' <"$trabalho/pronto")
import -display "$DISPLAY" -window root "$trabalho/tela.png"
mkdir -p "$(dirname "$saida")"
convert "$trabalho/tela.png" -crop "$geometria" +repage "$saida"
echo "$saida ($geometria)"
for janela in login aguarde retorno; do
    cp "$trabalho/$janela.png" "$(dirname "$saida")/novarel-$janela.png"
    echo "$(dirname "$saida")/novarel-$janela.png"
done
