/*
 * Carries a script through the statement reader and acts on each statement. Tool commands change
 * this object's state: the connection it owns, the open transaction, the character set, the
 * dialect and the AUTODDL flag. Every other statement goes to the server in the current
 * transaction. The database comes from the fixed one given to the constructor when there is one,
 * and otherwise from the last CONNECT or CREATE DATABASE. The transaction is started on first
 * need, and it is committed or rolled back by COMMIT, ROLLBACK, EXIT, QUIT, the end of the script
 * or the first error.
 */
#include "executorscript.h"

#include "leitorscript.h"

#include <QSet>

namespace tavik::script {

namespace {

// isql settings that change only how the tool shows things: a script may
// carry them, and they mean nothing to the server.
const QSet<QByteArray>& comandosDeExibicao() {
    // Only the word after SET is looked up here, so "SET STATS ON" and "SET STATS" are both
    // dropped before they reach the server.
    static const QSet<QByteArray> comandos{"BAIL",
                                           "BLOB",
                                           "BLOBDISPLAY",
                                           "BULK_INSERT",
                                           "CLIENTLIB",
                                           "COUNT",
                                           "ECHO",
                                           "EXPLAIN",
                                           "HEAD",
                                           "HEADING",
                                           "KEEP_TRAN_PARAMS",
                                           "LIST",
                                           "MAXROWS",
                                           "PER_TABLE_STATS",
                                           "PLAN",
                                           "PLANONLY",
                                           "ROWCOUNT",
                                           "SQLDA_DISPLAY",
                                           "STAT",
                                           "STATS",
                                           "TIME",
                                           "WARNINGS",
                                           "WIDTH",
                                           "WNG",
                                           "EXEC",
                                           "PARAMFORMAT",
                                           "AUTOTERM"};
    return comandos;
}

// The arguments of a script command as words: quoted texts unquoted
// (doubled quotes made single), other words as written.
QList<QByteArray> argumentos(const QByteArray& texto) {
    // Blanks, line ends and commas all separate words. For example `'a''b' "x" y,z` gives a'b, x,
    // y and z. A quote left open takes the rest of the text as one word.
    QList<QByteArray> lista;
    qsizetype i = 0;
    const qsizetype n = texto.size();
    while (i < n) {
        const char c = texto[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            QByteArray valor;
            qsizetype j = i + 1;
            while (j < n) {
                if (texto[j] == c) {
                    if (j + 1 < n && texto[j + 1] == c) {
                        valor.append(c);
                        j += 2;
                        continue;
                    }
                    break;
                }
                valor.append(texto[j++]);
            }
            lista.append(valor);
            i = j + 1;
            continue;
        }
        qsizetype j = i;
        while (j < n && texto[j] != ' ' && texto[j] != '\t' && texto[j] != '\r' &&
               texto[j] != '\n' && texto[j] != ',')
            ++j;
        lista.append(texto.mid(i, j - i));
        i = j;
    }
    return lista;
}

} // namespace

ParametrosConexao leConnect(const QByteArray& texto) {
    // CONNECT itself is dropped if present, so the text may come with or without it.
    QList<QByteArray> args = argumentos(semComentariosIniciais(texto));
    if (!args.isEmpty() && args[0].toUpper() == "CONNECT")
        args.removeFirst();
    if (args.isEmpty())
        throw ErroFirebird("CONNECT without a database", -104);
    ParametrosConexao p;
    p.banco = args[0];
    // Words after the database are read as key and value pairs. A last key with no value is
    // ignored. A CACHE value is accepted and dropped. For example `CONNECT 'host:/d/x.fdb' USER u
    // PASSWORD p` gives the database host:/d/x.fdb, the user u and the password p.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QByteArray chave = args[i].toUpper();
        if (chave == "USER")
            p.usuario = args[i + 1];
        else if (chave == "PASSWORD")
            p.senha = args[i + 1];
        else if (chave == "ROLE")
            p.papel = args[i + 1];
        else if (chave != "CACHE")
            throw ErroFirebird("CONNECT: unexpected " + chave.toStdString(), -104);
    }
    return p;
}

ExecutorScript::ExecutorScript() = default;
ExecutorScript::ExecutorScript(Banco& fixo) : bancoFixo(&fixo) {
    // The script starts in the fixed database's dialect rather than the default 3.
    dialeto = fixo.dialeto();
}

ExecutorScript::~ExecutorScript() {
    // The transaction refers to the database object, so it is destroyed first. Destroying it rolls
    // back anything still open.
    transacao.reset();
    bancoProprio.reset();
}

Banco& ExecutorScript::bancoAtual() {
    if (bancoFixo)
        return *bancoFixo;
    if (!bancoProprio)
        throw ErroFirebird("no database: the script has no CONNECT or CREATE DATABASE before "
                           "this statement",
                           -902);
    return *bancoProprio;
}

Transacao& ExecutorScript::transacaoAtual() {
    Banco& banco = bancoAtual();
    if (!transacao)
        transacao = std::make_unique<Transacao>(banco);
    return *transacao;
}

void ExecutorScript::fechaConexao() {
    // Work pending on the old connection is committed before it is closed, as isql does on a new
    // CONNECT.
    if (transacao)
        transacao->confirma();
    transacao.reset();
    if (bancoProprio)
        bancoProprio->desconecta();
    bancoProprio.reset();
}

