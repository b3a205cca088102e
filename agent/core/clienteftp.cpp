/*
 * FTP client built on a libcurl easy handle that is driven through a multi handle. Connect checks
 * the host, builds fresh handles in prepara and logs in with a probe of the root. Size, Mdtm, Get,
 * GetPequeno and Put then reuse that handle: each sets its URL and options, runs roda, and undoes
 * what it set. The free callbacks forward to grava and progresso on this object, which throttle
 * events to the window and write received bytes after checking any resumed overlap. Failures
 * become ErroFtp with a message from MotivoFtp; fecha frees both handles and also runs in the
 * destructor.
 */
#include "clienteftp.h"

#include "ansi.h"
#include "erro.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <mutex>

namespace tavik::agente {

namespace {

// Keeps the window responsive without paying for a repaint per buffer.
constexpr std::int64_t IntervaloEventosMs = 40;
// Longest sleep between two looks at the transfer.
constexpr int EsperaMaximaMs = 20;

// steady_clock keeps the throttle of events immune to changes of the wall clock.
std::int64_t agoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reports every byte as taken, so libcurl does not treat a body nobody wants as a write error.
size_t descarta(char*, size_t tamanho, size_t quantos, void*) {
    return tamanho * quantos;
}

// cliente is the ClienteFtp given through CURLOPT_WRITEDATA; returning less than total makes
// libcurl stop with a write error.
size_t gravaNoArquivo(char* dados, size_t tamanho, size_t quantos, void* cliente) {
    return static_cast<ClienteFtp*>(cliente)->grava(dados, tamanho * quantos);
}

// A read error aborts the upload; 0 at the end of the file ends it.
size_t leDoArquivo(char* destino, size_t tamanho, size_t quantos, void* arquivo) {
    const qint64 lidos =
        static_cast<QFileDevice*>(arquivo)->read(destino, qint64(tamanho * quantos));
    return lidos < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(lidos);
}

// Taking the larger of the download and upload counts gives the bytes of whichever direction is
// running; progresso returns 0, which lets the transfer go on.
int progressoCurl(void* cliente, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                  curl_off_t ulnow) {
    Q_UNUSED(dltotal);
    Q_UNUSED(ultotal);
    auto* c = static_cast<ClienteFtp*>(cliente);
    return c->progresso(std::max<std::int64_t>(dlnow, ulnow));
}

} // namespace

// "ftp.exemplo:21" and "[::1]" pass, while "user@host" and "host/x" fail; the check is applied to
// the trimmed host.
bool HostValido(const QString& host) {
    // What a URL's host may hold unencoded (letters, digits, "-", ".", "_",
    // "~"; so a trailing dot too) or a bracketed IPv6 address, and an
    // optional port. Nothing that ends the host part (":" outside the port,
    // "/", "@", "?", "#", "%", blanks) may pass: the text goes into a URL.
    static const QRegularExpression padrao(
        QStringLiteral(R"(^([A-Za-z0-9._~\-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?$)"));
    return padrao.match(host).hasMatch();
}

ClienteFtp::ClienteFtp() {
    static std::once_flag inicio;
    // libcurl's global setup runs once per process for every client.
    std::call_once(inicio, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ClienteFtp::~ClienteFtp() {
    fecha(false);
}

int ClienteFtp::progresso(std::int64_t agora) {
    const std::int64_t momento = agoraMs();
    // At most one event every 40 ms; callbacks in between return at once.
    if (momento - ultimoMomento < IntervaloEventosMs)
        return 0;
    ultimoMomento = momento;
    if (!eventos)
        return 0;
    // A resumed download counts from where the local part ended.
    if (modo == ModoTrabalho::Leitura)
        agora += inicioGet;
    // When no transfer is running (Connect, Size, Mdtm, GetPequeno) or the count has not moved,
    // FTPOcioso is sent instead, so the window is still serviced.
    if (emTransferencia && agora != ultimoInformado) {
        ultimoInformado = agora;
        eventos->FTPWork(modo, agora);
    } else {
        eventos->FTPOcioso();
    }
    return 0;
}

QByteArray ClienteFtp::url(const QString& caminhoRemoto) const {
    // The path goes to the server as the package gives it, in the
    // Windows-1252 bytes the vendor's server stores (with NOCWD, libcurl
    // sends what follows the first "/" of the URL path, decoded).
    return "ftp://" + Host.trimmed().toLatin1() + '/' +
           paraAnsi(caminhoRemoto).toPercentEncoding("/");
}

void ClienteFtp::prepara() {
    // Any earlier handles are closed first, so each Connect starts a fresh connection.
    fecha(false);
    multi = curl_multi_init();
    curl = curl_easy_init();
    if (!multi || !curl)
        throw ErroFtp(QStringLiteral("Não foi possível iniciar o cliente FTP"), 0, false);
    // USER and PASS carry Windows-1252 bytes, like every text of the system.
    const QByteArray usuario = paraAnsi(Username);
    const QByteArray senha = paraAnsi(Password);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    // Always a direct connection: proxy settings in the environment
    // (all_proxy, ftp_proxy...) must not take the transfer elsewhere.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, senha.constData());
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // "-" asks for active mode on libcurl's default address, while nullptr keeps passive mode.
    curl_easy_setopt(curl, CURLOPT_FTPPORT, Passive ? nullptr : "-");
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // erro is the buffer libcurl fills with a detailed message, which executa reads.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
    // Progress must be switched on, or the callback set next is never called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progressoCurl);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024L);
    // With LimiteSemDados 0 the limit is 60: a transfer slower than 1 byte per second for 60 s is
    // aborted, and a server reply may take at most 60 s.
    const long limite = LimiteSemDados > 0 ? LimiteSemDados : 60;
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limite);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, limite);
    if (Tls) {
        // TLS is required on both the control and data connections, with the certificate and host
        // name verified.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // A certificates file, when given, is the set of authorities used instead of the default.
        if (!Certificados.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(Certificados).constData());
#ifdef _WIN32
        else
            // A libcurl built on OpenSSL has no authorities of its own on
            // Windows; the system's store is what a shop's machine trusts
            // (Schannel builds use it anyway).
            curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    }
}

int ClienteFtp::roda() {
    // Cleared so a message left by an earlier run is not shown for this one.
    erro[0] = '\0';
    // Reset so the first progress callback of each run passes the throttle.
    ultimoMomento = 0;
    // The multi interface with a short wait: libcurl's own blocking loop can
    // sleep up to a second when a passive reply and the data connection race,
    // which a package of many small files pays for every file.
    if (curl_multi_add_handle(multi, curl) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode resultado = CURLE_OK;
    int rodando = 1;
    while (rodando) {
        if (curl_multi_perform(multi, &rodando) != CURLM_OK) {
            resultado = CURLE_FAILED_INIT;
            break;
        }
        // The poll returns as soon as there is activity, and after at most 20 ms otherwise.
        if (rodando && curl_multi_poll(multi, nullptr, 0, EsperaMaximaMs, nullptr) != CURLM_OK) {
            resultado = CURLE_FAILED_INIT;
            break;
        }
    }
    int restantes = 0;
    // The transfer's result comes from its DONE message; an error in the loop itself leaves
    // CURLE_FAILED_INIT.
    while (CURLMsg* mensagem = curl_multi_info_read(multi, &restantes))
        if (mensagem->msg == CURLMSG_DONE && mensagem->easy_handle == curl)
            resultado = mensagem->data.result;
    // Removing the handle lets the same easy handle be added again by the next call.
    curl_multi_remove_handle(multi, curl);
    return resultado;
}

void ClienteFtp::executa(const QString& caminhoRemoto) {
    const CURLcode codigo = static_cast<CURLcode>(roda());
    if (codigo == CURLE_OK)
        return;
    // The detailed text from erro is preferred, and libcurl's generic text for the code is used
    // only when erro is empty.
    QString texto = QString::fromUtf8(erro).trimmed();
    if (texto.isEmpty())
        texto = QString::fromUtf8(curl_easy_strerror(codigo));
    // The flags carry whether the server timed out and whether resuming was refused, so callers
    // can react to those cases.
    throw ErroFtp(MotivoFtp(codigo, Host.trimmed(), caminhoRemoto, texto), codigo,
                  codigo == CURLE_OPERATION_TIMEDOUT,
                  codigo == CURLE_FTP_COULDNT_USE_REST || codigo == CURLE_BAD_DOWNLOAD_RESUME);
}

QString MotivoFtp(int codigoCurl, const QString& host, const QString& caminho,
                  const QString& textoCurl) {
    // Known codes get a plain message; the TLS cases and any other code append libcurl's own text.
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

void ClienteFtp::Connect() {
    if (eventos)
        eventos->FTPStatus(StatusFtp::Resolvendo, {});
    // Checked before any handle is built, because the text becomes part of the URL.
    if (!HostValido(Host.trimmed()))
        throw ErroFtp(QStringLiteral("Host inválido: [") + Host + QLatin1Char(']'), 3, false);
    prepara();
    if (eventos)
        eventos->FTPStatus(StatusFtp::Conectando, {});
    const QByteArray endereco = url(QString());
    curl_easy_setopt(curl, CURLOPT_URL, endereco.constData());
    // A request without a body on the root logs in and transfers nothing.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, descarta);
    emTransferencia = false;
    // With LimiteConexao 0 the connection wait is 15 s, the same figure the timeout message
    // reports.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(LimiteConexao > 0 ? LimiteConexao : 15));
    try {
        executa(QString());
    } catch (const ErroFtp& e) {
        fecha(false);
        if (e.codigo == CURLE_OPERATION_TIMEDOUT)
            throw ErroFtp(QStringLiteral("O servidor FTP ") + Host.trimmed() +
                              QStringLiteral(" não respondeu em ") +
                              QString::number(LimiteConexao > 0 ? LimiteConexao : 15) +
                              QStringLiteral(" segundos"),
                          e.codigo, false, false, true);
        throw;
    } catch (...) {
        fecha(false);
        throw;
    }
    // Set only after the probe succeeds; fecha uses it to decide whether to announce the
    // disconnection.
    conectado = true;
    if (eventos) {
        eventos->FTPStatus(StatusFtp::Conectado, {});
        eventos->FTPConnected();
    }
}

// Returns -1 when not connected, on any failure, or when the server gave no value; Mdtm's result
// is libcurl's file time in seconds.
std::int64_t ClienteFtp::consulta(const QString& caminhoRemoto, bool data) {
    if (!curl)
        return -1;
    const QByteArray endereco = url(caminhoRemoto);
    curl_easy_setopt(curl, CURLOPT_URL, endereco.constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, descarta);
    curl_easy_setopt(curl, CURLOPT_FILETIME, data ? 1L : 0L);
    emTransferencia = false;
    const int codigo = roda();
    // File time is switched off again so later transfers do not ask the server for it.
    curl_easy_setopt(curl, CURLOPT_FILETIME, 0L);
    if (codigo != CURLE_OK)
        return -1;
    curl_off_t valor = -1;
    if (curl_easy_getinfo(curl, data ? CURLINFO_FILETIME_T : CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                          &valor) != CURLE_OK)
        return -1;
    return valor >= 0 ? valor : -1;
}

std::int64_t ClienteFtp::Size(const QString& caminhoRemoto) {
    return consulta(caminhoRemoto, false);
}

std::int64_t ClienteFtp::Mdtm(const QString& caminhoRemoto) {
    return consulta(caminhoRemoto, true);
}

size_t ClienteFtp::grava(const char* dados, size_t total) {
    // With no destination set, returning 0 makes libcurl abort.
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
    // A block that falls wholly inside the overlap is taken without writing or callbacks.
    if (tamanho == 0)
        return total;
    if (destinoGet->write(novos, tamanho) != tamanho)
        return 0;
    gravadosGet += tamanho;
    if (aCadaBloco)
        aCadaBloco(novos, tamanho);
    // aCadaTrecho sees the file's total length, counted from inicio, and stops the transfer by
    // returning false.
    if (aCadaTrecho && !aCadaTrecho(gravadosGet))
        return 0;
    return total;
}

void ClienteFtp::Get(const QString& caminhoRemoto, QFileDevice& destino, std::int64_t inicio,
                     const std::function<bool(std::int64_t)>& trecho,
                     const std::function<void(const char*, qint64)>& aCadaBlocoRecebido,
                     const QByteArray& sobreposicao) {
    if (!curl)
        throw ErroFtp(QStringLiteral("Não conectado"), 0, false);
    const QByteArray endereco = url(caminhoRemoto);
    curl_easy_setopt(curl, CURLOPT_URL, endereco.constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, gravaNoArquivo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // REST before RETR: the file continues where the local part ends, or
    // the overlap before it.
    const std::int64_t pedido = inicio - sobreposicao.size();
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(pedido));
    destinoGet = &destino;
    // Counting from inicio lets the callback see the length of the whole local file.
    gravadosGet = inicio;
    aCadaTrecho = trecho;
    aCadaBloco = aCadaBlocoRecebido;
    // progresso adds this to libcurl's count to report positions within the file.
    inicioGet = pedido;
    sobreposicaoGet = sobreposicao;
    conferidosGet = 0;
    divergiuGet = false;
    BytesRecebidos = 0;
    modo = ModoTrabalho::Leitura;
    ultimoInformado = -1;
    if (eventos) {
        eventos->FTPStatus(StatusFtp::Transferindo, {});
        // A download announces no total; the window falls back on SIZE.
        eventos->FTPWorkBegin(modo, 0);
    }
    emTransferencia = true;
    // Undoes the per-transfer state so later calls neither resume nor write into a stale
    // destination, and keeps the count libcurl received.
    auto desfaz = [this] {
        emTransferencia = false;
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(0));
        curl_off_t recebidos = 0;
        curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &recebidos);
        BytesRecebidos = recebidos;
        destinoGet = nullptr;
        aCadaTrecho = nullptr;
        aCadaBloco = nullptr;
        inicioGet = 0;
        sobreposicaoGet.clear();
    };
    try {
        executa(caminhoRemoto);
        // A failed flush counts as a failed transfer.
        if (!destino.flush())
            throw ErroFtp(destino.errorString(), 23, false);
    } catch (...) {
        desfaz();
        if (eventos)
            eventos->FTPStatus(StatusFtp::Abortado, {});
        // A mismatched overlap gets its own message, although libcurl only saw a write error.
        if (divergiuGet)
            throw ErroFtp(QStringLiteral("O arquivo no servidor não é o da parte já recebida: ") +
                              caminhoRemoto,
                          CURLE_WRITE_ERROR, false, false, false, true);
        throw;
    }
    desfaz();
    // With REST at 9488 and 6000 bytes received, 15488 is reported as the final position.
    const std::int64_t recebidos = pedido + BytesRecebidos;
    if (eventos) {
        if (recebidos != ultimoInformado)
            eventos->FTPWork(modo, recebidos);
        eventos->FTPWorkEnd(modo);
        eventos->FTPStatus(StatusFtp::Pronto, {});
    }
}

QByteArray ClienteFtp::GetPequeno(const QString& caminhoRemoto, qint64 limite) {
    if (!curl)
        throw ErroFtp(QStringLiteral("Não conectado"), 0, false);
    QByteArray conteudo;
    QBuffer buffer(&conteudo);
    buffer.open(QIODevice::WriteOnly);
    const QByteArray endereco = url(caminhoRemoto);
    curl_easy_setopt(curl, CURLOPT_URL, endereco.constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, gravaNoArquivo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    destinoGet = &buffer;
    gravadosGet = 0;
    inicioGet = 0;
    // The transfer stops once more than limite bytes were written: with limite 100, a first block
    // of 300 bytes is written whole and then aborts.
    aCadaTrecho = [limite](std::int64_t gravados) { return gravados <= limite; };
    // Left false, so progress here sends only idle events.
    emTransferencia = false;
    auto desfaz = [this] {
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
        destinoGet = nullptr;
        aCadaTrecho = nullptr;
    };
    try {
        executa(caminhoRemoto);
    } catch (const ErroFtp&) {
        desfaz();
        // Too long: the caller sees the size and refuses it.
        if (conteudo.size() > limite)
            return conteudo;
        throw;
    } catch (...) {
        desfaz();
        throw;
    }
    desfaz();
    return conteudo;
}

void ClienteFtp::Put(const QString& arquivoLocal, const QString& caminhoRemoto) {
    if (!curl)
        throw ErroFtp(QStringLiteral("Não conectado"), 0, false);
    QFile origem(arquivoLocal);
    // A file that cannot be opened fails before anything is sent to the server.
    if (!origem.open(QIODevice::ReadOnly))
        throw ErroFtp(QStringLiteral("Não foi possível abrir o arquivo ") + arquivoLocal + ": " +
                          origem.errorString(),
                      26, false);
    const QByteArray endereco = url(caminhoRemoto);
    curl_easy_setopt(curl, CURLOPT_URL, endereco.constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, leDoArquivo);
    curl_easy_setopt(curl, CURLOPT_READDATA, static_cast<QFileDevice*>(&origem));
    // The size is given to libcurl and, through FTPWorkBegin, to the window as the total.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(origem.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, descarta);
    modo = ModoTrabalho::Escrita;
    ultimoInformado = -1;
    if (eventos) {
        eventos->FTPStatus(StatusFtp::Transferindo, {});
        eventos->FTPWorkBegin(modo, origem.size());
    }
    emTransferencia = true;
    // Switching upload off keeps later reuse of the handle from sending; the read data is cleared
    // because origem is closed when Put returns.
    auto desfaz = [this] {
        emTransferencia = false;
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    };
    try {
        executa(caminhoRemoto);
    } catch (...) {
        desfaz();
        if (eventos)
            eventos->FTPStatus(StatusFtp::Abortado, {});
        throw;
    }
    desfaz();
    curl_off_t enviados = 0;
    // The final count is reported again only when the throttle skipped it, then the work is
    // closed.
    curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &enviados);
    if (eventos) {
        if (enviados != ultimoInformado)
            eventos->FTPWork(modo, enviados);
        eventos->FTPWorkEnd(modo);
        eventos->FTPStatus(StatusFtp::Pronto, {});
    }
}

void ClienteFtp::Disconnect() {
    fecha(true);
}

// Events are sent only when avisar is set and a connection existed, so the destructor and prepara
// close silently.
void ClienteFtp::fecha(bool avisar) {
    const bool estava = conectado;
    if (avisar && estava && eventos)
        eventos->FTPStatus(StatusFtp::Desconectando, {});
    if (curl) {
        // The easy handle is freed before the multi handle, and both pointers are nulled so a
        // second call does nothing.
        curl_easy_cleanup(curl);
        curl = nullptr;
    }
    if (multi) {
        // Closes the cached control connection, with QUIT when it is still
        // usable.
        curl_multi_cleanup(multi);
        multi = nullptr;
    }
    conectado = false;
    if (avisar && estava && eventos) {
        eventos->FTPDisconnected();
        eventos->FTPStatus(StatusFtp::Desconectado, {});
    }
}

} // namespace tavik::agente
