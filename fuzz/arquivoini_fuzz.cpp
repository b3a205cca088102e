// libFuzzer target of the INI writer and reader: a write into any file
// either is refused and leaves the file byte for byte as it was, or reads
// back exactly as given while every other key reads as before. An ordinary
// value under ordinary names is never refused.
//
// Input: the file's bytes, NUL, the section name, NUL, the key name, NUL,
// the value (names and value in UTF-8, so that characters outside the
// file's code page come up too).

#include "apoio_fuzz.h"
#include "ini/arquivoini.h"

#include <utility>
#include <vector>

using namespace tavik;
using namespace tavik::fuzz;

namespace {

bool nomeComum(const QString& s) {
    const QString nome = aparaBrancosIni(s);
    if (nome.isEmpty())
        return false;
    for (const QChar c : nome)
        if (!c.isLetterOrNumber() || c.unicode() > 0x7E)
            return false;
    return true;
}

struct Leitura {
    QString secao;
    QString chave;
    QString valor;
};

// What the file gives for its keys (the first ones: each read reads the
// whole file again).
std::vector<Leitura> leituras(const ArquivoIni& ini) {
    std::vector<Leitura> lidas;
    for (const QString& secao : ini.secoes()) {
        for (const QString& chave : ini.chaves(secao)) {
            if (lidas.size() >= 24)
                return lidas;
            lidas.push_back({secao, chave, ini.leTexto(secao, chave)});
        }
    }
    return lidas;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::vector<QByteArray> p = partes(dados, tamanho, 4);
    if (p.size() < 4)
        return 0;
    const QString caminho = arquivoDoProcesso(QStringLiteral("teste.ini"));
    gravaBytes(caminho, p[0]);
    const QString secao = QString::fromUtf8(p[1]);
    const QString chave = QString::fromUtf8(p[2]);
    const QString valor = QString::fromUtf8(p[3]);

    ArquivoIni ini(caminho);
    const std::vector<Leitura> antes = leituras(ini);
    if (!ini.escreveTexto(secao, chave, valor)) {
        if (leBytes(caminho) != p[0])
            falha(); // a refused write changed the file
        if (nomeComum(secao) && nomeComum(chave) && textoComum(valor))
            falha(); // an ordinary write was refused
        return 0;
    }
    if (ini.leTexto(secao, chave, QStringLiteral("<missing>")) != valor)
        falha(); // the value does not read back as written
    for (const Leitura& l : antes) {
        const bool escrita = mesmoNome(l.secao, aparaBrancosIni(secao)) &&
                             mesmoNome(l.chave, aparaBrancosIni(chave));
        if (!escrita && ini.leTexto(l.secao, l.chave) != l.valor)
            falha(); // the write changed another key
    }
    return 0;
}
