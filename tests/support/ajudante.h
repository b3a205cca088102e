#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tavik::teste {

// A script of scripts/sandbox: of the running sandbox when its env.sh names
// one (TAVIK_FTP_SCRIPT), else of this source tree.
QString scriptSandbox(const QString& nome);

// Starts a helper that prints "PORT <n>" once it listens; the port, or
// nothing (the test is failed). The helper dies with the test program. Its
// log (stderr) goes to arquivoLog when one is named, else nowhere.
QString iniciaComPorta(QProcess& processo, const QString& programa, const QStringList& argumentos,
                       const QString& arquivoLog = {});

} // namespace tavik::teste
