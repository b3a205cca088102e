#include "conexaoftp.h"

#include "ansi.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <mutex>

namespace tavik::agente {

namespace {

// Keeps the window responsive without paying for a repaint per buffer.
constexpr std::int64_t IntervaloEventosMs = 40;

std::int64_t agoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

size_t anotaResposta(char* linha, size_t tamanho, size_t quantos, void* conexao) {
    static_cast<ConexaoFtp*>(conexao)->resposta(linha, tamanho * quantos);
    return tamanho * quantos;
}

size_t descarta(char*, size_t tamanho, size_t quantos, void*) {
    return tamanho * quantos;
}

size_t gravaNoArquivo(char* dados, size_t tamanho, size_t quantos, void* conexao) {
    return static_cast<ConexaoFtp*>(conexao)->grava(dados, tamanho * quantos);
}

size_t leDoArquivo(char* destino, size_t tamanho, size_t quantos, void* arquivo) {
    const qint64 lidos =
        static_cast<QFileDevice*>(arquivo)->read(destino, qint64(tamanho * quantos));
    return lidos < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(lidos);
}

int progressoCurl(void* conexao, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    return static_cast<ConexaoFtp*>(conexao)->progresso(std::max<std::int64_t>(dlnow, ulnow));
}

} // namespace

bool HostValido(const QString& host) {
    // What a URL's host may hold unencoded (letters, digits, "-", ".", "_",
    // "~"; so a trailing dot too) or a bracketed IPv6 address, and an
    // optional port. Nothing that ends the host part (":" outside the port,
    // "/", "@", "?", "#", "%", blanks) may pass: the text goes into a URL.
    static const QRegularExpression padrao(
        QStringLiteral(R"(^([A-Za-z0-9._~\-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?$)"));
    return padrao.match(host).hasMatch();
}

QString MotivoFtp(int codigoCurl, const QString& host, const QString& caminho,
                  const QString& textoCurl) {
    switch (codigoCurl) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Servidor não encontrado: ") + host;
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar a ") + host;
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Acesso negado pelo servidor ") + host +
               QStringLiteral(" (usuário ou senha)");
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return QStringLiteral("Arquivo não encontrado no servidor: ") + caminho;
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("Acesso negado pelo servidor ") + host + QStringLiteral(": ") +
               caminho;
    case CURLE_UPLOAD_FAILED:
        return QStringLiteral("O servidor ") + host + QStringLiteral(" recusou o envio de ") +
               caminho;
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return QStringLiteral("Conexão com o servidor ") + host +
               QStringLiteral(" interrompida durante a transferência de ") + caminho;
    case CURLE_WRITE_ERROR:
        return QStringLiteral("Não foi possível gravar o arquivo recebido: ") + caminho;
    case CURLE_READ_ERROR:
        return QStringLiteral("Não foi possível ler o arquivo a enviar para: ") + caminho;
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("O servidor ") + host + QStringLiteral(" parou de responder");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("O servidor ") + host +
               QStringLiteral(" não aceita conexão segura (FTP com TLS)");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Certificado do servidor ") + host +
               QStringLiteral(" não reconhecido: ") + textoCurl;
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("Não foi possível ler o arquivo de certificados: ") + textoCurl;
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Falha na conexão segura com o servidor ") + host +
               QStringLiteral(": ") + textoCurl;
    default:
        return QStringLiteral("Falha na comunicação com o servidor ") + host +
               QStringLiteral(": ") + textoCurl;
    }
}

ConexaoFtp::ConexaoFtp(const ConfiguracaoFtp& configuracao)
    : config(configuracao), usuario(paraAnsi(configuracao.Username)),
      senha(paraAnsi(configuracao.Password)),
      certificados(QFile::encodeName(configuracao.Certificados)) {
    static std::once_flag inicio;
    std::call_once(inicio, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl = curl_easy_init();
    if (!curl)
        throw ErroFtp(QStringLiteral("Não foi possível iniciar o cliente FTP"), 0, false);
    // USER and PASS carry Windows-1252 bytes, like every text of the system.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    // Always a direct connection: proxy settings in the environment
    // (all_proxy, ftp_proxy...) must not take the transfer elsewhere.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, senha.constData());
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(curl, CURLOPT_FTPPORT, config.Passive ? nullptr : "-");
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, textoErro);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progressoCurl);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024L);
    const long limite = config.LimiteSemDados > 0 ? config.LimiteSemDados : 60;
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limite);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, limite);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     long(config.LimiteConexao > 0 ? config.LimiteConexao : 15));
    if (config.Tls) {
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!certificados.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, certificados.constData());
#ifdef _WIN32
        else
            // A libcurl built on OpenSSL has no authorities of its own on
            // Windows; the system's store is what a shop's machine trusts
            // (Schannel builds use it anyway).
            curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    }
}

