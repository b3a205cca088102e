/*
 * Builds the texts handed to the script runner. modeloBlocoComparacao gives a template with
 * bracketed placeholders. preencheBloco fills them, using preencheConexao for the four connection
 * ones, and passes each value through dentroDeAspas so its single quotes are doubled.
 * linhaDoRunner and nomeArquivoBackup give the runner's command line and the backup's file name.
 */
#include "scriptsbanco.h"

#include "texto.h"

#include <QStringList>

namespace tavik::novarel {

QString modeloBlocoComparacao() {
    // The server version comes from the installation's settings.
    static const QStringList linhas{
        QStringLiteral("execute ibeblock as begin"),
        QStringLiteral("cbb = 'execute ibeblock (LogMessage variant) as begin "
                       "ibec_progress(LogMessage); end';"),
        QStringLiteral("TargetDB = ibec_CreateConnection(__ctInterBase, "
                       "'DBName=\"[HOST]:[DATABASE]\"; ClientLib=[DLL]; User=[USER]; "
                       "Password=[PASS]; Names=WIN1252; SqlDialect=3');"),
        QStringLiteral("try "),
        QStringLiteral("ibec_CompareMetadata('[SQL_METADATA]', TargetDB, '[SQL_COMPARER]', "
                       "'ServerVersion=[VERSAO]; IgnoreColumnPositions; IgnoreIBEObjects', cbb);"),
        QStringLiteral("finally"),
        QStringLiteral("ibec_CloseConnection(TargetDB);"),
        QStringLiteral("end;"),
        QStringLiteral("end;"),
    };
    // CRLF between lines and one after the last, so the final "end;" line is terminated as well.
    return linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// "O'Brien" becomes "O''Brien"; a value with no quote comes back unchanged.
QString dentroDeAspas(const QString& valor) {
    QString dobrado = valor;
    // replace changes the local copy only; the caller's value is untouched.
    return dobrado.replace(QLatin1Char('\''), QStringLiteral("''"));
}

QString preencheConexao(const QString& texto, const ConexaoLocal& conexao) {
    // Because the replacements run in sequence over the whole text, a host value containing
    // "[PASS]" would receive the password in the step below.
    QString t = SubstituiTexto(texto, QStringLiteral("[HOST]"), dentroDeAspas(conexao.host));
    t = SubstituiTexto(t, QStringLiteral("[DATABASE]"), dentroDeAspas(conexao.banco));
    t = SubstituiTexto(t, QStringLiteral("[USER]"), dentroDeAspas(conexao.usuario));
    return SubstituiTexto(t, QStringLiteral("[PASS]"), dentroDeAspas(conexao.senha));
}

QString preencheBloco(const QString& modelo, const ConexaoLocal& conexao,
                      const QString& arqMetadata, const QString& arqComparer,
                      const QString& firebirdVersao, const QString& firebirdDll) {
    // Connection placeholders go first, so a connection value holding "[DLL]" or "[VERSAO]" is
    // also filled by the later steps.
    QString t = preencheConexao(modelo, conexao);
    t = SubstituiTexto(t, QStringLiteral("[SQL_METADATA]"), dentroDeAspas(arqMetadata));
    t = SubstituiTexto(t, QStringLiteral("[SQL_COMPARER]"), dentroDeAspas(arqComparer));
    t = SubstituiTexto(t, QStringLiteral("[VERSAO]"), dentroDeAspas(firebirdVersao));
    return SubstituiTexto(t, QStringLiteral("[DLL]"), dentroDeAspas(firebirdDll));
}

QString linhaDoRunner(const QString& ibeScriptExe, const QString& script) {
    // Each path is wrapped in double quotes so that spaces inside it stay within one argument.
    return QLatin1Char('"') + ibeScriptExe + QStringLiteral("\" -N \"") + script + QLatin1Char('"');
}

QString nomeArquivoBackup(const QDateTime& momento) {
    // The format gives day, month, four-digit year, then zero-padded 24-hour time; two backups
    // taken in the same second get the same name.
    return momento.toString(QStringLiteral("ddMMyyyy_HHmmss")) + QStringLiteral(".gbk");
}

} // namespace tavik::novarel
