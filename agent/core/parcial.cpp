/*
 * Names, reads and writes the description that lets a broken download resume, and clears the
 * randomly named temporaries of earlier agents. The description is five "key=value" lines;
 * leInfoParcial accepts it only when each key appears once and the three numbers parse, and
 * gravaInfoParcial refuses values that would not read back the same. SobrasAntigas keeps one
 * listing per folder for a run.
 */
#include "parcial.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <iterator>

namespace tavik::agente {

QString caminhoParcial(const QString& destinoNativo) {
    return destinoNativo + QStringLiteral(".tranzel.parcial");
}

QString caminhoInfoParcial(const QString& destinoNativo) {
    return destinoNativo + QStringLiteral(".tranzel.info");
}

namespace {

// The keys of a description; each stands in it once.
constexpr const char* kChaves[] = {"host", "origem", "tamanho", "data", "confirmado"};
// Also the size of the value array in leInfoParcial, whose slots follow kChaves' order.
constexpr int kNumChaves = int(std::size(kChaves));

int indiceDaChave(const QByteArray& chave) {
    for (int i = 0; i < kNumChaves; ++i)
        if (chave == kChaves[i])
            return i;
    return -1;
}

// A text that the description holds on its line and gives back as it is.
bool cabeNaLinha(const QString& texto) {
    // The UTF-8 round trip catches text that UTF-8 cannot carry, such as a lone surrogate, which
    // would come back altered.
    return !texto.contains(u'\n') && !texto.contains(u'\r') &&
           QString::fromUtf8(texto.toUtf8()) == texto;
}

} // namespace

std::optional<InfoParcial> leInfoParcial(const QString& caminhoNativo) {
    QFile arquivo(caminhoNativo);
    if (!arquivo.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<QString> valores[kNumChaves];
    // Lines without "=" or with another key, including the empty one after the closing line break,
    // are skipped.
    const QList<QByteArray> linhas = arquivo.readAll().split('\n');
    for (const QByteArray& linha : linhas) {
        const qsizetype igual = linha.indexOf('=');
        const int indice = igual < 0 ? -1 : indiceDaChave(linha.left(igual));
        if (indice < 0)
            continue;
        // A key twice is not a description this agent wrote: neither value
        // can be trusted, and it must not stand in for a missing key.
        if (valores[indice])
            return std::nullopt;
        // Everything after the first "=" is the value, so a remote path containing "=" survives.
        valores[indice] = QString::fromUtf8(linha.mid(igual + 1));
    }
    for (const std::optional<QString>& valor : valores)
        if (!valor)
            return std::nullopt;
    InfoParcial info;
    info.host = *valores[0];
    info.origem = *valores[1];
    bool ok[3] = {};
    // "tamanho=abc" or an empty value makes toLongLong fail, and the whole description is
    // rejected.
    info.tamanho = valores[2]->toLongLong(&ok[0]);
    info.data = valores[3]->toLongLong(&ok[1]);
    info.confirmado = valores[4]->toLongLong(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2])
        return std::nullopt;
    return info;
}

bool gravaInfoParcial(const QString& caminhoNativo, const InfoParcial& info) {
    // A line break would end the value and start a line of its own.
    if (!cabeNaLinha(info.host) || !cabeNaLinha(info.origem))
        return false;
    QSaveFile arquivo(caminhoNativo);
    if (!arquivo.open(QIODevice::WriteOnly))
        return false;
    const QByteArray texto = "host=" + info.host.toUtf8() + "\norigem=" + info.origem.toUtf8() +
                             "\ntamanho=" + QByteArray::number(info.tamanho) +
                             "\ndata=" + QByteArray::number(info.data) +
                             "\nconfirmado=" + QByteArray::number(info.confirmado) + "\n";
    // Without commit() the temporary file is discarded and the old description stays in place.
    return arquivo.write(texto) == texto.size() && arquivo.commit();
}

void SobrasAntigas::remove(const QString& destinoNativo) {
    const QFileInfo destino(destinoNativo);
    const QString pasta = destino.absolutePath();
    // Folders are keyed by absolute path, so two destinations in one folder share a single
    // listing.
    auto it = pastas.find(pasta);
    if (it == pastas.end())
        it = pastas.insert(pasta, QDir(pasta).entryList({QStringLiteral("*.parcial")},
                                                        QDir::Files | QDir::Hidden));
    // The six characters must be letters or digits: "dados.txt.a1B2c3.parcial" matches, while
    // "dados.txt.tranzel.parcial" has seven and is kept.
    const QRegularExpression antigo(QStringLiteral("^") +
                                    QRegularExpression::escape(destino.fileName()) +
                                    QStringLiteral("\\.[A-Za-z0-9]{6}\\.parcial$"));
    for (auto nome = it->begin(); nome != it->end();) {
        if (antigo.match(*nome).hasMatch()) {
            QFile::remove(QDir(pasta).filePath(*nome));
            // The name leaves the cached list whether or not the removal worked, so a later
            // destination never tries it again.
            nome = it->erase(nome);
        } else {
            ++nome;
        }
    }
}

} // namespace tavik::agente
