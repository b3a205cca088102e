#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFile;

namespace tavik::agente {

// The vendor signs every published file with minisign (Ed25519) and puts
// "<file>.minisig" beside it; an installation that holds the vendor's public
// keys replaces a program only with a file that one of them signed.

// One minisign public key: the base64 line of a ".pub" file ("Ed", the
// 8-byte key id, the 32-byte Ed25519 key).
struct ChavePublica {
    QByteArray id;    // 8 bytes, as the signatures carry it
    QByteArray chave; // 32 bytes
};

// The keys of a text of base64 lines separated by ","; blanks around each
// are ignored. A piece that is not a key goes to invalidas (when given).
std::vector<ChavePublica> LeChavesPublicas(const QString& texto, QStringList* invalidas = nullptr);

// What a ".minisig" file holds.
struct AssinaturaMinisign {
    bool preHash = false;        // "ED": the signature is over BLAKE2b-512 of the file
    QByteArray idChave;          // 8 bytes
    QByteArray assinatura;       // 64 bytes
    QByteArray comentario;       // the trusted comment, as signed
    QByteArray assinaturaGlobal; // 64 bytes, over assinatura + comentario
};

// Reads the four lines of a signature file (CR LF endings too); nothing when
// the text is not one.
std::optional<AssinaturaMinisign> LeAssinatura(const QByteArray& texto);

enum class ResultadoAssinatura { Valida, Invalida, DeOutroArquivo };

// What can be told before the file is there: the key id names one of the
// keys, the global signature holds with it, and a "file:NAME" field of the
// trusted comment names the published file (nomePublicado). The key found
// goes to usada.
ResultadoAssinatura ConfereAssinatura(const AssinaturaMinisign& assinatura,
                                      const std::vector<ChavePublica>& chaves,
                                      const QString& nomePublicado, ChavePublica* usada);

// BLAKE2b-512 of a file's bytes, fed as they arrive: a download that feeds
// it is checked against a pre-hashed signature without reading the file
// again.
class ResumoMinisign {
public:
    ResumoMinisign();
    ~ResumoMinisign();
    ResumoMinisign(const ResumoMinisign&) = delete;
    ResumoMinisign& operator=(const ResumoMinisign&) = delete;

    void reinicia();
    void acrescenta(const char* dados, qint64 tamanho);
    // The file's bytes from its current position up to tamanho bytes (or
    // its end, when tamanho is negative); false on a read error or a file
    // shorter than tamanho. aCadaTrecho runs between blocks.
    bool acrescentaDoArquivo(QFile& arquivo, qint64 tamanho,
                             const std::function<void()>& aCadaTrecho = {});
    // The 64-byte digest of everything fed since the start.
    QByteArray resultado() const;

private:
    struct Estado;
    std::unique_ptr<Estado> estado;
};

// Whether a pre-hashed signature holds for the file whose digest is given.
bool ConfereResumo(const AssinaturaMinisign& assinatura, const ChavePublica& chave,
                   const QByteArray& resumo);

// Whether the signature holds for the file's bytes (read from its start;
// the file stays open). aCadaTrecho runs between blocks of a large file.
bool ConfereArquivo(QFile& arquivo, const AssinaturaMinisign& assinatura, const ChavePublica& chave,
                    const std::function<void()>& aCadaTrecho = {});

} // namespace tavik::agente
