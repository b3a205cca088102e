#include "transferencia.h"

#include "ansi.h"
#include "backup.h"
#include "caminhos.h"
#include "erro.h"
#include "pacote.h"
#include "parcial.h"
#include "pastalog.h"
#include "platform/gravacao.h"
#include "platform/plataforma.h"
#include "resumoparalelo.h"
#include "retorno.h"
#include "texto.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <curl/curl.h>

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

// The published file's own name: what follows the last "/" of its remote
// path (or "\", for a package written with Windows separators).
QString nomeRemoto(const QString& origem) {
    const qsizetype barra =
        std::max(origem.lastIndexOf(QLatin1Char('/')), origem.lastIndexOf(QLatin1Char('\\')));
    return origem.mid(barra + 1);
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
    ManterBackups = parametros.ManterBackups;
    LimiteConexao = parametros.LimiteConexao;
    // A key that is set but unreadable still demands signatures: the shop
    // asked for them, and no file passes until the key is mended.
    ExigeAssinatura = !parametros.ChavePublica.trimmed().isEmpty();
    ChavesInvalidas.clear();
    ChavesPublicas = LeChavesPublicas(parametros.ChavePublica, &ChavesInvalidas);
    AceitaAssinaturaLegada = parametros.AssinaturaLegada;
    Certificados = parametros.Certificados;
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
    if (!SalvarLog && !LogObrigatorio)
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
        removeLogsAntigos(pasta);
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
    sobras.esquece();
    try {
        for (const QString& chave : ChavesInvalidas)
            Log(QStringLiteral("Chave pública inválida: ") + chave);
        if (!ListaPacotes()) {
            // The window has no close button and nothing would ever happen:
            // the run ends, and its log is kept whatever salvarlog says, so
            // that the support desk can see why.
            LogObrigatorio = true;
            if (painel)
                painel->fecha();
            return;
        }
        for (m_pacote = 0; m_pacote < int(cdPacotes.size()); ++m_pacote) {
            RegistroPacote& pacote = cdPacotes[m_pacote];
            hostsSemResposta.clear();
            Log(QStringLiteral("Iniciando pacote: ") + pacote.nome);
            if (!ListaArquivos()) {
                LogObrigatorio = true;
                break;
            }
            for (m_arquivo = 0; m_arquivo < int(cdArquivos.size()); ++m_arquivo) {
                const bool ok = SincronizaArquivo();
                // A run with a failure keeps its log whatever salvarlog says.
                if (!ok)
                    LogObrigatorio = true;
                cdArquivos[m_arquivo].defineStatus(ok ? QStringLiteral("OK")
                                                      : QStringLiteral("ERROR"));
            }
            // Without its return file the updater would wait for ever on a
            // package that is gone: such a package stays for the next run.
            if (GeraRetorno()) {
                Log(QStringLiteral("Excluindo pacote: ") + pacote.nome);
                if (!QFile::remove(nativo(pacote.arquivo)))
                    Log(QStringLiteral("erro ao excluir pacote: ") + pacote.arquivo);
            } else {
                LogObrigatorio = true;
                Log(QStringLiteral("Pacote mantido para a próxima execução: ") + pacote.nome);
            }
            Log(QStringLiteral("Pacote encerrado: ") + pacote.nome);
        }
        if (painel)
            painel->fecha();
    } catch (const std::exception& e) {
        LogObrigatorio = true;
        Log(mensagemDe(e));
    } catch (...) {
        LogObrigatorio = true;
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
            pacote.tls = conteudo.tls;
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
    QString motivo;
    try {
        // A connection that an earlier file left open goes first: every
        // file starts disconnected.
        if (FTP.Connected())
            FTP.Disconnect();
        // A host that did not answer once is not waited for again.
        if (const auto semResposta = hostsSemResposta.constFind(pacote.host);
            semResposta != hostsSemResposta.constEnd())
            throw ErroFtp(*semResposta, 28, false, false, true);
        FTP.Host = pacote.host;
        FTP.Username = pacote.username;
        FTP.Password = pacote.password;
        FTP.Passive = pacote.passivo.value_or(false);
        FTP.LimiteSemDados = LimiteSemDados;
        FTP.LimiteConexao = LimiteConexao;
        FTP.Tls = pacote.tls;
        FTP.Certificados = Certificados.isEmpty() ? QString() : nativo(Certificados);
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
            motivo = QStringLiteral("Transferência cancelada: nenhum byte transferido em ") +
                     QString::number(LimiteSemDados) + QStringLiteral(" segundos");
        else
            motivo = e.mensagem();
        if (e.semResposta)
            hostsSemResposta.insert(pacote.host, motivo);
        Log(motivo);
    } catch (const std::exception& e) {
        motivo = mensagemDe(e);
        Log(motivo);
    }
    cdArquivos[m_arquivo].mensagem = motivo;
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
    // Only a file is backed up and replaced; a folder in its place stays.
    if (nomeArquivo.isEmpty() || QFileInfo(destino).isDir())
        throw ErroAgente(QStringLiteral("O destino é um diretório, não um arquivo: [") +
                         arquivo.destino + QLatin1Char(']'));

    // A missing or foreign signature fails the entry before anything is
    // fetched or touched here.
    std::optional<AssinaturaConferida> assinatura;
    if (ExigeAssinatura)
        assinatura = buscaAssinatura(arquivo);

    // The file arrives under a name of its own beside its destination; only
    // a complete transfer takes the destination's place, so a broken one
    // leaves the old file as it was (see parcial.h).
    sobras.remove(destino);
    const QString caminhoDados = caminhoParcial(destino);
    const QString caminhoInfo = caminhoInfoParcial(destino);
    InfoParcial info;
    info.host = cdPacotes[m_pacote].host;
    info.origem = arquivo.origem;
    info.tamanho = TamanhoRemoto;
    info.data = DataRemota;
    const bool retomavel = info.tamanho >= TamanhoMinimoRetomada && info.data >= 0;

    std::int64_t inicio = 0;
    const std::optional<InfoParcial> anterior = leInfoParcial(caminhoInfo);
    if (retomavel && anterior && anterior->mesmoArquivo(info))
        inicio = std::min<std::int64_t>(anterior->confirmado, QFileInfo(caminhoDados).size());
    if (inicio <= 0 || inicio > info.tamanho) {
        inicio = 0;
        QFile::remove(caminhoDados);
        QFile::remove(caminhoInfo);
    }

    QFile dados(caminhoDados);
    if (!dados.open(QIODevice::ReadWrite) || !dados.resize(inicio) || !dados.seek(inicio))
        throw ErroAgente(QStringLiteral("Não foi possível criar o arquivo temporário em [") +
                         pasta + QStringLiteral("]: ") + dados.errorString());
    auto anota = [&](std::int64_t confirmado) {
        info.confirmado = confirmado;
        return gravaInfoParcial(caminhoInfo, info);
    };
    if (inicio > 0)
        Log(QStringLiteral("Retomando download: ") + arquivo.nome + QStringLiteral(" (") +
            QString::number(inicio / 1024) + QStringLiteral(" Kb)"));
    else if (retomavel)
        anota(0);
    // A pre-hashed signature is checked against the digest of the bytes as
    // they go into the part, computed beside the transfer (what a resumed
    // part already holds is read once here), so the check after the last
    // byte reads nothing again.
    std::optional<ResumoEmParalelo> resumo;
    if (assinatura && assinatura->assinatura.preHash)
        resumo.emplace();
    const auto leOQueJaVeio = [&] {
        return !resumo || (dados.seek(0) && resumo->acrescentaDoArquivo(
                                                dados, inicio, [this] { processaEventos(); }));
    };
    QByteArray sobreposicao;
    const auto leFinalDaParte = [&] {
        const std::int64_t tamanho = std::min(SobreposicaoRetomada, inicio);
        if (!dados.seek(inicio - tamanho))
            return false;
        sobreposicao = dados.read(tamanho);
        return sobreposicao.size() == tamanho;
    };
    if (inicio > 0 && !(leOQueJaVeio() && leFinalDaParte() && dados.seek(inicio))) {
        const QString motivo = dados.errorString();
        dados.close();
        QFile::remove(caminhoDados);
        QFile::remove(caminhoInfo);
        throw ErroAgente(QStringLiteral("Não foi possível ler o arquivo temporário em [") + pasta +
                         QStringLiteral("]: ") + motivo);
    }
    const auto recebidos = [&resumo](const char* bloco, qint64 tamanho) {
        if (resumo)
            resumo->acrescenta(bloco, tamanho);
    };
    std::int64_t confirmado = inicio;
    std::int64_t adiantado = inicio;
    QElapsedTimer desdeConfirmacao;
    desdeConfirmacao.start();
    const auto trecho = [&](std::int64_t gravados) {
        if (gravados - adiantado >= IntervaloAdiantamento) {
            plataforma::adiantaGravacao(dados, adiantado, gravados - adiantado);
            adiantado = gravados;
        }
        if (!retomavel || (gravados - confirmado < IntervaloConfirmacao &&
                           desdeConfirmacao.elapsed() < IntervaloConfirmacaoMs))
            return true;
        if (!plataforma::gravaNoDisco(dados))
            return false;
        confirmado = gravados;
        anota(confirmado);
        desdeConfirmacao.restart();
        return true;
    };

    try {
        try {
            FTP.Get(arquivo.origem, dados, inicio, trecho, recebidos, sobreposicao);
        } catch (const ErroFtp& e) {
            if (!(e.retomadaRecusada || e.outroConteudo) || inicio == 0)
                throw;
            Log((e.outroConteudo
                     ? QStringLiteral("O arquivo no servidor mudou; recomeçando: ")
                     : QStringLiteral("O servidor não retoma downloads; recomeçando: ")) +
                arquivo.nome);
            inicio = confirmado = 0;
            anota(0);
            if (!dados.resize(0) || !dados.seek(0))
                throw ErroAgente(dados.errorString());
            if (resumo)
                resumo->reinicia();
            FTP.Get(arquivo.origem, dados, 0, trecho, recebidos);
        }
        if (inicio > 0 && dados.size() != info.tamanho)
            throw ErroAgente(QStringLiteral("O arquivo retomado não tem o tamanho do servidor: ") +
                             arquivo.nome);
        QString erro;
        if (!plataforma::gravaNoDisco(dados, &erro))
            throw ErroAgente(QStringLiteral("Não foi possível gravar o arquivo [") +
                             arquivo.destino + QStringLiteral("]: ") + erro);
    } catch (...) {
        // What arrived of a large file stays for the next run to resume;
        // anything else goes.
        const std::int64_t recebido = dados.size();
        if (retomavel && recebido > 0 && recebido <= info.tamanho &&
            plataforma::gravaNoDisco(dados) && anota(recebido)) {
            dados.close();
        } else {
            dados.close();
            QFile::remove(caminhoDados);
            QFile::remove(caminhoInfo);
        }
        throw;
    }
    if (assinatura) {
        const bool valida =
            resumo ? ConfereResumo(assinatura->assinatura, assinatura->chave, resumo->resultado())
                   : ConfereArquivo(dados, assinatura->assinatura, assinatura->chave,
                                    [this] { processaEventos(); });
        if (!valida) {
            // Nothing of a file that is not the vendor's stays, not even for
            // a resume.
            dados.close();
            QFile::remove(caminhoDados);
            QFile::remove(caminhoInfo);
            throw ErroAgente(QStringLiteral("Assinatura inválida: ") + arquivo.nome);
        }
        Log(QStringLiteral("Assinatura verificada: ") + arquivo.nome);
    }
    // A run stopped from here on finds a complete part to put in place.
    if (retomavel)
        anota(dados.size());
    dados.close();
    etapa(EtapaDownload::TemporarioCompleto);

    plataforma::defineModoDoNovo(caminhoDados, destino);
    QString caminhoBackup;
    if (QFileInfo::exists(destino)) {
        const QString nomeBackup = NomeBackup(nomeArquivo, relogio(), [&](const QString& nome) {
            return QFileInfo::exists(QDir(pastaNativa).filePath(nome));
        });
        Log(QStringLiteral("Criando backup: ") + nomeBackup);
        caminhoBackup = QDir(pastaNativa).filePath(nomeBackup);
    }
    // The destination holds the whole old file or the whole new one at every
    // instant; a backup that cannot be made does not stop the new file.
    QString erro;
    const bool trocado = plataforma::substituiArquivo(
        caminhoDados, destino, caminhoBackup, &erro, nullptr, [this](plataforma::EtapaTroca e) {
            switch (e) {
            case plataforma::EtapaTroca::BackupFeito:
                etapa(EtapaDownload::BackupFeito);
                break;
            case plataforma::EtapaTroca::AntesDaTroca:
                etapa(EtapaDownload::AntesDaTroca);
                break;
            case plataforma::EtapaTroca::DepoisDaTroca:
                etapa(EtapaDownload::DepoisDaTroca);
                break;
            }
        });
    if (!trocado)
        throw ErroAgente(QStringLiteral("Não foi possível gravar o arquivo [") + arquivo.destino +
                         QStringLiteral("]: ") + erro);
    // The file is in place: a folder that could not be synced after it is
    // worth a warning, not an "ERROR" that would leave the rest undone.
    if (!erro.isEmpty())
        Log(QStringLiteral(
                "Aviso: arquivo gravado, mas a pasta não foi sincronizada com o disco [") +
            arquivo.destino + QStringLiteral("]: ") + erro);
    QFile::remove(caminhoInfo);
    if (!caminhoBackup.isEmpty())
        removeBackupsExcedentes(pastaNativa, nomeArquivo);
}

Transferencia::AssinaturaConferida Transferencia::buscaAssinatura(const RegistroArquivo& arquivo) {
    // A signature file is four short lines; anything much longer is not one.
    constexpr qint64 TamanhoMaximo = 64 * 1024;
    QByteArray texto;
    try {
        texto = FTP.GetPequeno(arquivo.origem + QStringLiteral(".minisig"), TamanhoMaximo);
    } catch (const ErroFtp& e) {
        if (e.codigo == CURLE_REMOTE_FILE_NOT_FOUND)
            throw ErroAgente(QStringLiteral("Assinatura ausente: ") + arquivo.nome);
        throw;
    }
    const std::optional<AssinaturaMinisign> lida =
        texto.size() <= TamanhoMaximo ? LeAssinatura(texto) : std::nullopt;
    if (!lida)
        throw ErroAgente(QStringLiteral("Assinatura inválida: ") + arquivo.nome);
    // The form is named by the file's first two bytes, which no signature
    // covers: a legacy "Ed" put where the vendor wrote "ED" makes the
    // signature hold for the 64 bytes of the genuine file's digest.
    if (!lida->preHash && !AceitaAssinaturaLegada)
        throw ErroAgente(QStringLiteral("Assinatura em formato antigo recusada: ") + arquivo.nome);
    AssinaturaConferida conferida{*lida, {}};
    switch (
        ConfereAssinatura(*lida, ChavesPublicas, nomeRemoto(arquivo.origem), &conferida.chave)) {
    case ResultadoAssinatura::Valida:
        return conferida;
    case ResultadoAssinatura::DeOutroArquivo:
        throw ErroAgente(QStringLiteral("Assinatura de outro arquivo: ") + arquivo.nome);
    case ResultadoAssinatura::Invalida:
        break;
    }
    throw ErroAgente(QStringLiteral("Assinatura inválida: ") + arquivo.nome);
}

void Transferencia::removeBackupsExcedentes(const QString& pastaNativa,
                                            const QString& nomeArquivo) {
    // Backups must not fill the disk: the newest ManterBackups stay.
    const QDir pasta(pastaNativa);
    const QStringList excedentes =
        BackupsExcedentes(nomeArquivo, pasta.entryList(QDir::Files | QDir::Hidden), ManterBackups);
    for (const QString& nome : excedentes) {
        Log(QStringLiteral("Removendo backup antigo: ") + nome);
        QFile::remove(pasta.filePath(nome));
    }
}

std::int64_t Transferencia::TamanhoArquivo() {
    const RegistroArquivo& arquivo = cdArquivos[m_arquivo];
    std::int64_t resultado = 0;
    DataRemota = -1;
    try {
        TamanhoRemoto = FTP.Size(arquivo.origem);
        // The time tells whether a part kept from an earlier run is of this
        // file; only a download that may be resumed needs it.
        if (arquivo.acao == QLatin1String("DOWNLOAD") && TamanhoRemoto >= TamanhoMinimoRetomada)
            DataRemota = FTP.Mdtm(arquivo.origem);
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

bool Transferencia::GeraRetorno() {
    const RegistroPacote& pacote = cdPacotes[m_pacote];
    bool gravado = false;
    try {
        if (PathRetorno.isEmpty() || !QFileInfo(nativo(PathRetorno)).isDir()) {
            Log(QStringLiteral("Criando diretório de retorno: [") + PathRetorno + QLatin1Char(']'));
            if (PathRetorno.isEmpty() || !QDir().mkpath(nativo(PathRetorno)))
                throw ErroAgente(QStringLiteral("Não foi possível criar o diretório [") +
                                 PathRetorno + QLatin1Char(']'));
        }
        Log(QStringLiteral("Criando arquivo de retorno: RETORNO") + pacote.nome);
        const QList<SecaoTrocada> trocadas =
            GravaRetorno(nativo(caminhoRetorno(PathRetorno, pacote.nome)), cdArquivos);
        for (const SecaoTrocada& t : trocadas)
            Log(QStringLiteral("Nome inválido para uma seção do retorno: [") + t.chave +
                QStringLiteral("] gravado como [") + t.secao + QLatin1Char(']'));
        gravado = true;
    } catch (const std::exception& e) {
        Log(mensagemDe(e));
    }
    processaEventos();
    return gravado;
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
