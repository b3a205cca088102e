#pragma once

#include "bancoteste.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

namespace tavik::teste {

// The updater's comparison options, "[VERSAO]" replaced as the updater does.
inline constexpr const char* kOpcoesDoAtualizador =
    "ServerVersion=[VERSAO]; IgnoreColumnPositions; IgnoreIBEObjects";

// The updater's comparison block: its nine-line template, placeholders
// replaced in the updater's order.
QByteArray blocoDoAtualizador(const BancoTeste& alvo, const QString& metadados,
                              const QString& saida, const QByteArray& opcoes);

// The statements of a change script, comments left out.
QByteArray semComentarios(const QByteArray& script);
// What a change script would change: its statements without the connection
// frame (SET, CONNECT, COMMIT); empty when there is nothing to execute.
QByteArray aExecutar(const QByteArray& script);

// The database's metadata as Firebird's isql extracts it (isql -x), with
// what differs between two equal schemas left out: the database's path and
// the numbers of generated constraint, index and field names, and the order
// of its paragraphs.
QByteArray extracaoNormalizada(const BancoTeste& banco);
// The database's metadata as isql extracts it, as a vendor would publish it.
QByteArray extracaoIsql(const BancoTeste& banco);
QByteArray normalizada(const QByteArray& extracao);

class Comparacao : public ::testing::Test {
protected:
    // Runs the block over the published metadata; answers the change script
    // written, or the empty text when no file was written.
    QByteArray compara(const QByteArray& metadados, Execucao* execucao = nullptr,
                       const QByteArray& opcoes = kOpcoesDoAtualizador);
    void aplica();
    QByteArray conteudo() const;
    QString saida() const;

    BancoTeste alvo;
};

} // namespace tavik::teste
