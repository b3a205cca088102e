/*
 * Turns TavikPublica's command line into OpcoesPublicacao, runs Publica with it and maps the
 * outcome to an exit code. leOpcoes only parses and validates, so a wrong line returns 2 before
 * any key, connection or archive is opened. The password source handed to Publica is a lambda, so
 * neither the environment nor the operator is consulted until the key is read.
 */
#include "programa.h"

#include "assinador.h"
#include "publicacao.h"

#include <QCommandLineParser>

namespace tavik::publica {

namespace {

// pedeSenha is captured by copy, so the returned function stays valid after the caller's object is
// gone.
std::function<QByteArray()> senhaDoAmbienteOu(const std::function<QByteArray()>& pedeSenha) {
    return [pedeSenha] {
        // A set but empty variable still counts: its empty value is returned as the password and
        // pedeSenha is never called.
        if (qEnvironmentVariableIsSet(VariavelSenha))
            return qgetenv(VariavelSenha);
        // With no interactive fallback, a protected key fails with the variable's name in the
        // message.
        if (!pedeSenha)
            throw ErroPublicacao(QStringLiteral("A chave secreta pede senha: defina ") +
                                 QLatin1String(VariavelSenha));
        return pedeSenha();
    };
}

// Fills the options; false, with the reason in motivo, on a wrong line.
bool leOpcoes(QCommandLineParser& p, const QStringList& argumentos, OpcoesPublicacao& op,
              QString& motivo) {
    const QCommandLineOption chave(QStringLiteral("chave"),
                                   QStringLiteral("Chave secreta do minisign."),
                                   QStringLiteral("arquivo"));
    const QCommandLineOption conexao(QStringLiteral("conexao"),
                                     QStringLiteral("Arquivo com a seção [CONEXAO] do pacote."),
                                     QStringLiteral("arquivo"));
    const QCommandLineOption certificados(QStringLiteral("certificados"),
                                          QStringLiteral("Autoridades (PEM) do FTP com TLS."),
                                          QStringLiteral("arquivo"));
    const QCommandLineOption pasta(QStringLiteral("pasta-remota"),
                                   QStringLiteral("Pasta publicada no servidor."),
                                   QStringLiteral("pasta"), op.pastaRemota);
    const QCommandLineOption acervo(QStringLiteral("acervo"),
                                    QStringLiteral("Acervo das versões publicadas."),
                                    QStringLiteral("pasta"));
    const QCommandLineOption historico(QStringLiteral("historico"),
                                       QStringLiteral("Versões anteriores com patch (5)."),
                                       QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption registro(QStringLiteral("registro"),
                                      QStringLiteral("Arquivo com a seção [REGISTRO]."),
                                      QStringLiteral("arquivo"));
    const QCommandLineOption diretorio(QStringLiteral("diretorio"),
                                       QStringLiteral("MV_DIRETORIO de um módulo novo."),
                                       QStringLiteral("NOME=PASTA"));
    const QCommandLineOption simulacao(QStringLiteral("simulacao"),
                                       QStringLiteral("Mostra o que mudaria, sem publicar."));
    p.addOptions(
        {chave, conexao, certificados, pasta, acervo, historico, registro, diretorio, simulacao});
    p.addPositionalArgument(QStringLiteral("pasta"), QStringLiteral("Pasta da versão."));
    // QCommandLineParser takes the first element as the program name, so one is prepended to the
    // bare arguments.
    if (!p.parse(QStringList{QStringLiteral("TavikPublica")} + argumentos)) {
        motivo = p.errorText();
        return false;
    }
    bool ok = false;
    // toInt clears ok on text that is not a number. Zero is accepted, meaning no earlier version
    // gets a patch.
    op.historico = p.value(historico).toInt(&ok);
    if (!ok || op.historico < 0) {
        motivo = QStringLiteral("--historico pede um número de 0 em diante");
        return false;
    }
    for (const QString& par : p.values(diretorio)) {
        const qsizetype igual = par.indexOf(QLatin1Char('='));
        // Rejects both a pair with no '=' (indexOf gives -1) and an empty name (index 0). An empty
        // folder, as in "NOME=", passes here and is refused later as a new module without
        // MV_DIRETORIO.
        if (igual <= 0) {
            motivo = QStringLiteral("--diretorio pede NOME=PASTA: ") + par;
            return false;
        }
        // A name given twice keeps its last folder, because insert replaces the earlier value.
        op.diretorios.insert(par.left(igual), par.mid(igual + 1));
    }
    // Checked after the parse so that a bad --historico or --diretorio reports its own reason
    // first.
    if (p.positionalArguments().size() != 1 || !p.isSet(chave) || !p.isSet(conexao) ||
        !p.isSet(acervo)) {
        motivo = QStringLiteral("Uso: TavikPublica --chave <arquivo> --conexao <arquivo> "
                                "--acervo <pasta> [opções] <pasta da versão>");
        return false;
    }
    op.pastaRelease = p.positionalArguments().first();
    op.chaveSecreta = p.value(chave);
    op.conexao = p.value(conexao);
    // Empty when not given, which tells the FTP connection to use the system's authorities.
    op.certificados = p.value(certificados);
    op.pastaRemota = p.value(pasta);
    op.acervo = p.value(acervo);
    op.registro = p.value(registro);
    op.simulacao = p.isSet(simulacao);
    return true;
}

} // namespace

int ExecutaTavikPublica(const QStringList& argumentos, QTextStream& saida, QTextStream& erros,
                        const std::function<QByteArray()>& pedeSenha) {
    QCommandLineParser parser;
    OpcoesPublicacao op;
    QString motivo;
    if (!leOpcoes(parser, argumentos, op, motivo)) {
        // The reason comes first, then the full help, so the operator sees what failed above the
        // usage.
        erros << motivo << "\n" << parser.helpText();
        return 2;
    }
    op.pedeSenha = senhaDoAmbienteOu(pedeSenha);
    try {
        Publica(op, saida);
        // Normal output is flushed before any error text, so the progress lines precede the
        // message when both streams share a terminal.
        saida.flush();
        return 0;
    } catch (const ErroPublicacao& e) {
        saida.flush();
        erros << e.mensagem() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Failures of the shared pieces (the package reader, the FTP client,
        // the database layer) carry their message the same way.
        saida.flush();
        erros << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
}

} // namespace tavik::publica
