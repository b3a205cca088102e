/*
 * Unit tests for the update row, the date formats and the update table. A row cuts each field to
 * its width. The table keeps rows in append order with a 1-based current record (RecNo), which is
 * 0 when the table is empty. It toggles single ticks, sets all ticks, and can filter to ticked
 * rows. Under the filter, RecordCount and linha() count only the shown rows, while
 * linhasArmazenadas() returns every stored row. Changes to the shown rows are bracketed by a pair
 * of structure signals.
 */
#include "core/datas.h"
#include "core/linhaatualizacao.h"
#include "core/tabelaatualizacao.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavik::novarel;

namespace {

// A row with only the module and the tick set; the tests need no other field.
LinhaAtualizacao linhaCom(const QString& modulo, const QString& checked) {
    LinhaAtualizacao l;
    l.define(Campo::modulo, modulo);
    l.define(Campo::checked, checked);
    return l;
}

// A table of `n` rows named M1..Mn, with the given ticks.
void enche(TabelaAtualizacao& t, const QStringList& ticks) {
    for (int i = 0; i < ticks.size(); ++i)
        t.Append(linhaCom(QStringLiteral("M%1").arg(i + 1), ticks[i]));
}

// Reads the ticks of the stored rows, not the shown ones, so the filter cannot hide rows from the
// check.
QStringList ticksArmazenados(const TabelaAtualizacao& t) {
    QStringList r;
    for (const LinhaAtualizacao& l : t.linhasArmazenadas())
        r << l.checked();
    return r;
}

} // namespace

// For each field, a value three characters over its width is cut to the first width characters.
// For example, 50 'a' plus "XYZ" in modulo keeps the 50 'a'. A short value is kept whole.
TEST(LinhaAtualizacao, EachFieldIsCutToItsWidth) {
    const std::pair<Campo, int> larguras[] = {
        {Campo::checked, 1}, {Campo::modulo, 50}, {Campo::diretorio, 255},
        {Campo::local, 25},  {Campo::online, 25}, {Campo::arquivo, 255},
        {Campo::tipo, 15},   {Campo::data, 20},   {Campo::script, 1},
    };
    for (const auto& [campo, largo] : larguras) {
        SCOPED_TRACE(nomeCampo(campo).toStdString());
        EXPECT_EQ(largura(campo), largo);
        LinhaAtualizacao l;
        const QString longo = QString(largo, QLatin1Char('a')) + QStringLiteral("XYZ");
        l.define(campo, longo);
        EXPECT_EQ(l.valor(campo), QString(largo, QLatin1Char('a')));
        l.define(campo, QStringLiteral("b"));
        EXPECT_EQ(l.valor(campo), QStringLiteral("b"));
    }
}

// The version format is yyMMddhhmm and drops the seconds: 2024-03-05 14:07:59 gives "2403051407".
// dataZero() is 30/12/1899, so its two-digit year yields "9912300000".
TEST(Datas, VersionAndDisplayFormats) {
    const QDateTime momento(QDate(2024, 3, 5), QTime(14, 7, 59));
    EXPECT_EQ(formataVersao(momento), QStringLiteral("2403051407"));
    EXPECT_EQ(formataExibicao(momento), QStringLiteral("05/03/2024 14:07"));
    EXPECT_EQ(formataVersao(dataZero()), QStringLiteral("9912300000"));
    EXPECT_EQ(formataExibicao(dataZero()), QStringLiteral("30/12/1899 00:00"));
    // The 24-hour clock, after midday and at midnight.
    EXPECT_EQ(formataVersao(QDateTime(QDate(2009, 11, 30), QTime(23, 5))),
              QStringLiteral("0911302305"));
    EXPECT_EQ(formataExibicao(QDateTime(QDate(2031, 1, 2), QTime(0, 0))),
              QStringLiteral("02/01/2031 00:00"));
}

// Append makes the new row current, so after three appends RecNo is 3. defineRecNo(99) lands on
// the last row, 3. EsvaziaTudo empties the table and RecNo returns to 0.
TEST(TabelaAtualizacao, RowsKeepTheirOrderAndTheLastStoredIsCurrent) {
    TabelaAtualizacao t;
    EXPECT_EQ(t.RecNo(), 0);
    enche(t, {QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("S")});
    ASSERT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_EQ(t.linha(1).modulo(), QStringLiteral("M1"));
    EXPECT_EQ(t.linha(3).modulo(), QStringLiteral("M3"));
    t.First();
    EXPECT_EQ(t.RecNo(), 1);
    t.defineRecNo(99);
    EXPECT_EQ(t.RecNo(), 3);
    t.EsvaziaTudo();
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.RecNo(), 0);
}

