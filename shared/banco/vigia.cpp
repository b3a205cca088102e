#include "banco/vigia.h"

#include "firebird/clientefb.h"
#include "platform/plataforma.h"

#include <QSqlDriver>
#include <QVariant>
#include <QtGlobal>
#include <algorithm>
#include <condition_variable>
#include <ibase.h>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tavik {

using Relogio = std::chrono::steady_clock;

struct VigiaLeitura::Vigiado {
    Relogio::time_point prazo;
    // After the stop request: how long the server has to answer it.
    Relogio::duration carencia;
    isc_db_handle conexao = 0;
    bool interrompido = false; // asked to stop
    bool fechado = false;      // the connection was closed
};

namespace {

using CancelaOperacao = ISC_STATUS(ISC_EXPORT*)(ISC_STATUS*, isc_db_handle*, ISC_USHORT);

std::mutex travaConfiguracao;
CancelamentoFirebird cancelamentoDefinido;
std::function<void(const QString&)> registroDefinido;

QString textoDoStatus(const ISC_STATUS* status) {
    QString texto;
    const ISC_STATUS* posicao = status;
    char linha[512];
    while (fb_interpret(linha, sizeof linha, &posicao) > 0)
        texto +=
            (texto.isEmpty() ? QString() : QStringLiteral(" ")) + QString::fromLocal8Bit(linha);
    return texto.isEmpty() ? QStringLiteral("erro sem descrição") : texto;
}

// The client the database driver loaded, whose handles these are.
QString cancelaPeloCliente(void* conexao, unsigned short modo) {
    static const auto funcao = reinterpret_cast<CancelaOperacao>(
        plataforma::funcaoDeBibliotecaCarregada(firebird::nomesDoCliente(), "fb_cancel_operation"));
    if (!funcao)
        return QStringLiteral("o cliente Firebird carregado não tem fb_cancel_operation");
    ISC_STATUS_ARRAY status{};
    if (funcao(status, static_cast<isc_db_handle*>(conexao), modo))
        return textoDoStatus(status);
    return {};
}

QString pedeCancelamento(isc_db_handle& conexao, unsigned short modo) {
    CancelamentoFirebird cancelamento;
    {
        std::lock_guard<std::mutex> l(travaConfiguracao);
        cancelamento = cancelamentoDefinido;
    }
    return cancelamento ? cancelamento(&conexao, modo) : cancelaPeloCliente(&conexao, modo);
}

void registra(const QString& texto) {
    std::function<void(const QString&)> registro;
    {
        std::lock_guard<std::mutex> l(travaConfiguracao);
        registro = registroDefinido;
    }
    if (registro)
        registro(texto);
    else
        qWarning("%s", qPrintable(texto));
}

// One thread watches every Firebird statement in progress, whatever thread
// runs it.
class Vigia {
public:
    static Vigia& unica() {
        static Vigia vigia;
        return vigia;
    }

    void arma(const std::shared_ptr<VigiaLeitura::Vigiado>& v) {
        {
            std::lock_guard<std::mutex> l(trava);
            if (!trabalhador.joinable())
                trabalhador = std::thread([this] { roda(); });
            vigiados.push_back(v);
        }
        mudou.notify_all();
    }

    // After this, the connection is not touched for this statement; the
    // answer says what was done to it before.
    VigiaLeitura::Desfecho desarma(const std::shared_ptr<VigiaLeitura::Vigiado>& v) {
        std::lock_guard<std::mutex> l(trava);
        std::erase(vigiados, v);
        if (v->fechado)
            return VigiaLeitura::Desfecho::SemResposta;
        return v->interrompido ? VigiaLeitura::Desfecho::Interrompido
                               : VigiaLeitura::Desfecho::NoPrazo;
    }

private:
    Vigia() = default;
    ~Vigia() {
        {
            std::lock_guard<std::mutex> l(trava);
            fim = true;
        }
        mudou.notify_all();
        if (trabalhador.joinable())
            trabalhador.join();
    }

