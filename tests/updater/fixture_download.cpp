/*
 * Sets up Novarel's main window for download tests on top of the start-up search fixture. SetUp
 * writes the store's contract into the vendor registry. It writes Novarel's own parametros.ini
 * with the operator login, the password record and a ciphered FTP connection, and the agent's
 * parametros.ini with its package and return folders. Then it creates and shows TfrmNovarel for
 * CAIXA01. Tests add rows with poeLinha, may overwrite the connection with defineConexao, and
 * check the package and return files, the activity log and both update stamps through the readers
 * at the end.
 */
#include "fixture_download.h"

#include "ansi.h"
#include "core/credenciais.h"
#include "criptografa.h"
#include "dialogos.h"
#include "ini/arquivoini.h"

#include <QDir>
#include <QSqlQuery>

namespace tavik::teste {

QString cifraPacote(const QString& texto) {
    // The text is converted to ANSI bytes first and then handed to TCriptografa::TextoParaHex with
    // the key given here. The result is read as Latin-1 so it can be written as ini text.
    return QString::fromLatin1(
        TCriptografa::TextoParaHex(paraAnsi(texto), QByteArrayLiteral("418062")));
}

void DownloadNaJanela::SetUp() {
    BuscaNosServidores::SetUp();
    if (HasFatalFailure())
        return;
    // The store's contract is keyed by cnpj, the same key carimboRegistro looks up later. Its
    // PSCL_DATAULTATUALIZACAO is left unset.
    executa(my,
            QStringLiteral("INSERT INTO PSCL_CONTRATO (PSCL_CNPJ, PSCL_THOSTNAME, PSCL_TDATABASE, "
                           "PSCL_TUSER, PSCL_TPASSWORD, PSCL_TPROTOCOL, PSCL_CODIGOLOJA, "
                           "PSCL_IDPESSOA) VALUES (?,?,?,?,?,?,?,?)"),
            {cnpj, QStringLiteral("127.0.0.1"), QStringLiteral("x"), QStringLiteral("x"),
             QStringLiteral("x"), QStringLiteral("mysql-5"), QStringLiteral("0001"),
             QStringLiteral("1001")});
    // A second contract under another CNPJ, with a NULL PSCL_DATAULTATUALIZACAO. carimboRegistro
    // never reads it.
    executa(my, QStringLiteral("INSERT INTO PSCL_CONTRATO (PSCL_CNPJ, PSCL_DATAULTATUALIZACAO) "
                               "VALUES ('99.999.999/0001-99', NULL)"));

    ArquivoIni proprio(nativo(QStringLiteral("\\Apps\\parametros.ini")));
    // The ArquivoIni object is built before \Apps exists; the folder is created before the first
    // write.
    QDir().mkpath(nativo(QStringLiteral("\\Apps")));
    ASSERT_TRUE(proprio.escreveTexto(QStringLiteral("LOGIN"), QStringLiteral("usuario"),
                                     QStringLiteral("MUVO")));
    // The password goes into the ini as the record geraRegistro produces, not as the plain text.
    ASSERT_TRUE(proprio.escreveTexto(
        QStringLiteral("LOGIN"), QStringLiteral("senha_hash"),
        novarel::CredenciaisOperador::geraRegistro(QStringLiteral("MUVO38"), 300)));
    // The .invalid host never resolves. The long fictitious password is ciphered by cifraPacote
    // like the host and the user.
    defineConexao(QStringLiteral("ftp.invalid"), QStringLiteral("u"), kSenhaFtpFicticia);

    // The agent's folder. Its parametros.ini names the folders that pacote() and retorno() read
    // from.
    const QString agente = QStringLiteral("\\Tavik_Sistemas\\Sistemas\\Tools\\Tranzel\\");
    QDir().mkpath(nativo(agente));
    ArquivoIni parametros(nativo(agente + QStringLiteral("parametros.ini")));
    ASSERT_TRUE(parametros.escreveTexto(QStringLiteral("SECAO"), QStringLiteral("pathpacotes"),
                                        QStringLiteral("\\Tavik_Sistemas\\Pacotes")));
    ASSERT_TRUE(parametros.escreveTexto(QStringLiteral("SECAO"), QStringLiteral("pathretorno"),
                                        QStringLiteral("\\Tavik_Sistemas\\Retorno")));
    // Only the package folder is created here; the return folder is not.
    QDir().mkpath(nativo(QStringLiteral("\\Tavik_Sistemas\\Pacotes")));

    janela = std::make_unique<novarel::janelas::TfrmNovarel>(exe, QStringLiteral("9.9.9.9"));
    janela->show();
    // ParamTerminal is set after show(), so only what runs from this point on sees CAIXA01 in it.
    janela->estado().ParamTerminal = QStringLiteral("CAIXA01");
}

void DownloadNaJanela::TearDown() {
    // The window goes first. Then the presenter is cleared, and mostra is called until
    // haRespostaPendente turns false, so no queued answer is carried into the next test.
    janela.reset();
    dialogos::defineApresentador(nullptr);
    while (dialogos::haRespostaPendente())
        dialogos::mostra(dialogos::Tipo::Simples, QString());
    BuscaNosServidores::TearDown();
}

void DownloadNaJanela::defineConexao(const QString& host, const QString& usuario,
                                     const QString& senha) {
    // Rewrites the CONEXAO section of Novarel's parametros.ini, each value ciphered by
    // cifraPacote. A call after SetUp replaces the values written there.
    ArquivoIni proprio(nativo(QStringLiteral("\\Apps\\parametros.ini")));
    ASSERT_TRUE(
        proprio.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("host"), cifraPacote(host)));
    ASSERT_TRUE(proprio.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("username"),
                                     cifraPacote(usuario)));
    ASSERT_TRUE(proprio.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("password"),
                                     cifraPacote(senha)));
}

