#include "banco/vigia.h"

#include "firebird/clientefb.h"
#include "platform/plataforma.h"

#include <QSqlDriver>
#include <QVariant>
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
    isc_db_handle conexao = 0;
    bool cancelado = false;
};

namespace {

using CancelaOperacao = ISC_STATUS(ISC_EXPORT*)(ISC_STATUS*, isc_db_handle*, ISC_USHORT);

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
    // answer says whether it was closed before.
    bool desarma(const std::shared_ptr<VigiaLeitura::Vigiado>& v) {
        std::lock_guard<std::mutex> l(trava);
        std::erase(vigiados, v);
        return v->cancelado;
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
            // first and keeps its connection, or learns that it was closed.
            std::shared_ptr<VigiaLeitura::Vigiado> vencido = *primeiro;
            vigiados.erase(primeiro);
            cancela(*vencido);
        }
    }

    static void cancela(VigiaLeitura::Vigiado& v) {
        // The client the database driver loaded, whose handles these are.
        static const auto funcao =
            reinterpret_cast<CancelaOperacao>(plataforma::funcaoDeBibliotecaCarregada(
                firebird::nomesDoCliente(), "fb_cancel_operation"));
        if (!funcao)
            return;
        ISC_STATUS_ARRAY status{};
        funcao(status, &v.conexao, fb_cancel_abort);
        v.cancelado = true;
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

VigiaLeitura::VigiaLeitura(const QSqlDatabase& banco, int segundos) {
    if (segundos <= 0)
        return;
    ativo = true;
    prazo = Relogio::now() + std::chrono::seconds(segundos);
    if (const auto conexao = conexaoFirebird(banco)) {
        vigiado = std::make_shared<Vigiado>();
        vigiado->prazo = prazo;
        vigiado->conexao = *conexao;
        Vigia::unica().arma(vigiado);
    }
}

VigiaLeitura::~VigiaLeitura() {
    if (vigiado)
        Vigia::unica().desarma(vigiado);
}

bool VigiaLeitura::encerra() {
    return vigiado && Vigia::unica().desarma(vigiado);
}

bool VigiaLeitura::esgotado() const {
    if (vigiado && Vigia::unica().desarma(vigiado))
        return true;
    return ativo && Relogio::now() >= prazo;
}

} // namespace tavik
