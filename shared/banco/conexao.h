#pragma once

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>

namespace tavik {

// A database connection as the system's data modules use one: settings
// first, then connect and disconnect as often as needed. Statements on a
// closed connection connect it again on demand when `implicita` is set.
class Conexao {
public:
    // `provedor` is a protocol name ("firebird-2.1") or a provider name
    // ("MySQL", "InterBase"): anything that starts with "mysql" (any case)
    // speaks MySQL, everything else Firebird.
    explicit Conexao(const QString& nome, const QString& provedor = QStringLiteral("firebird-2.1"));
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    QString host;
    QString database;
    QString usuario;
    QString senha;
    int porta = 0; // 0: the driver's default
    bool implicita = true;

    QString provedor() const { return provedorAtual; }
    void defineProvedor(const QString& provedor);

    // Raises ErroBanco when the server refuses.
    void conecta();
    void desconecta();
    bool conectado() const;

    // Connects when closed and implicit; raises ErroBanco otherwise.
    QSqlDatabase& garanteConexao();
    // The connection as it is, open or not.
    const QSqlDatabase& atual() const { return banco; }

    static bool falaMySql(const QString& provedor);

    // The server as messages name it ("host" or "host:port").
    QString servidor() const;
    // A refusal in the system's words (login, file, network), for the
    // driver's text.
    QString explicaRecusa(const QString& textoDriver) const;
    // "O servidor … não respondeu em N segundos."
    QString mensagemSemResposta(int segundos) const;
    // The server answered but did not finish the statement within the
    // limit (a lock held by another connection, a long statement).
    QString mensagemNaoConcluido(int segundos) const;
    // The server left a statement unanswered for `segundos`: the
    // connection is closed, and connecting to the same server again within
    // the connection limit fails at once with the same message.
    void semResposta(int segundos);

private:
    // Raises ErroBanco when the server does not answer within the
    // installation's connection limit.
    void sondaServidor();
    QString mensagemTempoEsgotado() const;
    // Raises ErroBanco when the server does not answer within the read limit.
    void abreComLimite();
    // MySQL's own wait for a row lock ends before the read limit, as a lock
    // error, and not as a server that says nothing.
    void limitaEsperaPorBloqueio();
    // The server and database as the memo of a silent one knows them.
    QString alvo() const;
    // When the last connection gave up on a silent server, which one (and
    // database), and what was said.
    QElapsedTimer tempoEsgotado;
    QString servidorSilencioso;
    QString motivoSilencio;
    QString nomeConexao;
    QString provedorAtual;
    QSqlDatabase banco;
    void recriaBanco();
};

} // namespace tavik
