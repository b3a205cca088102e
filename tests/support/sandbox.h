#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tavik::teste {

// Settings of the sandbox servers that scripts/sandbox/start.sh started,
// taken from the variables of its env.sh. A missing variable fails the
// calling test: server tests never skip silently.
QString variavel(const char* nome);
bool sandboxPresente();

// A direct connection for fixtures, beside the system's own ones.
QSqlDatabase firebird();
QSqlDatabase mariadb();

// Runs a statement on a fixture connection and fails the test on error.
void executa(QSqlDatabase& banco, const QString& sql, const QVariantList& valores = {});

// Enciphers a text with the settings cipher, as an installer writes it.
QString cifraConfig(const QString& texto);

// The key word that the tests' installations use for module tokens.
QByteArray chaveModuloTeste();

// A throwaway drive with \Tavik_Sistemas\config.ini pointing at the sandbox
// servers. It becomes the current drive (TAVIK_DRIVE) while it lives.
class Instalacao {
public:
    Instalacao();
    ~Instalacao();
    QString raiz() const;
    QString caminho(const QString& relativo) const;
    // Writes a key of config.ini.
    void define(const QString& secao, const QString& chave, const QString& valor);
    void removeConfig();
    void criaMarcador(); // \tavik.ini

private:
    std::unique_ptr<QTemporaryDir> pasta;
    QByteArray driveAnterior;
};

} // namespace tavik::teste
