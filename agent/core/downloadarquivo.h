#pragma once

#include "assinatura.h"
#include "parcial.h"
#include "resumoparalelo.h"
#include "tarefaarquivo.h"

#include <QElapsedTimer>
#include <optional>
#include <vector>

namespace tavik::agente {

// A download of at least this size keeps its part when it breaks off, for
// the next run to resume; smaller ones simply start over.
inline constexpr std::int64_t TamanhoMinimoRetomada = 1024 * 1024;
// While a resumable download runs, what has arrived is synced to disk and
// noted as safe at every such step, or once this long has passed since the
// last note (whichever comes first), so that a power cut or a kill costs the
// next run a few seconds of transfer, not the whole file.
inline constexpr std::int64_t IntervaloConfirmacao = 64 * 1024 * 1024;
inline constexpr std::int64_t IntervaloConfirmacaoMs = 2000;
// A resume first asks for this many bytes before the resume point again and
// compares them with the part's: a file rebuilt with the same size and time
// differs there, and the download starts over instead of resuming into a mix
// of two builds.
inline constexpr std::int64_t SobreposicaoRetomada = 4096;
// Every such step of a download is handed to the disk at once, so that it is
// written while the rest arrives rather than all at the final sync.
inline constexpr std::int64_t IntervaloAdiantamento = 4 * 1024 * 1024;

// What every download of a run follows: the shop's settings and the
// package's server.
struct RegrasDownload {
    QString host; // the package's, for the description of a kept part
    // With exigeAssinatura a download takes its destination's place only
    // when one of these keys signed it ("<origem>.minisig" on the server).
    bool exigeAssinatura = false;
    std::vector<ChavePublica> chaves;
    // Whether minisign's legacy form is accepted too (see ParametrosAgente).
    bool aceitaLegada = false;
    int manterBackups = 3;
    int limiteSemDados = 60;
};

// One file's download, from its signature to its place: the signature
// comes first over the same connection, the bytes arrive beside the
// destination as a part that a later run may resume (see parcial.h), a
// digest of them is computed as they arrive, and only a complete, synced
// and (when asked) vendor-signed file takes the destination's place, the
// old one kept as a backup.
class DownloadArquivo : public TarefaArquivo {
public:
    DownloadArquivo(int indice, const RegistroArquivo& arquivo, AcompanhaArquivo& acompanha,
                    const RegrasDownload& regras, SobrasAntigas& sobras);
    ~DownloadArquivo() override;

    // Bytes that came over the network for this file (a resumed part
    // counts only what was fetched).
    std::int64_t bytesRecebidos() const { return recebidosRede; }

protected:
    bool transfere(ConexaoFtp& conexao) override;
    void transferiu(ConexaoFtp& conexao, int codigo) override;
    ModoTrabalho modo() const override { return ModoTrabalho::Leitura; }

private:
    enum class Etapa { Destino, Assinatura, Dados, Recebendo, Fim };
    struct AssinaturaConferida {
        AssinaturaMinisign assinatura;
        ChavePublica chave;
    };

    void preparaDestino();
    void confereAssinatura(ConexaoFtp& conexao, int codigo);
    void abreParte();
    void leParteRecebida();
    void recomeca(const QString& motivo);
    void pedeDados(ConexaoFtp& conexao);
    bool trecho(std::int64_t gravados);
    void recebeu(ConexaoFtp& conexao, int codigo);
    void guardaOuDescartaParte();
    void descartaParte();
    void verificaAssinatura();
    void poeNoLugar();
    void removeBackupsExcedentes();
    bool anota(std::int64_t confirmado);

    const RegrasDownload& regras;
    SobrasAntigas& sobras;
    Etapa etapa = Etapa::Destino;
    QString pasta;
    QString pastaNativa;
    QString nomeArquivo;
    QString destino;
    QString caminhoDados;
    QString caminhoInfo;
    InfoParcial info;
    bool retomavel = false;
    std::int64_t inicio = 0;
    std::int64_t confirmado = 0;
    std::int64_t adiantado = 0;
    std::int64_t recebidosRede = 0;
    QFile dados;
    // The part's last bytes before the resume point, asked for again and
    // compared (see SobreposicaoRetomada).
    QByteArray sobreposicao;
    QElapsedTimer desdeConfirmacao;
    std::optional<AssinaturaConferida> assinatura;
    std::optional<ResumoEmParalelo> resumo;
};

} // namespace tavik::agente
