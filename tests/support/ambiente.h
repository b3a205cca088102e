#pragma once

#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <memory>

namespace tavik::teste {

// A program's start-up state against the sandbox: a throwaway drive with
// config.ini, the three shared containers, the shared state at its start
// values, no queued dialog answers, and the suite's tables emptied.
class AmbienteServidores : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Inserts a store, a user and a terminal whose module token is valid
    // today, the usual fixture of a terminal load.
    void cadastraTerminalPadrao(const QString& nome = QStringLiteral("CAIXA01"));
    QString tokenDeHoje(const QString& modulo) const;

    std::unique_ptr<Instalacao> instalacao;
    QSqlDatabase fb;
    QSqlDatabase my;
};

} // namespace tavik::teste
