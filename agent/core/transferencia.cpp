#include "transferencia.h"

#include "ansi.h"
#include "backup.h"
#include "caminhos.h"
#include "erro.h"
#include "pacote.h"
#include "platform/plataforma.h"
#include "retorno.h"
#include "texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cmath>

namespace tavik::agente {

namespace {

QString mensagemDe(const std::exception& e) {
    if (const auto* erro = dynamic_cast<const ErroAgente*>(&e))
        return erro->mensagem();
    return QString::fromLocal8Bit(e.what());
}

QString nativo(const QString& caminhoSistema) {
    return plataforma::caminhoLocal(caminhoSistema);
}

} // namespace

Transferencia::Transferencia(PainelTranzel* painel) : painel(painel) {
    FTP.eventos = this;
}

void Transferencia::aplicaParametros(const ParametrosAgente& parametros) {
    PathPacotes = parametros.PathPacotes;
    PathRetorno = parametros.PathRetorno;
    SalvarLog = parametros.SalvarLog;
    LimiteSemDados = parametros.LimiteSemDados;
}

// ------------------------------------------------------------ window state

void Transferencia::defineTitulo(const QString& texto) {
    m_titulo = texto;
    if (painel)
        painel->defineTitulo(texto);
}

void Transferencia::defineRotulo(Rotulo r, const QString& texto) {
    m_rotulos[static_cast<int>(r)] = texto;
    if (painel)
        painel->defineRotulo(r, texto);
}

QString Transferencia::rotulo(Rotulo r) const {
    return m_rotulos[static_cast<int>(r)];
}

void Transferencia::defineBarra(std::int64_t maximo, std::int64_t posicao) {
    m_maximo = maximo;
    m_posicao = posicao;
    if (painel)
        painel->defineBarra(maximo, posicao);
}

void Transferencia::processaEventos() {
    if (painel)
        painel->processaEventos();
}

void Transferencia::LimpaCampos() {
    defineTitulo(QStringLiteral("Tranzel | Aguarde..."));
    defineRotulo(Rotulo::Processo, {});
    defineRotulo(Rotulo::Progresso, QStringLiteral("Processando..."));
    defineRotulo(Rotulo::Arquivo, {});
    defineRotulo(Rotulo::Destino, {});
    defineRotulo(Rotulo::Registros, {});
    defineBarra(m_maximo, 0);
    m_linhasLog.clear();
    if (painel)
        painel->limpaLog();
}

void Transferencia::Log(const QString& texto) {
    const QString linha =
        relogio().time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ") + texto;
    m_linhasLog << linha;
    if (painel)
        painel->acrescentaLinhaLog(linha);
}

void Transferencia::GravaArquivoLog(const QString& pastaExecutavel) {
    if (!SalvarLog)
        return;
    try {
        Log(QStringLiteral("Gerando arquivo de log"));
        const QString pasta =
            QDir::toNativeSeparators(QDir(pastaExecutavel).filePath(QStringLiteral("LOG"))) +
            QDir::separator();
        if (!QFileInfo(pasta).isDir()) {
            Log(QStringLiteral("Criando diretório de log: [") + pasta + QLatin1Char(']'));
            if (!QDir().mkpath(pasta))
                return;
        }
        // The suite's workstations write dates day/month/year; the name keeps
        // the digits and the blank between date and time.
        const QDateTime agora = relogio();
        QString nome = agora.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
                       agora.toString(QStringLiteral("HH:mm:ss"));
        nome = SubstituiTexto(nome, QStringLiteral("/"), QString());
        nome = SubstituiTexto(nome, QStringLiteral(":"), QString());
        QFile arquivo(QDir(pasta).filePath(nome + QStringLiteral(".txt")));
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        arquivo.write(paraAnsi(m_linhasLog.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    } catch (...) {
        // Saving the log never stops the program from ending.
    }
}

QString Transferencia::percentual(std::int64_t posicao, std::int64_t maximo) {
    if (maximo <= 0)
        return {};
    const long long valor = std::llround(double(posicao) / double(maximo) * 100.0);
    return valor == 0 ? QString() : QString::number(valor);
}

QString Transferencia::textoProcesso(int arquivos, const QString& pacote) {
    return QStringLiteral("<FONT size=\"9\" face=\"Segoe UI\"  >Sincronizando <B>") +
           QString::number(arquivos) +
           QStringLiteral(" arquivo(s)</B> do pacote </FONT><FONT size=\"9\" face=\"Segoe UI\"  "
                          "><FONT color=\"#00BCF2\">") +
           pacote.toHtmlEscaped() +
           QStringLiteral("</FONT><FONT bgcolor=\"#00BC00\"></FONT></FONTE>");
}

// -------------------------------------------------------------- the run

void Transferencia::Processo() {
    try {
        if (!ListaPacotes())
            return;
        for (m_pacote = 0; m_pacote < int(cdPacotes.size()); ++m_pacote) {
            RegistroPacote& pacote = cdPacotes[m_pacote];
            Log(QStringLiteral("Iniciando pacote: ") + pacote.nome);
            if (!ListaArquivos())
                break;
            for (m_arquivo = 0; m_arquivo < int(cdArquivos.size()); ++m_arquivo) {
                const bool ok = SincronizaArquivo();
                cdArquivos[m_arquivo].defineStatus(ok ? QStringLiteral("OK")
                                                      : QStringLiteral("ERROR"));
            }
            GeraRetorno();
            Log(QStringLiteral("Excluindo pacote: ") + pacote.nome);
            if (!QFile::remove(nativo(pacote.arquivo)))
                Log(QStringLiteral("erro ao excluir pacote: ") + pacote.arquivo);
            Log(QStringLiteral("Pacote encerrado: ") + pacote.nome);
        }
        if (painel)
            painel->fecha();
    } catch (const std::exception& e) {
        Log(mensagemDe(e));
    } catch (...) {
        Log(QStringLiteral("Erro inesperado"));
    }
    processaEventos();
}

bool Transferencia::ListaPacotes() {
    try {
        Log(QStringLiteral("Verificando pacotes em [") + PathPacotes + QLatin1Char(']'));
        if (PathPacotes.isEmpty() || !QFileInfo(nativo(PathPacotes)).isDir()) {
            Log(QStringLiteral("Diretório de pacotes inválido"));
            return false;
        }
        const QStringList achados = BuscaPacotes(PathPacotes, [this] { processaEventos(); });
        cdPacotes.clear();
        for (const QString& caminho : achados) {
            const bool repetido =
                std::any_of(cdPacotes.begin(), cdPacotes.end(),
                            [&](const RegistroPacote& p) { return p.arquivo == caminho; });
            if (repetido)
                continue;
            RegistroPacote pacote;
            pacote.defineArquivo(caminho);
            pacote.defineNome(NomePacote(caminho));
            pacote.defineStatus(QStringLiteral("pendende"));
            cdPacotes.push_back(pacote);
        }
        Log(QString::number(achados.size()) + QStringLiteral(" pacote(s) localizado(s)"));
        processaEventos();
        return true;
    } catch (const std::exception& e) {
        Log(mensagemDe(e));
    }
    processaEventos();
    return false;
}

bool Transferencia::ListaArquivos() {
    RegistroPacote& pacote = cdPacotes[m_pacote];
    try {
        if (!QFileInfo(nativo(pacote.arquivo)).isFile()) {
            Log(QStringLiteral("Pacote inválido [") + pacote.arquivo + QLatin1Char(']'));
            return false;
        }
        Log(QStringLiteral("Extraíndo pacote: ") + pacote.nome);
        cdArquivos.clear();
        ConteudoPacote conteudo = LePacote(nativo(pacote.arquivo));
        if (conteudo.temConexao) {
            pacote.defineHost(conteudo.host);
            pacote.defineUsername(conteudo.username);
            pacote.definePassword(conteudo.password);
            pacote.passivo = conteudo.passivo;
        }
        cdArquivos = std::move(conteudo.arquivos);
        Log(QString::number(cdArquivos.size()) + QStringLiteral(" arquivo(s) extraídos"));
        processaEventos();
        return true;
    } catch (const std::exception& e) {
        Log(mensagemDe(e));
    }
    processaEventos();
    return false;
}

bool Transferencia::SincronizaArquivo() {
    const RegistroPacote& pacote = cdPacotes[m_pacote];
    const RegistroArquivo arquivo = cdArquivos[m_arquivo];

    defineRotulo(Rotulo::Processo, textoProcesso(int(cdArquivos.size()), pacote.nome));
    defineRotulo(Rotulo::Progresso, QStringLiteral("Analisando..."));
    defineRotulo(Rotulo::Arquivo, QStringLiteral("Arquivo: ") + arquivo.nome);
    defineRotulo(Rotulo::Destino, QStringLiteral("Destino: ") + arquivo.destino);
    const int pacotesDepois = int(cdPacotes.size()) - 1 - m_pacote;
    if (pacotesDepois > 0)
        defineRotulo(Rotulo::Registros, QStringLiteral("Itens restantes: ") +
                                            QString::number(pacotesDepois) +
                                            QStringLiteral(" pacotes"));
    else
        defineRotulo(Rotulo::Registros,
                     QStringLiteral("Itens restantes: ") +
                         QString::number(int(cdArquivos.size()) - 1 - m_arquivo) +
                         QStringLiteral(" arquivo(s)"));
    processaEventos();

    bool ok = false;
    try {
        // A connection that an earlier file left open goes first: every
        // file starts disconnected.
        if (FTP.Connected())
            FTP.Disconnect();
        FTP.Host = pacote.host;
        FTP.Username = pacote.username;
        FTP.Password = pacote.password;
        FTP.Passive = pacote.passivo.value_or(false);
        FTP.LimiteSemDados = LimiteSemDados;
        FTP.Connect();
        defineRotulo(Rotulo::Arquivo, rotulo(Rotulo::Arquivo) + QStringLiteral(" (") +
                                          QString::number(TamanhoArquivo()) +
                                          QStringLiteral("Kb)"));
        if (arquivo.acao == QLatin1String("DOWNLOAD"))
            baixa(arquivo);
        else
            FTP.Put(nativo(arquivo.origem), arquivo.destino);
        FTP.Disconnect();
        ok = true;
    } catch (const ErroFtp& e) {
        if (e.semDados)
            Log(QStringLiteral("Transferência cancelada: nenhum byte transferido em ") +
                QString::number(LimiteSemDados) + QStringLiteral(" segundos"));
        else
            Log(e.mensagem());
    } catch (const std::exception& e) {
        Log(mensagemDe(e));
    }
    if (!ok && FTP.Connected()) {
        try {
            FTP.Disconnect();
        } catch (...) {
        }
    }
    processaEventos();
    return ok;
}

void Transferencia::baixa(const RegistroArquivo& arquivo) {
    const QString pasta = pastaDoCaminho(arquivo.destino);
    const QString pastaNativa = nativo(pasta);
    if (pasta.isEmpty() || !QFileInfo(pastaNativa).isDir()) {
        Log(QStringLiteral("Criando diretório: [") + pasta + QLatin1Char(']'));
        if (pasta.isEmpty() || !QDir().mkpath(pastaNativa))
            throw ErroAgente(QStringLiteral("Não foi possível criar o diretório [") + pasta +
                             QLatin1Char(']'));
    }
    const QString nomeArquivo = nomeDoCaminho(arquivo.destino);
    const QString destino = nativo(arquivo.destino);

    // The file arrives under another name beside its destination; only a
    // complete transfer takes the destination's place, so a broken one
    // leaves the old file as it was.
    QTemporaryFile temporario(
        QDir(pastaNativa).filePath(nomeArquivo + QStringLiteral(".XXXXXX.parcial")));
    if (!temporario.open())
        throw ErroAgente(QStringLiteral("Não foi possível criar o arquivo temporário em [") +
                         pasta + QStringLiteral("]: ") + temporario.errorString());
    FTP.Get(arquivo.origem, temporario);
    temporario.close();

    QFileDevice::Permissions permissoes = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadUser | QFileDevice::WriteUser |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (QFileInfo::exists(destino)) {
        permissoes = QFile::permissions(destino);
        const QString nomeBackup = NomeBackup(nomeArquivo, relogio(), [&](const QString& nome) {
            return QFileInfo::exists(QDir(pastaNativa).filePath(nome));
        });
        Log(QStringLiteral("Criando backup: ") + nomeBackup);
        // When the rename fails the new file replaces the old one all the
        // same.
        if (!QFile::rename(destino, QDir(pastaNativa).filePath(nomeBackup)))
            QFile::remove(destino);
    }
    if (!temporario.rename(destino))
        throw ErroAgente(QStringLiteral("Não foi possível gravar o arquivo [") + arquivo.destino +
                         QStringLiteral("]: ") + temporario.errorString());
    temporario.setAutoRemove(false);
    QFile::setPermissions(destino, permissoes);
}

std::int64_t Transferencia::TamanhoArquivo() {
    const RegistroArquivo& arquivo = cdArquivos[m_arquivo];
    std::int64_t resultado = 0;
    try {
        TamanhoRemoto = FTP.Size(arquivo.origem);
        if (arquivo.acao == QLatin1String("UPLOAD")) {
            QFile local(nativo(arquivo.origem));
            if (!local.open(QIODevice::ReadOnly))
                throw ErroAgente(QStringLiteral("Não foi possível abrir o arquivo [") +
                                 arquivo.origem + QStringLiteral("]: ") + local.errorString());
            resultado = local.size() / 1024;
        } else {
            // A refused SIZE gives -1: the window shows 0.
            resultado = TamanhoRemoto > 0 ? TamanhoRemoto / 1024 : 0;
        }
    } catch (const std::exception& e) {
        Log(mensagemDe(e));
        resultado = 0;
    }
    processaEventos();
    return resultado;
}

void Transferencia::GeraRetorno() {
    const RegistroPacote& pacote = cdPacotes[m_pacote];
    try {
        if (PathRetorno.isEmpty() || !QFileInfo(nativo(PathRetorno)).isDir()) {
            Log(QStringLiteral("Criando diretório de retorno: [") + PathRetorno + QLatin1Char(']'));
            if (PathRetorno.isEmpty() || !QDir().mkpath(nativo(PathRetorno)))
                throw ErroAgente(QStringLiteral("Não foi possível criar o diretório [") +
                                 PathRetorno + QLatin1Char(']'));
        }
        Log(QStringLiteral("Criando arquivo de retorno: RETORNO") + pacote.nome);
        GravaRetorno(nativo(caminhoRetorno(PathRetorno, pacote.nome)), cdArquivos);
    } catch (const std::exception& e) {
        Log(mensagemDe(e));
    }
    processaEventos();
}

// ------------------------------------------------------- FTP client events

void Transferencia::FTPStatus(StatusFtp status, const QString& texto) {
    QString legenda;
    switch (status) {
    case StatusFtp::Resolvendo:
        legenda = QStringLiteral("RESOLVENDO...");
        break;
    case StatusFtp::Conectando:
        legenda = QStringLiteral("CONECTANDO...");
        break;
    case StatusFtp::Conectado:
        legenda = QStringLiteral("CONECTADO!");
        break;
    case StatusFtp::Desconectando:
        legenda = QStringLiteral("DESCONECTANDO...");
        break;
    case StatusFtp::Desconectado:
        legenda = QStringLiteral("DESCONECTADO!");
        break;
    case StatusFtp::Texto:
        legenda = texto;
        break;
    case StatusFtp::Transferindo:
        legenda = QStringLiteral("TRANSFERINDO...");
        break;
    case StatusFtp::Pronto:
        legenda = QStringLiteral("LENDO...");
        break;
    case StatusFtp::Abortado:
        legenda = QStringLiteral("ABORTADO!");
        break;
    }
    defineTitulo(QStringLiteral("FTP | ") + legenda);
    processaEventos();
}

void Transferencia::FTPWorkBegin(ModoTrabalho modo, std::int64_t total) {
    const QString nome = m_arquivo >= 0 && m_arquivo < int(cdArquivos.size())
                             ? cdArquivos[m_arquivo].nome
                             : QString();
    Log((modo == ModoTrabalho::Leitura ? QStringLiteral("Iniciando download: ")
                                       : QStringLiteral("Iniciando upload: ")) +
        nome);
    defineBarra(total > 0 ? total : TamanhoRemoto, 0);
}

void Transferencia::FTPWork(ModoTrabalho modo, std::int64_t contagem) {
    Q_UNUSED(modo);
    defineBarra(m_maximo, contagem);
    const bool upload = m_arquivo >= 0 && m_arquivo < int(cdArquivos.size()) &&
                        cdArquivos[m_arquivo].acao == QLatin1String("UPLOAD");
    QString texto =
        upload ? QStringLiteral("Efetuando upload") : QStringLiteral("Efetuando download");
    texto +=
        QStringLiteral(" - ") + percentual(contagem, m_maximo) + QStringLiteral("% concluído(s)");
    defineRotulo(Rotulo::Progresso, texto);
    processaEventos();
}

void Transferencia::FTPWorkEnd(ModoTrabalho modo) {
    TamanhoRemoto = 0;
    const QString nome = m_arquivo >= 0 && m_arquivo < int(cdArquivos.size())
                             ? cdArquivos[m_arquivo].nome
                             : QString();
    Log((modo == ModoTrabalho::Leitura ? QStringLiteral("Download finalizado: ")
                                       : QStringLiteral("Upload finalizado: ")) +
        nome);
}

void Transferencia::FTPConnected() {
    const QString host =
        m_pacote >= 0 && m_pacote < int(cdPacotes.size()) ? cdPacotes[m_pacote].host : QString();
    Log(QStringLiteral("Conectado ao servidor: ") + host);
}

void Transferencia::FTPDisconnected() {
    Log(QStringLiteral("Desconectado do servidor"));
}

void Transferencia::FTPOcioso() {
    processaEventos();
}

} // namespace tavik::agente
