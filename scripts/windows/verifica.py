#!/usr/bin/env python3
"""Checks the production code as 64-bit Windows code.

There is no Windows build of Qt here, so the sources are compiled with
MinGW-w64 in syntax-only mode against Debian's Qt headers, with the
Linux-only Qt features switched off by qt-config/. Every source that the
Linux build compiles into a program is checked, with the POSIX branch of
the platform layer swapped for the Windows one, and every resource script
goes through windres. Warnings are errors. Exits non-zero on any failure.

    verifica.py BUILD_DIR [TEXT...]
        BUILD_DIR: a configured build folder; its compile_commands.json
        gives the include folders and definitions of every source.
        TEXT: only the sources whose path contains one of them (while
        working on a few files).
"""

import concurrent.futures
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile
import time

AQUI = pathlib.Path(__file__).resolve().parent
RAIZ = AQUI.parent.parent
PASTAS_PRODUCAO = ("shared", "updater", "agent", "scriptrunner", "tools")
GXX = "x86_64-w64-mingw32-g++-posix"
WINDRES = "x86_64-w64-mingw32-windres"
QT_INCLUDE = "/usr/include/x86_64-linux-gnu/qt6"
# Headers of outside libraries taken from the Linux system; the rest of
# /usr/include would pull glibc into a Windows build.
CABECALHOS_DE_FORA = ["/usr/include/ibase.h", "/usr/include/x86_64-linux-gnu/curl",
                      "/usr/include/sodium.h", "/usr/include/sodium"]
FLAGS = ["-fsyntax-only", "-std=c++20", "-Wall", "-Wextra", "-Werror",
         "-DUNICODE", "-D_UNICODE", "-DWIN32"]


def pasta_de_fora(destino: pathlib.Path) -> pathlib.Path:
    destino.mkdir(parents=True, exist_ok=True)
    for origem in CABECALHOS_DE_FORA:
        ligacao = destino / pathlib.Path(origem).name
        if not ligacao.exists():
            ligacao.symlink_to(origem)
    return destino


def fontes_de_producao(build: pathlib.Path):
    """(source, flags of the Linux build) for each production source."""
    comandos = json.loads((build / "compile_commands.json").read_text())
    vistos = {}
    for entrada in comandos:
        fonte = pathlib.Path(entrada["file"]).resolve()
        try:
            relativa = fonte.relative_to(RAIZ)
        except ValueError:
            continue
        if relativa.parts[0] not in PASTAS_PRODUCAO:
            continue
        argumentos = shlex.split(entrada["command"]) if "command" in entrada \
            else entrada["arguments"]
        if relativa.name.endswith("_posix.cpp"):
            fonte = fonte.with_name(relativa.name.replace("_posix.cpp", "_win.cpp"))
        vistos[fonte] = argumentos
    # Sources that only the Windows build compiles take the flags of a
    # source of the Linux build in their folder or the nearest one above.
    rastreados = subprocess.run(["git", "-C", str(RAIZ), "ls-files", "--", *PASTAS_PRODUCAO],
                                capture_output=True, text=True, check=True).stdout.split()
    for nome in rastreados:
        fonte = RAIZ / nome
        if fonte.suffix != ".cpp" or fonte in vistos or fonte.name.endswith("_posix.cpp"):
            continue
        for pasta in fonte.parents:
            vizinho = next((a for f, a in vistos.items() if f.parent == pasta), None)
            if vizinho or pasta == RAIZ:
                break
        if vizinho:
            vistos[fonte] = vizinho
    return sorted(vistos.items())


def flags_windows(argumentos, de_fora: pathlib.Path):
    """Keeps the project's own -I and -D; the Qt folders come back in the
    same order behind the override folder, the Linux mkspec as win32-g++."""
    resultado = ["-isystem", str(AQUI / "qt-config")]
    i = 0
    while i < len(argumentos):
        a = argumentos[i]
        valor = None
        if a in ("-I", "-isystem", "-D") and i + 1 < len(argumentos):
            valor, i = argumentos[i + 1], i + 2
        elif a.startswith(("-I", "-D")) and len(a) > 2:
            valor, i = a[2:], i + 1
            a = a[:2]
        else:
            i += 1
            continue
        if a == "-D":
            resultado.append("-D" + valor)
        elif "/mkspecs/" in valor:
            resultado += ["-isystem", valor.rsplit("/", 1)[0] + "/win32-g++"]
        elif valor.startswith("/usr/"):
            if valor.startswith(QT_INCLUDE):
                resultado += ["-isystem", valor]
        else:
            resultado += ["-I", valor]
    return resultado + ["-isystem", str(de_fora)]


