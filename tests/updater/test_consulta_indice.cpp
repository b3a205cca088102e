// Values read by column position match the values read by name, on both
// servers (the Firebird CHAR padding rule included).
#include "banco/erro.h"
#include "datamodule.h"
#include "datamoduleon.h"
#include "estado.h"
#include "fixture_busca.h"

using namespace tavik;
using namespace tavik::teste;

namespace {
// Reuses BuscaNosServidores unchanged, under a suite name of its own.
class ConsultaPorIndice : public BuscaNosServidores {};
} // namespace

TEST_F(ConsultaPorIndice, PositionReadsEqualNameReads) {
    // Two modules are published, the second with a null version and date, so reads by position are
    // also checked on nulls. ORDER BY MV_NOME puts Zeta second, which the check linhas == 1 relies
    // on.
    publicaModulo(QStringLiteral("Caixa"), QStringLiteral("\\S\\"), QStringLiteral("1.0.0.1"),
                  QDateTime(QDate(2024, 1, 2), QTime(3, 4)));
    publicaModulo(QStringLiteral("Zeta"), QStringLiteral("\\S\\"), nuloTexto(), nulo());
    Consulta& my = DMon->QPesquisaTAVIK;
    my.defineTexto(QStringLiteral("SELECT MV_NOME, MV_VERSAO, MV_DATAHORA FROM MV_MODULOVERSAO "
                                  "ORDER BY MV_NOME"));
    my.abre();
    const int versao = my.indiceCampo(QStringLiteral("MV_VERSAO"));
    const int data = my.indiceCampo(QStringLiteral("MV_DATAHORA"));
    // The index is zero-based in SELECT order: MV_NOME is 0 and MV_VERSAO is 1.
    EXPECT_EQ(versao, 1);
    int linhas = 0;
    while (!my.fim()) {
        EXPECT_EQ(my.campo(versao), my.campo(QStringLiteral("MV_VERSAO")));
        EXPECT_EQ(my.campo(data), my.campo(QStringLiteral("MV_DATAHORA")));
        EXPECT_EQ(my.campo(versao).isNull(), linhas == 1);
        ++linhas;
        my.proxima();
    }
    EXPECT_EQ(linhas, 2);
    // An unknown column name throws ErroBanco rather than returning a sentinel index.
    EXPECT_THROW(my.indiceCampo(QStringLiteral("MV_NADA")), ErroBanco);
    my.fecha();

    // CHAR(1) comes back as one character, not the driver's padding.
    Consulta& fb = DM->QPesquisa;
    fb.defineTexto(QStringLiteral("SELECT TE_STATUSSISTEMA FROM TE_TERMINAL"));
    fb.abre();
    const int status = fb.indiceCampo(QStringLiteral("TE_STATUSSISTEMA"));
    EXPECT_EQ(fb.campo(status).toString(), QStringLiteral("N"));
    EXPECT_EQ(fb.campo(status), fb.campo(QStringLiteral("TE_STATUSSISTEMA")));
    fb.fecha();
}
