// Writes the seed corpus of each fuzz target into a folder of its own name
// under FOLDER: for the PE version reader, images from the test fixture
// builder, well-formed and a few broken ones; for the INI, return file and
// partial-download targets, small files and the texts written into them,
// in each target's input form (pieces joined by NUL bytes).
//
//     gera_corpus FOLDER

#include "pe_construtor.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

using namespace tavik::teste;

namespace {

// Writes one seed, truncating any file of that name. The stream is closed before its state is
// checked, so a failure while flushing the buffered bytes also counts, and a false return makes
// main stop with exit code 1.
bool grava(const std::filesystem::path& pasta, const std::string& nome, const Bytes& dados) {
    std::ofstream saida(pasta / nome, std::ios::binary | std::ios::trunc);
    saida.write(reinterpret_cast<const char*>(dados.data()),
                static_cast<std::streamsize>(dados.size()));
    saida.close();
    if (!saida) {
        std::fprintf(stderr, "gera_corpus: cannot write %s\n", (pasta / nome).string().c_str());
        return false;
    }
    return true;
}

using Sementes = std::vector<std::pair<std::string, Bytes>>;

// Puts a single NUL between each pair of pieces and none at either end, the form that the targets'
// partes() cuts apart. For example {"", "S", "k"} gives NUL, S, NUL, k: four bytes, and the empty
// first piece still keeps its place.
Bytes juntas(std::initializer_list<std::string> partes) {
    Bytes b;
    bool primeira = true;
    for (const std::string& p : partes) {
        if (!primeira)
            b.push_back(0);
        primeira = false;
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

Sementes sementesPe() {
    Sementes sementes;
    // Each variant is built once as PE32 and once as PE32+. The type goes into the seed's name, so
    // the twelve image seeds do not overwrite one another.
    for (bool pe32mais : {false, true}) {
        const std::string tipo = pe32mais ? "pe32mais" : "pe32";
        OpcoesPe o;
        o.pe32mais = pe32mais;
        o.versao = {2, 1, 0, 57};
        sementes.emplace_back(tipo + "_simples", construirPe(o).bytes);

        // Each variant starts from a copy of o, so it differs from the simple image only in the
        // options set just below it.
        OpcoesPe cheio = o;
        cheio.versao = {65535, 65535, 65535, 65535};
        cheio.outrosTiposAntes = true;
        cheio.nomesExtras = true;
        cheio.idiomas = {0x0416, 0x0409, 0x0C0A};
        sementes.emplace_back(tipo + "_cheio", construirPe(cheio).bytes);

        OpcoesPe semCodigo = o;
        semCodigo.secaoCodigo = false;
        semCodigo.versao = {1, 0, 0, 10};
        sementes.emplace_back(tipo + "_sem_codigo", construirPe(semCodigo).bytes);

        OpcoesPe semVersao = o;
        semVersao.comVersao = false;
        semVersao.outrosTiposAntes = true;
        sementes.emplace_back(tipo + "_sem_versao", construirPe(semVersao).bytes);

        OpcoesPe semRecursos = o;
        semRecursos.semSecaoRecursos = true;
        sementes.emplace_back(tipo + "_sem_recursos", construirPe(semRecursos).bytes);

        // A loop: the language entry leads back to the root directory.
        ImagemPe laco = construirPe(o);
        poe32(laco.bytes, laco.posEntradaIdioma + 4, 0x80000000u);
        sementes.emplace_back(tipo + "_laco", laco.bytes);
    }
    // A seed that is not a PE image at all.
    const std::string texto = "[Geral]\r\nTerminal=CAIXA01\r\n";
    sementes.emplace_back("texto", Bytes(texto.begin(), texto.end()));
    return sementes;
}

// The file, then section, key and value of one write.
Sementes sementesIni() {
    const std::string rico = "; Tranzel\r\n\r\n[SECAO]\r\n  pathpacotes =  C:\\Pacotes   \r\n"
                             "pathretorno=C:\\Retorno\r\n; 1 grava o log\r\nsalvarlog = 1\r\n\r\n"
                             "[Outra]\r\nnome=Jo\xe3o \x80\r\n";
    // Every seed here has exactly four pieces, so the INI target's partes(..., 4) gives all of
    // them. Together they cover an empty file, names in another case, blanks around a value,
    // quotes, and a line break in the value.
    return {
        {"novo", juntas({"", "updatedownload", "status", "OK"})},
        {"troca", juntas({rico, "secao", "PATHRETORNO", "D:\\Retorno"})},
        {"chave_nova", juntas({rico, "Outra", "status", "ERROR"})},
        {"secao_nova", juntas({rico, "SQL | DATABASE Firebird", "mensagem", "Falhou: x"})},
        {"sem_fim_de_linha", juntas({"[A]\nx=1", "A", "y", "'2"})},
        {"repetidas", juntas({"[S]\rk=1\rk=2\r[s]\rk=3\r", "s", "K", "\"a b\" ; c"})},
        {"brancos", juntas({"[S]\r\nk=1\r\n", "S", "k", " x "})},
        {"aspas", juntas({"[S]\r\nk=1\r\n", "S", "k", "'x'"})},
        {"quebra", juntas({"", "S", "k", "x\n"})},
        {"fora_do_codigo", juntas({"", "Se\xc3\xa7\xc3\xa3o", "k", "\xe4\xb8\xad"})},
    };
}

// The earlier return file, then chave and outcome ('O', 'E' or other,
// then the reason) of each entry.
Sementes sementesRetorno() {
    // After the earlier file, the pieces pair up as chave and outcome. The target cuts at most 17
    // pieces, so at most eight entries fit. The "trocadas" seed gives three entries whose chaves
    // are empty or hold a bracket.
    return {
        {"novo", juntas({"", "Caixa", "O", "SQL | DATABASE Firebird",
                         "EArquivo n\xc3\xa3o "
                         "encontrado"})},
        {"repetido", juntas({"[Caixa]\r\nstatus=ERROR\r\nmensagem=velha\r\n", "Caixa", "O"})},
        {"sem_motivo",
         juntas({"[Caixa]\r\nstatus=ERROR\r\nmensagem=velha\r\n[Outro]\r\nstatus=OK\r\n", "Caixa",
                 "E"})},
        {"motivo_com_aspas", juntas({"", "Caixa", "E'Permiss\xc3\xa3o negada'"})},
        {"motivo_em_linhas", juntas({"", "Caixa", "Efalhou\r\n no meio \n"})},
        {"trocadas", juntas({"[arquivo1]\r\nstatus=ERROR\r\n", "", "O", "a]b", "Ex", "] ", "E"})},
        {"sem_fim_de_linha", juntas({"[Antigo]\nstatus=OK", "antigo", "Ey", "Novo", "O"})},
    };
}

// 'W' and a description to write, or another byte and a file to read.
Sementes sementesParcial() {
    // Gives the same five keys that the "grava" seed writes, one per line with LF endings. Of the
    // seeds below, "le_repetida" repeats host and lacks confirmado, and "le_crlf" mixes CR LF and
    // LF endings.
    const std::string boa =
        "host=ftp.tavik\norigem=/www/arquivos/atualizacao/Caixa.exe\ntamanho=3145728\n"
        "data=1765000000\nconfirmado=1048576\n";
    return {
        {"grava", juntas({"Wftp.tavik", "/www/arquivos/atualizacao/Caixa.exe", "3145728",
                          "1765000000", "1048576"})},
        {"grava_quebra", juntas({"Wa\nb", "x\ntamanho=1", "1", "2", "0"})},
        {"le", juntas({"R" + boa})},
        {"le_repetida", juntas({"Rhost=h\norigem=/o\ntamanho=10\ndata=20\nhost=h\n"})},
        {"le_crlf", juntas({"Rhost=h\r\norigem=/o\r\ntamanho=10\ndata=20\nconfirmado=5\n"})},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gera_corpus FOLDER\n");
        return 2;
    }
    const std::filesystem::path pasta(argv[1]);
    std::error_code erro;
    // The error_code overload reports through erro instead of throwing, and a folder that already
    // exists is not an error.
    std::filesystem::create_directories(pasta, erro);
    if (erro) {
        std::fprintf(stderr, "gera_corpus: %s: %s\n", argv[1], erro.message().c_str());
        return 1;
    }

    // The folder names match the fuzz targets' names, so each target's corpus lands in a subfolder
    // of its own under FOLDER.
    const std::pair<const char*, Sementes> alvos[] = {
        {"leitorpe_fuzz", sementesPe()},
        {"arquivoini_fuzz", sementesIni()},
        {"retorno_fuzz", sementesRetorno()},
        {"parcial_fuzz", sementesParcial()},
    };
    std::size_t total = 0;
    for (const auto& [alvo, sementes] : alvos) {
        const std::filesystem::path destino = pasta / alvo;
        // The same erro is reused, and the error_code overload clears it on success, so an error
        // from an earlier folder does not carry over.
        std::filesystem::create_directories(destino, erro);
        if (erro) {
            std::fprintf(stderr, "gera_corpus: %s: %s\n", destino.string().c_str(),
                         erro.message().c_str());
            return 1;
        }
        for (const auto& [nome, dados] : sementes) {
            if (!grava(destino, nome, dados))
                return 1;
        }
        // Any seed that fails to write returns 1 before this point. The count line is therefore
        // printed only when every seed of every target was written.
        total += sementes.size();
    }
    std::printf("gera_corpus: %zu seeds in %s\n", total, argv[1]);
    return 0;
}
