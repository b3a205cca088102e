/*
 * Parses minisign public keys and signature files and checks Ed25519 signatures with libsodium.
 * LeChavesPublicas and LeAssinatura turn base64 text into ChavePublica and AssinaturaMinisign
 * values. ConfereAssinatura then picks the key by its id and checks the global signature over the
 * signature plus its trusted comment, and then the file name that comment carries. The file itself
 * is checked by ConfereArquivo, either over its raw bytes (legacy "Ed") or over a BLAKE2b-512
 * digest ("ED") built by ResumoMinisign; a download can feed ResumoMinisign as it goes and hand
 * the digest to ConfereResumo. Each entry point that calls libsodium first runs iniciaSodium.
 */
#include "assinatura.h"

#include <QFile>
#include <algorithm>
#include <mutex>
#include <sodium.h>

namespace tavik::agente {

namespace {

// Key ids are 8 bytes both in a public key and in a signature, and LeChavesPublicas and
// ConfereAssinatura compare them byte for byte.
constexpr qsizetype TamanhoId = 8;
// libsodium's Ed25519 sizes: 32-byte public keys and 64-byte signatures, which the parsers below
// use to check decoded lengths.
constexpr qsizetype TamanhoChave = crypto_sign_PUBLICKEYBYTES;
constexpr qsizetype TamanhoAssinatura = crypto_sign_BYTES;
// A large file is hashed in blocks of this size.
constexpr qint64 Bloco = 1024 * 1024;

// sodium_init must run before any other libsodium call; call_once runs it once per process, and if
// it throws the flag stays unset, so the next caller tries again.
void iniciaSodium() {
    static std::once_flag inicio;
    std::call_once(inicio, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium could not start");
    });
}

// Blanks at both ends are trimmed first; any invalid base64 character makes the whole text fail
// instead of being skipped, and callers then check the decoded length.
std::optional<QByteArray> base64(const QByteArray& texto) {
    auto resultado =
        QByteArray::fromBase64Encoding(texto.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!resultado)
        return std::nullopt;
    return *resultado;
}

// Precondition: assinatura holds 64 bytes and chave 32, because only raw pointers reach libsodium;
// the parsers' length checks are what guarantee this. Returns true only when libsodium accepts the
// signature.
bool confere(const QByteArray& assinatura, const unsigned char* dados, qsizetype tamanho,
             const QByteArray& chave) {
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(assinatura.constData()), dados,
               static_cast<unsigned long long>(tamanho),
               reinterpret_cast<const unsigned char*>(chave.constData())) == 0;
}

// The "file:" field of a trusted comment (fields separated by tabs), if any.
std::optional<QString> arquivoDoComentario(const QByteArray& comentario) {
    // The first tab-separated field that starts with "file:" wins, with those 5 characters
    // dropped: "x\tfile:Caixa.exe\ty" gives "Caixa.exe".
    for (const QByteArray& campo : comentario.split('\t'))
        if (campo.startsWith("file:"))
            return QString::fromUtf8(campo.mid(5));
    return std::nullopt;
}

} // namespace

// Each comma-separated piece is trimmed and must decode to 42 bytes (2 + 8 + 32) that start with
// "Ed"; bytes 2 to 9 become the id and the rest the key. Keys keep their input order, duplicates
// included.
std::vector<ChavePublica> LeChavesPublicas(const QString& texto, QStringList* invalidas) {
    std::vector<ChavePublica> chaves;
    for (const QString& pedaco : texto.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString limpo = pedaco.trimmed();
        // SkipEmptyParts drops "" but not "  "; a piece of blanks only is skipped here without
        // being reported as invalid.
        if (limpo.isEmpty())
            continue;
        const auto bytes = base64(limpo.toLatin1());
        // Only "Ed" is accepted for keys; the pre-hashed "ED" marker belongs to signatures.
        if (!bytes || bytes->size() != 2 + TamanhoId + TamanhoChave || !bytes->startsWith("Ed")) {
            if (invalidas)
                *invalidas << limpo;
            continue;
        }
        chaves.push_back({bytes->mid(2, TamanhoId), bytes->mid(2 + TamanhoId)});
    }
    return chaves;
}

