#include "pe/leitorpe.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace tavik::pe {

namespace {

// The Windows loader refuses images with more sections than this.
constexpr std::uint32_t kMaxSecoes = 96;
// Entries looked at in one resource directory; the rest are ignored.
constexpr std::uint32_t kMaxEntradas = 4096;
static_assert(16 + kMaxEntradas * 8 <= kMaiorLeitura);
static_assert(kMaxSecoes * 40 <= kMaiorLeitura);

constexpr std::uint32_t kDiretorioRecursos = 2; // index in the data directories
constexpr std::uint32_t kTipoVersao = 16;       // RT_VERSION
constexpr std::uint32_t kIdVersao = 1;          // VS_VERSION_INFO
constexpr std::uint32_t kBitAlto = 0x80000000u; // name is a string / entry is a directory
constexpr std::uint32_t kAssinaturaFixa = 0xFEEF04BDu;

// VS_VERSIONINFO: wLength, wValueLength, wType, the key L"VS_VERSION_INFO"
// with its terminating zero (16 UTF-16 units), padding to 32 bits, then
// VS_FIXEDFILEINFO (13 DWORDs).
constexpr std::size_t kCabecalhoVersao = 6;
constexpr std::size_t kInicioFixa = (kCabecalhoVersao + 16 * 2 + 3) & ~std::size_t{3}; // 40
constexpr std::size_t kTamanhoFixa = 13 * 4;
constexpr std::size_t kTamanhoBlocoVersao = kInicioFixa + kTamanhoFixa; // 92

std::uint16_t u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// True when [posicao, posicao + tamanho) lies inside [0, total).
bool cabe(std::uint64_t posicao, std::uint64_t tamanho, std::uint64_t total) {
    return posicao <= total && tamanho <= total - posicao;
}

class LeitorMemoria final : public Leitor {
public:
    LeitorMemoria(const unsigned char* dados, std::size_t tamanho)
        : dados_(dados), tamanho_(dados ? tamanho : 0) {}

    std::uint64_t tamanhoTotal() const override { return tamanho_; }

    bool le(std::uint64_t posicao, std::size_t tamanho, unsigned char* destino) override {
        if (tamanho > kMaiorLeitura || !cabe(posicao, tamanho, tamanho_))
            return false;
        if (tamanho > 0)
            std::copy_n(dados_ + posicao, tamanho, destino);
        return true;
    }

private:
    const unsigned char* dados_;
    std::uint64_t tamanho_;
};

class LeitorArquivo final : public Leitor {
public:
    LeitorArquivo(std::ifstream& arquivo, std::uint64_t tamanho)
        : arquivo_(arquivo), tamanho_(tamanho) {}

    std::uint64_t tamanhoTotal() const override { return tamanho_; }

