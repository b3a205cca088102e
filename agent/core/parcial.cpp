#include "parcial.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace tavik::agente {

QString caminhoParcial(const QString& destinoNativo) {
    return destinoNativo + QStringLiteral(".tranzel.parcial");
}

QString caminhoInfoParcial(const QString& destinoNativo) {
    return destinoNativo + QStringLiteral(".tranzel.info");
}

std::optional<InfoParcial> leInfoParcial(const QString& caminhoNativo) {
    QFile arquivo(caminhoNativo);
    if (!arquivo.open(QIODevice::ReadOnly))
        return std::nullopt;
    InfoParcial info;
    int lidos = 0;
    const QList<QByteArray> linhas = arquivo.readAll().split('\n');
    for (const QByteArray& linha : linhas) {
        const qsizetype igual = linha.indexOf('=');
        if (igual < 0)
            continue;
        const QByteArray chave = linha.left(igual);
        const QString valor = QString::fromUtf8(linha.mid(igual + 1));
        bool ok = true;
        if (chave == "host")
            info.host = valor;
        else if (chave == "origem")
            info.origem = valor;
        else if (chave == "tamanho")
            info.tamanho = valor.toLongLong(&ok);
        else if (chave == "data")
            info.data = valor.toLongLong(&ok);
        else if (chave == "confirmado")
            info.confirmado = valor.toLongLong(&ok);
        else
            continue;
        if (!ok)
            return std::nullopt;
        ++lidos;
    }
    if (lidos != 5)
        return std::nullopt;
    return info;
}

bool gravaInfoParcial(const QString& caminhoNativo, const InfoParcial& info) {
    QSaveFile arquivo(caminhoNativo);
    if (!arquivo.open(QIODevice::WriteOnly))
        return false;
    const QByteArray texto = "host=" + info.host.toUtf8() + "\norigem=" + info.origem.toUtf8() +
                             "\ntamanho=" + QByteArray::number(info.tamanho) +
                             "\ndata=" + QByteArray::number(info.data) +
                             "\nconfirmado=" + QByteArray::number(info.confirmado) + "\n";
    return arquivo.write(texto) == texto.size() && arquivo.commit();
}

void SobrasAntigas::remove(const QString& destinoNativo) {
    const QFileInfo destino(destinoNativo);
    const QString pasta = destino.absolutePath();
    auto it = pastas.find(pasta);
    if (it == pastas.end())
        it = pastas.insert(pasta, QDir(pasta).entryList({QStringLiteral("*.parcial")},
                                                        QDir::Files | QDir::Hidden));
    const QRegularExpression antigo(QStringLiteral("^") +
                                    QRegularExpression::escape(destino.fileName()) +
                                    QStringLiteral("\\.[A-Za-z0-9]{6}\\.parcial$"));
    for (auto nome = it->begin(); nome != it->end();) {
        if (antigo.match(*nome).hasMatch()) {
            QFile::remove(QDir(pasta).filePath(*nome));
            nome = it->erase(nome);
        } else {
            ++nome;
        }
    }
}

} // namespace tavik::agente
