/*
 * File helpers for the updater tests. They read and write bytes by native path and write synthetic
 * Windows executables built by construirPe, with or without a version record. nativo maps a system
 * path to a native one. Write failures throw std::runtime_error instead of adding a gtest failure.
 */
#include "arquivos.h"

#include "platform/plataforma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace tavik::teste {

QByteArray leBytes(const QString& nativo) {
    QFile f(nativo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void gravaArquivo(const QString& nativo, const QByteArray& bytes) {
    // Parent folders are created first; a failure there shows up as a failed open below.
    QDir().mkpath(QFileInfo(nativo).absolutePath());
    QFile arquivo(nativo);
    // A short write throws as well as a failed open.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + nativo.toStdString());
}

namespace {
QByteArray bytesDe(const ImagemPe& imagem) {
    // Copies the image's byte vector into a QByteArray of the same size.
    return QByteArray(reinterpret_cast<const char*>(imagem.bytes.data()),
                      static_cast<qsizetype>(imagem.bytes.size()));
}
} // namespace

void gravaExecutavel(const QString& nativo, const Versao4& versao) {
    OpcoesPe opcoes;
    opcoes.versao = versao;
    gravaArquivo(nativo, bytesDe(construirPe(opcoes)));
}

void gravaExecutavelSemVersao(const QString& nativo) {
    OpcoesPe opcoes;
    // All other options keep their defaults.
    opcoes.comVersao = false;
    gravaArquivo(nativo, bytesDe(construirPe(opcoes)));
}

QString nativo(const QString& caminhoSistema) {
    return plataforma::caminhoLocal(caminhoSistema);
}

} // namespace tavik::teste
