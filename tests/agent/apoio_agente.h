#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tavik::teste {

// The package cipher of the programs (the key of dc's cipher component).
QString cifraPacote(const QString& texto);

QByteArray leArquivo(const QString& caminho);
// A return file's text without its "mensagem" lines (the reasons of failed
// entries), for the tests that look at the statuses alone.
QString semMensagens(const QString& retorno);
// Writes the bytes, making the folders; fails the test on error.
void gravaArquivo(const QString& caminho, const QByteArray& conteudo);
// n bytes that differ from one file to another.
QByteArray conteudoDeTeste(qsizetype n, char semente);

// One of the sandbox's FTP servers, from the variables that
// scripts/sandbox/ftp.sh wrote (prefix TAVIK_FTP or TAVIK_FTP2). A missing
// variable fails the calling test.
struct ServidorFtp {
    QString nome;
    QString host; // "127.0.0.1:port"
    QString usuario;
    QString senha;
    QString home;             // the folder the server shows as "/"
    QString log;              // the server's log, one line per login
    bool donoProprio = false; // vsftpd: folders must be writable by its user

    static ServidorFtp doSandbox(const char* prefixo, const QString& nome);
    // A folder below /www/arquivos/atualizacao/ for one test, empty.
    QString pastaRemota(const QString& nomeTeste) const;
    // Local path of a remote path.
    QString local(const QString& caminhoRemoto) const;
    void poe(const QString& caminhoRemoto, const QByteArray& conteudo) const;
};

// A private pyftpdlib server (scripts/sandbox/ftp.sh serve) that a test
// may slow down, pause or kill.
class ServidorPrivado {
public:
    struct Opcoes {
        int bytesPorSegundo = 0; // 0: full speed
        QString usuario = QStringLiteral("privado");
        QString senha = QStringLiteral("senha#privada@1");
        bool semRest = false; // refuses REST
    };
    explicit ServidorPrivado(int bytesPorSegundo = 0);
    explicit ServidorPrivado(const Opcoes& opcoes);
    ~ServidorPrivado();
    ServidorFtp servidor() const { return dados; }
    qint64 pid() const { return processo.processId(); }
    // Bytes the server sent for each transfer of the remote path that it
    // completed, in order (from its log).
    QList<qint64> bytesEnviados(const QString& caminhoRemoto) const;
    void pausa();
    void continua();
    void mata();

private:
    QProcess processo;
    std::unique_ptr<QTemporaryDir> pasta;
    QTemporaryDir pastaLog;
    ServidorFtp dados;
};

// A relay between the agent and a real FTP server (scripts/sandbox/
// corte-ftp.py) that drops the link once corteApos data bytes went through
// it, once; passive data connections only.
class RelayCorte {
public:
    // The control connection goes atrasoControle seconds after the data
    // (0.3: a server's reply on its way still reaches the client).
    RelayCorte(const ServidorFtp& servidor, qint64 corteApos, double atrasoControle = 0.3);
    ~RelayCorte();
    // The server as seen through the relay.
    ServidorFtp servidor() const { return dados; }

private:
    QProcess processo;
    ServidorFtp dados;
};

} // namespace tavik::teste
