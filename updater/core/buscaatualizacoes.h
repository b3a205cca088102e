#pragma once

#include <QDateTime>
#include <functional>

namespace tavik::novarel {

class EstadoNovarel;

// The search behind "Buscar nova versão": compares what the vendor registry
// publishes with what this workstation has (schema date in the local
// database, versions of the installed executables) and fills the list with
// one row per thing worth downloading. Database errors are raised to the
// caller (ErroBanco) and end the search where it stood.
class BuscaAtualizacoes {
public:
    explicit BuscaAtualizacoes(EstadoNovarel& estado);

    // Lets the window handle pending events between rows.
    std::function<void()> processaMensagens;
    // The local clock, read for the logo rows.
    std::function<QDateTime()> relogio;

    // Fills the list, which the caller has emptied, and stands on its first
    // row. `atualizarLogos` and `forcarDatabase` are the two check boxes.
    void executa(bool atualizarLogos, bool forcarDatabase);

private:
    void adicionaLinhasDatabase(bool localLido);
    void apagaArquivosDatabase();
    void adicionaLogos();
    void adicionaModulos();

    EstadoNovarel& estado;
};

} // namespace tavik::novarel
