#!/usr/bin/env bash
# The whole update of one terminal in the local sandbox: Novarel searches,
# writes the package and starts Tranzel, Tranzel fetches the files from the
# sandbox's FTP server, Novarel reads the return and stamps the update.
#
# Lays out what the demo installation of scripts/run-sandbox.sh lacks for
# it: Tranzel at \Tavik_Sistemas\Sistemas\Tools\Tranzel\Tranzel.exe with its
# parametros.ini, Novarel in \Tavik_Sistemas\Sistemas\Tools\Novarel\ with
# its own parametros.ini (the FTP connection enciphered, the operator
# login, the script tool by its native path), and the published files on
# the FTP server: modules, logos, the script runner as the script tool and
# a database schema newer than the local one, so that the update ends with
# a backup of the database and the schema upgrade. Then, on a screen,
# Novarel opens for the operator to press "Buscar nova versão" and
# "Donwload" (login MUVO / MUVO38) and watch Tranzel work; without one,
# NovarelDemo runs the same window through the same steps and prints them.
# Afterwards it prints the return, the files with their backups, Tranzel's
# log and the two update stamps.
#
# The update runs as a careful installation runs it: every published file
# is signed by a vendor key made here with minisign, Tranzel holds the
# public key and replaces nothing without a valid signature, and the FTP
# connection is FTP over TLS to the sandbox server's name, verified against
# the sandbox's authority (TAVIK_DEMO_SEGURANCA=0 turns both off).
#
#   scripts/demo-novarel.sh [TERMINAL]      (default CAIXA01)
#
# Needs: the sandbox running with its FTP server, TAVIK_DRIVE holding the
# demo installation (config.ini, the store, terminal and contract rows),
# and a build with Novarel, NovarelDemo, NovarelSenha, Tranzel and
# TavikCifra.
#   TAVIK_BUILD_DIR        build folder (default: build)
#   TAVIK_SANDBOX          the sandbox folder (default: <repo>/sandbox)
#   NOVAREL_DEMO_HEADLESS  1: the guided run even when there is a screen
#   TAVIK_DEMO_SEGURANCA   0: plain FTP and no signatures (default 1)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$PWD
build=$(realpath -m -- "${TAVIK_BUILD_DIR:-build}")
TAVIK_SANDBOX=$(realpath -m -- "${TAVIK_SANDBOX:-$repo/sandbox}")
terminal=${1:-CAIXA01}

say() { printf '[demo-novarel] %s\n' "$*" >&2; }
die() {
    say "ERROR: $*"
    exit 1
}

[[ -f $TAVIK_SANDBOX/env.sh ]] || die "no sandbox in $TAVIK_SANDBOX: run scripts/sandbox/start.sh"
# shellcheck source=/dev/null
source "$TAVIK_SANDBOX/env.sh"
[[ -n ${TAVIK_FTP_HOST:-} ]] || die "the sandbox has no FTP server (scripts/sandbox/ftp.sh start)"
[[ -n ${TAVIK_DRIVE:-} && -f $TAVIK_DRIVE/Tavik_Sistemas/config.ini ]] ||
    die "TAVIK_DRIVE must hold the demo installation (scripts/run-sandbox.sh lays it out)"
for programa in updater/Novarel updater/NovarelDemo updater/NovarelSenha agent/Tranzel tools/TavikCifra \
    scriptrunner/TavikScript; do
    [[ -x $build/$programa ]] || die "$build/$programa not built"
done
export TAVIK_DRIVE
seguro=${TAVIK_DEMO_SEGURANCA:-1}
if [[ $seguro == 1 ]]; then
    command -v minisign >/dev/null || die "minisign missing (scripts/install-deps.sh)"
    [[ -n ${TAVIK_FTP_CA:-} && -f $TAVIK_FTP_CA ]] || die "the sandbox's FTP servers have no TLS"
fi

sistemas=$TAVIK_DRIVE/Tavik_Sistemas
agente=$sistemas/Sistemas/Tools/Tranzel
novarel=$sistemas/Sistemas/Tools/Novarel
mkdir -p "$agente/Pacotes" "$novarel" "$sistemas/Sistemas"

say "Tranzel in $agente"
cp "$build/agent/Tranzel" "$agente/Tranzel.exe"
cat >"$agente/parametros.ini" <<'INI'
[SECAO]
pathpacotes=\Tavik_Sistemas\Sistemas\Tools\Tranzel\Pacotes
pathretorno=\Tavik_Sistemas\Sistemas\Tools\Tranzel\Retorno
salvarlog=1
INI
rm -f "$agente/Retorno/RETORNOupdatedownload.ini"
ftp_host=$TAVIK_FTP_HOST
if [[ $seguro == 1 ]]; then
    # The vendor's key pair; the secret key never leaves the sandbox.
    chaves=$TAVIK_SANDBOX/fornecedor
    mkdir -p "$chaves"
    minisign -G -W -f -p "$chaves/tavik.pub" -s "$chaves/tavik.key" >/dev/null
    say "Tranzel checks signatures with the vendor's key and trusts the sandbox's authority"
    cp "$TAVIK_FTP_CA" "$agente/autoridades.pem"
    {
        echo
        echo '[SEGURANCA]'
        echo "chavepublica=$(sed -n 2p "$chaves/tavik.pub")"
        echo 'certificados=\Tavik_Sistemas\Sistemas\Tools\Tranzel\autoridades.pem'
    } >>"$agente/parametros.ini"
    # The certificate names the server; the package must too.
    ftp_host=$TAVIK_FTP_TLS_NAME:$TAVIK_FTP_PORT
fi