    bool le(std::uint64_t posicao, std::size_t tamanho, unsigned char* destino) override {
        if (tamanho > kMaiorLeitura || !cabe(posicao, tamanho, tamanho_))
            return false;
        if (tamanho == 0)
            return true;
        arquivo_.clear();
        arquivo_.seekg(static_cast<std::streamoff>(posicao), std::ios::beg);
        if (!arquivo_)
            return false;
        arquivo_.read(reinterpret_cast<char*>(destino), static_cast<std::streamsize>(tamanho));
        return arquivo_.gcount() == static_cast<std::streamsize>(tamanho);
    }

private:
    std::ifstream& arquivo_;
    std::uint64_t tamanho_;
};

// A stretch of the source, [inicio, inicio + tamanho), that reads stay inside.
struct Regiao {
    std::uint64_t inicio = 0;
    std::uint64_t tamanho = 0;
};

bool leEm(Leitor& leitor, const Regiao& regiao, std::uint64_t deslocamento, std::size_t tamanho,
          unsigned char* destino) {
    if (!cabe(deslocamento, tamanho, regiao.tamanho))
        return false;
    return leitor.le(regiao.inicio + deslocamento, tamanho, destino);
}

struct Secao {
    std::uint32_t enderecoVirtual = 0;
    std::uint32_t tamanhoBruto = 0;
    std::uint32_t ponteiroBruto = 0;
};

// The file bytes behind a relative virtual address: from there to the end of
// the raw data of the section that holds it.
std::optional<Regiao> mapeia(const std::vector<Secao>& secoes, std::uint32_t rva) {
    for (const Secao& s : secoes) {
        if (rva < s.enderecoVirtual)
            continue;
        const std::uint64_t dentro = std::uint64_t{rva} - s.enderecoVirtual;
        if (dentro >= s.tamanhoBruto)
            continue;
        return Regiao{std::uint64_t{s.ponteiroBruto} + dentro, s.tamanhoBruto - dentro};
    }
    return std::nullopt;
}

struct Entrada {
    std::uint32_t nome = 0;
    std::uint32_t dado = 0;
    bool nomeTexto() const { return (nome & kBitAlto) != 0; }
    bool subdiretorio() const { return (dado & kBitAlto) != 0; }
    std::uint32_t deslocamento() const { return dado & ~kBitAlto; }
};

// The entries of the resource directory at `deslocamento` in the resource
// region (at most kMaxEntradas of them).
std::optional<std::vector<Entrada>> leDiretorio(Leitor& leitor, const Regiao& recursos,
                                                std::uint32_t deslocamento) {
    std::array<unsigned char, 16> cabecalho{};
    if (!leEm(leitor, recursos, deslocamento, cabecalho.size(), cabecalho.data()))
        return std::nullopt;
    const std::uint32_t total = std::uint32_t{u16(&cabecalho[12])} + u16(&cabecalho[14]);
    const std::uint32_t quantas = std::min(total, kMaxEntradas);
    std::vector<unsigned char> bruto(std::size_t{quantas} * 8);
    if (!leEm(leitor, recursos, std::uint64_t{deslocamento} + 16, bruto.size(), bruto.data()))
        return std::nullopt;
    std::vector<Entrada> entradas(quantas);
    for (std::uint32_t i = 0; i < quantas; ++i)
        entradas[i] = Entrada{u32(&bruto[i * 8]), u32(&bruto[i * 8 + 4])};
    return entradas;
}

// The subdirectory that `entrada` leads to, or nothing when it leads to data.
std::optional<std::vector<Entrada>> desce(Leitor& leitor, const Regiao& recursos,
                                          const Entrada& entrada) {
    if (!entrada.subdiretorio())
        return std::nullopt;
    return leDiretorio(leitor, recursos, entrada.deslocamento());
}

std::string formata(std::uint32_t ms, std::uint32_t ls) {
    char texto[48];
    std::snprintf(texto, sizeof texto, "%u.%u.%u.%u", unsigned{ms >> 16}, unsigned{ms & 0xFFFFu},
                  unsigned{ls >> 16}, unsigned{ls & 0xFFFFu});
    return texto;
}

} // namespace

