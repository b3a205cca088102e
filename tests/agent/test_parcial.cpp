/*
 * Tests the description file kept beside a part of a download, through `gravaInfoParcial` and
 * `leInfoParcial`. One test writes descriptions and reads them back, including awkward text.
 * Another checks that a host or path holding CR or LF is refused and the file already on disk
 * stays as it was. The last feeds hand-written texts to the reader, which takes a description only
 * when each of the five keys appears exactly once.
 */
#include "apoio_agente.h"

#include "parcial.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavik::agente;
using tavik::teste::gravaArquivo;
using tavik::teste::leArquivo;

namespace {

// Only host and origem vary between descriptions; size, time and confirmed count are fixed
// numbers, so each case differs only in the text under test.
InfoParcial descricao(const QString& host, const QString& origem) {
    InfoParcial info;
    info.host = host;
    info.origem = origem;
    info.tamanho = 3 * 1024 * 1024;
    info.data = 1765000000;
    info.confirmado = 1024 * 1024;
    return info;
}

} // namespace

TEST(InfoParcial, WhatIsWrittenIsReadBack) {
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("Caixa.exe.tranzel.info"));
    // The second case keeps the spaces around the host and puts '=', ';', accents and a euro sign
    // in the path. The third leaves both empty. Each must come back unchanged.
    for (const InfoParcial& info :
         {descricao(QStringLiteral("ftp.tavik"),
                    QStringLiteral("/www/arquivos/atualizacao/Caixa.exe")),
          descricao(QStringLiteral(" 10.0.0.1 "), QString::fromUtf16(u"/www/Ação=1 ;x \u20ac")),
          descricao({}, {})}) {
        ASSERT_TRUE(gravaInfoParcial(caminho, info)) << info.origem.toStdString();
        const std::optional<InfoParcial> lida = leInfoParcial(caminho);
        ASSERT_TRUE(lida.has_value()) << info.origem.toStdString();
        EXPECT_TRUE(lida->mesmoArquivo(info))
            << lida->host.toStdString() << "|" << lida->origem.toStdString();
        // The confirmed count is compared on its own, besides `mesmoArquivo`.
        EXPECT_EQ(lida->confirmado, info.confirmado);
    }
}

// A line break would end the value early and start a line of its own: the
// next read would take another file's description, or none.
TEST(InfoParcial, AHostOrPathWithALineBreakIsNotWritten) {
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("Caixa.exe.tranzel.info"));
    // A valid earlier description is rewritten before each case, so a refused write must leave
    // these exact bytes and must not truncate the file.
    const QByteArray antes = "host=h\norigem=/o\ntamanho=1\ndata=2\nconfirmado=0\n";
    for (const auto& [host, origem] : std::initializer_list<std::pair<const char*, const char*>>{
             {"a\nb", "/o"}, {"h", "x\ntamanho=1"}, {"h\r", "/o"}, {"h", "/o\r\n"}, {"\n", "/o"}}) {
        gravaArquivo(caminho, antes);
        EXPECT_FALSE(gravaInfoParcial(
            caminho, descricao(QString::fromUtf8(host), QString::fromUtf8(origem))))
            << host << "|" << origem;
        EXPECT_EQ(leArquivo(caminho).toStdString(), antes.toStdString()) << host << "|" << origem;
    }
}

// Every key must be there exactly once: a repeated one must not stand in
// for a missing one, which would then be taken with its default.
TEST(InfoParcial, OnlyADescriptionWithEachKeyOnceIsTaken) {
    struct Caso {
        const char* texto;
        bool aceita;
    };
    // Key order and a missing final newline do not matter, and unknown keys and lines without '='
    // are skipped. A repeated key is refused even when its value is the same, for example data=20
    // twice.
    const Caso casos[] = {
        {"host=h\norigem=/o\ntamanho=10\ndata=20\nconfirmado=5\n", true},
        {"confirmado=5\ndata=20\ntamanho=10\norigem=/o\nhost=h", true},
        {"host=h\norigem=/o\noutra=x\nsem igual\ntamanho=10\ndata=20\nconfirmado=5\n", true},
        {"host=h\norigem=/o\ntamanho=10\ndata=20\nhost=h\n", false},
        {"host=h\norigem=/o\ntamanho=10\ndata=20\ndata=20\n", false},
        {"host=h\norigem=/o\ntamanho=10\ndata=20\nconfirmado=5\nconfirmado=7\n", false},
        {"host=h\norigem=/o\ntamanho=10\ndata=20\n", false},
        {"host=h\norigem=/o\ntamanho=10\ndata=20\nconfirmado=x\n", false},
        {"", false},
    };
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("Caixa.exe.tranzel.info"));
    for (const Caso& c : casos) {
        gravaArquivo(caminho, c.texto);
        const std::optional<InfoParcial> lida = leInfoParcial(caminho);
        ASSERT_EQ(lida.has_value(), c.aceita) << c.texto;
        if (lida) {
            EXPECT_EQ(lida->host, QStringLiteral("h"));
            EXPECT_EQ(lida->origem, QStringLiteral("/o"));
            EXPECT_EQ(lida->tamanho, 10);
            EXPECT_EQ(lida->data, 20);
            EXPECT_EQ(lida->confirmado, 5);
        }
    }
}