say "Novarel in $novarel, its FTP connection enciphered for Tranzel"
cp "$build/updater/Novarel" "$novarel/Novarel"
cifra=$build/tools/TavikCifra
ferramenta=$sistemas/Ferramentas/IBExpert/IBEScript.exe
{
    echo '[SECAO]'
    echo "ibescript=$ferramenta"
    echo 'firebirddll=\Tavik_Sistemas\DLL\fbclient.dll'
    echo 'firebirdversao=FB21'
    echo
    echo '[LOGIN]'
    printf 'MUVO38\n' | "$build/updater/NovarelSenha" MUVO | grep -E '^(usuario|senha_hash)='
    echo
    echo '[CONEXAO]'
    echo "host=$("$cifra" pacote - <<<"$ftp_host")"
    echo "username=$("$cifra" pacote - <<<"$TAVIK_FTP_USER")"
    echo "password=$("$cifra" pacote - <<<"$TAVIK_FTP_PASSWORD")"
    [[ $seguro != 1 ]] || echo 'tls=1'
} >"$novarel/parametros.ini"

say "publishing the modules, the script tool, the schema and the logos on $TAVIK_FTP_HOST"
publicado=$TAVIK_FTP_HOME/www/arquivos/atualizacao
mkdir -p "$publicado"
head -c $((6 * 1024 * 1024)) /dev/urandom >"$publicado/Caixa.exe"
head -c $((2 * 1024 * 1024)) /dev/urandom >"$publicado/Retaguarda.exe"
cp "$build/scriptrunner/TavikScript" "$publicado/IBEScript.exe"
head -c $((256 * 1024)) /dev/urandom >"$publicado/IBEScript.dll"
# The published schema: the suite's tables and a new one.
{
    cat "$repo/tests/fixtures/firebird/schema.sql"
    cat <<'SQL'

CREATE TABLE PE_PEDIDO (
    PE_ID    INTEGER NOT NULL,
    PE_DATA  TIMESTAMP,
    PE_VALOR NUMERIC(15,2),
    CONSTRAINT PK_PE_PEDIDO PRIMARY KEY (PE_ID)
);
COMMIT;
SQL
} >"$publicado/DB_metadata.sql"
cat >"$publicado/DB_transmissao.sql" <<'SQL'
CONNECT '[HOST]:[DATABASE]' USER '[USER]' PASSWORD '[PASS]';
INSERT INTO PE_PEDIDO (PE_ID, PE_DATA, PE_VALOR) VALUES (1, CURRENT_TIMESTAMP, 0);
COMMIT;
SQL
for logo in logo_principal logo_caixa logo_relatorio; do
    head -c $((30 * 1024)) /dev/urandom >"$publicado/$logo.png"
done
echo "old Caixa.exe" >"$sistemas/Sistemas/Caixa.exe"
if [[ $seguro == 1 ]]; then
    say "signing every published file (<file>.minisig beside it)"
    rm -f "$publicado"/*.minisig
    for arquivo in "$publicado"/*; do
        [[ -f $arquivo ]] || continue
        minisign -S -s "$chaves/tavik.key" -m "$arquivo" >/dev/null
    done
fi

cd "$novarel"
if [[ -n ${DISPLAY:-} && ${NOVAREL_DEMO_HEADLESS:-0} != 1 ]]; then
    say "Novarel $terminal on $DISPLAY: press \"Buscar nova versão\", tick, \"Donwload\" (MUVO / MUVO38)"
    "$novarel/Novarel" "$terminal"
else
    [[ -n ${DISPLAY:-} ]] || export QT_QPA_PLATFORM=offscreen
    say "no screen: the guided run of Novarel's window for $terminal"
    "$build/updater/NovarelDemo" "$terminal" "$novarel/Novarel" MUVO38
fi

echo
echo "== $sistemas/Sistemas (Caixa.exe replaced, the old one kept as a backup)"
ls -l "$sistemas/Sistemas" | sed 1d
echo "== Logos"
find "$sistemas/Icones" -type f -printf "%P  %s bytes\n" 2>/dev/null || true
echo "== Package and return folders (both empty after a complete run)"
ls -A "$agente/Pacotes" "$agente/Retorno" 2>/dev/null || true
if compgen -G "$agente/LOG/*.txt" >/dev/null; then
    echo "== Tranzel's log"
    tail -n 40 "$(ls -t "$agente"/LOG/*.txt | head -1)" | iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r'
fi
echo "== Database backup (made by the server before the schema upgrade)"
ls -l "$novarel/DBBackup" 2>/dev/null | sed 1d || echo "(none)"
echo "== Schema version and the new table"
isql-fb -q -ch UTF8 -user "$TAVIK_FB_USER" -password "$TAVIK_FB_PASSWORD" \
    "$TAVIK_FB_HOST:$TAVIK_FB_DATABASE" <<'SQL'
SELECT SI_VERSAODB FROM SI_REGISTRO;
SELECT PE_ID, PE_VALOR FROM PE_PEDIDO;
SQL
echo "== Update stamps"
mariadb --no-defaults -h"$TAVIK_MY_HOST" -P"$TAVIK_MY_PORT" -u"$TAVIK_MY_USER" \
    -p"$TAVIK_MY_PASSWORD" "$TAVIK_MY_DATABASE" -t \
    -e "SELECT PSCL_CNPJ, PSCL_DATAULTATUALIZACAO FROM PSCL_CONTRATO"
isql-fb -q -ch UTF8 -user "$TAVIK_FB_USER" -password "$TAVIK_FB_PASSWORD" \
    "$TAVIK_FB_HOST:$TAVIK_FB_DATABASE" <<'SQL'
SELECT TE_ID, TE_NOMETERMINAL, TE_DATAHORAULTATUALIZACAO FROM TE_TERMINAL;
SELECT LA_DATAHORA, LA_IDUSUARIO, LA_HISTORICO FROM LA_LOGATIVIDADE;
SQL
