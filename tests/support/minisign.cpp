/*
 * Runs the minisign command-line tool for test fixtures. roda starts it and turns any failure into
 * a non-fatal gtest failure. geraParMinisign makes a key pair without a password and reads back
 * the public key line. assinaMinisign writes the bytes to a temporary file under the given name,
 * signs that file and returns the contents of its ".minisig".
 */
#include "minisign.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavik::teste {

namespace {

bool roda(const QStringList& argumentos) {
    QProcess p;
    // Merged channels let a failure message show minisign's error output too.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("minisign"), argumentos);
    // Not starting within 10 s is taken to mean the program is absent.
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "minisign is not installed (scripts/install-deps.sh)";
        return false;
    }
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "minisign failed: " << p.readAll().constData();
        return false;
    }
    return true;
}

QByteArray le(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

ParMinisign geraParMinisign(const QString& pasta, const QString& nome) {
    const QString pub = QDir(pasta).filePath(nome + QStringLiteral(".pub"));
    const QString sec = QDir(pasta).filePath(nome + QStringLiteral(".key"));
    // -W creates the secret key without a password, so signing needs no input.
    if (!roda({"-G", "-W", "-p", pub, "-s", sec}))
        return {};
    // The public key is the second line of the ".pub" file (index 1). value(1) yields an empty
    // string when the file is unreadable or has fewer lines.
    return {sec, QString::fromLatin1(le(pub).split('\n').value(1)).trimmed()};
}

QByteArray assinaMinisign(const QByteArray& dados, const QString& nome, const ParMinisign& par,
                          bool legado, const QString& comentario) {
    // The folder, with the file and its signature, is removed when this goes out of scope, after
    // the signature has been read.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(nome);
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size()) {
        ADD_FAILURE() << "cannot write " << arquivo.toStdString();
        return {};
    }
    f.close();
    QStringList args{"-S", "-s", par.secreta, "-m", arquivo};
    // -l asks for the legacy signature; without it minisign's default pre-hashed form is used.
    if (legado)
        args << "-l";
    if (!comentario.isEmpty())
        args << "-t" << comentario;
    if (!roda(args))
        return {};
    return le(arquivo + QStringLiteral(".minisig"));
}

} // namespace tavik::teste
