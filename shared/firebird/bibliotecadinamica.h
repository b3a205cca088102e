#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavik::firebird {

// A library loaded at run time from the first place that has it: each
// folder in order, then the system's search path. Whatever failed is kept,
// so that a failure can say which file was looked for where, and why.
class BibliotecaDinamica {
public:
    // `nomes`: the file names the library may have, in order of preference.
    explicit BibliotecaDinamica(QStringList nomes);

    // Tries each name in each folder, then each name on the system's search
    // path when `tambemNoSistema`. True once loaded; later calls answer true
    // at once and the library stays loaded for the life of the process.
    bool carrega(const QStringList& pastas, bool tambemNoSistema = true);

    bool carregada() const { return biblioteca != nullptr; }
    // The file that was loaded, as the system found it.
    QString arquivo() const;
    // Every attempt that failed so far, one per line ("<where>: <why>").
    QString tentativas() const { return falhas.join(QLatin1Char('\n')); }

    // The address of an exported function; null when not loaded or absent.
    QFunctionPointer funcao(const char* nome) const;

private:
    bool tenta(const QString& caminho, const QString& onde);
    void anota(const QString& falha);

    QStringList nomes;
    QStringList falhas;
    std::unique_ptr<QLibrary> biblioteca;
};

} // namespace tavik::firebird