ConexaoFtp::~ConexaoFtp() {
    curl_slist_free_all(comandos);
    if (curl)
        curl_easy_cleanup(curl);
}

QByteArray ConexaoFtp::url(const QString& caminhoRemoto) const {
    // The path goes to the server as the package gives it, in the
    // Windows-1252 bytes the vendor's server stores (with NOCWD, libcurl
    // sends what follows the first "/" of the URL path, decoded).
    return "ftp://" + config.Host.trimmed().toLatin1() + '/' +
           paraAnsi(caminhoRemoto).toPercentEncoding("/");
}

void ConexaoFtp::aponta(const QString& caminhoRemoto, bool corpo) {
    termina();
    respostas.clear();
    consultasPedidas = 0;
    sobreposicaoGet.clear();
    conferidosGet = 0;
    divergiuGet = false;
    caminhoAtual = caminhoRemoto;
    endereco = url(caminhoRemoto);
    textoErro[0] = '\0';
    ultimoMomento = 0;
    ultimoInformado = -1;
    curl_easy_setopt(curl, CURLOPT_URL, endereco.constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, corpo ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_FILETIME, 0L);
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(0));
    curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, descarta);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
}

void ConexaoFtp::termina() {
    if (curl && comandos) {
        curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, nullptr);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    }
    curl_slist_free_all(comandos);
    comandos = nullptr;
    emTransferencia = false;
    destinoGet = nullptr;
    aCadaTrecho = nullptr;
    aCadaBloco = nullptr;
    limitePequeno = -1;
    if (curl)
        curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
}

void ConexaoFtp::preparaLogin() {
    if (!HostValido(config.Host.trimmed()))
        throw ErroFtp(QStringLiteral("Host inválido: [") + config.Host + QLatin1Char(']'), 3,
                      false);
    aponta(QString(), false);
}

void ConexaoFtp::preparaConsultas(const QStringList& caminhosRemotos, bool data) {
    // The commands go on the connection itself (the server's root, no
    // transfer), one round trip each; "*" lets the next go on after a
    // refusal.
    aponta(QString(), false);
    consultaData = data;
    consultasPedidas = int(caminhosRemotos.size());
    // Some servers answer SIZE only in binary mode (libcurl sets it before
    // its own transfers, not before these commands).
    comandos = curl_slist_append(comandos, "*TYPE I");
    for (const QString& caminho : caminhosRemotos) {
        QByteArray bytes = paraAnsi(caminho);
        // A line break would end the command early and start another.
        if (bytes.contains('\r') || bytes.contains('\n') || bytes.contains('\0'))
            bytes = "?";
        comandos = curl_slist_append(comandos, (data ? "*MDTM " : "*SIZE ") + bytes);
    }
    curl_easy_setopt(curl, CURLOPT_QUOTE, comandos);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, anotaResposta);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
}

void ConexaoFtp::resposta(const char* linha, size_t tamanho) {
    // Only the final line of each reply (three digits and a blank).
    const QByteArray texto = QByteArray(linha, qsizetype(tamanho)).trimmed();
    if (texto.size() >= 4 && texto[3] == ' ')
        respostas << texto;
}

std::vector<std::int64_t> ConexaoFtp::consultas() const {
    // The replies to the commands are the last ones of the operation
    // (before them come the greeting and the login's, when it logged in).
    std::vector<std::int64_t> valores(size_t(consultasPedidas), -1);
    const qsizetype primeira = respostas.size() - consultasPedidas;
    for (int i = 0; i < consultasPedidas && primeira >= 0; ++i) {
        const QByteArray& r = respostas[primeira + i];
        if (!r.startsWith("213 "))
            continue;
        const QByteArray valor = r.mid(4).trimmed();
        if (!consultaData) {
            bool ok = false;
            const qlonglong n = valor.toLongLong(&ok);
            valores[size_t(i)] = ok && n >= 0 ? n : -1;
            continue;
        }
        // MDTM: YYYYMMDDhhmmss[.fff] in UTC.
        const QDateTime quando = QDateTime::fromString(QString::fromLatin1(valor.left(14)),
                                                       QStringLiteral("yyyyMMddHHmmss"));
        if (quando.isValid())
            valores[size_t(i)] =
                QDateTime(quando.date(), quando.time(), Qt::UTC).toSecsSinceEpoch();
    }
    return valores;
}

