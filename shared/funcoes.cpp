/*
 * Small helpers shared by both programs: trimming, the marker-file check, the day-bound module
 * token, deciphering config.ini values and executable versions. The token and config values go
 * through TCriptografa: text is turned to the ANSI code page, enciphered or deciphered under a
 * key, and carried as hex.
 */
#include "funcoes.h"

#include "ansi.h"
#include "criptografa.h"
#include "platform/plataforma.h"
#include "segredos.h"

#include <QDate>
#include <QFileInfo>

namespace tavik {

QString Apara(const QString& texto) {
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto[inicio].unicode() <= 32)
        ++inicio;
    while (fim > inicio && texto[fim - 1].unicode() <= 32)
        --fim;
    return texto.mid(inicio, fim - inicio);
}

bool ExisteTavikIni() {
    return QFileInfo::exists(plataforma::caminhoLocal(QStringLiteral("\\tavik.ini")));
}

QString CriptoModulo(const QString& valor, const QString& modo, const QByteArray& chave, int dia) {
    if (TextoVazio(valor))
        return {};
    // Without the key word no token can be made or read.
    if (chave.isEmpty())
        return {};
    // Two-digit day prefix: making "ABC" on the 7th enciphers "07ABC"; reading that token on the
    // 17th deciphers "07ABC", whose prefix differs from "17", so the result is empty.
    const QString d = CompletaZeros(QString::number(dia), 2);
    TCriptografa cifra;
    cifra.setKey(chave);
    if (modo == QLatin1String("C")) {
        cifra.setText(paraAnsi(d + Apara(valor)));
        return QString::fromLatin1(cifra.CriptoHex());
    }
    cifra.setCriptoHex(paraAnsi(Apara(valor)));
    const QString texto = deAnsi(cifra.Text());
    if (texto.left(2) == d)
        return texto.mid(2);
    return {};
}

QString CriptoModulo(const QString& valor, const QString& modo) {
    if (TextoVazio(valor))
        return {};
    return CriptoModulo(valor, modo, paraAnsi(segredoInstalacao(QStringLiteral("chave_modulo"))),
                        QDate::currentDate().day());
}

QString DecifraConfig(const QString& hex) {
    if (hex.isEmpty())
        return {};
    TCriptografa cifra;
    cifra.setKey(QByteArrayLiteral("K31748562905637R"));
    cifra.setCriptoHex(paraAnsi(hex));
    return deAnsi(cifra.Text());
}

QString VersaoArquivo(const QString& caminho) {
    return plataforma::versaoExecutavel(caminho);
}

} // namespace tavik
