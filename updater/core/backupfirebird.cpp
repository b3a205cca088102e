#include "backupfirebird.h"

#include "ansi.h"
#include "espera.h"
#include "firebird/clientefb.h"

#include <ibase.h>

#include <QByteArray>
#include <vector>

namespace tavik::novarel {

namespace {

// The text of a status vector, as the client library words it.
QString textoDoStatus(const ISC_STATUS* status) {
    QString texto;
    const ISC_STATUS* posicao = status;
    char linha[1024];
    while (fb_interpret(linha, sizeof linha, &posicao) > 0) {
        if (!texto.isEmpty())
            texto += QLatin1Char(' ');
        texto += QString::fromLocal8Bit(linha);
    }
    return texto.isEmpty() ? QStringLiteral("erro do gerenciador de serviços") : texto;
}

// A parameter of a service parameter buffer: item, 1-byte length, bytes.
void acrescentaCurto(QByteArray& spb, char item, const QByteArray& valor) {
    if (valor.size() > 255)
        throw ErroBackup("valor longo demais para o gerenciador de serviços");
    spb += item;
    spb += static_cast<char>(valor.size());
    spb += valor;
}

// A parameter of a service request: item, 2-byte length, bytes.
void acrescentaLongo(QByteArray& spb, char item, const QByteArray& valor) {
    if (valor.size() > 0xFFFF)
        throw ErroBackup("valor longo demais para o gerenciador de serviços");
    spb += item;
    spb += static_cast<char>(valor.size() & 0xFF);
    spb += static_cast<char>((valor.size() >> 8) & 0xFF);
    spb += valor;
}

void acrescentaInteiro(QByteArray& spb, char item, quint32 valor) {
    spb += item;
    for (int i = 0; i < 4; ++i)
        spb += static_cast<char>((valor >> (8 * i)) & 0xFF);
}

// The service handle, detached on every way out.
class Servico {
public:
    explicit Servico(const QString& nome, const QByteArray& spb) {
        ISC_STATUS_ARRAY status{};
        const QByteArray nomeAnsi = nome.toLocal8Bit();
        if (isc_service_attach(status, static_cast<unsigned short>(nomeAnsi.size()),
                               nomeAnsi.constData(), &handle,
                               static_cast<unsigned short>(spb.size()), spb.constData()))
            throw ErroBackup(textoDoStatus(status).toStdString());
    }
    ~Servico() {
        ISC_STATUS_ARRAY status{};
        if (handle)
            isc_service_detach(status, &handle);
    }
    Servico(const Servico&) = delete;
    Servico& operator=(const Servico&) = delete;

    isc_svc_handle* operator&() { return &handle; }

private:
    isc_svc_handle handle = 0;
};

// Reads the service's output a line at a time until the service has ended.
// The query waits up to a second for a line; a timed-out answer means the
// backup is still running. An error of the backup comes back as the error
// status of the query that reaches the end of its output.
void acompanha(isc_svc_handle* servico, QStringList& linhas) {
    // The timeout item: a 2-byte length, then one second in 4 bytes.
    const char envio[] = {static_cast<char>(isc_info_svc_timeout), 4, 0, 1, 0, 0, 0};
    const char pedido[] = {static_cast<char>(isc_info_svc_line)};
    std::vector<char> resposta(16384);

    for (;;) {
        ISC_STATUS_ARRAY status{};
        if (isc_service_query(status, servico, nullptr, sizeof envio, envio, sizeof pedido, pedido,
                              static_cast<unsigned short>(resposta.size()), resposta.data()))
            throw ErroBackup(textoDoStatus(status).toStdString());

        bool esgotouTempo = false;
        bool terminou = false;
        const char* p = resposta.data();
        const char* const fim = p + resposta.size();
        while (p < fim && *p != isc_info_end) {
            const char item = *p++;
            if (item == isc_info_svc_line) {
                if (fim - p < 2)
                    break;
                const auto tamanho = static_cast<unsigned short>(isc_vax_integer(p, 2));
                p += 2;
                if (tamanho == 0)
                    terminou = true;
                else
                    linhas.append(QString::fromLocal8Bit(p, qMin<qsizetype>(tamanho, fim - p)));
                p += tamanho;
            } else if (item == isc_info_svc_timeout || item == isc_info_data_not_ready) {
                esgotouTempo = true;
            } else if (item == isc_info_truncated) {
                break;
            } else {
                throw ErroBackup("resposta inesperada do gerenciador de serviços");
            }
        }
        if (terminou && !esgotouTempo)
            return;
    }
}

// A client of Firebird 3 or later picks the way to a database from its
// providers, and "service_mgr" with no server would go to the embedded
// engine first wherever the client has one beside it (a server's machine, a
// client folder with the engine): that engine opens the database file
// itself while the server holds it, and the backup fails. The local server
// is reached through the loopback provider alone. Older clients have no
// providers and no such engine.
bool clienteComProvedores() {
    try {
        return firebird::funcaoDoCliente("fb_get_master_interface") != nullptr;
    } catch (const firebird::ErroClienteFirebird&) {
        return false;
    }
}

} // namespace

bool BackupFirebird::hostLocal(const QString& host) {
    return host.toLower() == QLatin1String("localhost") || host == QLatin1String("127.0.0.1");
}

QString BackupFirebird::gerenciadorServicos(const QString& host) {
    if (hostLocal(host))
        return QStringLiteral("service_mgr");
    return host + QStringLiteral(":service_mgr");
}

void BackupFirebird::executa(const Pedido& pedido) {
    linhas.clear();
    // Loaded at start-up from the working folder when it could be; the
    // message says where it was looked for.
    QString semCliente;
    if (!firebird::carregaCliente({}, &semCliente))
        throw ErroBackup(semCliente.toStdString());
    QByteArray spb;
    spb += static_cast<char>(isc_spb_version);
    spb += static_cast<char>(isc_spb_current_version);
    acrescentaCurto(spb, isc_spb_user_name, paraAnsi(pedido.usuario));
    acrescentaCurto(spb, isc_spb_password, paraAnsi(pedido.senha));
    if (hostLocal(pedido.host) && clienteComProvedores())
        acrescentaCurto(spb, isc_spb_config, QByteArrayLiteral("Providers=Loopback"));

    QByteArray requisicao;
    requisicao += static_cast<char>(isc_action_svc_backup);
    acrescentaLongo(requisicao, isc_spb_dbname, pedido.banco.toLocal8Bit());
    acrescentaLongo(requisicao, isc_spb_bkp_file, pedido.arquivo.toLocal8Bit());
    requisicao += static_cast<char>(isc_spb_verbose);
    acrescentaInteiro(requisicao, isc_spb_options, opcoes);

    const QString nome = gerenciadorServicos(pedido.host);
    QStringList saidaDoServico;
    esperaAteTerminar(
        [&] {
            Servico servico(nome, spb);
            ISC_STATUS_ARRAY status{};
            if (isc_service_start(status, &servico, nullptr,
                                  static_cast<unsigned short>(requisicao.size()),
                                  requisicao.constData()))
                throw ErroBackup(textoDoStatus(status).toStdString());
            acompanha(&servico, saidaDoServico);
        },
        aguardando);
    linhas = saidaDoServico;
}

} // namespace tavik::novarel
