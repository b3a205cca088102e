/*
 * Holds the one process-wide handle on the Firebird client library and serializes its loading:
 * carregaCliente loads it from given folders and then the system path, clienteCarregado reports
 * the file, and funcaoDoCliente, used by the forwarders, falls back to the system path when
 * nothing is loaded yet and resolves one export. All three take the same mutex before touching the
 * shared BibliotecaDinamica.
 */
#include "firebird/clientefb.h"

#include "firebird/bibliotecadinamica.h"

#include <QMutex>

namespace tavik::firebird {

namespace {

// The database layers of the programs run on one thread, but the backup
// waits on a worker of its own: the first load must not race.
QMutex trava;

BibliotecaDinamica& cliente() {
    // Built at the first call, always under trava, so one object gathers every failed attempt that
    // mensagem reports.
    static BibliotecaDinamica biblioteca(nomesDoCliente());
    return biblioteca;
}

QString mensagem() {
    return QStringLiteral("a biblioteca cliente do Firebird (%1) não pôde ser carregada:\n%2")
        .arg(nomesDoCliente().join(QStringLiteral(", ")), cliente().tentativas());
}

} // namespace

QStringList nomesDoCliente() {
#ifdef _WIN32
    return {QStringLiteral("fbclient.dll"), QStringLiteral("gds32.dll")};
#else
    return {QStringLiteral("libfbclient.so.2"), QStringLiteral("libfbclient.so")};
#endif
}

bool carregaCliente(const QStringList& pastas, QString* erro) {
    const QMutexLocker bloqueio(&trava);
    if (cliente().carrega(pastas))
        return true;
    if (erro)
        *erro = mensagem();
    return false;
}

QString clienteCarregado() {
    const QMutexLocker bloqueio(&trava);
    return cliente().arquivo();
}

void* funcaoDoCliente(const char* nome) {
    const QMutexLocker bloqueio(&trava);
    if (!cliente().carrega({}))
        throw ErroClienteFirebird(mensagem().toStdString());
    if (const QFunctionPointer f = cliente().funcao(nome))
        return reinterpret_cast<void*>(f);
    throw ErroClienteFirebird(QStringLiteral("%1 não tem a função %2")
                                  .arg(cliente().arquivo(), QLatin1String(nome))
                                  .toStdString());
}

} // namespace tavik::firebird
