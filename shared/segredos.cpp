/*
 * Reads deployment values from config.ini under the local path that plataforma::caminhoLocal
 * builds, deciphering the secret ones with DecifraConfig; each call opens the file again, so
 * nothing is cached between calls.
 */
#include "segredos.h"

#include "funcoes.h"
#include "ini/arquivoini.h"
#include "platform/plataforma.h"

namespace tavik {

QString caminhoConfig() {
    return QStringLiteral("\\Tavik_Sistemas\\config.ini");
}

QString segredoInstalacao(const QString& chave) {
    const ArquivoIni ini(plataforma::caminhoLocal(caminhoConfig()));
    return DecifraConfig(ini.leTexto(QStringLiteral("SEGURANCA"), chave));
}

RegistroOnline leRegistroOnline() {
    const ArquivoIni ini(plataforma::caminhoLocal(caminhoConfig()));
    const QString secao = QStringLiteral("REGISTRO");
    RegistroOnline registro;
    registro.host = ini.leTexto(secao, QStringLiteral("host"));
    // An absent porta key gives 3306.
    registro.porta = ini.leInteiro(secao, QStringLiteral("porta"), 3306);
    registro.senha = DecifraConfig(ini.leTexto(secao, QStringLiteral("senha")));
    return registro;
}

} // namespace tavik