void ConexaoFtp::preparaPequeno(const QString& caminhoRemoto, qint64 limite) {
    aponta(caminhoRemoto, true);
    memoria.clear();
    limitePequeno = limite;
    // Straight to RETR: the size is checked here, not asked for.
    curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, gravaNoArquivo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
}

void ConexaoFtp::preparaGet(const QString& caminhoRemoto, QFileDevice& destino, std::int64_t inicio,
                            const std::function<bool(std::int64_t)>& trecho,
                            const std::function<void(const char*, qint64)>& recebidos,
                            const QByteArray& sobreposicao) {
    aponta(caminhoRemoto, true);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, gravaNoArquivo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // REST before RETR: the file continues where the local part ends, or
    // the overlap before it. A fresh file goes straight to RETR: its size is
    // known already, and asking again costs a round trip per file.
    const std::int64_t pedido = inicio - sobreposicao.size();
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(pedido));
    curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, pedido > 0 ? 0L : 1L);
    destinoGet = &destino;
    gravadosGet = inicio;
    inicioGet = pedido;
    sobreposicaoGet = sobreposicao;
    aCadaTrecho = trecho;
    aCadaBloco = recebidos;
    emTransferencia = true;
}

void ConexaoFtp::preparaPut(QFileDevice& origem, const QString& caminhoRemoto) {
    aponta(caminhoRemoto, true);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, leDoArquivo);
    curl_easy_setopt(curl, CURLOPT_READDATA, static_cast<QFileDevice*>(&origem));
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(origem.size()));
    inicioGet = 0;
    emTransferencia = true;
}

std::int64_t ConexaoFtp::bytesRecebidos() const {
    curl_off_t recebidos = 0;
    curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &recebidos);
    return recebidos;
}

ErroFtp ConexaoFtp::erro(int codigo) const {
    QString texto = QString::fromUtf8(textoErro).trimmed();
    if (divergiuGet)
        return ErroFtp(QStringLiteral("O arquivo no servidor não é o da parte já recebida: ") +
                           caminhoAtual,
                       CURLE_WRITE_ERROR, false, false, false, true);
    if (texto.isEmpty())
        texto = QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(codigo)));
    return ErroFtp(MotivoFtp(codigo, config.Host.trimmed(), caminhoAtual, texto), codigo,
                   codigo == CURLE_OPERATION_TIMEDOUT,
                   codigo == CURLE_FTP_COULDNT_USE_REST || codigo == CURLE_BAD_DOWNLOAD_RESUME);
}

int ConexaoFtp::progresso(std::int64_t agora) {
    const std::int64_t momento = agoraMs();
    if (!emTransferencia || momento - ultimoMomento < IntervaloEventosMs)
        return 0;
    ultimoMomento = momento;
    agora += inicioGet;
    if (agora != ultimoInformado && aoProgredir) {
        ultimoInformado = agora;
        aoProgredir(agora);
    }
    return 0;
}

size_t ConexaoFtp::grava(const char* dados, size_t total) {
    if (limitePequeno >= 0) {
        memoria.append(dados, qsizetype(total));
        return memoria.size() <= limitePequeno ? total : 0;
    }
    if (!destinoGet)
        return 0;
    // The overlap asked for again is compared, never written.
    const size_t conferidos = std::min(total, size_t(sobreposicaoGet.size() - conferidosGet));
    if (conferidos > 0) {
        if (std::memcmp(dados, sobreposicaoGet.constData() + conferidosGet, conferidos) != 0) {
            divergiuGet = true;
            return 0;
        }
        conferidosGet += qsizetype(conferidos);
    }
    const char* novos = dados + conferidos;
    const qint64 tamanho = qint64(total - conferidos);
    if (tamanho == 0)
        return total;
    if (destinoGet->write(novos, tamanho) != tamanho)
        return 0;
    gravadosGet += tamanho;
    if (aCadaBloco)
        aCadaBloco(novos, tamanho);
    if (aCadaTrecho && !aCadaTrecho(gravadosGet))
        return 0;
    return total;
}

} // namespace tavik::agente
