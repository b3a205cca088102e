#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tavik::novarel {

// One entry of the agent's return file: a package section and its outcome.
struct EntradaRetorno {
    QString secao;
    QString status;   // "OK", "ERROR", or empty when the key is missing
    QString mensagem; // the agent's reason for a failure, when it gave one
};

// What the agent answered for a package, in file order.
struct RetornoDownload {
    std::vector<EntradaRetorno> entradas;

    // The viewer's lines: "section: status", and the agent's reason after
    // a status that is not "OK" ("Caixa: ERROR - Arquivo não encontrado…").
    QStringList linhas() const;
    bool algumOK() const;
    // Whether the section (names compare without regard to case) says "OK".
    bool ok(const QString& secao) const;
};

// Reads the return file between the polls. Only a complete file is taken:
// the agent writes it whole under another name and renames it, but a file
// that cannot be read yet, or whose last line is not finished, is left for
// the next poll; a file that stays the same from one poll to the next is
// taken as it is.
class LeitorRetorno {
public:
    // caminhoNativo: the return file.
    explicit LeitorRetorno(QString caminhoNativo = {});

    bool existe() const;
    // The return when the file is there and complete; nothing otherwise.
    std::optional<RetornoDownload> le();
    // Forgets what the previous poll saw.
    void esquece();

private:
    QString caminho;
    qint64 tamanhoVisto = -1;
    QDateTime mudancaVista;
};

} // namespace tavik::novarel
