#pragma once

#include <QString>
#include <cstdint>

namespace tavik::agente {

// The labels of the transfer window that the run writes to.
enum class Rotulo { Processo, Progresso, Arquivo, Destino, Registros };

// What the run needs from its window. The window implements it; tests give
// the run a recorder instead.
class PainelTranzel {
public:
    virtual ~PainelTranzel() = default;
    virtual void defineTitulo(const QString& texto) = 0;
    // Processo takes marked-up text; the others plain text.
    virtual void defineRotulo(Rotulo rotulo, const QString& texto) = 0;
    virtual void defineBarra(std::int64_t maximo, std::int64_t posicao) = 0;
    virtual void acrescentaLinhaLog(const QString& linha) = 0;
    virtual void limpaLog() = 0;
    // Lets pending window messages run (repaints, clicks on the detail bar).
    virtual void processaEventos() = 0;
    // Closes the window; this ends the program.
    virtual void fecha() = 0;
};

} // namespace tavik::agente
