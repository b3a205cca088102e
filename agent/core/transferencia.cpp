/*
 * Drives the agent's run. Processo lists the package files in PathPacotes, and for each package it
 * reads the entries, syncs them over FTP, writes the return file, and deletes the package only
 * when that file was written. Syncing builds one task per entry, measures all tasks in batches
 * over the connections so the bar's maximum is the package's expected bytes, and then hands tasks
 * out through proximaTarefa, holding an entry back while an earlier unfinished one it depends on
 * is still pending. Tasks report back through the AcompanhaArquivo callbacks, which update the
 * title, labels, bar and log lines, all kept here and mirrored to the optional panel. Failures
 * along the way set LogObrigatorio, so the log file is written whatever SalvarLog says.
 */
#include "transferencia.h"

#include "ansi.h"
#include "caminhos.h"
#include "erro.h"
#include "pacote.h"
#include "parcial.h"
#include "pastalog.h"
#include "platform/plataforma.h"
#include "retorno.h"
#include "texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace tavik::agente {

namespace {

// ErroAgente carries its own QString message; for any other exception, what() is read as local
// 8-bit text.
QString mensagemDe(const std::exception& e) {
    if (const auto* erro = dynamic_cast<const ErroAgente*>(&e))
        return erro->mensagem();
    return QString::fromLocal8Bit(e.what());
}

// Paths from the settings and from the package listing pass through here before any QFile,
// QFileInfo or QDir call.
QString nativo(const QString& caminhoSistema) {
    return plataforma::caminhoLocal(caminhoSistema);
}

} // namespace

// A null painel keeps everything in memory only: each define*, Log and processaEventos call checks
// the pointer before forwarding.
Transferencia::Transferencia(PainelTranzel* painel) : painel(painel) {}

Transferencia::~Transferencia() = default;

// This can be called again with new settings; every field is overwritten rather than merged.
void Transferencia::aplicaParametros(const ParametrosAgente& parametros) {
    PathPacotes = parametros.PathPacotes;
    PathRetorno = parametros.PathRetorno;
    SalvarLog = parametros.SalvarLog;
    LimiteSemDados = parametros.LimiteSemDados;
    ManterBackups = parametros.ManterBackups;
    LimiteConexao = parametros.LimiteConexao;
    Conexoes = parametros.Conexoes;
    // A key that is set but unreadable still demands signatures: the shop
    // asked for them, and no file passes until the key is mended.
    ExigeAssinatura = !parametros.ChavePublica.trimmed().isEmpty();
    // LeChavesPublicas appends the unreadable settings through the pointer, so the list is emptied
    // first to keep entries from an earlier call from piling up.
    ChavesInvalidas.clear();
    ChavesPublicas = LeChavesPublicas(parametros.ChavePublica, &ChavesInvalidas);
    AceitaAssinaturaLegada = parametros.AssinaturaLegada;
    Certificados = parametros.Certificados;
}

// ------------------------------------------------------------ window state

void Transferencia::defineTitulo(const QString& texto) {
    // The text is stored before it is forwarded, so titulo(), rotulo() and the bar getters report
    // the same state with or without a panel.
    m_titulo = texto;
    if (painel)
        painel->defineTitulo(texto);
}

