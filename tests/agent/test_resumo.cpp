// The digest a signed download is checked against is computed beside the
// transfer; whatever the sizes of the pieces the network hands over, it is
// the digest of the file's bytes.
#include "resumoparalelo.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <sodium.h>

using namespace tavik::agente;

namespace {

QByteArray blake2b(const QByteArray& dados) {
    QByteArray r(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(r.data()), size_t(r.size()),
                       reinterpret_cast<const unsigned char*>(dados.constData()),
                       static_cast<unsigned long long>(dados.size()), nullptr, 0);
    return r;
}

QByteArray dados(qsizetype tamanho) {
    QByteArray r(tamanho, Qt::Uninitialized);
    quint32 x = 88172645u;
    for (char& c : r) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return r;
}

struct Caso {
    const char* nome;
    qsizetype tamanho;
    qsizetype pedaco;  // the size of each piece handed over
    qsizetype doDisco; // how much of the start comes from a file already there
    bool recomeca;     // garbage fed first, then a restart
};

} // namespace

TEST(ResumoEmParalelo, IsTheDigestOfTheBytesHowEverTheyCome) {
    const Caso casos[] = {
        {"empty", 0, 1, 0, false},
        {"one byte", 1, 1, 0, false},
        {"tiny pieces across a block", 1024 * 1024 + 3, 4096 + 7, 0, false},
        {"one large piece of many blocks", 9 * 1024 * 1024 + 11, 9 * 1024 * 1024 + 11, 0, false},
        {"network-sized pieces", 6 * 1024 * 1024 + 5, 16384, 0, false},
        {"a resumed part from disk", 5 * 1024 * 1024 + 1, 16384, 2 * 1024 * 1024 + 9, false},
        {"a restart after pieces", 3 * 1024 * 1024 + 77, 65536, 0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QByteArray arquivo = dados(c.tamanho);
        ResumoEmParalelo resumo;
        if (c.recomeca) {
            const QByteArray lixo = dados(5 * 1024 * 1024 + 3).toBase64();
            resumo.acrescenta(lixo.constData(), lixo.size());
            resumo.reinicia();
        }
        qsizetype posicao = 0;
        QTemporaryFile parcial;
        if (c.doDisco > 0) {
            ASSERT_TRUE(parcial.open());
            ASSERT_EQ(parcial.write(arquivo), arquivo.size());
            ASSERT_TRUE(parcial.seek(0));
            ASSERT_TRUE(resumo.acrescentaDoArquivo(parcial, c.doDisco));
            EXPECT_EQ(parcial.pos(), c.doDisco);
            posicao = c.doDisco;
        }
        for (; posicao < arquivo.size(); posicao += c.pedaco)
            resumo.acrescenta(arquivo.constData() + posicao,
                              std::min(c.pedaco, arquivo.size() - posicao));
        EXPECT_EQ(resumo.resultado(), blake2b(arquivo));
        // Asking again changes nothing, and more bytes still count.
        EXPECT_EQ(resumo.resultado(), blake2b(arquivo));
        resumo.acrescenta("x", 1);
        EXPECT_EQ(resumo.resultado(), blake2b(arquivo + 'x'));
    }
}

TEST(ResumoEmParalelo, AFileShorterThanAskedFails) {
    QTemporaryFile parcial;
    ASSERT_TRUE(parcial.open());
    ASSERT_EQ(parcial.write(dados(1000)), 1000);
    ASSERT_TRUE(parcial.seek(0));
    ResumoEmParalelo resumo;
    EXPECT_FALSE(resumo.acrescentaDoArquivo(parcial, 1001));
}
