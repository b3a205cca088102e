#pragma once

#include <QDateTime>
#include <QString>

// The texts that the database upgrade prepares for the script runner: the
// comparison block, the scripts with the connection filled in, the runner's
// command line and the backup file's name.
namespace tavik::novarel {

// Where the local database is and how to log in to it.
struct ConexaoLocal {
    QString host;
    QString banco;
    QString usuario;
    QString senha;
};

// The comparison block, nine lines: it connects to the local database and
// asks the runner to compare the published metadata with it and to write
// the change script.
QString modeloBlocoComparacao();

// A value as it goes inside a single-quoted SQL or block string: every
// quote doubled, so that a password or path holding one stays one value.
QString dentroDeAspas(const QString& valor);

// Fills "[HOST]", "[DATABASE]", "[USER]" and "[PASS]", one after the other
// over the whole text, so a value that holds a later placeholder is filled
// in as well.
QString preencheConexao(const QString& texto, const ConexaoLocal& conexao);

// The comparison block: the connection, then "[SQL_METADATA]",
// "[SQL_COMPARER]", "[VERSAO]" and "[DLL]", in this order.
QString preencheBloco(const QString& modelo, const ConexaoLocal& conexao,
                      const QString& arqMetadata, const QString& arqComparer,
                      const QString& firebirdVersao, const QString& firebirdDll);

// `"<runner>" -N "<script>"`: nothing else is passed.
QString linhaDoRunner(const QString& ibeScriptExe, const QString& script);

// "ddmmyyyy_hhnnss.gbk" for the moment of the backup.
QString nomeArquivoBackup(const QDateTime& momento);

} // namespace tavik::novarel
