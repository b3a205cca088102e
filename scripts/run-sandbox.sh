#!/usr/bin/env bash
# The main job: installs what is missing, builds the programs (Release),
# starts the sandbox servers, lays out a demo installation of the suite
# with demo rows in both databases, and runs the updater for the demo
# terminal. Everything stops again when this script ends.
#
#   TAVIK_BUILD_DIR  build folder (default: build)
#   TAVIK_TERMINAL   terminal to run the updater for (default: CAIXA01)
#   and the sandbox settings of scripts/sandbox/start.sh
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$PWD
build=$(realpath -m -- "${TAVIK_BUILD_DIR:-build}")
terminal=${TAVIK_TERMINAL:-CAIXA01}
xvfb_pid=

section() { printf '\n======== %s ========\n' "$*"; }

cleanup() {
    local rc=$?
    trap - EXIT INT TERM
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    section "Stopping the sandbox"
    bash "$repo/scripts/sandbox/stop.sh" || true
    exit "$rc"
}

section "Installing dependencies"
bash scripts/install-deps.sh

section "Building $build (Release)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF
cmake --build "$build" -j2

section "Starting the sandbox"
trap cleanup EXIT
trap 'exit 130' INT TERM
bash scripts/sandbox/start.sh
TAVIK_SANDBOX=$(realpath -m -- "${TAVIK_SANDBOX:-$repo/sandbox}")
# shellcheck source=/dev/null
source "$TAVIK_SANDBOX/env.sh"

# The programs find the suite's Windows paths ("\Tavik_Sistemas\...") under
# this folder, which stands for the root of the workstation's drive.
export TAVIK_DRIVE=$TAVIK_SANDBOX/drive

section "Demo installation in $TAVIK_DRIVE"
sistemas=$TAVIK_DRIVE/Tavik_Sistemas
mkdir -p "$sistemas/Sistemas/Tools/Tranzel" "$sistemas/database"
# Secrets go into the file enciphered, never in the clear.
cifra=$build/tools/TavikCifra
chave_modulo=demotk
cat >"$sistemas/config.ini" <<EOF
[SECAO]
conf_protocolo=firebird-2.1
conf_host=$TAVIK_FB_HOST
conf_database=$TAVIK_FB_DATABASE
conf_usuario=$("$cifra" config - <<<"$TAVIK_FB_USER")
conf_senha=$("$cifra" config - <<<"$TAVIK_FB_PASSWORD")
conf_porta=0

[SEGURANCA]
chave_modulo=$("$cifra" config - <<<"$chave_modulo")

[REGISTRO]
host=$TAVIK_MY_HOST
porta=$TAVIK_MY_PORT
senha=$("$cifra" config - <<<"$TAVIK_MY_PASSWORD")
EOF
echo "  $sistemas/config.ini"

cnpj=12345678000195
# The suite leaves a module token for the day in the terminal's record;
# the updater consumes it on start.
token=$("$cifra" token "$chave_modulo" "Retaguarda")
fb_demo() {
    isql-fb -q -b -ch UTF8 -user "$TAVIK_FB_USER" -password "$TAVIK_FB_PASSWORD" \
        "$TAVIK_FB_HOST:$TAVIK_FB_DATABASE"
}
fb_demo <<EOF
INSERT INTO LO_LOJA (LO_ID, LO_APELIDO, LO_TIPOSISTEMA, LO_CNPJ, LO_SPOOLPRINTER)
    VALUES (1, 'Pão de Açúcar Centro', 'VAREJO', '$cnpj', 'N');
INSERT INTO US_USUARIO (US_ID, US_NOME, US_IDNIVEL, US_IDCOLABORADOR)
    VALUES (1, 'OPERADOR', 1, 1);
INSERT INTO TE_TERMINAL (TE_ID, TE_NOMETERMINAL, TE_STATUSSISTEMA, TE_IDULTIMOUSUARIO,
        TE_IDPROFILE, TE_IDLOCALATIVO, TE_MODULO, TE_RESOLUCAO, TE_IDIMPCUPOM, TE_NUMVIASCUPOM)
    VALUES (1, '$terminal', 'N', 1, 1, 1, '$token', '1024x768', 1, 1);
UPDATE SI_REGISTRO SET SI_VERSAODB = '2024-01-15 08:30:00';
COMMIT;
EOF
echo "  local database: store $cnpj, user OPERADOR, terminal $terminal"

mariadb --no-defaults --default-character-set=utf8mb4 -h"$TAVIK_MY_HOST" \
    -P"$TAVIK_MY_PORT" -u"$TAVIK_MY_USER" -p"$TAVIK_MY_PASSWORD" "$TAVIK_MY_DATABASE" <<EOF
INSERT INTO PSCL_CONTRATO (PSCL_CNPJ, PSCL_THOSTNAME, PSCL_TDATABASE, PSCL_TUSER,
        PSCL_TPASSWORD, PSCL_TPROTOCOL, PSCL_CODIGOLOJA, PSCL_IDPESSOA)
    VALUES ('$cnpj', '127.0.0.1', 'tavik', 'tavik', 'demo', 'mysql-5', '0001', '1001');
INSERT INTO SIDB_VERSAOMETADATA (SIDB_DATAHORA) VALUES ('2024-03-01 10:00:00');
INSERT INTO MV_MODULOVERSAO (MV_NOME, MV_DIRETORIO, MV_VERSAO, MV_DATAHORA) VALUES
    ('Caixa', '\\\\Tavik_Sistemas\\\\Sistemas\\\\', '1.0.0.28', '2024-03-01 10:00:00'),
    ('Retaguarda', '\\\\Tavik_Sistemas\\\\Sistemas\\\\', '1.0.0.12', '2024-02-20 16:45:00');
INSERT INTO SC_SCRIPT (SC_TIPO, SC_SCRIPT, SC_DESCRICAO, SC_STATUS) VALUES
    ('Correção', 'corrige_estoque.sql', 'Recalcula o estoque das lojas', 'A'),
    ('Consulta', 'vendas_dia.sql', 'Resumo das vendas do dia', 'A'),
    ('Correção', 'antigo.sql', 'Script retirado', 'I');
EOF
echo "  vendor registry: contract $cnpj, schema date, 2 modules, 3 scripts"

# A real screen when there is one; else a virtual one, so that the windows
# can be captured with "import -window root"; else none.
real_display=${DISPLAY:-}
if [[ -z ${DISPLAY:-} ]] && command -v Xvfb >/dev/null; then
    n=99
    while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
elif [[ -z ${DISPLAY:-} ]]; then
    export QT_QPA_PLATFORM=offscreen
fi

section "Tranzel on a sample package"
TAVIK_BUILD_DIR=$build bash scripts/demo-tranzel.sh

section "Novarel: the whole update for $terminal"
if [[ -n $real_display ]]; then
    TAVIK_BUILD_DIR=$build bash scripts/demo-novarel.sh "$terminal"
else
    # No screen to work on: the demo presses the buttons and answers the
    # real dialogs itself, printing each step.
    NOVAREL_DEMO_HEADLESS=1 TAVIK_BUILD_DIR=$build bash scripts/demo-novarel.sh "$terminal"
fi
