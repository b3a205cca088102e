#include "platform/troca.h"

#include "platform/troca_sistema.h"

#include <fstream>

namespace tavik::plataforma {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view SufixoNota = ".tranzel.troca";

fs::path deUtf8(const std::string& texto) {
    return fs::path(std::u8string(texto.begin(), texto.end()));
}

// A plain name in the note's folder: a note that names anything else is not
// one of ours, and nothing is moved for it.
bool nomeSimples(const fs::path& nome) {
    return !nome.empty() && nome.filename() == nome && nome != "." && nome != "..";
}

struct Nota {
    fs::path novo;
    fs::path backup; // empty: the replacement kept no backup
};

std::optional<Nota> leNota(const fs::path& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    if (!arquivo)
        return std::nullopt;
    Nota nota;
    std::string linha;
    while (std::getline(arquivo, linha)) {
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        if (linha.starts_with("novo="))
            nota.novo = deUtf8(linha.substr(5));
        else if (linha.starts_with("backup="))
            nota.backup = deUtf8(linha.substr(7));
    }
    if (!nomeSimples(nota.novo) || (!nota.backup.empty() && !nomeSimples(nota.backup)))
        return std::nullopt;
    return nota;
}

bool existe(const fs::path& caminho) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(caminho, ec));
}

// Only a plain file is ever moved into the destination's place.
bool arquivo(const fs::path& caminho) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(caminho, ec));
}

void removeNota(const fs::path& destino) {
    std::error_code ec;
    fs::remove(notaDaTroca(destino), ec);
}

std::string entre(const fs::path& caminho) {
    // Built in place: "[" + text trips a false -Wrestrict of GCC 12.
    std::string texto(1, '[');
    texto += utf8(caminho);
    texto += ']';
    return texto;
}

// Where a file of the replacement is, and why it could not be moved.
std::string ondeFicou(const fs::path& caminho, const std::string& erro) {
    if (!existe(caminho))
        return entre(caminho) + " não foi encontrado";
    return "ficou em " + entre(caminho) + (erro.empty() ? "" : " (" + erro + ")");
}

// The destination is still missing: say where each file is, and why the
// moves failed, so that the support desk can put it back by hand.
std::string relatoDaFalha(const fs::path& destino, const fs::path& novo,
                          const std::string& erroNovo, const fs::path& backup,
                          const std::string& erroBackup) {
    return "Troca interrompida não reparada: " + entre(destino) + " não existe; o arquivo novo " +
           ondeFicou(novo, erroNovo) + "; o anterior " +
           (backup.empty() ? std::string("não tinha backup") : ondeFicou(backup, erroBackup));
}

} // namespace

std::string utf8(const fs::path& caminho) {
    const std::u8string texto = caminho.u8string();
    return std::string(texto.begin(), texto.end());
}

fs::path notaDaTroca(const fs::path& destino) {
    fs::path nota = destino;
    nota += fs::path(SufixoNota);
    return nota;
}

bool gravaNotaDaTroca(const fs::path& destino, const fs::path& novo, const fs::path& backup,
                      std::string* erro) {
    const std::string texto =
        "novo=" + utf8(novo.filename()) + "\nbackup=" + utf8(backup.filename()) + "\n";
    return sistema::gravaDuravel(notaDaTroca(destino), texto, erro);
}

std::optional<TrocaReparada> reparaTroca(const fs::path& destino) {
    const fs::path nota = notaDaTroca(destino);
    if (!existe(nota))
        return std::nullopt;
    TrocaReparada r{destino, TrocaReparada::Resultado::JaInteira, {}};
    // A destination that is there is whole: the replacement either had not
    // moved it yet or had finished.
    if (existe(destino)) {
        removeNota(destino);
        return r;
    }
    r.resultado = TrocaReparada::Resultado::Falhou;
    const std::optional<Nota> lida = leNota(nota);
    if (!lida) {
        r.relato = "Troca interrompida não reparada: " + entre(destino) + " não existe e a nota " +
                   entre(nota) + " não pôde ser lida";
        return r;
    }
    const fs::path pasta = destino.parent_path();
    const fs::path novo = pasta / lida->novo;
    const fs::path backup = lida->backup.empty() ? fs::path() : pasta / lida->backup;
    // The note is written only once the new file is complete and synced, so
    // the replacement is finished when it can be; else the old file returns.
    std::string erroNovo;
    if (arquivo(novo) && sistema::moveDuravel(novo, destino, &erroNovo)) {
        removeNota(destino);
        r.resultado = TrocaReparada::Resultado::Concluida;
        r.relato = "Troca interrompida concluída: " + entre(destino) + " recebeu o arquivo novo";
        if (!backup.empty() && existe(backup))
            r.relato += "; o anterior está em " + entre(backup);
        return r;
    }
    std::string erroBackup;
    if (!backup.empty() && arquivo(backup) && sistema::moveDuravel(backup, destino, &erroBackup)) {
        removeNota(destino);
        r.resultado = TrocaReparada::Resultado::Desfeita;
        r.relato = "Troca interrompida desfeita: " + entre(destino) +
                   " voltou a ser o arquivo anterior; o novo " + ondeFicou(novo, erroNovo);
        return r;
    }
    r.relato = relatoDaFalha(destino, novo, erroNovo, backup, erroBackup);
    return r;
}

std::vector<TrocaReparada> reparaTrocasNaPasta(const fs::path& pasta) {
    std::vector<fs::path> destinos;
    std::error_code ec;
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
        const std::string nome = utf8(it->path().filename());
        if (nome.size() > SufixoNota.size() && nome.ends_with(SufixoNota))
            destinos.push_back(pasta / deUtf8(nome.substr(0, nome.size() - SufixoNota.size())));
    }
    std::vector<TrocaReparada> reparadas;
    for (const fs::path& destino : destinos)
        if (std::optional<TrocaReparada> r = reparaTroca(destino))
            reparadas.push_back(std::move(*r));
    return reparadas;
}

} // namespace tavik::plataforma