void ExecutorScript::conecta(const QByteArray& texto) {
    ParametrosConexao p = leConnect(texto);
    p.charset = charset;
    p.dialeto = dialeto;
    fechaConexao();
    // The character set and dialect come from earlier SET NAMES and SET SQL DIALECT, so those must
    // come before CONNECT to take effect.
    bancoProprio = Banco::conecta(p);
}

void ExecutorScript::criaBanco(const QByteArray& texto) {
    fechaConexao();
    // Both handles start at zero, so the CREATE DATABASE statement attaches a new database into
    // db. That handle is then handed to a Banco.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    executaImediato(&db, &tr, texto, dialeto);
    bancoProprio = Banco::adota(db, dialeto);
}

void ExecutorScript::executaInstrucao(const QByteArray& texto, bool& parar) {
    // The leading words are compared against upper-case keywords. The fourth word is only used for
    // the dialect number.
    const QList<QByteArray> p = primeirasPalavras(texto, 4);
    const QByteArray p0 = p.value(0), p1 = p.value(1), p2 = p.value(2);

    if (p0 == "CONNECT") {
        if (!bancoFixo)
            conecta(texto);
        return;
    }
    if (p0 == "CREATE" && (p1 == "DATABASE" || p1 == "SCHEMA")) {
        if (!bancoFixo)
            criaBanco(semComentariosIniciais(texto));
        return;
    }
    if (p0 == "DROP" && p1 == "DATABASE") {
        if (bancoFixo)
            return;
        // The open transaction is rolled back by its destructor before the drop.
        transacao.reset();
        bancoAtual().apaga();
        bancoProprio.reset();
        return;
    }
    if (p0 == "SET") {
        if (p1 == "NAMES") {
            // The third word is the character set, as in "SET NAMES WIN1252". It only affects
            // later CONNECTs.
            charset = argumentos(semComentariosIniciais(texto)).value(2);
            return;
        }
        if (p1 == "SQL" && p2 == "DIALECT") {
            bool ok = false;
            const int d = p.value(3).toInt(&ok);
            if (!ok || d < 1 || d > 3)
                throw ErroFirebird("SET SQL DIALECT: dialect must be 1, 2 or 3", -104);
            dialeto = d;
            // The dialect is also set on the open database, so that later statements are prepared
            // with it.
            if (bancoFixo)
                bancoFixo->defineDialeto(d);
            else if (bancoProprio)
                bancoProprio->defineDialeto(d);
            return;
        }
        if (p1 == "AUTODDL" || p1 == "AUTO") {
            // A bare "SET AUTODDL" means ON. "SET AUTO" is taken as the same command.
            autoDdl = p2.isEmpty() || p2 == "ON";
            if (p2 != "" && p2 != "ON" && p2 != "OFF")
                throw ErroFirebird("SET AUTODDL: expected ON or OFF", -104);
            return;
        }
        if (p1 == "TRANSACTION") {
            Transacao& tr = transacaoAtual();
            // The current work is committed first. SET TRANSACTION then runs on the raw handle,
            // which does not start a transaction of its own, so the transaction the statement
            // opens becomes this object's transaction.
            tr.confirma();
            executaImediato(bancoAtual().handle(), tr.handleCru(), semComentariosIniciais(texto),
                            dialeto);
            return;
        }
        // Any other SET, such as SET GENERATOR, falls through and runs as a statement.
        if (comandosDeExibicao().contains(p1))
            return;
    }
    if (p0 == "COMMIT") {
        if (transacao)
            transacao->confirma();
        return;
    }
    // Only a bare ROLLBACK or ROLLBACK WORK is handled here. ROLLBACK TO SAVEPOINT goes to the
    // server.
    if (p0 == "ROLLBACK" && (p1.isEmpty() || p1 == "WORK")) {
        if (transacao)
            transacao->desfaz();
        return;
    }
    if (p0 == "EXIT" || p0 == "QUIT") {
        if (transacao) {
            // EXIT keeps the work and QUIT drops it. Either one stops the script.
            if (p0 == "EXIT")
                transacao->confirma();
            else
                transacao->desfaz();
        }
        parar = true;
        return;
    }
    Transacao& tr = transacaoAtual();
    Resultado r = script::executa(bancoAtual(), tr, semComentariosIniciais(texto));
    // With AUTODDL on, a DDL statement is committed at once, so later statements in the same
    // script can use the objects it created.
    if (r.tipo == TipoComando::Ddl && autoDdl)
        tr.confirma();
    if (aoLerLinha)
        for (const Linha& linha : r.linhas)
            aoLerLinha(linha);
}

std::optional<Falha> ExecutorScript::executa(const QByteArray& script) {
    LeitorScript leitor(script);
    Instrucao instrucao;
    // This holds the line of the statement being run, so a server error is reported at that
    // statement's first line.
    int linhaAtual = 1;
    try {
        bool parar = false;
        while (!parar && leitor.proxima(instrucao)) {
            linhaAtual = instrucao.linha;
            executaInstrucao(instrucao.texto, parar);
        }
        // A failing final commit is also reported, at the last statement's line.
        if (transacao)
            transacao->confirma();
        return std::nullopt;
    } catch (const LeitorScript::ErroTerminador& e) {
        return Falha{e.linha, "SET TERM without a terminator"};
    } catch (const ErroFirebird& e) {
        // Work not yet committed is undone; the connection stays for the
        // caller's next script only when it is the caller's own.
        try {
            if (transacao)
                transacao->desfaz();
        } catch (const ErroFirebird&) {
        }
        return Falha{linhaAtual, QByteArray(e.what())};
    }
}

} // namespace tavik::script
