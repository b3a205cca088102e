#include "banco/conexao.h"

#include "banco/erro.h"
#include "banco/vigia.h"

#include "estado.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace tavik {

Conexao::Conexao(const QString& nome, const QString& provedor)
    : nomeConexao(QStringLiteral("%1@%2").arg(nome).arg(reinterpret_cast<quintptr>(this), 0, 16)),
      provedorAtual(provedor) {
    recriaBanco();
}

Conexao::~Conexao() {
    desconecta();
    banco = QSqlDatabase();
    QSqlDatabase::removeDatabase(nomeConexao);
}

bool Conexao::falaMySql(const QString& provedor) {
    return provedor.left(5).toUpper() == QLatin1String("MYSQL");
}

void Conexao::defineProvedor(const QString& provedor) {
    if (provedor == provedorAtual)
        return;
    const bool trocaDriver = falaMySql(provedor) != falaMySql(provedorAtual);
    provedorAtual = provedor;
    if (trocaDriver)
        recriaBanco();
}

void Conexao::recriaBanco() {
    if (banco.isValid()) {
        banco.close();
        banco = QSqlDatabase();
        QSqlDatabase::removeDatabase(nomeConexao);
    }
    banco = QSqlDatabase::addDatabase(falaMySql(provedorAtual) ? QStringLiteral("QMYSQL")
                                                               : QStringLiteral("QIBASE"),
                                      nomeConexao);
}

void Conexao::conecta() {
    if (banco.isOpen())
        banco.close();
    banco.setHostName(host);
    banco.setDatabaseName(database);
    banco.setUserName(usuario);
    banco.setPassword(senha);
    banco.setPort(porta > 0 ? porta : -1);
    if (!banco.isValid())
        throw ErroBanco(
            QStringLiteral("Driver de banco de dados não disponível para %1").arg(provedorAtual));
    if (falaMySql(provedorAtual))
        banco.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;"
                                               "MYSQL_OPT_READ_TIMEOUT=%2;"
                                               "MYSQL_OPT_WRITE_TIMEOUT=%2")
                                    .arg(ConfTempoConexao)
                                    .arg(ConfTempoLeitura));
    // A routine that swallowed the timeout and a statement that connects
    // again right after it would make the operator wait twice.
    if (tempoEsgotado.isValid() && tempoEsgotado.elapsed() < qint64(ConfTempoConexao) * 1000 &&
        servidorSilencioso == alvo())
        throw ErroBanco(motivoSilencio);
    tempoEsgotado.invalidate();
    try {
        sondaServidor();
        abreComLimite();
    } catch (const ErroBanco& erro) {
        if (erro.mensagem() != mensagemTempoEsgotado())
            throw;
        tempoEsgotado.start();
        servidorSilencioso = alvo();
        motivoSilencio = erro.mensagem();
        throw;
    }
    if (falaMySql(provedorAtual))
        limitaEsperaPorBloqueio();
}

QString Conexao::alvo() const {
    return servidor() + QLatin1Char('|') + database;
}

namespace {

// Runs `trabalho` on a thread of its own and waits for it up to `limite`
// ms while the window keeps painting; false when it had not ended by then
// (it then ends on its own, with whatever it shares).
bool esperaComLimite(std::function<void()> trabalho, qint64 limite) {
    auto terminou = std::make_shared<std::atomic<bool>>(false);
    std::thread([terminou, trabalho = std::move(trabalho)] {
        trabalho();
        *terminou = true;
    }).detach();
    QElapsedTimer relogio;
    relogio.start();
    while (!*terminou && relogio.elapsed() < limite) {
        // A server that answers does so in a moment: only a slow one lets
        // the window's own events run in the middle of the caller's work.
        if (relogio.elapsed() > 1000 && QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(relogio.elapsed() > 1000 ? 20 : 2));
    }
    return *terminou;
}

} // namespace

void Conexao::abreComLimite() {
    // The server just answered the probe, but it may fall silent right now:
    // the connection is opened on another thread, bounded. Whichever side
    // comes second, the opening or the wait, owns what is left: an opening
    // left behind closes its connection and takes its name away itself.
    struct Abertura {
        QSqlDatabase banco;
        std::atomic<bool> ok{false};
        std::atomic<bool> fim{false};
    };
    auto abertura = std::make_shared<Abertura>();
    abertura->banco = banco;
    const QString nome = nomeConexao;
    esperaComLimite(
        [abertura, nome] {
            abertura->ok = abertura->banco.open();
            if (!abertura->fim.exchange(true))
                return;
            abertura->banco.close();
            abertura->banco = QSqlDatabase();
            if (QCoreApplication::instance())
                QSqlDatabase::removeDatabase(nome);
        },
        qint64(ConfTempoConexao) * 1000);
    if (!abertura->fim.exchange(true)) {
        // The driver is still the opening's: this connection goes on under
        // a name of its own.
        banco = QSqlDatabase();
        nomeConexao += QLatin1Char('+');
        recriaBanco();
        throw ErroBanco(mensagemTempoEsgotado());
    }
    if (!abertura->ok) {
        const QString texto = banco.lastError().text();
        banco.close();
        throw ErroBanco(explicaRecusa(texto), texto);
    }
}

