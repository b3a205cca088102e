#include "firebird/bibliotecadinamica.h"

#include <QDir>
#include <QFileInfo>

namespace tavik::firebird {

BibliotecaDinamica::BibliotecaDinamica(QStringList nomes) : nomes(std::move(nomes)) {}

void BibliotecaDinamica::anota(const QString& falha) {
    // A program that asks again must not grow the report.
    if (!falhas.contains(falha))
        falhas.append(falha);
}

bool BibliotecaDinamica::tenta(const QString& caminho, const QString& onde) {
    auto candidata = std::make_unique<QLibrary>(caminho);
    if (!candidata->load()) {
        anota(onde + QStringLiteral(": ") + candidata->errorString());
        return false;
    }
    biblioteca = std::move(candidata);
    return true;
}

bool BibliotecaDinamica::carrega(const QStringList& pastas, bool tambemNoSistema) {
    if (biblioteca)
        return true;
    for (const QString& pasta : pastas) {
        for (const QString& nome : nomes) {
            const QString caminho = QDir(pasta).absoluteFilePath(nome);
            const QString nativo = QDir::toNativeSeparators(caminho);
            if (!QFileInfo::exists(caminho))
                anota(nativo + QStringLiteral(": não existe"));
            else if (tenta(caminho, nativo))
                return true;
        }
    }
    if (tambemNoSistema) {
        // A bare name: the system's own search order (the program's folder,
        // the system folders and PATH on Windows; the loader's paths
        // elsewhere).
        for (const QString& nome : nomes)
            if (tenta(nome, nome + QStringLiteral(" no caminho de busca do sistema")))
                return true;
    }
    return false;
}

QString BibliotecaDinamica::arquivo() const {
    return biblioteca ? biblioteca->fileName() : QString();
}

QFunctionPointer BibliotecaDinamica::funcao(const char* nome) const {
    return biblioteca ? biblioteca->resolve(nome) : nullptr;
}

} // namespace tavik::firebird