void DownloadNaJanela::poeLinha(const QString& modulo, const QString& tipo, const QString& arquivo,
                                const QString& checked, const QString& script) {
    // Each field is set through define by its Campo, then the row is appended to the window
    // state's cdAtualizacao. checked defaults to "S" and script to "N".
    novarel::LinhaAtualizacao linha;
    linha.define(novarel::Campo::checked, checked);
    linha.define(novarel::Campo::modulo, modulo);
    linha.define(novarel::Campo::tipo, tipo);
    linha.define(novarel::Campo::arquivo, arquivo);
    linha.define(novarel::Campo::script, script);
    janela->estado().cdAtualizacao.Append(linha);
}

QString DownloadNaJanela::pacote() const {
    return nativo(QStringLiteral("\\Tavik_Sistemas\\Pacotes\\updatedownload.ini"));
}

QString DownloadNaJanela::retorno() const {
    return nativo(QStringLiteral("\\Tavik_Sistemas\\Retorno\\RETORNOupdatedownload.ini"));
}

QStringList DownloadNaJanela::historicosDeAtividade() {
    QStringList linhas;
    QSqlQuery q(fb);
    // Each row becomes "history|user|terminal", in LA_ID order. A NULL column gives an empty field
    // between the bars.
    q.exec(QStringLiteral("SELECT LA_HISTORICO, LA_IDUSUARIO, LA_IDTERMINAL FROM "
                          "LA_LOGATIVIDADE ORDER BY LA_ID"));
    while (q.next())
        linhas << QStringLiteral("%1|%2|%3")
                      .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    return linhas;
}

QDate DownloadNaJanela::carimboRegistro() {
    QSqlQuery q(my);
    q.prepare(
        QStringLiteral("SELECT PSCL_DATAULTATUALIZACAO FROM PSCL_CONTRATO WHERE PSCL_CNPJ=?"));
    q.addBindValue(cnpj);
    // A failed query or a missing contract row answers an invalid QDate. A NULL column also gives
    // an invalid date through toDate().
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toDate();
}

QDateTime DownloadNaJanela::carimboTerminal(int id) {
    QSqlQuery q(fb);
    q.prepare(QStringLiteral("SELECT TE_DATAHORAULTATUALIZACAO FROM TE_TERMINAL WHERE TE_ID=?"));
    q.addBindValue(id);
    // As with the contract: a failed query, an unknown id or a NULL column all answer an invalid
    // QDateTime.
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toDateTime();
}

} // namespace tavik::teste
