/*
 * Reaches one folder of an FTP server through two libcurl channels. Transfers run on the agent's
 * connection object, which keeps its logged-in session from one operation to the next. Renames and
 * deletes run as quoted commands on a second easy handle built with the same host, account and TLS
 * demands. The constructor adds a closing "/" to the folder, logs in through reconecta and then
 * opens the command handle. Every operation builds its remote path with caminho and turns a
 * libcurl failure into ErroPublicacao carrying the server's reason.
 */
#include "servidorftp.h"

#include "ansi.h"
#include "assinador.h"
#include "conexaoftp.h"
#include "erro.h"
#include "ini/arquivoini.h"
#include "pacote.h"

#include <QFile>
#include <QFileInfo>
#include <curl/curl.h>

namespace tavik::publica {

namespace {

// Write callback that takes and drops every byte, so replies on the command handle never reach
// stdout; returning the full size tells libcurl that nothing failed.
size_t descarta(char*, size_t tamanho, size_t quantos, void*) {
    return tamanho * quantos;
}

// With the URL at the server root and NOBODY set, a perform on this handle only logs in and runs
// the quoted commands. NOCWD keeps libcurl from changing directory, because the commands carry
// whole paths from caminho. The caller owns the handle and frees it with curl_easy_cleanup.
CURL* abreComandos(const ConexaoFtp& c) {
    CURL* curl = curl_easy_init();
    if (!curl)
        throw ErroPublicacao(QStringLiteral("Não foi possível iniciar o cliente FTP"));
    // libcurl keeps copies of the texts it is given.
    const QByteArray url = "ftp://" + c.host.toLatin1() + "/";
    const QByteArray usuario = paraAnsi(c.usuario);
    const QByteArray senha = paraAnsi(c.senha);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, senha.constData());
    // Only ftp is allowed, and the empty proxy turns off any proxy that the environment names.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, descarta);
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // Allows 15 seconds to connect and 60 for each server reply, so an unresponsive server fails
    // the run instead of hanging it.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    if (c.tls) {
        // The same demands as Tranzel's client: TLS or nothing, and a
        // certificate an authority vouches for that names the host.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // A PEM file in the settings replaces the default authorities; on Windows, without one,
        // the system's certificate store is used.
        if (!c.certificados.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(c.certificados).constData());
#ifdef _WIN32
        else
            curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    }
    return curl;
}

} // namespace

// Only the [CONEXAO] fields are copied; certificados stays empty, so the system's authorities
// apply unless the caller sets it afterwards.
ConexaoFtp ConexaoFtp::le(const QString& caminhoIni) {
    if (!QFileInfo(caminhoIni).isFile())
        throw ErroPublicacao(QStringLiteral("Arquivo de conexão não encontrado: ") + caminhoIni);
    const agente::ConteudoPacote pacote = agente::LePacote(caminhoIni);
    if (!pacote.temConexao || pacote.host.isEmpty())
        throw ErroPublicacao(QStringLiteral("Seção [CONEXAO] ausente ou sem host em ") +
                             caminhoIni);
    ConexaoFtp c;
    c.host = pacote.host;
    c.usuario = pacote.username;
    c.senha = pacote.password;
    c.passivo = pacote.passivo;
    c.tls = pacote.tls;
    return c;
}

PastaRemota::PastaRemota(const ConexaoFtp& conexao, const QString& pastaRemota)
    : conexao(conexao), pasta(pastaRemota) {
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    // A login failure throws here, before the command handle is opened.
    reconecta();
    comandos = abreComandos(conexao);
}

void PastaRemota::reconecta() {
    agente::ConfiguracaoFtp configuracao;
    configuracao.Host = conexao.host;
    configuracao.Username = conexao.usuario;
    configuracao.Password = conexao.senha;
    configuracao.Passive = conexao.passivo;
    configuracao.Tls = conexao.tls;
    configuracao.Certificados = conexao.certificados;
    try {
        // Replacing cliente drops any earlier connection object. The login runs through executa at
        // once, so a wrong account or an unreachable server is reported now rather than on the
        // first transfer.
        cliente = std::make_unique<agente::ConexaoFtp>(configuracao);
        cliente->preparaLogin();
        if (const int codigo = executa(); codigo != CURLE_OK)
            throw cliente->erro(codigo);
    } catch (const agente::ErroAgente& e) {
        throw ErroPublicacao(e.mensagem());
    }
}

int PastaRemota::executa() {
    const CURLcode codigo = curl_easy_perform(cliente->handle());
    return codigo;
}

PastaRemota::~PastaRemota() {
    if (comandos)
        curl_easy_cleanup(comandos);
}

// Data, error and termina are all taken before any check, so the connection is reset for the next
// operation whatever the outcome. Data over limite is refused even when the server also reported
// an error. A missing file is the only failure that returns nothing instead of throwing.
std::optional<QByteArray> PastaRemota::le(const QString& nome, qint64 limite) {
    cliente->preparaPequeno(caminho(nome), limite);
    const int codigo = executa();
    const QByteArray dados = cliente->pequeno();
    const agente::ErroFtp erro = cliente->erro(codigo);
    cliente->termina();
    if (dados.size() > limite)
        throw ErroPublicacao(QStringLiteral("Arquivo grande demais no servidor: ") + caminho(nome));
    if (codigo == CURLE_REMOTE_FILE_NOT_FOUND)
        return std::nullopt;
    if (codigo != CURLE_OK)
        throw ErroPublicacao(erro.mensagem());
    return dados;
}

void PastaRemota::envia(const QString& nome, const QString& arquivoLocal) {
    QFile origem(arquivoLocal);
    if (!origem.open(QIODevice::ReadOnly))
        throw ErroPublicacao(QStringLiteral("Não foi possível ler ") + arquivoLocal + ": " +
                             origem.errorString());
    // origem must stay open through the perform because the upload reads from it; termina runs
    // before the check so the connection is ready for the next operation.
    cliente->preparaPut(origem, caminho(nome));
    const int codigo = executa();
    const agente::ErroFtp erro = cliente->erro(codigo);
    cliente->termina();
    if (codigo != CURLE_OK)
        throw ErroPublicacao(erro.mensagem());
}

void PastaRemota::renomeia(const QString& de, const QString& para) {
    // RNFR and RNTO go in one quote list so that they run back to back on the same control
    // connection.
    comando("RNFR " + paraAnsi(caminho(de)), "RNTO " + paraAnsi(caminho(para)));
}

void PastaRemota::apaga(const QString& nome) {
    comando("DELE " + paraAnsi(caminho(nome)), {});
}

// The quote list and the error buffer are set for this perform only and cleared afterwards,
// because libcurl keeps pointers to both and both die when the method returns. An empty second
// command sends the first one alone.
void PastaRemota::comando(const QByteArray& primeiro, const QByteArray& segundo) {
    curl_slist* lista = curl_slist_append(nullptr, primeiro.constData());
    if (!segundo.isEmpty())
        lista = curl_slist_append(lista, segundo.constData());
    curl_easy_setopt(comandos, CURLOPT_QUOTE, lista);
    char erro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(comandos, CURLOPT_ERRORBUFFER, erro);
    const CURLcode codigo = curl_easy_perform(comandos);
    curl_easy_setopt(comandos, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(comandos, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(lista);
    // The reason names the host, the first command and libcurl's own detail text.
    if (codigo != CURLE_OK)
        throw ErroPublicacao(agente::MotivoFtp(codigo, conexao.host, QString::fromLatin1(primeiro),
                                               QString::fromUtf8(erro).trimmed()));
}

} // namespace tavik::publica