std::optional<AssinaturaMinisign> LeAssinatura(const QByteArray& texto) {
    // Splitting on LF and then chopping one trailing CR accepts both LF and CR LF files.
    QList<QByteArray> linhas = texto.split('\n');
    for (QByteArray& linha : linhas)
        if (linha.endsWith('\r'))
            linha.chop(1);
    if (linhas.size() < 4 || !linhas[0].startsWith("untrusted comment:") ||
        !linhas[2].startsWith("trusted comment: "))
        return std::nullopt;
    // A final newline leaves an empty fifth element, which passes; any other text after the fourth
    // line rejects the file.
    for (qsizetype i = 4; i < linhas.size(); ++i)
        if (!linhas[i].trimmed().isEmpty())
            return std::nullopt;
    const auto corpo = base64(linhas[1]);
    const auto global = base64(linhas[3]);
    // The body must be 74 bytes (2 algorithm + 8 key id + 64 signature) and the global signature
    // 64.
    if (!corpo || corpo->size() != 2 + TamanhoId + TamanhoAssinatura || !global ||
        global->size() != TamanhoAssinatura)
        return std::nullopt;
    AssinaturaMinisign a;
    // "ED" marks a signature over the file's BLAKE2b-512 digest, "Ed" one over the bytes
    // themselves; any other pair rejects the file.
    const QByteArray algoritmo = corpo->left(2);
    if (algoritmo == "ED")
        a.preHash = true;
    else if (algoritmo != "Ed")
        return std::nullopt;
    a.idChave = corpo->mid(2, TamanhoId);
    a.assinatura = corpo->mid(2 + TamanhoId);
    // sizeof counts the closing zero, hence the minus one: the 17 prefix characters are dropped
    // and the rest is kept exactly as it was signed.
    a.comentario = linhas[2].mid(int(sizeof("trusted comment: ")) - 1);
    a.assinaturaGlobal = *global;
    return a;
}

ResultadoAssinatura ConfereAssinatura(const AssinaturaMinisign& assinatura,
                                      const std::vector<ChavePublica>& chaves,
                                      const QString& nomePublicado, ChavePublica* usada) {
    iniciaSodium();
    // The key id picks the key; a signature by any other key is refused.
    const auto chave = std::find_if(chaves.begin(), chaves.end(), [&](const ChavePublica& c) {
        // The first key with the signature's id is the only one tried, so with duplicate ids a
        // later key is never used.
        return c.id == assinatura.idChave;
    });
    if (chave == chaves.end())
        return ResultadoAssinatura::Invalida;
    // The trusted comment counts only when the key signed it with the
    // signature: otherwise its file name could be anything.
    const QByteArray global = assinatura.assinatura + assinatura.comentario;
    // The global signature is checked before the file name, so a comment the key never signed
    // cannot yield DeOutroArquivo.
    if (!confere(assinatura.assinaturaGlobal,
                 reinterpret_cast<const unsigned char*>(global.constData()), global.size(),
                 chave->chave))
        return ResultadoAssinatura::Invalida;
    // A comment without a "file:" field passes; only a name that differs, compared
    // case-sensitively, is refused.
    if (const auto nome = arquivoDoComentario(assinatura.comentario);
        nome && *nome != nomePublicado)
        return ResultadoAssinatura::DeOutroArquivo;
    // usada is written only when the result is Valida.
    if (usada)
        *usada = *chave;
    return ResultadoAssinatura::Valida;
}