std::string versaoDoLeitor(Leitor& leitor) {
    const std::uint64_t tamanhoArquivo = leitor.tamanhoTotal();

    // DOS header.
    std::array<unsigned char, 64> dos{};
    if (!leitor.le(0, dos.size(), dos.data()) || dos[0] != 'M' || dos[1] != 'Z')
        return {};
    const std::uint64_t inicioPe = u32(&dos[0x3C]);

    // "PE\0\0" and the COFF file header.
    std::array<unsigned char, 24> coff{};
    if (!leitor.le(inicioPe, coff.size(), coff.data()) || coff[0] != 'P' || coff[1] != 'E' ||
        coff[2] != 0 || coff[3] != 0)
        return {};
    const std::uint32_t numeroSecoes = u16(&coff[4 + 2]);
    const std::uint32_t tamanhoOpcional = u16(&coff[4 + 16]);
    if (numeroSecoes == 0 || numeroSecoes > kMaxSecoes)
        return {};

    // Optional header, as far as the resource data directory.
    const std::uint64_t inicioOpcional = inicioPe + coff.size();
    std::array<unsigned char, 2> magico{};
    if (tamanhoOpcional < magico.size() || !leitor.le(inicioOpcional, 2, magico.data()))
        return {};
    std::size_t posQuantasDiretorios = 0;
    std::size_t posDiretorios = 0;
    switch (u16(magico.data())) {
    case 0x10b: // PE32
        posQuantasDiretorios = 92;
        posDiretorios = 96;
        break;
    case 0x20b: // PE32+
        posQuantasDiretorios = 108;
        posDiretorios = 112;
        break;
    default:
        return {};
    }
    const std::size_t fimDiretorioRecursos = posDiretorios + (kDiretorioRecursos + 1) * 8;
    if (tamanhoOpcional < fimDiretorioRecursos)
        return {};
    std::array<unsigned char, 136> opcional{};
    static_assert(opcional.size() >= 112 + (kDiretorioRecursos + 1) * 8);
    if (!leitor.le(inicioOpcional, fimDiretorioRecursos, opcional.data()))
        return {};
    if (u32(&opcional[posQuantasDiretorios]) <= kDiretorioRecursos)
        return {};
    const std::uint32_t rvaRecursos = u32(&opcional[posDiretorios + kDiretorioRecursos * 8]);
    if (rvaRecursos == 0)
        return {};

    // Section table. Like the Windows loader, refuse an image whose sections'
    // raw data run past the end of the file.
    std::vector<unsigned char> tabela(std::size_t{numeroSecoes} * 40);
    if (!leitor.le(inicioOpcional + tamanhoOpcional, tabela.size(), tabela.data()))
        return {};
    std::vector<Secao> secoes;
    secoes.reserve(numeroSecoes);
    for (std::uint32_t i = 0; i < numeroSecoes; ++i) {
        const unsigned char* c = &tabela[std::size_t{i} * 40];
        Secao s{u32(c + 12), u32(c + 16), u32(c + 20)};
        if (s.tamanhoBruto != 0 && !cabe(s.ponteiroBruto, s.tamanhoBruto, tamanhoArquivo))
            return {};
        secoes.push_back(s);
    }

    // Resource tree: type RT_VERSION, then the name VS_VERSION_INFO (or the
    // first name when there is none with that id), then the first language.
    // Exactly three levels are walked, so a subdirectory offset that points
    // back up the tree ends at a directory where a data entry must be.
    const std::optional<Regiao> recursos = mapeia(secoes, rvaRecursos);
    if (!recursos)
        return {};
    const auto tipos = leDiretorio(leitor, *recursos, 0);
    if (!tipos)
        return {};
    const auto tipo = std::find_if(tipos->begin(), tipos->end(), [](const Entrada& e) {
        return !e.nomeTexto() && e.nome == kTipoVersao;
    });
    if (tipo == tipos->end())
        return {};
    const auto nomes = desce(leitor, *recursos, *tipo);
    if (!nomes || nomes->empty())
        return {};
    auto nome = std::find_if(nomes->begin(), nomes->end(), [](const Entrada& e) {
        return !e.nomeTexto() && e.nome == kIdVersao;
    });
    if (nome == nomes->end())
        nome = nomes->begin();
    const auto idiomas = desce(leitor, *recursos, *nome);
    if (!idiomas || idiomas->empty())
        return {};
    const Entrada& idioma = idiomas->front();
    if (idioma.subdiretorio())
        return {};

    // Resource data entry: the RVA and size of the version information.
    std::array<unsigned char, 16> dado{};
    if (!leEm(leitor, *recursos, idioma.deslocamento(), dado.size(), dado.data()))
        return {};
    const std::uint32_t rvaVersao = u32(&dado[0]);
    const std::uint32_t tamanhoVersao = u32(&dado[4]);
    const std::optional<Regiao> versao = mapeia(secoes, rvaVersao);
    if (!versao || tamanhoVersao < kTamanhoBlocoVersao || tamanhoVersao > versao->tamanho)
        return {};

    // VS_VERSIONINFO and its VS_FIXEDFILEINFO.
    std::array<unsigned char, kTamanhoBlocoVersao> bloco{};
    if (!leEm(leitor, *versao, 0, bloco.size(), bloco.data()))
        return {};
    const std::uint16_t comprimento = u16(&bloco[0]);
    const std::uint16_t comprimentoValor = u16(&bloco[2]);
    if (comprimento < kTamanhoBlocoVersao || comprimentoValor < kTamanhoFixa)
        return {};
    static constexpr char kChave[] = "VS_VERSION_INFO";
    for (std::size_t i = 0; i < sizeof kChave; ++i) { // the terminating zero too
        if (u16(&bloco[kCabecalhoVersao + i * 2]) != static_cast<unsigned char>(kChave[i]))
            return {};
    }
    const unsigned char* fixa = &bloco[kInicioFixa];
    if (u32(fixa) != kAssinaturaFixa)
        return {};
    return formata(u32(fixa + 8), u32(fixa + 12));
}

std::string versaoDoBuffer(const unsigned char* dados, std::size_t tamanho) {
    LeitorMemoria leitor(dados, tamanho);
    return versaoDoLeitor(leitor);
}

std::string versaoDoArquivo(const std::string& caminhoNativo) {
    if (caminhoNativo.empty())
        return {};
    const std::filesystem::path caminho(caminhoNativo);
    std::error_code erro;
    // Only regular files: opening a FIFO or a device could block or never end.
    if (!std::filesystem::is_regular_file(caminho, erro))
        return {};
    const std::uintmax_t tamanho = std::filesystem::file_size(caminho, erro);
    if (erro)
        return {};
    std::ifstream arquivo(caminho, std::ios::binary);
    if (!arquivo)
        return {};
    LeitorArquivo leitor(arquivo, tamanho);
    return versaoDoLeitor(leitor);
}

} // namespace tavik::pe
