#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tavik {
class Conexao;
}

namespace tavik::publica {

// The vendor registry (MySQL) that Novarel's search reads, as a file of the
// vendor's:
//
//   [REGISTRO]
//   host=<name or address>
//   porta=<port, default 3306>
//   banco=<database, default tavik>
//   usuario=<user, default tavik>
//   senha=<password>
struct ConfigRegistro {
    QString host;
    int porta = 3306;
    QString banco = QStringLiteral("tavik");
    QString usuario = QStringLiteral("tavik");
    QString senha;

    static ConfigRegistro le(const QString& caminhoIni);
};

// A module row to write: MV_VERSAO and MV_DATAHORA always, MV_DIRETORIO for
// a module the registry does not list yet.
struct ModuloPublicado {
    QString nome; // MV_NOME: the file name without ".exe"
    QString versao;
    QString diretorio; // only for a new module
    bool novo = false;
};

class Registro {
public:
    explicit Registro(const ConfigRegistro& config);
    ~Registro();

    // MV_NOME -> MV_VERSAO of every module row.
    QMap<QString, QString> versoes();
    // SIDB_DATAHORA of the first row, if any.
    std::optional<QDateTime> dataSchema();
    // Writes the module rows and, when given, the schema date, in one
    // transaction: all of it or nothing. Throws ErroPublicacao.
    void grava(const std::vector<ModuloPublicado>& modulos, const QDateTime& agora,
               bool schemaMudou);

private:
    std::unique_ptr<Conexao> conexao;
};

} // namespace tavik::publica
