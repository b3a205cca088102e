/*
 * Records every call of the agent's panel for the tests to inspect: titles and each label's texts
 * in order, only the latest bar values, the log lines, and counts of event pumps and closings.
 */
#pragma once

#include "painel.h"

#include <QStringList>
#include <map>

namespace tavik::teste {

// Stands in for the window: keeps what the run showed.
struct PainelGravador : agente::PainelTranzel {
    QStringList titulos;
    std::map<agente::Rotulo, QStringList> rotulos;
    std::int64_t maximo = 0;
    std::int64_t posicao = 0;
    QStringList log;
    int fechamentos = 0;
    int eventos = 0;

    void defineTitulo(const QString& t) override { titulos << t; }
    void defineRotulo(agente::Rotulo r, const QString& t) override { rotulos[r] << t; }
    void defineBarra(std::int64_t m, std::int64_t p) override {
        maximo = m;
        posicao = p;
    }
    void acrescentaLinhaLog(const QString& l) override { log << l; }
    void limpaLog() override { log.clear(); }
    void processaEventos() override { ++eventos; }
    void fecha() override { ++fechamentos; }

    // The log without the "hh:mm:ss - " stamps.
    QStringList textos() const {
        QStringList r;
        // Each stamp is 11 characters, "hh:mm:ss" plus " - ", so mid(11) keeps the message alone.
        for (const QString& l : log)
            r << l.mid(11);
        return r;
    }
};

} // namespace tavik::teste
