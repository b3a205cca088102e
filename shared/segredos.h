#pragma once

#include <QByteArray>
#include <QString>

// Deployment values that must not be built into the programs: the
// installation's default database account, the module-token key word and
// the vendor registry's address and password. They live in config.ini,
// secrets enciphered with the settings cipher (never in the clear):
//
//   [SEGURANCA]  conf_usuario, conf_senha   default database account
//                chave_modulo               key word of the module token
//   [REGISTRO]   host, porta                vendor registry (porta: 3306)
//                senha                      vendor registry password
namespace tavik {

// "\Tavik_Sistemas\config.ini", in the system's own path form.
QString caminhoConfig();

// A secret of the [SEGURANCA] section, deciphered; empty when absent.
QString segredoInstalacao(const QString& chave);

struct RegistroOnline {
    QString host;
    int porta = 3306;
    QString senha;
};
RegistroOnline leRegistroOnline();

} // namespace tavik
