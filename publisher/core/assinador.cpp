/*
 * Reads a minisign secret key and signs with it through libsodium. le checks the base64 second
 * line's size and tags. For a password-protected key it asks for the password, undoes the scrypt
 * XOR, and checks the BLAKE2b checksum before keeping the 8-byte id and 64-byte secret. assina
 * hashes the bytes with BLAKE2b-512, and assinaResumo signs that digest. It then signs the
 * signature together with the trusted comment, giving the global signature. Password, stream and
 * decrypted key buffers are wiped with sodium_memzero once used.
 */
#include "assinador.h"

#include <QFile>
#include <sodium.h>

namespace tavik::publica {

namespace {

// Layout of the decoded secret key (minisign's seckey structure).
constexpr qsizetype TamanhoCabecalho = 2 + 2 + 2; // sig_alg, kdf_alg, chk_alg
constexpr qsizetype TamanhoSal = crypto_pwhash_scryptsalsa208sha256_SALTBYTES;
constexpr qsizetype TamanhoId = 8;
constexpr qsizetype TamanhoSecreta = crypto_sign_SECRETKEYBYTES;
constexpr qsizetype TamanhoVerificacao = crypto_generichash_BYTES; // 32
// keynum_sk: the key id, the secret key and its checksum, encrypted together.
constexpr qsizetype TamanhoChave = TamanhoId + TamanhoSecreta + TamanhoVerificacao;
constexpr qsizetype PosicaoSal = TamanhoCabecalho;
constexpr qsizetype PosicaoLimites = PosicaoSal + TamanhoSal;
// The 16 bytes are two 64-bit limits for scrypt, read by le64 at PosicaoLimites and PosicaoLimites
// + 8. decifra passes them as the operations limit and the memory limit. TamanhoArquivoChave is
// the exact length the decoded key must have.
constexpr qsizetype PosicaoChave = PosicaoLimites + 16;
constexpr qsizetype TamanhoArquivoChave = PosicaoChave + TamanhoChave;

void iniciaSodium() {
    // sodium_init returns 1 when it is already initialised, which passes this test, so each entry
    // point can call it again.
    if (sodium_init() < 0)
        throw ErroPublicacao(QStringLiteral("libsodium não pôde ser iniciada"));
}

quint64 le64(const QByteArray& bytes, qsizetype posicao) {
    quint64 valor = 0;
    // Little-endian: the loop starts from the highest byte, so the byte at posicao ends up least
    // significant. For example, 01 00 00 00 00 00 00 00 reads as 1.
    for (int i = 7; i >= 0; --i)
        valor = (valor << 8) | static_cast<unsigned char>(bytes[posicao + i]);
    return valor;
}

const unsigned char* u(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}
unsigned char* u(QByteArray& b) {
    return reinterpret_cast<unsigned char*>(b.data());
}

ErroPublicacao chaveInvalida() {
    return ErroPublicacao(QStringLiteral("O arquivo não é uma chave secreta do minisign"));
}

// Undoes the password protection: the key is XORed with an scrypt stream
// derived from the password with the key's own salt and limits.
void decifra(const QByteArray& bruto, QByteArray& chave, const QByteArray& senha) {
    // A single stream of TamanhoChave bytes covers the id, the secret key and the checksum. A
    // nonzero return from the derivation is reported as lack of memory.
    QByteArray fluxo(TamanhoChave, Qt::Uninitialized);
    if (crypto_pwhash_scryptsalsa208sha256(u(fluxo), size_t(fluxo.size()), senha.constData(),
                                           size_t(senha.size()), u(bruto) + PosicaoSal,
                                           le64(bruto, PosicaoLimites),
                                           size_t(le64(bruto, PosicaoLimites + 8))) != 0)
        throw ErroPublicacao(
            QStringLiteral("Memória insuficiente para abrir a chave secreta protegida por senha"));
    // chave came from mid(PosicaoChave) of a key whose size was already checked, so it has exactly
    // the stream's length.
    for (qsizetype i = 0; i < chave.size(); ++i)
        chave[i] = char(chave[i] ^ fluxo[i]);
    sodium_memzero(fluxo.data(), size_t(fluxo.size()));
}

// The expected checksum is a 32-byte BLAKE2b over the first two bytes of the key (the signature
// algorithm), then the id and the secret key. It is compared in constant time with the last 32
// bytes of the decrypted key. A wrong password leaves random bytes that fail this test.
bool verificacaoConfere(const QByteArray& bruto, const QByteArray& chave) {
    QByteArray esperado(TamanhoVerificacao, Qt::Uninitialized);
    crypto_generichash_state estado;
    crypto_generichash_init(&estado, nullptr, 0, size_t(esperado.size()));
    crypto_generichash_update(&estado, u(bruto), 2);
    crypto_generichash_update(&estado, u(chave), size_t(TamanhoId + TamanhoSecreta));
    crypto_generichash_final(&estado, u(esperado), size_t(esperado.size()));
    return sodium_memcmp(esperado.constData(), chave.constData() + TamanhoId + TamanhoSecreta,
                         size_t(TamanhoVerificacao)) == 0;
}

} // namespace

QByteArray ResumoBlake2b(const QByteArray& dados) {
    iniciaSodium();
    // The digest has 64 bytes and uses no key, which is what pre-hashed minisign signatures sign.
    QByteArray resumo(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash(u(resumo), size_t(resumo.size()), u(dados),
                       static_cast<unsigned long long>(dados.size()), nullptr, 0);
    return resumo;
}

Assinador Assinador::le(const QByteArray& texto, const std::function<QByteArray()>& pedeSenha) {
    iniciaSodium();
    const QList<QByteArray> linhas = texto.split('\n');
    // The first line must be minisign's untrusted comment. Strict base64 decoding makes any stray
    // character in the second line a failure rather than silently skipping it.
    if (linhas.size() < 2 || !linhas[0].startsWith("untrusted comment:"))
        throw chaveInvalida();
    const auto decodificado = QByteArray::fromBase64Encoding(
        linhas[1].trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray* bruto = decodificado ? &decodificado.decoded : nullptr;
    // Bytes 0-1 must be "Ed" and bytes 4-5 "B2". Bytes 2-3 select the key derivation and are
    // examined next.
    if (!bruto || bruto->size() != TamanhoArquivoChave || !bruto->startsWith("Ed") ||
        bruto->mid(4, 2) != "B2")
        throw chaveInvalida();
    QByteArray chave = bruto->mid(PosicaoChave);
    const QByteArray kdf = bruto->mid(2, 2);
    // "Sc" means a password-protected key. Two zero bytes mean a plain key that is used as read.
    // Any other tag is rejected. Without a pedeSenha callback, an empty password is tried.
    if (kdf == "Sc") {
        QByteArray senha = pedeSenha ? pedeSenha() : QByteArray();
        decifra(*bruto, chave, senha);
        // The password is wiped before the checksum test, so it is gone even when that test
        // throws.
        sodium_memzero(senha.data(), size_t(senha.size()));
        if (!verificacaoConfere(*bruto, chave))
            throw ErroPublicacao(QStringLiteral("Senha incorreta para a chave secreta"));
    } else if (kdf != QByteArray(2, '\0')) {
        throw chaveInvalida();
    }
    Assinador a;
    // The trailing checksum is dropped, and the whole decrypted buffer is wiped once id and secret
    // are copied out.
    a.idChave = chave.left(TamanhoId);
    a.secreta = chave.mid(TamanhoId, TamanhoSecreta);
    sodium_memzero(chave.data(), size_t(chave.size()));
    return a;
}

Assinador Assinador::leArquivo(const QString& caminho,
                               const std::function<QByteArray()>& pedeSenha) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw ErroPublicacao(QStringLiteral("Não foi possível ler a chave secreta ") + caminho +
                             QStringLiteral(": ") + arquivo.errorString());
    return le(arquivo.readAll(), pedeSenha);
}

Assinador::~Assinador() {
    // data() detaches: a copy that still shares the key keeps it.
    if (!secreta.isEmpty())
        sodium_memzero(secreta.data(), size_t(secreta.size()));
}

QByteArray Assinador::assina(const QByteArray& dados, const QString& nomePublicado,
                             qint64 instante) const {
    return assinaResumo(ResumoBlake2b(dados), nomePublicado, instante);
}

QByteArray Assinador::assinaResumo(const QByteArray& resumo, const QString& nomePublicado,
                                   qint64 instante) const {
    QByteArray assinatura(crypto_sign_BYTES, Qt::Uninitialized);
    // The message signed is the 64-byte digest, not the file, which is why the signature line is
    // tagged "ED" below.
    crypto_sign_detached(u(assinatura), nullptr, u(resumo),
                         static_cast<unsigned long long>(resumo.size()), u(secreta));
    // For instante 100 and name app.exe, the comment is "timestamp:100\tfile:app.exe\thashed".
    const QByteArray comentario = "timestamp:" + QByteArray::number(instante) +
                                  "\tfile:" + nomePublicado.toUtf8() + "\thashed";
    // The global signature binds the trusted comment to the signature.
    const QByteArray global = assinatura + comentario;
    QByteArray assinaturaGlobal(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(u(assinaturaGlobal), nullptr, u(global),
                         static_cast<unsigned long long>(global.size()), u(secreta));
    // Four lines: the untrusted comment, the base64 of "ED", key id and signature, the trusted
    // comment, and the base64 global signature.
    return "untrusted comment: signature from TavikPublica secret key\n" +
           ("ED" + idChave + assinatura).toBase64() + "\ntrusted comment: " + comentario + "\n" +
           assinaturaGlobal.toBase64() + "\n";
}

QByteArray Assinador::chavePublica() const {
    // libsodium's secret key ends with the public key.
    return ("Ed" + idChave + secreta.right(crypto_sign_PUBLICKEYBYTES)).toBase64();
}

} // namespace tavik::publica
