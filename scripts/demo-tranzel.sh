#!/usr/bin/env bash
# Shows Tranzel, the transfer agent, at work in the local sandbox: lays out a
# demo installation of the agent, publishes three files on the sandbox's
# FTP server, writes the package that Novarel would write for them, runs
# Tranzel on it, then prints the return file, the replaced file with its
# backup, and the agent's log. Then a 64 MiB module over a link that drops
# at 40 %: the first run fails it and keeps what arrived, the second resumes.
#
# Needs a running sandbox with its FTP server (scripts/sandbox/start.sh) and
# a build of Tranzel. The demo folder is wiped on every run.
#
#   TAVIK_BUILD_DIR  build folder holding agent/Tranzel (default: build)
#   TAVIK_SANDBOX    the sandbox folder (default: <repo>/sandbox)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$PWD
build=$(realpath -m -- "${TAVIK_BUILD_DIR:-build}")
TAVIK_SANDBOX=$(realpath -m -- "${TAVIK_SANDBOX:-$repo/sandbox}")
PYTHON=/usr/bin/python3
terminal=TRANZEL-DEMO

say() { printf '[demo-tranzel] %s\n' "$*" >&2; }
die() {
    say "ERROR: $*"
    exit 1
}

[[ -f $TAVIK_SANDBOX/env.sh ]] || die "no sandbox in $TAVIK_SANDBOX: run scripts/sandbox/start.sh"
# shellcheck source=/dev/null
source "$TAVIK_SANDBOX/env.sh"
[[ -n ${TAVIK_FTP_HOST:-} ]] || die "the sandbox has no FTP server (scripts/sandbox/ftp.sh start)"
tranzel=$build/agent/Tranzel
[[ -x $tranzel ]] || die "$tranzel not built (cmake --build $build --target Tranzel)"

# The field cipher of the programs, for the values that the installation and
# the package carry enciphered. Arguments: key, text; prints upper-case hex.
cifra() {
    "$PYTHON" - "$1" "$2" <<'PY'
import sys
chave = sys.argv[1].encode("cp1252")
texto = sys.argv[2].encode("cp1252")[::-1]
n = len(chave)
print("".join("%02X" % (b ^ ((chave[i % n] + i) % 256))
              for i, b in enumerate(texto, start=1)))
PY
}
CHAVE_CONFIG=K31748562905637R # config.ini's cipher key
CHAVE_PACOTE=418062           # the package cipher key of dc

demo=$TAVIK_SANDBOX/demo-tranzel
rm -rf -- "$demo"
drive=$demo/drive
sistemas=$drive/Tavik_Sistemas
agente=$sistemas/Sistemas/Tools/Tranzel
mkdir -p "$agente" "$sistemas/Sistemas" "$sistemas/Imagens"
export TAVIK_DRIVE=$drive

say "installation in $drive"
cat >"$sistemas/config.ini" <<EOF
[SECAO]
conf_protocolo=firebird-2.1
conf_host=$TAVIK_FB_HOST
conf_database=$TAVIK_FB_DATABASE
conf_usuario=$(cifra "$CHAVE_CONFIG" "$TAVIK_FB_USER")
conf_senha=$(cifra "$CHAVE_CONFIG" "$TAVIK_FB_PASSWORD")
conf_porta=0
EOF
cp "$tranzel" "$agente/Tranzel"
cat >"$agente/parametros.ini" <<'EOF'
[SECAO]
pathpacotes=\Tavik_Sistemas\Sistemas\Tools\Tranzel\Pacotes
pathretorno=\Tavik_Sistemas\Sistemas\Tools\Tranzel\Retorno
salvarlog=1
conexoes=3
EOF
mkdir -p "$agente/Pacotes"

# The terminal the agent is started for (the agent only needs it to exist).
isql-fb -q -b -ch UTF8 -user "$TAVIK_FB_USER" -password "$TAVIK_FB_PASSWORD" \
    "$TAVIK_FB_HOST:$TAVIK_FB_DATABASE" <<EOF
UPDATE OR INSERT INTO TE_TERMINAL (TE_ID, TE_NOMETERMINAL, TE_STATUSSISTEMA, TE_MODULO)
    VALUES (901, '$terminal', 'N', NULL) MATCHING (TE_ID);
COMMIT;
EOF

say "publishing three files on the FTP server $TAVIK_FTP_HOST"
publicado=$TAVIK_FTP_HOME/www/arquivos/atualizacao
mkdir -p "$publicado"
head -c $((24 * 1024 * 1024)) /dev/urandom >"$publicado/Caixa.exe"
head -c $((40 * 1024)) /dev/urandom >"$publicado/logo_caixa.png"
printf 'UPDATE SI_REGISTRO SET SI_VERSAODB = CURRENT_TIMESTAMP;\r\n' >"$publicado/DB_script.sql"
echo "old Caixa.exe" >"$sistemas/Sistemas/Caixa.exe"

