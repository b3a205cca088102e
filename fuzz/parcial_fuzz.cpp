// libFuzzer target of the partial-download description:
// - a description is written unless its host or remote path holds a line
//   break, and what is written reads back the same;
// - the reader takes a description only when each of its five keys stands
//   in it exactly once, and a description it takes is written and read
//   back the same.
//
// Input: 'W', then host, NUL, remote path, NUL, size, NUL, time, NUL, bytes
// on disk (texts in UTF-8, numbers in decimal), for a description to
// write; anything else, followed by the bytes of a description file, for a
// file to read.

#include "apoio_fuzz.h"
#include "parcial.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace tavik::agente;
using namespace tavik::fuzz;

namespace {

std::int64_t numero(const QByteArray& texto) {
    return std::strtoll(std::string(texto.constData(), texto.size()).c_str(), nullptr, 10);
}

bool temQuebra(const QString& s) {
    return s.contains(u'\n') || s.contains(u'\r');
}

bool iguais(const InfoParcial& a, const InfoParcial& b) {
    return a.mesmoArquivo(b) && a.confirmado == b.confirmado;
}

// Writes the description and reads it back.
void idaEVolta(const QString& caminho, const InfoParcial& info) {
    if (!gravaInfoParcial(caminho, info)) {
        if (!temQuebra(info.host) && !temQuebra(info.origem))
            falha(); // a description without a line break was refused
        return;
    }
    const std::optional<InfoParcial> lida = leInfoParcial(caminho);
    if (!lida || !iguais(*lida, info))
        falha(); // the description does not read back as written
}

// How many lines of the text start with "chave=".
int linhasDaChave(const QByteArray& texto, const QByteArray& chave) {
    int n = 0;
    for (const QByteArray& linha : texto.split('\n'))
        n += linha.startsWith(chave + '=') ? 1 : 0;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho == 0)
        return 0;
    const QString caminho = arquivoDoProcesso(QStringLiteral("Caixa.exe.tranzel.info"));
    if (dados[0] == 'W') {
        const std::vector<QByteArray> p = partes(dados + 1, tamanho - 1, 5);
        if (p.size() < 5)
            return 0;
        InfoParcial info;
        info.host = QString::fromUtf8(p[0]);
        info.origem = QString::fromUtf8(p[1]);
        info.tamanho = numero(p[2]);
        info.data = numero(p[3]);
        info.confirmado = numero(p[4]);
        idaEVolta(caminho, info);
        return 0;
    }
    const QByteArray texto(reinterpret_cast<const char*>(dados + 1), qsizetype(tamanho - 1));
    gravaBytes(caminho, texto);
    const std::optional<InfoParcial> lida = leInfoParcial(caminho);
    if (!lida)
        return 0;
    for (const char* chave : {"host", "origem", "tamanho", "data", "confirmado"})
        if (linhasDaChave(texto, chave) != 1)
            falha(); // taken without one of its keys, or with one twice
    idaEVolta(caminho, *lida);
    return 0;
}