void Conexao::limitaEsperaPorBloqueio() {
    QSqlQuery sql(banco);
    sql.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = %1")
                 .arg(std::max(1, ConfTempoLeitura - 1)));
}

QString Conexao::explicaRecusa(const QString& textoDriver) const {
    // The driver's words stay as the details; the operator and the support
    // desk first read what failed, on which server.
    const QString t = textoDriver.toLower();
    QString oque;
    // MySQL answers so for a database that is missing or not the user's.
    if (t.contains(QStringLiteral("access denied")) && t.contains(QStringLiteral("to database")))
        oque = QStringLiteral("o usuário não tem acesso ao banco de dados %1, ou ele não existe")
                   .arg(database);
    else if (t.contains(QStringLiteral("password")) ||
             t.contains(QStringLiteral("access denied")) || t.contains(QStringLiteral("user name")))
        oque = QStringLiteral("usuário ou senha recusados pelo servidor");
    else if (t.contains(QStringLiteral("unknown database")) ||
             t.contains(QStringLiteral("i/o error")) || t.contains(QStringLiteral("no such file")))
        oque = QStringLiteral("o banco de dados %1 não foi encontrado no servidor").arg(database);
    else if (t.contains(QStringLiteral("network")) || t.contains(QStringLiteral("connect")) ||
             t.contains(QStringLiteral("host")))
        oque = QStringLiteral("o servidor não foi alcançado pela rede");
    else
        oque = QStringLiteral("o servidor recusou a conexão");
    return QStringLiteral("Não foi possível conectar ao banco de dados em %1: %2.")
        .arg(servidor(), oque);
}

QString Conexao::servidor() const {
    if (porta > 0)
        return host + QLatin1Char(':') + QString::number(porta);
    return host.isEmpty() ? QStringLiteral("local") : host;
}

void Conexao::sondaServidor() {
    // A server that takes the connection and then says nothing would hold
    // the program (and its window) for minutes: the first contact is made
    // by a connection of its own on another thread, bounded, while the
    // window keeps painting. Only a server that answered gets the real one.
    auto erro = std::make_shared<QString>();
    static std::atomic<int> sondas{0};
    const QString driver = banco.driverName();
    const QString nome = nomeConexao + QStringLiteral("-sonda%1").arg(++sondas);
    const QString h = host, d = database, u = usuario, s = senha, opcoes = banco.connectOptions();
    const int p = porta > 0 ? porta : -1;
    QElapsedTimer relogio;
    relogio.start();
    const qint64 limite = qint64(ConfTempoConexao) * 1000;
    const bool terminou = esperaComLimite(
        [erro, driver, nome, h, d, u, s, opcoes, p] {
            auto* b = new QSqlDatabase(QSqlDatabase::addDatabase(driver, nome));
            b->setHostName(h);
            b->setDatabaseName(d);
            b->setUserName(u);
            b->setPassword(s);
            b->setPort(p);
            b->setConnectOptions(opcoes);
            if (!b->open())
                *erro = b->lastError().text();
            b->close();
            // A probe still waiting when the program ends must not touch the
            // list of connections the program has already taken down.
            if (!QCoreApplication::instance())
                return;
            delete b;
            QSqlDatabase::removeDatabase(nome);
        },
        limite);
    // A driver that gave up on its own at the limit is a server that did
    // not answer as well.
    if (!terminou || (!erro->isEmpty() && relogio.elapsed() >= limite - 1000))
        throw ErroBanco(mensagemTempoEsgotado());
}

QString Conexao::mensagemTempoEsgotado() const {
    return mensagemSemResposta(ConfTempoConexao);
}

void Conexao::semResposta(int segundos) {
    desconecta();
    tempoEsgotado.start();
    servidorSilencioso = alvo();
    motivoSilencio = mensagemSemResposta(segundos);
}

QString Conexao::mensagemSemResposta(int segundos) const {
    return QStringLiteral("O servidor %1 não respondeu em %2 segundos.")
        .arg(servidor())
        .arg(segundos);
}

QString Conexao::mensagemNaoConcluido(int segundos) const {
    return QStringLiteral("O servidor %1 não concluiu o comando em %2 segundos.")
        .arg(servidor())
        .arg(segundos);
}

void Conexao::desconecta() {
    if (!banco.isOpen())
        return;
    // Closing talks to the server too (Firebird ends the transaction and
    // detaches), within the read limit.
    VigiaLeitura vigia(banco, ConfTempoLeitura);
    banco.close();
}

bool Conexao::conectado() const {
    return banco.isOpen();
}

QSqlDatabase& Conexao::garanteConexao() {
    if (!banco.isOpen()) {
        if (!implicita)
            throw ErroBanco(QStringLiteral("Conexão não está ativa"));
        conecta();
    }
    return banco;
}

} // namespace tavik