void Transferencia::defineRotulo(Rotulo r, const QString& texto) {
    // The Rotulo value indexes m_rotulos[5], so the five labels used in LimpaCampos must map to 0
    // through 4.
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

// Only the bar's position is reset; its maximum stays as it was. Clearing m_linhasLog means a log
// saved later starts from this point.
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

// Each line is prefixed with relogio's time, for example "14:05:09 - Pacote encerrado: X", so
// tests that fix relogio get stable lines.
void Transferencia::Log(const QString& texto) {
    const QString linha =
        relogio().time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ") + texto;
    m_linhasLog << linha;
    if (painel)
        painel->acrescentaLinhaLog(linha);
}

// Every failure here (no folder, mkpath refused, open refused, any exception) just returns, and
// nothing is reported to the caller.
void Transferencia::GravaArquivoLog(const QString& pastaExecutavel) {
    if (!SalvarLog && !LogObrigatorio)
        return;
    try {
        Log(QStringLiteral("Gerando arquivo de log"));
        // The folder is pastaExecutavel/LOG in native separators, with a trailing separator.
        const QString pasta =
            QDir::toNativeSeparators(QDir(pastaExecutavel).filePath(QStringLiteral("LOG"))) +
            QDir::separator();
        if (!QFileInfo(pasta).isDir()) {
            Log(QStringLiteral("Criando diretório de log: [") + pasta + QLatin1Char(']'));
            if (!QDir().mkpath(pasta))
                return;
        }
        // removeLogsAntigos runs before the new file exists, so the file about to be written is
        // never among the files it sees.
        removeLogsAntigos(pasta);
        // The suite's workstations write dates day/month/year; the name keeps
        // the digits and the blank between date and time.
        const QDateTime agora = relogio();
        // After the slashes and colons are removed, the name is "ddMMyyyy HHmmss" with the blank
        // kept, then ".txt" is appended.
        QString nome = agora.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
                       agora.toString(QStringLiteral("HH:mm:ss"));
        nome = SubstituiTexto(nome, QStringLiteral("/"), QString());
        nome = SubstituiTexto(nome, QStringLiteral(":"), QString());
        QFile arquivo(QDir(pasta).filePath(nome + QStringLiteral(".txt")));
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        // Lines are joined with CRLF, a final CRLF is added, and paraAnsi turns the text into the
        // bytes that are written.
        arquivo.write(paraAnsi(m_linhasLog.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    } catch (...) {
        // Saving the log never stops the program from ending.
    }
}

// For example, 250 of 1000 gives "25". 4 of 1000 gives 0.4, which rounds to 0 and so yields an
// empty string, leaving the label with a bare "%". 5 of 1000 rounds half away from zero to "1".
QString Transferencia::percentual(std::int64_t posicao, std::int64_t maximo) {
    if (maximo <= 0)
        return {};
    const long long valor = std::llround(double(posicao) / double(maximo) * 100.0);
    return valor == 0 ? QString() : QString::number(valor);
}

// The package name is HTML-escaped, so a name containing < or & cannot break the label's markup.
// The rest of the markup is emitted exactly as written.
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
    // esquece runs once per Processo, before any package is listed; the same sobras object is then
    // handed to every download task in criaTarefas.
    sobras.esquece();
    try {
        // Unreadable key settings are logged first, so they head the log.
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
        // m_pacote is a member because configuracaoFtp, regrasDownload, mostraInicio, FTPConnected
        // and GeraRetorno read the current package through it.
        for (m_pacote = 0; m_pacote < int(cdPacotes.size()); ++m_pacote) {
            RegistroPacote& pacote = cdPacotes[m_pacote];
            Log(QStringLiteral("Iniciando pacote: ") + pacote.nome);
            // An unreadable package stops the whole loop, not just this package: it and every
            // later package stay on disk, and it gets no return file.
            if (!ListaArquivos()) {
                LogObrigatorio = true;
                break;
            }
            SincronizaPacote();
            // Without its return file the updater would wait for ever on a
            // package that is gone: such a package stays for the next run.
            if (GeraRetorno()) {
                Log(QStringLiteral("Excluindo pacote: ") + pacote.nome);
                // A failed delete is only logged; the run moves on to the next package.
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
        // Any exception escaping a package ends the whole run, skipping the remaining packages;
        // its message is logged and the log is kept.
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
        // An empty setting is rejected before the disk is consulted.
        if (PathPacotes.isEmpty() || !QFileInfo(nativo(PathPacotes)).isDir()) {
            Log(QStringLiteral("Diretório de pacotes inválido"));
            return false;
        }
        // The callback lets the window process messages while the search runs.
        const QStringList achados = BuscaPacotes(PathPacotes, [this] { processaEventos(); });
        cdPacotes.clear();
        for (const QString& caminho : achados) {
            // Exact path duplicates are skipped, but the count logged below is of everything
            // found: three hits with one repeated logs "3 pacote(s)" while only two rows are kept.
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
        // The table is cleared before LePacote runs, so a read that throws leaves it empty instead
        // of holding the previous package's entries.
        cdArquivos.clear();
        ConteudoPacote conteudo = LePacote(nativo(pacote.arquivo));
        // Connection fields are overwritten only when the package has a connection section;
        // otherwise the row keeps the defaults it got in ListaPacotes.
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

ConfiguracaoFtp Transferencia::configuracaoFtp() const {
    // m_pacote must index a valid row; this is read once per sincroniza call.
    const RegistroPacote& pacote = cdPacotes[m_pacote];
    ConfiguracaoFtp c;
    c.Host = pacote.host;
    c.Username = pacote.username;
    c.Password = pacote.password;
    // An unset flag (no connection section) gives active mode.
    c.Passive = pacote.passivo.value_or(false);
    c.LimiteSemDados = LimiteSemDados;
    c.LimiteConexao = LimiteConexao;
    c.Tls = pacote.tls;
    // An empty Certificados setting stays empty rather than being converted, so the system's
    // authorities are used.
    c.Certificados = Certificados.isEmpty() ? QString() : nativo(Certificados);
    return c;
}

RegrasDownload Transferencia::regrasDownload() const {
    RegrasDownload r;
    r.host = cdPacotes[m_pacote].host;
    r.exigeAssinatura = ExigeAssinatura;
    r.chaves = ChavesPublicas;
    r.aceitaLegada = AceitaAssinaturaLegada;
    r.manterBackups = ManterBackups;
    r.limiteSemDados = LimiteSemDados;
    return r;
}

Transferencia::Tarefas Transferencia::criaTarefas(const std::vector<int>& indices,
                                                  const RegrasDownload& regras) {
    Tarefas tarefas;
    // The tasks talk to this object through its private AcompanhaArquivo base, so their callbacks
    // land in the private overrides declared in the header.
    AcompanhaArquivo& acompanha = *this;
    for (const int i : indices) {
        const RegistroArquivo& arquivo = cdArquivos[i];
        // Only "DOWNLOAD" fetches; every other value sends the local file.
        if (arquivo.acao == QLatin1String("DOWNLOAD"))
            tarefas.push_back(
                std::make_unique<DownloadArquivo>(i, arquivo, acompanha, regras, sobras));
        else
            tarefas.push_back(
                std::make_unique<EnvioArquivo>(i, arquivo, acompanha, LimiteSemDados));
    }
    return tarefas;
}

void Transferencia::SincronizaPacote() {
    // Indices run 0 to n-1 in package order. proximaTarefa depends on this order, because a task
    // only waits on tasks before it.
    std::vector<int> indices(cdArquivos.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = int(i);
    sincroniza(indices);
}

bool Transferencia::SincronizaArquivo() {
    // m_arquivo is the row set by posiciona. The result is read back from the status that
    // anotaResultados writes.
    sincroniza({m_arquivo});
    return cdArquivos[m_arquivo].status == QLatin1String("OK");
}

void Transferencia::sincroniza(const std::vector<int>& indices) {
    // With no entries, the labels and the bar are left untouched.
    if (indices.empty())
        return;
    const RegistroPacote& pacote = cdPacotes[m_pacote];
    defineRotulo(Rotulo::Processo, textoProcesso(int(cdArquivos.size()), pacote.nome));
    defineRotulo(Rotulo::Progresso, QStringLiteral("Analisando..."));
    processaEventos();

    // The count is reset per call, so it covers only the downloads of this call.
    BytesRecebidos = 0;
    const RegrasDownload regras = regrasDownload();
    Tarefas tarefas = criaTarefas(indices, regras);
    // This points at the local vector and is cleared at the end of the method, before that vector
    // goes away, so arquivoConcluido never walks freed tasks.
    m_tarefas = &tarefas;
    // These are sized to the whole package, so entries outside indices count 0 expected bytes.
    // mede replaces both vectors through preparaProgresso.
    m_previstos.assign(cdArquivos.size(), 0);
    m_movidos.assign(cdArquivos.size(), 0);
    m_concluidos = 0;
    m_emCurso.clear();
    try {
        const ConfiguracaoFtp configuracao = configuracaoFtp();
        // Active data connections go one at a time: with several in flight,
        // libcurl 7.88 leaves a connection waiting for the reply to its
        // EPRT when the server connects back before RETR (pyftpdlib does),
        // until the server gives the data channel up.
        const int quantas = configuracao.Passive ? Conexoes : 1;
        // For example, passive mode with Conexoes set to 4 opens 4 connections, while active mode
        // always opens 1.
        ConexoesFtp conexoes(configuracao, quantas, this);
        // First every entry is measured, so that the bar shows the package's
        // bytes before any of them moves...
        mede(conexoes, tarefas, quantas);
        // ...then the files move, side by side where no entry waits for an
        // earlier one.
        std::vector<bool> entregues(tarefas.size(), false);
        // entregues marks the tasks already handed to a connection, so a running task is not
        // handed out a second time.
        conexoes.executa([&] { return proximaTarefa(tarefas, entregues); });
    } catch (const std::exception& e) {
        // Only setting the connections up can fail here; every entry not
        // done fails with it.
        for (const auto& t : tarefas)
            if (!t->concluida())
                cdArquivos[t->indice()].mensagem = mensagemDe(e);
        Log(mensagemDe(e));
    }
    // This runs after the catch as well, so entries failed by the connection setup still get their
    // ERROR status.
    anotaResultados(tarefas);
    m_tarefas = nullptr;
    m_emCurso.clear();
    processaEventos();
}

void Transferencia::mede(ConexoesFtp& conexoes, Tarefas& tarefas, int quantas) {
    // As many batches as there are connections, each one operation.
    std::vector<MedicaoFtp> medicoes;
    // For example, 2 tasks with 4 connections make 2 batches; sincroniza never calls this with no
    // tasks, so the division below never divides by zero.
    const size_t lotes = std::min(tarefas.size(), size_t(quantas));
    for (size_t l = 0; l < lotes; ++l) {
        std::vector<TarefaArquivo*> lote;
        // With 10 tasks and 3 batches the ranges are [0,3), [3,6) and [6,10): every task lands in
        // exactly one batch, and the last batch takes the remainder.
        for (size_t i = l * tarefas.size() / lotes; i < (l + 1) * tarefas.size() / lotes; ++i)
            lote.push_back(tarefas[i].get());
        medicoes.emplace_back(std::move(lote));
    }
    size_t medidas = 0;
    conexoes.executa(
        [&]() -> TarefaFtp* { return medidas < medicoes.size() ? &medicoes[medidas++] : nullptr; });
    // The vector is indexed by the entry's row, so entries outside this call stay at 0.
    std::vector<std::int64_t> previstos(cdArquivos.size(), 0);
    for (const auto& t : tarefas)
        previstos[size_t(t->indice())] = t->bytesPrevistos();
    preparaProgresso(previstos);
}

void Transferencia::anotaResultados(const Tarefas& tarefas) {
    for (const auto& t : tarefas) {
        RegistroArquivo& arquivo = cdArquivos[t->indice()];
        // A run with a failure keeps its log whatever salvarlog says.
        if (!t->ok())
            LogObrigatorio = true;
        arquivo.defineStatus(t->ok() ? QStringLiteral("OK") : QStringLiteral("ERROR"));
        // The reason is copied only from concluded tasks; otherwise the entry keeps whatever
        // message it had, such as the one set in sincroniza's catch.
        if (t->concluida())
            arquivo.mensagem = t->motivo();
        // Only downloads add to BytesRecebidos.
        if (const auto* download = dynamic_cast<const DownloadArquivo*>(t.get()))
            BytesRecebidos += download->bytesRecebidos();
    }
}

bool Transferencia::depende(const RegistroArquivo& depois, const RegistroArquivo& antes) {
    // Uploads keep their place in the package's order, and so does a file
    // that goes where an earlier one went.
    const QLatin1String download("DOWNLOAD");
    // The result is false only for two downloads to different places. For example, "A/./x.dll"
    // after "a/x.dll" cleans to "A/x.dll", compares equal ignoring case, and so waits; an upload
    // always waits on every earlier unfinished entry.
    return depois.acao != download || antes.acao != download ||
           QDir::cleanPath(depois.destino)
                   .compare(QDir::cleanPath(antes.destino), Qt::CaseInsensitive) == 0;
}

TarefaArquivo* Transferencia::proximaTarefa(Tarefas& tarefas, std::vector<bool>& entregues) {
    for (size_t i = 0; i < tarefas.size(); ++i) {
        // The scan always starts from the first task, so the earliest ready entry is handed out
        // first.
        if (entregues[i] || tarefas[i]->concluida())
            continue;
        bool espera = false;
        // An earlier task that has not been handed out yet also blocks a dependent later one, so
        // the package order is kept among dependent entries.
        for (size_t j = 0; j < i && !espera; ++j)
            espera =
                !tarefas[j]->concluida() && depende(tarefas[i]->arquivo(), tarefas[j]->arquivo());
        if (espera)
            continue;
        entregues[i] = true;
        // m_arquivo follows the most recently handed-out entry.
        m_arquivo = tarefas[i]->indice();
        mostraInicio(tarefas, *tarefas[i]);
        return tarefas[i].get();
    }
    // nullptr is returned both when every task has been handed out and when the remaining tasks
    // are all waiting on tasks still in flight.
    return nullptr;
}

void Transferencia::mostraInicio(const Tarefas& tarefas, const TarefaArquivo& tarefa) {
    const RegistroArquivo& arquivo = tarefa.arquivo();
    m_emCurso.push_back(&tarefa);
    mostraArquivos();
    defineRotulo(Rotulo::Destino, QStringLiteral("Destino: ") + arquivo.destino);
    // For example, with 3 packages at index 0 the label reads "Itens restantes: 2 pacotes". On the
    // last package it counts entries instead.
    const int pacotesDepois = int(cdPacotes.size()) - 1 - m_pacote;
    if (pacotesDepois > 0) {
        defineRotulo(Rotulo::Registros, QStringLiteral("Itens restantes: ") +
                                            QString::number(pacotesDepois) +
                                            QStringLiteral(" pacotes"));
    } else {
        // The entries after this one still to be done.
        const int depois = int(std::count_if(tarefas.begin(), tarefas.end(), [&](const auto& t) {
            // Entries later in the package that are not concluded are counted, including those
            // already running on other connections.
            return t->indice() > tarefa.indice() && !t->concluida();
        }));
        defineRotulo(Rotulo::Registros, QStringLiteral("Itens restantes: ") +
                                            QString::number(depois) +
                                            QStringLiteral(" arquivo(s)"));
    }
    processaEventos();
}

void Transferencia::mostraArquivos() {
    // The files in flight, with their sizes; the label keeps the last one
    // once none is.
    QStringList arquivos;
    for (const TarefaArquivo* t : m_emCurso)
        arquivos << t->arquivo().nome + QStringLiteral(" (") + QString::number(t->tamanhoKb()) +
                        QStringLiteral("Kb)");
    if (!arquivos.isEmpty())
        defineRotulo(Rotulo::Arquivo,
                     QStringLiteral("Arquivo: ") + arquivos.join(QStringLiteral(", ")));
}

void Transferencia::arquivoConcluido(int indice) {
    // The counter goes up even when no task list is set; mostraProgresso shows it as "n de total".
    ++m_concluidos;
    if (!m_tarefas)
        return;
    // Only a failure's reason is logged here; successes were already logged by fimArquivo.
    for (const auto& t : *m_tarefas)
        if (t->indice() == indice && !t->ok())
            Log(t->motivo());
    const qsizetype antes = m_emCurso.size();
    m_emCurso.removeIf([indice](const TarefaArquivo* t) { return t->indice() == indice; });
    // The label is refreshed only when a task actually left the in-flight list.
    if (m_emCurso.size() != antes)
        mostraArquivos();
    processaEventos();
}

void Transferencia::processaEventos() {
    if (painel)
        painel->processaEventos();
}

bool Transferencia::GeraRetorno() {
    const RegistroPacote& pacote = cdPacotes[m_pacote];
    bool gravado = false;
    try {
        // A missing folder is created. An empty setting throws, and the catch below turns that
        // into a false return, so the package is kept.
        if (PathRetorno.isEmpty() || !QFileInfo(nativo(PathRetorno)).isDir()) {
            Log(QStringLiteral("Criando diretório de retorno: [") + PathRetorno + QLatin1Char(']'));
            if (PathRetorno.isEmpty() || !QDir().mkpath(nativo(PathRetorno)))
                throw ErroAgente(QStringLiteral("Não foi possível criar o diretório [") +
                                 PathRetorno + QLatin1Char(']'));
        }
        Log(QStringLiteral("Criando arquivo de retorno: RETORNO") + pacote.nome);
        const QList<SecaoTrocada> trocadas =
            GravaRetorno(nativo(caminhoRetorno(PathRetorno, pacote.nome)), cdArquivos);
        // GravaRetorno returns the sections it had to store under another name; each one is logged
        // with both names.
        for (const SecaoTrocada& t : trocadas)
            Log(QStringLiteral("Nome inválido para uma seção do retorno: [") + t.chave +
                QStringLiteral("] gravado como [") + t.secao + QLatin1Char(']'));
        // This is set only after GravaRetorno returns, so any exception leaves it false.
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
    // The switch has no default case, so a value not listed would leave the title as "FTP | ".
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
    // The Pronto status is shown as "LENDO...".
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

void Transferencia::preparaProgresso(const std::vector<std::int64_t>& previstos) {
    m_previstos = previstos;
    m_movidos.assign(previstos.size(), 0);
    // For example, {100, 0, 300} gives a bar maximum of 400. A total of 0 makes percentual return
    // no digits.
    std::int64_t total = 0;
    for (const std::int64_t p : previstos)
        total += p;
    defineBarra(total, 0);
}

void Transferencia::inicioArquivo(int indice, ModoTrabalho modo) {
    const QString nome =
        indice >= 0 && indice < int(cdArquivos.size()) ? cdArquivos[indice].nome : QString();
    Log((modo == ModoTrabalho::Leitura ? QStringLiteral("Iniciando download: ")
                                       : QStringLiteral("Iniciando upload: ")) +
        nome);
}

// Rows outside the table are ignored.
void Transferencia::progressoArquivo(int indice, std::int64_t bytes) {
    if (indice < 0 || indice >= int(m_movidos.size()))
        return;
    // bytes is the entry's running total and replaces the old value rather than adding to it. The
    // bar is the sum over all entries: entry 0 at 100 and entry 2 at 150 give a position of 250.
    m_movidos[size_t(indice)] = bytes;
    std::int64_t movidos = 0;
    for (const std::int64_t m : m_movidos)
        movidos += m;
    // The maximum set by preparaProgresso is kept; only the position changes.
    defineBarra(m_maximo, movidos);
    mostraProgresso(indice);
    processaEventos();
}

void Transferencia::mostraProgresso(int indice) {
    const bool upload = cdArquivos[indice].acao == QLatin1String("UPLOAD");
    QString texto =
        upload ? QStringLiteral("Efetuando upload") : QStringLiteral("Efetuando download");
    texto += QStringLiteral(" - ") + percentual(m_posicao, m_maximo) + QLatin1Char('%');
    // With several entries the label counts the files done in place of
    // "concluído(s)": both would not fit the window's width.
    const int total = int(m_previstos.size());
    // total is every entry of the package, so the label reads, for example, "Efetuando download -
    // 40% - 2 de 5 arquivos".
    if (total > 1)
        texto += QStringLiteral(" - ") + QString::number(m_concluidos) + QStringLiteral(" de ") +
                 QString::number(total) + QStringLiteral(" arquivos");
    else
        texto += QStringLiteral(" concluído(s)");
    defineRotulo(Rotulo::Progresso, texto);
}

void Transferencia::fimArquivo(int indice, ModoTrabalho modo) {
    // This uses the same bounds check as inicioArquivo: an unknown row logs the message with no
    // name.
    const QString nome =
        indice >= 0 && indice < int(cdArquivos.size()) ? cdArquivos[indice].nome : QString();
    Log((modo == ModoTrabalho::Leitura ? QStringLiteral("Download finalizado: ")
                                       : QStringLiteral("Upload finalizado: ")) +
        nome);
}

void Transferencia::FTPConnected() {
    // Before the first package, m_pacote is -1, so the host is empty.
    const QString host =
        m_pacote >= 0 && m_pacote < int(cdPacotes.size()) ? cdPacotes[m_pacote].host : QString();
    Log(QStringLiteral("Conectado ao servidor: ") + host);
}

void Transferencia::FTPDisconnected() {
    Log(QStringLiteral("Desconectado do servidor"));
}

void Transferencia::FTPOcioso() {
    // This keeps the window responsive while the connections wait.
    processaEventos();
}

} // namespace tavik::agente
