#pragma once

#include "bancoteste.h"
#include "core/atualizacaobanco.h"
#include "core/estadonovarel.h"
#include "support/ambiente.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

namespace tavik::teste {

// The customer's database before the upgrade: two tables with rows.
extern const QByteArray kEsquemaAntigo;
// The published schema: a new column and a new table.
extern const QByteArray kEsquemaPublicado;
extern const QByteArray kConnect;

// Novarel installed at \Apps\ of a throwaway drive, with the build's runner
// as its script tool, over a database of its own on a Firebird server: the
// sandbox's, or `servidorDoAlvo` when a test sets it before SetUp.
class AtualizacaoBancoBase : public AmbienteServidores {
protected:
    void SetUp() override;
    void TearDown() override;

    void defineRunner(const QString& caminho);

    // A file beside Novarel's executable, native.
    QString arquivo(const QString& nome) const;
    void escreve(const QString& nome, const QByteArray& conteudo) const;
    QByteArray le(const QString& nome) const;
    bool existe(const QString& nome) const;
    QStringList backups() const;

    novarel::AtualizacaoBanco::Resultado executa();
    QByteArray versaoGravada();

    // Restores a backup file into a new database with gbak, through the
    // server `servidor` ("127.0.0.1/3051"); answers gbak's exit code and
    // output.
    std::pair<int, QByteArray> restaura(const QString& arquivoGbk, const QString& destino,
                                        const QString& servidor);
    // The rows of CL_CLIENTE and the count of CL_EMAIL columns of a restored
    // database; the database is dropped afterwards.
    std::pair<QByteArray, QByteArray> leRestaurado(const QByteArray& conexao);

    QByteArray servidorDoAlvo;
    std::unique_ptr<BancoTeste> alvo;
    novarel::EstadoNovarel estado;
    QString backup;
    QString motivo;
    int esperas = 0;
    int trazidas = 0;
};

} // namespace tavik::teste
