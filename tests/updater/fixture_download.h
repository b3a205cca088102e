#pragma once

#include "fixture_busca.h"
#include "janelas/untnovarel.h"

#include <QStringList>
#include <memory>

namespace tavik::teste {

// Novarel's main window on the sandbox, ready for a download: its own
// parametros.ini with the operator account and the FTP connection, the
// agent's parametros.ini with its package and return folders, the store's
// contract in the vendor registry.
class DownloadNaJanela : public BuscaNosServidores {
protected:
    void SetUp() override;
    void TearDown() override;

    // An update row in the main window's list.
    void poeLinha(const QString& modulo, const QString& tipo, const QString& arquivo,
                  const QString& checked = QStringLiteral("S"),
                  const QString& script = QStringLiteral("N"));
    // The FTP connection that Novarel's parametros.ini hands to the agent.
    void defineConexao(const QString& host, const QString& usuario, const QString& senha);

    QString pacote() const; // native path of updatedownload.ini
    QString retorno() const;
    QStringList historicosDeAtividade();
    // PSCL_DATAULTATUALIZACAO of the store's contract (null: invalid date).
    QDate carimboRegistro();
    // TE_DATAHORAULTATUALIZACAO of a terminal (null: invalid).
    QDateTime carimboTerminal(int id);

    // The store's CNPJ as the terminal load leaves it (trimmed).
    const QString cnpj = QStringLiteral("12.345.678/0001-90");
    std::unique_ptr<novarel::janelas::TfrmNovarel> janela;
};

// The package cipher of the programs: upper-case hex under dc's key.
QString cifraPacote(const QString& texto);

// Long enough that its ciphered form cannot turn up in a log by chance.
inline const QString kSenhaFtpFicticia = QStringLiteral("senha-do-ftp-ficticio");

} // namespace tavik::teste