say "writing the package as Novarel writes it"
cat >"$agente/Pacotes/updatedownload.ini" <<EOF
[Caixa]
nome=Caixa
origem=/www/arquivos/atualizacao/Caixa.exe
destino=C:\\Tavik_Sistemas\\Sistemas\\Caixa.exe
acao=DOWNLOAD
[logo_caixa]
nome=logo_caixa
origem=/www/arquivos/atualizacao/logo_caixa.png
destino=C:\\Tavik_Sistemas\\Imagens\\logo_caixa.png
acao=DOWNLOAD
[SQL | SCRIPT]
nome=SQL | SCRIPT
origem=/www/arquivos/atualizacao/DB_script.sql
destino=C:\\Tavik_Sistemas\\Sistemas\\Tools\\Novarel\\DB_script.sql
acao=DOWNLOAD
[CONEXAO]
host=$(cifra "$CHAVE_PACOTE" "$TAVIK_FTP_HOST")
username=$(cifra "$CHAVE_PACOTE" "$TAVIK_FTP_USER")
password=$(cifra "$CHAVE_PACOTE" "$TAVIK_FTP_PASSWORD")
passive=false
EOF
sed -i 's/$/\r/' "$agente/Pacotes/updatedownload.ini"

# A real screen when there is one; else the offscreen platform.
if [[ -z ${DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
    export QT_QPA_PLATFORM=offscreen
fi
say "running Tranzel $terminal (DISPLAY=${DISPLAY:-none}); it closes by itself"
started=$SECONDS
"$agente/Tranzel" "$terminal"
say "Tranzel ended after $((SECONDS - started)) s"

echo
echo "== Return file $agente/Retorno/RETORNOupdatedownload.ini"
tr -d '\r' <"$agente/Retorno/RETORNOupdatedownload.ini"
echo
echo "== Package folder (the package is deleted)"
ls -A "$agente/Pacotes"
echo "== $sistemas/Sistemas (Caixa.exe replaced, the old one kept as a backup)"
ls -l "$sistemas/Sistemas" | sed 1d
echo
echo "== Tranzel's log ($agente/LOG)"
cat "$agente"/LOG/*.txt | iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r'
logins=$(cat "$agente"/LOG/*.txt | grep -c 'Conectado ao servidor' || true)
echo "== The package's 3 files moved side by side over $logins logged-in connection(s) (conexoes=3)"

# Second act: a large module over a link that drops at 40 %. A relay stands
# for the shop's link (scripts/sandbox/corte-ftp.py); the first run fails the
# file and keeps what arrived, the second one fetches only the rest.
say "publishing a 64 MiB module; the link will drop at 40 %"
head -c $((64 * 1024 * 1024)) /dev/urandom >"$publicado/Retaguarda.exe"
echo "old Retaguarda.exe" >"$sistemas/Sistemas/Retaguarda.exe"
relay_log=$demo/relay.out
"$PYTHON" "$repo/scripts/sandbox/corte-ftp.py" "${TAVIK_FTP_HOST%:*}" "${TAVIK_FTP_HOST##*:}" \
    $((64 * 1024 * 1024 * 4 / 10)) >"$relay_log" 2>/dev/null &
relay_pid=$!
trap 'kill "$relay_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    grep -q '^PORT ' "$relay_log" 2>/dev/null && break
    sleep 0.1
done
relay_host=127.0.0.1:$(sed -n 's/^PORT //p' "$relay_log")
pacote_grande() {
    cat >"$agente/Pacotes/modulo.ini" <<EOF2
[Retaguarda]
nome=Retaguarda
origem=/www/arquivos/atualizacao/Retaguarda.exe
destino=C:\\Tavik_Sistemas\\Sistemas\\Retaguarda.exe
acao=DOWNLOAD
[CONEXAO]
host=$(cifra "$CHAVE_PACOTE" "$relay_host")
username=$(cifra "$CHAVE_PACOTE" "$TAVIK_FTP_USER")
password=$(cifra "$CHAVE_PACOTE" "$TAVIK_FTP_PASSWORD")
EOF2
    sed -i 's/$/\r/' "$agente/Pacotes/modulo.ini"
}
for run in 1 2; do
    pacote_grande
    rm -rf "$agente/LOG"
    say "run $run of the module's package"
    "$agente/Tranzel" "$terminal"
    echo
    echo "== Run $run: return file"
    iconv -f WINDOWS-1252 -t UTF-8 "$agente/Retorno/RETORNOmodulo.ini" | tr -d '\r'
    rm -f "$agente/Retorno/RETORNOmodulo.ini"
    echo "== Run $run: $sistemas/Sistemas"
    ls -l "$sistemas/Sistemas" | sed 1d | grep Retaguarda
    echo "== Run $run: log"
    cat "$agente"/LOG/*.txt | iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r' |
        grep -E 'Retomando|Iniciando download|finalizado|backup|transfer|[Cc]losed|bytes' || true
done
if cmp -s "$publicado/Retaguarda.exe" "$sistemas/Sistemas/Retaguarda.exe"; then
    say "the resumed Retaguarda.exe is byte for byte the published one"
else
    die "the resumed Retaguarda.exe differs from the published one"
fi
