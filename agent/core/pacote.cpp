/*
 * Finds package files and reads one into its connection settings and file entries. BuscaPacotes
 * walks a folder tree depth first and lists every .ini file under the path as given, not the
 * native one. The caller's callback runs once for each folder visited. LePacote checks that the
 * file opens and then reads each section through ArquivoIni: a section named CONEXAO, in any case,
 * fills the connection fields, and every other section becomes one RegistroArquivo.
 */
#include "pacote.h"

#include "ansi.h"
#include "dcomponent.h"
#include "erro.h"
#include "estado.h"
#include "funcoes.h"
#include "ini/arquivoini.h"
#include "platform/plataforma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavik::agente {

namespace {

// nativo is read from disk while sistema builds the reported path with sep; a folder's files,
// sorted by name ignoring case, come before its subfolders, and symlinks are skipped.
void buscaEm(const QString& nativo, const QString& sistema, const QChar sep, QStringList& achados,
             const std::function<void()>& aCadaPasta) {
    QDir pasta(nativo);
    const QFileInfoList arquivos = pasta.entryInfoList(
        {QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
        QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& arquivo : arquivos)
        achados << sistema + sep + arquivo.fileName();
    if (aCadaPasta)
        aCadaPasta();
    const QFileInfoList subpastas = pasta.entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks,
        QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subpastas)
        buscaEm(sub.filePath(), sistema + sep + sub.fileName(), sep, achados, aCadaPasta);
}

// A value that is empty after trimming gives an empty string without calling DecifraHex.
QString decifra(const QString& valor) {
    const QString limpo = Apara(valor);
    if (limpo.isEmpty())
        return {};
    return deAnsi(dc->Criptografa.DecifraHex(paraAnsi(limpo)));
}

} // namespace

QStringList BuscaPacotes(const QString& pathPacotes, const std::function<void()>& aCadaPasta) {
    QString inicio = pathPacotes;
    // One trailing separator is dropped: a backslash always, a slash only after a leading "/" and
    // more, so "/pacotes/" becomes "/pacotes" while "/" stays.
    if (inicio.endsWith(QLatin1Char('\\')) ||
        (inicio.size() > 1 && inicio.startsWith(QLatin1Char('/')) &&
         inicio.endsWith(QLatin1Char('/'))))
        inicio.chop(1);
    // A leading "/" picks slash for the reported paths; anything else, such as "C:\pac", picks
    // backslash.
    const QChar sep = inicio.startsWith(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    QStringList achados;
    buscaEm(plataforma::caminhoLocal(inicio), inicio, sep, achados, aCadaPasta);
    return achados;
}

ConteudoPacote LePacote(const QString& caminhoNativo) {
    {
        // The scope closes the test file before ArquivoIni opens it, and a failure to open reports
        // Qt's error text.
        QFile teste(caminhoNativo);
        if (!teste.open(QIODevice::ReadOnly))
            throw ErroAgente(QStringLiteral("Não foi possível ler o pacote: ") +
                             teste.errorString());
    }
    const ArquivoIni ini(caminhoNativo);
    ConteudoPacote conteudo;
    const QStringList secoes = ini.secoes();
    for (const QString& secao : secoes) {
        // A later CONEXAO section overwrites the fields of an earlier one.
        if (secao.toUpper() == QLatin1String("CONEXAO")) {
            conteudo.temConexao = true;
            conteudo.host = decifra(ini.leTexto(secao, QStringLiteral("host")));
            conteudo.username = decifra(ini.leTexto(secao, QStringLiteral("username")));
            conteudo.password = decifra(ini.leTexto(secao, QStringLiteral("password")));
            // Passive mode is on and TLS off when the keys are absent.
            conteudo.passivo = ini.leBooleano(secao, QStringLiteral("passivo"), true);
            conteudo.tls = ini.leBooleano(secao, QStringLiteral("tls"), false);
            continue;
        }
        RegistroArquivo registro;
        // The section name becomes the entry's key; the other values are trimmed.
        registro.defineChave(secao);
        registro.defineNome(Apara(ini.leTexto(secao, QStringLiteral("nome"))));
        registro.defineOrigem(Apara(ini.leTexto(secao, QStringLiteral("origem"))));
        registro.defineDestino(Apara(ini.leTexto(secao, QStringLiteral("destino"))));
        registro.defineAcao(Apara(ini.leTexto(secao, QStringLiteral("acao"))));
        conteudo.arquivos.push_back(registro);
    }
    return conteudo;
}

} // namespace tavik::agente