// Only an exact "S" turns into "N". Anything else, including an empty string, "X" and lower-case
// "s", turns into "S". linhaAlterada fires once, with the 1-based row 2.
TEST(TabelaAtualizacao, AClickTogglesWhateverTheValue) {
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("N"), QStringLiteral("S")}, {QStringLiteral("S"), QStringLiteral("N")},
        {QString(), QStringLiteral("S")},           {QStringLiteral("X"), QStringLiteral("S")},
        {QStringLiteral("s"), QStringLiteral("S")},
    };
    for (const auto& [antes, depois] : casos) {
        SCOPED_TRACE(antes.toStdString());
        TabelaAtualizacao t;
        enche(t, {QStringLiteral("N"), antes});
        QSignalSpy alterada(&t, &TabelaAtualizacao::linhaAlterada);
        t.alternaChecked(2);
        EXPECT_EQ(t.linha(2).checked(), depois);
        EXPECT_EQ(t.linha(1).checked(), QStringLiteral("N"));
        EXPECT_EQ(t.RecordCount(), 2);
        ASSERT_EQ(alterada.count(), 1);
        EXPECT_EQ(alterada.at(0).at(0).toInt(), 2);
    }
}

// marcaTodas overwrites every row, whatever it held ("X" or empty included), and leaves the
// current row where it was.
TEST(TabelaAtualizacao, SelectAllAndClearAllKeepTheCurrentRow) {
    TabelaAtualizacao t;
    enche(t, {"S", "N", "X", "", "S", "N", "N", "S", "N"});
    t.defineRecNo(5);
    t.marcaTodas(QStringLiteral("S"));
    EXPECT_EQ(ticksArmazenados(t), QStringList(9, QStringLiteral("S")));
    EXPECT_EQ(t.RecNo(), 5);
    t.defineRecNo(2);
    t.marcaTodas(QStringLiteral("N"));
    EXPECT_EQ(ticksArmazenados(t), QStringList(9, QStringLiteral("N")));
    EXPECT_EQ(t.RecNo(), 2);
}

// On an empty table, toggling row 1 and marking all emit no structure signal and add no rows.
TEST(TabelaAtualizacao, EmptyListIgnoresClicksAndBothButtons) {
    TabelaAtualizacao t;
    QSignalSpy estrutura(&t, &TabelaAtualizacao::estruturaAlterada);
    t.alternaChecked(1);
    t.marcaTodas(QStringLiteral("S"));
    EXPECT_EQ(estrutura.count(), 0);
    EXPECT_EQ(t.RecordCount(), 0);
}

// With the filter on, the shown rows are M1, M3 and M4, so linha(2) is M3 and the current row
// resets to 1. Unticking shown row 2 (M3) hides it, so linha(2) becomes M4 and the count drops to
// 2.
TEST(TabelaAtualizacao, FilterShowsOnlyTickedRows) {
    TabelaAtualizacao t;
    enche(t, {"S", "N", "S", "S"});
    t.defineFiltrada(true);
    ASSERT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.linha(2).modulo(), QStringLiteral("M3"));
    EXPECT_EQ(t.RecNo(), 1);
    // Unticking a shown row hides it.
    t.alternaChecked(2);
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.linha(2).modulo(), QStringLiteral("M4"));
    t.defineFiltrada(false);
    EXPECT_EQ(t.RecordCount(), 4);
}

// Under the filter, marcaTodas("N") reaches the four shown rows M1, M3, M4 and M6. M2 and M5
// already hold "N", so all six stored rows end as "N". Nothing is then shown, and RecNo is 0.
TEST(TabelaAtualizacao, ClearAllUnderTheFilterReachesEveryRowShown) {
    TabelaAtualizacao t;
    enche(t, {"S", "N", "S", "S", "N", "S"});
    t.defineFiltrada(true);
    t.defineRecNo(3);
    t.marcaTodas(QStringLiteral("N"));
    EXPECT_EQ(ticksArmazenados(t), QStringList(6, QStringLiteral("N")));
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.RecNo(), 0);
    // Ticking all again under the filter changes only the rows shown: none.
    t.marcaTodas(QStringLiteral("S"));
    EXPECT_EQ(ticksArmazenados(t), QStringList(6, QStringLiteral("N")));
}

// Each estruturaVaiMudar is followed by estruturaAlterada before the next opens, so the counter
// ends at 0 and never exceeds 1.
TEST(TabelaAtualizacao, StructureSignalsBracketEveryChangeOfTheRowsShown) {
    TabelaAtualizacao t;
    int abertas = 0;
    int maximo = 0;
    QObject::connect(&t, &TabelaAtualizacao::estruturaVaiMudar, [&] {
        ++abertas;
        maximo = std::max(maximo, abertas);
    });
    QObject::connect(&t, &TabelaAtualizacao::estruturaAlterada, [&] { --abertas; });
    enche(t, {"S", "N"});
    t.defineFiltrada(true);
    t.alternaChecked(1);
    t.defineFiltrada(false);
    t.marcaTodas(QStringLiteral("S"));
    t.EsvaziaTudo();
    EXPECT_EQ(abertas, 0);
    EXPECT_EQ(maximo, 1);
}