bool ConfereArquivo(QFile& arquivo, const AssinaturaMinisign& assinatura, const ChavePublica& chave,
                    const std::function<void()>& aCadaTrecho) {
    iniciaSodium();
    // Rewinding makes the check start at byte 0 even after the file was read or written; a failed
    // seek counts as a failed check.
    if (!arquivo.seek(0))
        return false;
    if (!assinatura.preHash) {
        // The legacy form signs the bytes themselves: Ed25519 needs them all
        // at once.
        const qint64 tamanho = arquivo.size();
        // An empty file is verified with a pointer to a static byte and length 0, without mapping
        // it, so libsodium still gets a valid pointer.
        if (tamanho == 0) {
            static const unsigned char vazio = 0;
            return confere(assinatura.assinatura, &vazio, 0, chave.chave);
        }
        // Mapping avoids copying the file; when mapping fails, the whole file is read from
        // position 0 instead, and a short read is refused.
        uchar* mapa = arquivo.map(0, tamanho);
        if (mapa) {
            const bool ok = confere(assinatura.assinatura, mapa, tamanho, chave.chave);
            arquivo.unmap(mapa);
            return ok;
        }
        const QByteArray tudo = arquivo.readAll();
        if (tudo.size() != tamanho)
            return false;
        return confere(assinatura.assinatura,
                       reinterpret_cast<const unsigned char*>(tudo.constData()), tudo.size(),
                       chave.chave);
    }
    // The pre-hashed form streams the file from its start to its end (tamanho -1) into a fresh
    // digest, running aCadaTrecho between blocks, then verifies the 64-byte digest.
    ResumoMinisign resumo;
    return resumo.acrescentaDoArquivo(arquivo, -1, aCadaTrecho) &&
           ConfereResumo(assinatura, chave, resumo.resultado());
}

// Keeps libsodium's hash state out of the header, which declares Estado without including
// sodium.h.
struct ResumoMinisign::Estado {
    crypto_generichash_state hash;
};

// libsodium is initialised before the first hash call that reinicia makes.
ResumoMinisign::ResumoMinisign() : estado(std::make_unique<Estado>()) {
    iniciaSodium();
    reinicia();
}

ResumoMinisign::~ResumoMinisign() = default;

void ResumoMinisign::reinicia() {
    // Unkeyed BLAKE2b with the 64-byte output that ConfereResumo requires; everything fed before
    // is discarded.
    crypto_generichash_init(&estado->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void ResumoMinisign::acrescenta(const char* dados, qint64 tamanho) {
    crypto_generichash_update(&estado->hash, reinterpret_cast<const unsigned char*>(dados),
                              static_cast<unsigned long long>(tamanho));
}

bool ResumoMinisign::acrescentaDoArquivo(QFile& arquivo, qint64 tamanho,
                                         const std::function<void()>& aCadaTrecho) {
    // One 1 MiB buffer is reused for each block of this call.
    QByteArray bloco(Bloco, Qt::Uninitialized);
    qint64 falta = tamanho;
    while (tamanho < 0 || falta > 0) {
        // For tamanho of 2.5 MiB the reads ask for 1 MiB, 1 MiB and 0.5 MiB; with tamanho 0 the
        // loop never runs and the result is true.
        const qint64 pedido = tamanho < 0 ? Bloco : std::min(Bloco, falta);
        const qint64 lidos = arquivo.read(bloco.data(), pedido);
        if (lidos < 0)
            return false;
        // A read of 0 bytes is the end of the file: success when reading to the end, failure when
        // fewer than tamanho bytes were there.
        if (lidos == 0)
            return tamanho < 0;
        acrescenta(bloco.constData(), lidos);
        falta -= lidos;
        if (aCadaTrecho)
            aCadaTrecho();
    }
    return true;
}

// Because only a copy is finished, this may be called in mid-stream, and repeated calls without
// new data give the same digest.
QByteArray ResumoMinisign::resultado() const {
    // Finishing consumes the state; a copy keeps this one going.
    crypto_generichash_state copia = estado->hash;
    QByteArray resumo(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(&copia, reinterpret_cast<unsigned char*>(resumo.data()),
                             size_t(resumo.size()));
    return resumo;
}

bool ConfereResumo(const AssinaturaMinisign& assinatura, const ChavePublica& chave,
                   const QByteArray& resumo) {
    iniciaSodium();
    // A legacy signature is refused, because it was not made over a digest, and so is a digest of
    // any length other than 64, before libsodium is called.
    return assinatura.preHash && resumo.size() == crypto_generichash_BYTES_MAX &&
           confere(assinatura.assinatura,
                   reinterpret_cast<const unsigned char*>(resumo.constData()), resumo.size(),
                   chave.chave);
}

} // namespace tavik::agente
