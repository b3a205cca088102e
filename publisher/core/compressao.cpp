/*
 * Wraps libzstd for whole-file compression and for patches against an old version. Compacta and
 * FazPatch each build a context with contexto and run comprime. That context has level 19,
 * long-distance matching, a content checksum, and a window chosen by janelaPara. FazPatch also
 * gives the old bytes as a prefix. Descompacta and AplicaPatch share descomprime, a streaming loop
 * that accepts windows up to 2^31 and takes the same prefix for patches. Contexts live in
 * unique_ptrs with zstd's free functions as deleters, so they are released on every throw.
 */
#include "compressao.h"

#include "assinador.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <zstd.h>

namespace tavik::publica {

namespace {

constexpr int Nivel = 19;
// What a decoder accepts without a memory limit of its own (zstd's
// ZSTD_WINDOWLOG_LIMIT_DEFAULT).
constexpr int JanelaPadraoMaxima = 27;
// zstd's limits on 64-bit systems (ZSTD_WINDOWLOG_MIN and _MAX, which the
// stable API does not export).
constexpr int JanelaMinima = 10;
constexpr int JanelaMaxima = 31;

struct LiberaCCtx {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct LiberaDCtx {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// The base-2 logarithm of the smallest power of two that holds tamanho,
// within what zstd accepts.
int janelaPara(qint64 tamanho, int maxima) {
    // Examples: for 1000 bytes, 999 has bit width 10, and 2^10 = 1024 holds it. For 1025 bytes,
    // 1024 has width 11. For 0 or 1 byte the width is 0, which is raised to JanelaMinima. Large
    // sizes are capped at maxima.
    const int bits = std::bit_width(static_cast<quint64>(std::max<qint64>(tamanho, 1) - 1));
    return std::clamp(bits, JanelaMinima, maxima);
}

void confere(size_t codigo, const char* passo) {
    // zstd packs errors into the size_t result. passo names the step in the message.
    if (ZSTD_isError(codigo))
        throw ErroPublicacao(
            QStringLiteral("zstd (%1): %2")
                .arg(QLatin1String(passo), QLatin1String(ZSTD_getErrorName(codigo))));
}

QByteArray comprime(ZSTD_CCtx* ctx, const QByteArray& dados) {
    confere(ZSTD_CCtx_setPledgedSrcSize(ctx, static_cast<unsigned long long>(dados.size())),
            "tamanho");
    // ZSTD_compressBound is the worst-case output size, so one call always fits, and the buffer is
    // then cut to what was written.
    QByteArray saida(qsizetype(ZSTD_compressBound(size_t(dados.size()))), Qt::Uninitialized);
    const size_t feito = ZSTD_compress2(ctx, saida.data(), size_t(saida.size()), dados.constData(),
                                        size_t(dados.size()));
    confere(feito, "compressão");
    saida.truncate(qsizetype(feito));
    return saida;
}

std::unique_ptr<ZSTD_CCtx, LiberaCCtx> contexto(int janela) {
    std::unique_ptr<ZSTD_CCtx, LiberaCCtx> ctx(ZSTD_createCCtx());
    if (!ctx)
        throw ErroPublicacao(QStringLiteral("zstd: sem memória"));
    confere(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_compressionLevel, Nivel), "nível");
    // Long-distance matching lets a patch find old-file matches far back in the window. The
    // checksum flag stores a content checksum in the frame, which decoding verifies.
    confere(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_enableLongDistanceMatching, 1), "longa");
    confere(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_windowLog, janela), "janela");
    confere(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_checksumFlag, 1), "verificação");
    return ctx;
}

QByteArray descomprime(const QByteArray& compactado, const QByteArray* prefixo) {
    std::unique_ptr<ZSTD_DCtx, LiberaDCtx> ctx(ZSTD_createDCtx());
    if (!ctx)
        throw ErroPublicacao(QStringLiteral("zstd: sem memória"));
    // Without raising the limit to the maximum, a decoder refuses frames whose window is above the
    // default, which FazPatch can produce.
    confere(ZSTD_DCtx_setParameter(ctx.get(), ZSTD_d_windowLogMax, JanelaMaxima), "janela");
    // The prefix must be the same bytes the patch was made against.
    if (prefixo)
        confere(ZSTD_DCtx_refPrefix(ctx.get(), prefixo->constData(), size_t(prefixo->size())),
                "referência");
    QByteArray saida;
    QByteArray bloco(qsizetype(ZSTD_DStreamOutSize()), Qt::Uninitialized);
    ZSTD_inBuffer entrada{compactado.constData(), size_t(compactado.size()), 0};
    // resto starts nonzero so the loop runs at least once. Empty input therefore reaches the
    // truncation check below and throws.
    size_t resto = 1;
    // The loop runs while input remains or the decoder reports an unfinished frame, draining
    // output in chunks of ZSTD_DStreamOutSize.
    while (entrada.pos < entrada.size || resto != 0) {
        ZSTD_outBuffer fora{bloco.data(), size_t(bloco.size()), 0};
        resto = ZSTD_decompressStream(ctx.get(), &fora, &entrada);
        confere(resto, "descompressão");
        saida.append(bloco.constData(), qsizetype(fora.pos));
        // No output, no input left and an unfinished frame mean truncated data. Without this test
        // the loop would never end.
        if (fora.pos == 0 && entrada.pos == entrada.size && resto != 0)
            throw ErroPublicacao(QStringLiteral("zstd: dados compactados incompletos"));
    }
    return saida;
}

} // namespace

QByteArray Compacta(const QByteArray& dados) {
    auto ctx = contexto(janelaPara(dados.size(), JanelaPadraoMaxima));
    return comprime(ctx.get(), dados);
}

QByteArray FazPatch(const QByteArray& antigo, const QByteArray& novo) {
    // The prefix sits in the window before the new bytes: a match at the
    // same place in the old file lies one old file's length back.
    auto ctx = contexto(janelaPara(antigo.size() + novo.size(), JanelaMaxima));
    // The referenced prefix must stay alive until comprime runs, which antigo does here.
    confere(ZSTD_CCtx_refPrefix(ctx.get(), antigo.constData(), size_t(antigo.size())),
            "referência");
    return comprime(ctx.get(), novo);
}

QByteArray AplicaPatch(const QByteArray& antigo, const QByteArray& patch) {
    return descomprime(patch, &antigo);
}

QByteArray Descompacta(const QByteArray& compactado) {
    return descomprime(compactado, nullptr);
}

} // namespace tavik::publica
