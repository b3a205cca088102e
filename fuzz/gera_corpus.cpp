// Writes the seed corpus of the PE version reader's fuzz target: images from
// the test fixture builder, well-formed and a few broken ones.
//
//     gera_corpus FOLDER

#include "pe_construtor.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tavik::teste;

namespace {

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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gera_corpus FOLDER\n");
        return 2;
    }
    const std::filesystem::path pasta(argv[1]);
    std::error_code erro;
    std::filesystem::create_directories(pasta, erro);
    if (erro) {
        std::fprintf(stderr, "gera_corpus: %s: %s\n", argv[1], erro.message().c_str());
        return 1;
    }

    std::vector<std::pair<std::string, Bytes>> sementes;
    for (bool pe32mais : {false, true}) {
        const std::string tipo = pe32mais ? "pe32mais" : "pe32";
        OpcoesPe o;
        o.pe32mais = pe32mais;
        o.versao = {2, 1, 0, 57};
        sementes.emplace_back(tipo + "_simples", construirPe(o).bytes);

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
    const std::string texto = "[Geral]\r\nTerminal=CAIXA01\r\n";
    sementes.emplace_back("texto", Bytes(texto.begin(), texto.end()));

    for (const auto& [nome, dados] : sementes) {
        if (!grava(pasta, nome, dados))
            return 1;
    }
    std::printf("gera_corpus: %zu seeds in %s\n", sementes.size(), argv[1]);
    return 0;
}