    void roda() {
        std::unique_lock<std::mutex> l(trava);
        while (!fim) {
            if (vigiados.empty()) {
                mudou.wait(l);
                continue;
            }
            const auto primeiro =
                std::min_element(vigiados.begin(), vigiados.end(),
                                 [](const auto& a, const auto& b) { return a->prazo < b->prazo; });
            const Relogio::time_point prazo = (*primeiro)->prazo;
            if (Relogio::now() < prazo) {
                mudou.wait_until(l, prazo);
                continue;
            }
            // Under the lock: a statement that ends now either is disarmed
            // first and keeps its connection, or learns what was done.
            if (!vence(**primeiro))
                vigiados.erase(primeiro);
        }
    }

    // First a request to stop the statement, which a live server answers;
    // when the server stays silent past the grace, the connection is closed.
    // A request the client does not take leaves the statement unbounded:
    // it is said in the log, and the statement keeps whatever it gets.
    // Answers whether the statement is watched on, through the grace.
    static bool vence(VigiaLeitura::Vigiado& v) {
        const bool segundaVez = v.interrompido;
        const QString erro =
            pedeCancelamento(v.conexao, segundaVez ? fb_cancel_abort : fb_cancel_raise);
        if (!erro.isEmpty()) {
            registra(QStringLiteral("Um comando do banco de dados passou do limite de tempo e "
                                    "não pôde ser interrompido: %1")
                         .arg(erro));
            return false;
        }
        if (segundaVez) {
            v.fechado = true;
            return false;
        }
        v.interrompido = true;
        v.prazo = Relogio::now() + v.carencia;
        return true;
    }

    std::mutex trava;
    std::condition_variable mudou;
    std::vector<std::shared_ptr<VigiaLeitura::Vigiado>> vigiados;
    bool fim = false;
    std::thread trabalhador;
};

// The connection's handle when the driver is Firebird's.
std::optional<isc_db_handle> conexaoFirebird(const QSqlDatabase& banco) {
    if (!banco.driver() || banco.driverName() != QLatin1String("QIBASE"))
        return std::nullopt;
    const QVariant handle = banco.driver()->handle();
    if (handle.metaType() != QMetaType::fromType<isc_db_handle>())
        return std::nullopt;
    const isc_db_handle valor = *static_cast<const isc_db_handle*>(handle.constData());
    if (!valor)
        return std::nullopt;
    return valor;
}

} // namespace

void defineCancelamentoFirebird(CancelamentoFirebird cancelamento) {
    std::lock_guard<std::mutex> l(travaConfiguracao);
    cancelamentoDefinido = std::move(cancelamento);
}

void defineRegistroVigia(std::function<void(const QString&)> registro) {
    std::lock_guard<std::mutex> l(travaConfiguracao);
    registroDefinido = std::move(registro);
}

VigiaLeitura::VigiaLeitura(const QSqlDatabase& banco, int segundos) {
    if (segundos <= 0)
        return;
    ativo = true;
    prazo = Relogio::now() + std::chrono::seconds(segundos);
    if (const auto conexao = conexaoFirebird(banco)) {
        vigiado = std::make_shared<Vigiado>();
        vigiado->prazo = prazo;
        // A live server answers a stop request in a moment.
        vigiado->carencia = std::max<Relogio::duration>(std::chrono::seconds(1),
                                                        std::chrono::seconds(segundos) / 4);
        vigiado->conexao = *conexao;
        Vigia::unica().arma(vigiado);
    }
}

VigiaLeitura::~VigiaLeitura() {
    if (vigiado)
        Vigia::unica().desarma(vigiado);
}

VigiaLeitura::Desfecho VigiaLeitura::encerra() {
    return vigiado ? Vigia::unica().desarma(vigiado) : Desfecho::NoPrazo;
}

VigiaLeitura::Desfecho VigiaLeitura::encerraAposFalha() {
    if (vigiado)
        return Vigia::unica().desarma(vigiado);
    return ativo && Relogio::now() >= prazo ? Desfecho::SemResposta : Desfecho::NoPrazo;
}

} // namespace tavik
