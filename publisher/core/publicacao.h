#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QTextStream>
#include <functional>

namespace tavik::publica {

// What one run of TavikPublica is told.
struct OpcoesPublicacao {
    QString pastaRelease;
    QString chaveSecreta;                  // the minisign secret key file
    std::function<QByteArray()> pedeSenha; // asked only for a protected key
    QString conexao;                       // a file with the package's [CONEXAO] section
    QString certificados;                  // PEM authorities for FTP over TLS; empty: the system's
    QString pastaRemota = QStringLiteral("/www/arquivos/atualizacao/");
    QString acervo; // the archive folder of this published folder
    int historico = 5;
    QString registro;                  // a file with [REGISTRO]; empty: the registry is left alone
    QMap<QString, QString> diretorios; // MV_DIRETORIO of new modules, by MV_NOME
    bool simulacao = false;
};

// The name a file is sent under before it is renamed into place.
QString NomeTemporario(const QString& nome, qint64 sequencia);

// Publishes the release folder (or, as a dry run, prints what would change
// and the bytes each earlier release's shops would move). Every step is
// reported on saida. Throws ErroPublicacao; a failure before the renames
// leaves the server's release and the registry as they were.
void Publica(const OpcoesPublicacao& opcoes, QTextStream& saida);

} // namespace tavik::publica
