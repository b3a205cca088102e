/*
 * Keeps every version of every file under versoes/<sha256> and every published index under
 * indices/<sequencia>.ini, all in one folder. guarda hashes the bytes and stores them once. tem
 * and le look first in the in-memory map naoGravadas and then on disk. In a dry run, guarda fills
 * that map instead of writing, while guardaIndice writes to disk in every case. indices parses the
 * kept index files back and returns them oldest first, and maiorSequencia takes the last of them.
 */
#include "acervo.h"

#include "assinador.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace tavik::publica {

namespace {

// Creates the parent folder first. QSaveFile writes to a temporary file that commit renames into
// place, so a failure at any step throws ErroPublicacao and leaves any earlier file as it was.
void grava(const QString& caminho, const QByteArray& dados) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(dados) != dados.size() ||
        !arquivo.commit())
        throw ErroPublicacao(QStringLiteral("Não foi possível gravar no acervo ") + caminho +
                             QStringLiteral(": ") + arquivo.errorString());
}

} // namespace

Acervo::Acervo(const QString& pasta, bool simulacao) : pasta(pasta), simulacao(simulacao) {}

// Checking the map first means a version kept during this dry run counts as present, though it was
// never written.
bool Acervo::tem(const QString& sha256) const {
    return naoGravadas.contains(sha256) ||
           QFile::exists(QDir(pasta).filePath(QStringLiteral("versoes/") + sha256));
}

QByteArray Acervo::le(const QString& sha256) const {
    if (naoGravadas.contains(sha256))
        return naoGravadas.value(sha256);
    QFile arquivo(QDir(pasta).filePath(QStringLiteral("versoes/") + sha256));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw ErroPublicacao(QStringLiteral("Versão ausente do acervo: ") + arquivo.fileName());
    const QByteArray dados = arquivo.readAll();
    // Hashing again catches a file whose bytes no longer match its name. Bytes served from memory
    // are not hashed again.
    if (Sha256(dados) != sha256)
        throw ErroPublicacao(QStringLiteral("Versão alterada no acervo: ") + arquivo.fileName());
    return dados;
}

QString Acervo::guarda(const QByteArray& dados) {
    const QString sha = Sha256(dados);
    // Each branch stores only when the hash is absent, so guarding the same bytes twice writes
    // them once. The hash is returned either way.
    if (simulacao && !tem(sha))
        naoGravadas.insert(sha, dados);
    else if (!tem(sha))
        grava(QDir(pasta).filePath(QStringLiteral("versoes/") + sha), dados);
    return sha;
}

void Acervo::guardaIndice(const IndicePublicacao& indice) {
    // An index with a sequencia already kept replaces the old file.
    grava(QDir(pasta).filePath(QStringLiteral("indices/%1.ini").arg(indice.sequencia)),
          indice.texto());
}

std::vector<IndicePublicacao> Acervo::indices() const {
    std::vector<IndicePublicacao> lidos;
    const QDir dir(QDir(pasta).filePath(QStringLiteral("indices")));
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.ini")}, QDir::Files)) {
        QFile arquivo(info.filePath());
        // Unreadable files, and text that IndicePublicacao::le rejects, are skipped without error.
        if (!arquivo.open(QIODevice::ReadOnly))
            continue;
        if (auto indice = IndicePublicacao::le(arquivo.readAll()))
            lidos.push_back(*indice);
    }
    // Sorting by the parsed number rather than by file name keeps 10.ini after 9.ini.
    std::sort(lidos.begin(), lidos.end(),
              [](const auto& a, const auto& b) { return a.sequencia < b.sequencia; });
    return lidos;
}

qint64 Acervo::maiorSequencia() const {
    const auto todos = indices();
    // Every index is read and parsed again on each call. For kept sequencias 1, 2 and 5 this
    // returns 5.
    return todos.empty() ? 0 : todos.back().sequencia;
}

} // namespace tavik::publica