def compila(fonte, flags):
    processo = subprocess.run([GXX, *FLAGS, *flags, str(fonte)], capture_output=True, text=True)
    return fonte, processo.returncode, processo.stdout + processo.stderr


def versao_do_projeto():
    texto = (RAIZ / "CMakeLists.txt").read_text()
    return re.search(r"project\(\w+ VERSION ([0-9.]+)", texto).group(1)


def recursos(temporaria: pathlib.Path):
    """Each .rc of the tree (a .rc.in filled with the project's version)
    through windres, as the Windows build would."""
    versao = versao_do_projeto()
    falhas = []
    arquivos = subprocess.run(["git", "-C", str(RAIZ), "ls-files", "*.rc", "*.rc.in"],
                              capture_output=True, text=True, check=True).stdout.split()
    for nome in arquivos:
        origem = RAIZ / nome
        texto = origem.read_text(encoding="utf-8")
        texto = texto.replace("@TAVIK_ICONE@", str(RAIZ / "cmake/windows/tavik.ico"))
        texto = texto.replace("@TAVIK_MANIFESTO@", str(RAIZ / "cmake/windows/programa.manifest"))
        texto = re.sub(r"@\w*VIRGULAS@", versao.replace(".", ","), texto)
        texto = re.sub(r"@\w*VERSAO@", versao, texto)
        texto = re.sub(r"@TAVIK_RC_\w+@", "Teste", texto)
        if re.search(r"@\w+@", texto):
            falhas.append((nome, f"{nome}: a @VARIABLE@ the check does not know\n"))
            continue
        rc = temporaria / (origem.name.removesuffix(".in"))
        rc.write_text(texto, encoding="utf-8")
        processo = subprocess.run(
            [WINDRES, "-c", "65001", "-I", str(origem.parent), "-i", str(rc),
             "-o", str(rc.with_suffix(".o"))], capture_output=True, text=True)
        if processo.returncode != 0 or processo.stderr.strip():
            falhas.append((nome, processo.stdout + processo.stderr))
    return len(arquivos), falhas


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = pathlib.Path(sys.argv[1]).resolve()
    inicio = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="tavik-win-") as tmp:
        temporaria = pathlib.Path(tmp)
        de_fora = pasta_de_fora(temporaria / "de-fora")
        fontes = fontes_de_producao(build)
        if len(sys.argv) > 2:
            fontes = [(f, a) for f, a in fontes if any(t in str(f) for t in sys.argv[2:])]
        if not fontes:
            print(f"no production sources in {build}/compile_commands.json", file=sys.stderr)
            return 2
        qt_flags = flags_windows(fontes[0][1], de_fora)
        # The self-test first: without it, a green result could mean that
        # Linux code was checked.
        _, rc, saida = compila(AQUI / "autoteste.cpp",
                               qt_flags + [f"-isystem{QT_INCLUDE}/{m}"
                                           for m in ("QtCore", "QtGui", "QtNetwork")])
        if rc != 0:
            print(saida, "the Windows check's self-test failed", file=sys.stderr, sep="\n")
            return 1
        falhas = []
        trabalhos = int(os.environ.get("TAVIK_WINDOWS_JOBS", "2"))
        with concurrent.futures.ThreadPoolExecutor(trabalhos) as executor:
            futuros = [executor.submit(compila, f, flags_windows(a, de_fora)) for f, a in fontes]
            for futuro in futuros:
                fonte, rc, saida = futuro.result()
                if rc != 0 or saida.strip():
                    falhas.append((str(fonte.relative_to(RAIZ)), saida))
        quantos_rc, falhas_rc = recursos(temporaria) if len(sys.argv) == 2 else (0, [])
        falhas += falhas_rc
    for nome, saida in falhas:
        print(f"---- {nome}\n{saida}")
    print(f"Windows check: {len(fontes)} sources, {quantos_rc} resource scripts, "
          f"{len(falhas)} failing, {time.monotonic() - inicio:.0f} s")
    return 1 if falhas else 0


if __name__ == "__main__":
    sys.exit(main())
