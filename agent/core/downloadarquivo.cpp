#include "downloadarquivo.h"

#include "backup.h"
#include "caminhos.h"
#include "erro.h"
#include "platform/gravacao.h"
#include "platform/plataforma.h"

#include <QDir>
#include <QFileInfo>
#include <curl/curl.h>

namespace tavik::agente {

namespace {

// A signature file is four short lines; anything much longer is not one.
constexpr qint64 TamanhoMaximoAssinatura = 64 * 1024;

// The published file's own name: what follows the last "/" of its remote
// path (or "\", for a package written with Windows separators).
QString nomeRemoto(const QString& origem) {
    const qsizetype barra =
        std::max(origem.lastIndexOf(QLatin1Char('/')), origem.lastIndexOf(QLatin1Char('\\')));
    return origem.mid(barra + 1);
}

} // namespace

DownloadArquivo::DownloadArquivo(int indice, const RegistroArquivo& arquivo,
                                 AcompanhaArquivo& acompanha, const RegrasDownload& regras,
                                 SobrasAntigas& sobras)
    : TarefaArquivo(indice, arquivo, acompanha, regras.limiteSemDados), regras(regras),
      sobras(sobras) {}

DownloadArquivo::~DownloadArquivo() = default;

bool DownloadArquivo::transfere(ConexaoFtp& conexao) {
    switch (etapa) {
    case Etapa::Destino:
        preparaDestino();
        if (regras.exigeAssinatura) {
            // A missing or foreign signature fails the entry before anything
            // is fetched or touched here.
            conexao.preparaPequeno(arquivo().origem + QStringLiteral(".minisig"),
                                   TamanhoMaximoAssinatura);
            etapa = Etapa::Assinatura;
            return true;
        }
        abreParte();
        pedeDados(conexao);
        return true;
    case Etapa::Dados:
        pedeDados(conexao);
        return true;
    case Etapa::Assinatura:
    case Etapa::Recebendo:
    case Etapa::Fim:
        break;
    }
    return false;
}

void DownloadArquivo::transferiu(ConexaoFtp& conexao, int codigo) {
    if (etapa == Etapa::Assinatura) {
        confereAssinatura(conexao, codigo);
        abreParte();
        etapa = Etapa::Dados;
    } else if (etapa == Etapa::Recebendo) {
        recebeu(conexao, codigo);
    }
}

void DownloadArquivo::preparaDestino() {
    pasta = pastaDoCaminho(arquivo().destino);
    pastaNativa = plataforma::caminhoLocal(pasta);
    if (pasta.isEmpty() || !QFileInfo(pastaNativa).isDir()) {
        acompanha.registra(QStringLiteral("Criando diretório: [") + pasta + QLatin1Char(']'));
        if (pasta.isEmpty() || !QDir().mkpath(pastaNativa))
            throw ErroAgente(QStringLiteral("Não foi possível criar o diretório [") + pasta +
                             QLatin1Char(']'));
    }
    nomeArquivo = nomeDoCaminho(arquivo().destino);
    destino = plataforma::caminhoLocal(arquivo().destino);
    // Only a file is backed up and replaced; a folder in its place stays.
    if (nomeArquivo.isEmpty() || QFileInfo(destino).isDir())
        throw ErroAgente(QStringLiteral("O destino é um diretório, não um arquivo: [") +
                         arquivo().destino + QLatin1Char(']'));
}

void DownloadArquivo::confereAssinatura(ConexaoFtp& conexao, int codigo) {
    const QString& nome = arquivo().nome;
    const QByteArray texto = conexao.pequeno();
    const bool longoDemais = texto.size() > TamanhoMaximoAssinatura;
    if (codigo == CURLE_REMOTE_FILE_NOT_FOUND)
        throw ErroAgente(QStringLiteral("Assinatura ausente: ") + nome);
    if (codigo != CURLE_OK && !longoDemais)
        throw conexao.erro(codigo);
    const std::optional<AssinaturaMinisign> lida = longoDemais ? std::nullopt : LeAssinatura(texto);
    if (!lida)
        throw ErroAgente(QStringLiteral("Assinatura inválida: ") + nome);
    // The form is named by the file's first two bytes, which no signature
    // covers: a legacy "Ed" put where the vendor wrote "ED" makes the
    // signature hold for the 64 bytes of the genuine file's digest.
    if (!lida->preHash && !regras.aceitaLegada)
        throw ErroAgente(QStringLiteral("Assinatura em formato antigo recusada: ") + nome);
    AssinaturaConferida conferida{*lida, {}};
    switch (
        ConfereAssinatura(*lida, regras.chaves, nomeRemoto(arquivo().origem), &conferida.chave)) {
    case ResultadoAssinatura::Valida:
        assinatura = conferida;
        return;
    case ResultadoAssinatura::DeOutroArquivo:
        throw ErroAgente(QStringLiteral("Assinatura de outro arquivo: ") + nome);
    case ResultadoAssinatura::Invalida:
        break;
    }
    throw ErroAgente(QStringLiteral("Assinatura inválida: ") + nome);
}

void DownloadArquivo::abreParte() {
    // The file arrives under a name of its own beside its destination; only
    // a complete transfer takes the destination's place, so a broken one
    // leaves the old file as it was (see parcial.h).
    sobras.remove(destino);
    caminhoDados = caminhoParcial(destino);
    caminhoInfo = caminhoInfoParcial(destino);
    info.host = regras.host;
    info.origem = arquivo().origem;
    info.tamanho = tamanhoRemoto();
    info.data = dataRemota();
    retomavel = info.tamanho >= TamanhoMinimoRetomada && info.data >= 0;

    const std::optional<InfoParcial> anterior = leInfoParcial(caminhoInfo);
    if (retomavel && anterior && anterior->mesmoArquivo(info))
        inicio = std::min<std::int64_t>(anterior->confirmado, QFileInfo(caminhoDados).size());
    if (inicio <= 0 || inicio > info.tamanho) {
        inicio = 0;
        QFile::remove(caminhoDados);
        QFile::remove(caminhoInfo);
    }
    dados.setFileName(caminhoDados);
    if (!dados.open(QIODevice::ReadWrite) || !dados.resize(inicio) || !dados.seek(inicio))
        throw ErroAgente(QStringLiteral("Não foi possível criar o arquivo temporário em [") +
                         pasta + QStringLiteral("]: ") + dados.errorString());
    if (inicio > 0)
        acompanha.registra(QStringLiteral("Retomando download: ") + arquivo().nome +
                           QStringLiteral(" (") + QString::number(inicio / 1024) +
                           QStringLiteral(" Kb)"));
    else if (retomavel)
        anota(0);
    // A pre-hashed signature is checked against the digest of the bytes as
    // they go into the part, computed beside the transfer (what a resumed
    // part already holds is read once here), so the check after the last
    // byte reads nothing again.
    if (assinatura && assinatura->assinatura.preHash)
        resumo.emplace();
    if (inicio > 0)
        leParteRecebida();
    confirmado = adiantado = inicio;
}

void DownloadArquivo::leParteRecebida() {
    const auto leOQueJaVeio = [&] {
        return !resumo || (dados.seek(0) && resumo->acrescentaDoArquivo(dados, inicio, [this] {
            acompanha.processaEventos();
        }));
    };
    const auto leFinalDaParte = [&] {
        const std::int64_t tamanho = std::min(SobreposicaoRetomada, inicio);
        if (!dados.seek(inicio - tamanho))
            return false;
        sobreposicao = dados.read(tamanho);
        return sobreposicao.size() == tamanho;
    };
    if (leOQueJaVeio() && leFinalDaParte() && dados.seek(inicio))
        return;
    const QString motivo = dados.errorString();
    descartaParte();
    throw ErroAgente(QStringLiteral("Não foi possível ler o arquivo temporário em [") + pasta +
                     QStringLiteral("]: ") + motivo);
}

bool DownloadArquivo::anota(std::int64_t bytes) {
    info.confirmado = bytes;
    return gravaInfoParcial(caminhoInfo, info);
}

void DownloadArquivo::pedeDados(ConexaoFtp& conexao) {
    conexao.preparaGet(
        arquivo().origem, dados, inicio, [this](std::int64_t gravados) { return trecho(gravados); },
        [this](const char* bloco, qint64 tamanho) {
            if (resumo)
                resumo->acrescenta(bloco, tamanho);
        },
        sobreposicao);
    desdeConfirmacao.start();
    acompanhaProgresso(conexao);
    etapa = Etapa::Recebendo;
    acompanha.status(StatusFtp::Transferindo);
    acompanha.inicioArquivo(indice(), ModoTrabalho::Leitura);
}

bool DownloadArquivo::trecho(std::int64_t gravados) {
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
}

void DownloadArquivo::recebeu(ConexaoFtp& conexao, int codigo) {
    recebidosRede = conexao.bytesRecebidos();
    try {
        if (codigo != CURLE_OK) {
            const ErroFtp erro = conexao.erro(codigo);
            if ((erro.retomadaRecusada || erro.outroConteudo) && inicio > 0) {
                recomeca(erro.outroConteudo
                             ? QStringLiteral("O arquivo no servidor mudou; recomeçando: ")
                             : QStringLiteral("O servidor não retoma downloads; recomeçando: "));
                return;
            }
            acompanha.status(StatusFtp::Abortado);
            throw erro;
        }
        if (!dados.flush())
            throw ErroFtp(dados.errorString(), CURLE_WRITE_ERROR, false);
        // The transfer did not check the size (see preparaGet): a file cut
        // short is not taken for a whole one.
        if (tamanhoRemoto() >= 0 && dados.size() < tamanhoRemoto())
            throw conexao.erro(CURLE_PARTIAL_FILE);
        acompanha.progressoArquivo(indice(), dados.size());
        acompanha.fimArquivo(indice(), ModoTrabalho::Leitura);
        acompanha.status(StatusFtp::Pronto);
        if (inicio > 0 && dados.size() != info.tamanho)
            throw ErroAgente(QStringLiteral("O arquivo retomado não tem o tamanho do servidor: ") +
                             arquivo().nome);
        QString erro;
        if (!plataforma::gravaNoDisco(dados, &erro))
            throw ErroAgente(QStringLiteral("Não foi possível gravar o arquivo [") +
                             arquivo().destino + QStringLiteral("]: ") + erro);
    } catch (...) {
        etapa = Etapa::Fim;
        guardaOuDescartaParte();
        throw;
    }
    etapa = Etapa::Fim;
    verificaAssinatura();
    poeNoLugar();
    conclui();
}

void DownloadArquivo::recomeca(const QString& motivo) {
    acompanha.registra(motivo + arquivo().nome);
    inicio = confirmado = adiantado = 0;
    sobreposicao.clear();
    anota(0);
    if (!dados.resize(0) || !dados.seek(0))
        throw ErroAgente(dados.errorString());
    if (resumo)
        resumo->reinicia();
    etapa = Etapa::Dados;
}

void DownloadArquivo::guardaOuDescartaParte() {
    // What arrived of a large file stays for the next run to resume;
    // anything else goes.
    const std::int64_t recebido = dados.size();
    if (retomavel && recebido > 0 && recebido <= info.tamanho && plataforma::gravaNoDisco(dados) &&
        anota(recebido)) {
        dados.close();
        return;
    }
    descartaParte();
}

void DownloadArquivo::descartaParte() {
    dados.close();
    QFile::remove(caminhoDados);
    QFile::remove(caminhoInfo);
}

void DownloadArquivo::verificaAssinatura() {
    if (!assinatura)
        return;
    const bool valida =
        resumo ? ConfereResumo(assinatura->assinatura, assinatura->chave, resumo->resultado())
               : ConfereArquivo(dados, assinatura->assinatura, assinatura->chave,
                                [this] { acompanha.processaEventos(); });
    if (!valida) {
        // Nothing of a file that is not the vendor's stays, not even for a
        // resume.
        descartaParte();
        throw ErroAgente(QStringLiteral("Assinatura inválida: ") + arquivo().nome);
    }
    acompanha.registra(QStringLiteral("Assinatura verificada: ") + arquivo().nome);
}

void DownloadArquivo::poeNoLugar() {
    // A run stopped from here on finds a complete part to put in place.
    if (retomavel)
        anota(dados.size());
    dados.close();
    acompanha.etapa(EtapaDownload::TemporarioCompleto);

    plataforma::defineModoDoNovo(caminhoDados, destino);
    QString caminhoBackup;
    if (QFileInfo::exists(destino)) {
        // The name is chosen and taken in one step of the run's thread, so
        // two files of the same base name that finish in the same second
        // get distinct backups.
        const QString nomeBackup =
            NomeBackup(nomeArquivo, acompanha.agora(), [&](const QString& nome) {
                return QFileInfo::exists(QDir(pastaNativa).filePath(nome));
            });
        acompanha.registra(QStringLiteral("Criando backup: ") + nomeBackup);
        caminhoBackup = QDir(pastaNativa).filePath(nomeBackup);
    }
    // The destination holds the whole old file or the whole new one at every
    // instant; a backup that cannot be made does not stop the new file.
    QString erro;
    const bool trocado = plataforma::substituiArquivo(
        caminhoDados, destino, caminhoBackup, &erro, nullptr, [this](plataforma::EtapaTroca e) {
            switch (e) {
            case plataforma::EtapaTroca::BackupFeito:
                acompanha.etapa(EtapaDownload::BackupFeito);
                break;
            case plataforma::EtapaTroca::AntesDaTroca:
                acompanha.etapa(EtapaDownload::AntesDaTroca);
                break;
            case plataforma::EtapaTroca::DepoisDaTroca:
                acompanha.etapa(EtapaDownload::DepoisDaTroca);
                break;
            }
        });
    if (!trocado)
        throw ErroAgente(QStringLiteral("Não foi possível gravar o arquivo [") + arquivo().destino +
                         QStringLiteral("]: ") + erro);
    // The file is in place: a folder that could not be synced after it is
    // worth a warning, not an "ERROR" that would leave the rest undone.
    if (!erro.isEmpty())
        acompanha.registra(
            QStringLiteral(
                "Aviso: arquivo gravado, mas a pasta não foi sincronizada com o disco [") +
            arquivo().destino + QStringLiteral("]: ") + erro);
    QFile::remove(caminhoInfo);
    if (!caminhoBackup.isEmpty())
        removeBackupsExcedentes();
}

void DownloadArquivo::removeBackupsExcedentes() {
    // Backups must not fill the disk: the newest manterBackups stay.
    const QDir pastaDestino(pastaNativa);
    const QStringList excedentes = BackupsExcedentes(
        nomeArquivo, pastaDestino.entryList(QDir::Files | QDir::Hidden), regras.manterBackups);
    for (const QString& nome : excedentes) {
        acompanha.registra(QStringLiteral("Removendo backup antigo: ") + nome);
        QFile::remove(pastaDestino.filePath(nome));
    }
}

} // namespace tavik::agente
