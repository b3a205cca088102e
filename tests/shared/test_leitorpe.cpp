// The PE version reader: versions of built images, files that are not PE
// images, truncated and hostile images, and seeded random mutations (run
// under AddressSanitizer and UBSan in CI, which turn any out-of-bounds read
// into a failure).

#include "pe/leitorpe.h"
#include "pe_construtor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tavik::pe::versaoDoArquivo;
using tavik::pe::versaoDoBuffer;
using namespace tavik::teste;

namespace {

// Passes a byte vector to versaoDoBuffer as pointer and length, so each test compares plain
// strings; an empty string is the reader's answer for "no version".
std::string versao(const Bytes& b) {
    return versaoDoBuffer(b.data(), b.size());
}

// "a.b.c.d", each part a decimal number from 0 to 65535 without leading zeros.
bool versaoBemFormada(const std::string& s) {
    int partes = 0;
    std::size_t i = 0;
    while (true) {
        const std::size_t inicio = i;
        unsigned long valor = 0;
        // The digit loop stops after six digits, so valor never overflows. A run of six or more
        // digits is still rejected by the check below: "123456" reads six digits, digitos is 6,
        // and the function returns false.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - inicio < 6)
            valor = valor * 10 + static_cast<unsigned long>(s[i++] - '0');
        const std::size_t digitos = i - inicio;
        // Rejects an empty part (as in "1..2" or a trailing dot), more than five digits, a value
        // above 65535 such as "65536", and a multi-digit part with a leading zero such as "007". A
        // lone "0" passes.
        if (digitos == 0 || digitos > 5 || valor > 65535 || (digitos > 1 && s[inicio] == '0'))
            return false;
        ++partes;
        if (i == s.size())
            return partes == 4;
        // A part must be followed by a dot, and a fifth part is refused: in "1.2.3.4.5" partes is
        // 4 when the dot after the 4 is seen, so the function returns false.
        if (s[i] != '.' || partes == 4)
            return false;
        ++i;
    }
}

// Owns a uniquely named directory under the system temp path and removes it with all its contents
// when destroyed. Copying is deleted, so two objects never remove the same directory.
class PastaTemporaria {
public:
    PastaTemporaria() {
        // The name joins a random_device value with a process-wide atomic counter. Objects made in
        // one process never share a name even if random_device repeats a value, and separate
        // processes are unlikely to clash.
        static std::atomic<unsigned> contador{0};
        std::random_device aleatorio;
        caminho_ = fs::temp_directory_path() / ("tavik_leitorpe_" + std::to_string(aleatorio()) +
                                                "_" + std::to_string(contador++));
        fs::create_directories(caminho_);
    }
    ~PastaTemporaria() {
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        std::error_code erro;
        fs::remove_all(caminho_, erro);
    }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;

    // Writes the bytes to a file of that name in the directory and returns its path. A failed
    // write is recorded as a non-fatal test failure, and the path is still returned.
    std::string escreve(const std::string& nome, const Bytes& dados) const {
        const fs::path arquivo = caminho_ / nome;
        // A new file rather than a truncated one: ext4 flushes a file that
        // was truncated and written again when it is closed, which is slow.
        std::error_code erro;
        // The error is ignored because the file usually does not exist yet.
        fs::remove(arquivo, erro);
        std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
        saida.write(reinterpret_cast<const char*>(dados.data()),
                    static_cast<std::streamsize>(dados.size()));
        saida.close();
        // close flushes the stream first, so good() here also covers the bytes that reached the
        // file.
        EXPECT_TRUE(saida.good()) << arquivo;
        return arquivo.string();
    }

    fs::path caminho() const { return caminho_; }

private:
    fs::path caminho_;
};

// A reader over memory that records what the parser asks of it.
class LeitorContador final : public tavik::pe::Leitor {
public:
    // Keeps a reference to the bytes, not a copy, so the vector must outlive the reader.
    explicit LeitorContador(const Bytes& b) : b_(b) {}
    std::uint64_t tamanhoTotal() const override { return b_.size(); }
    // The call count and the largest size are recorded before the bounds check, so refused
    // requests count too. The check tests posicao against the size first and then compares tamanho
    // with size minus posicao. That way posicao + tamanho is never computed, so it cannot wrap
    // around.
    bool le(std::uint64_t posicao, std::size_t tamanho, unsigned char* destino) override {
        ++leituras;
        maiorLeitura = std::max(maiorLeitura, tamanho);
        if (tamanho > tavik::pe::kMaiorLeitura || posicao > b_.size() ||
            tamanho > b_.size() - posicao)
            return false;
        // totalLido grows only for reads that succeed.
        totalLido += tamanho;
        std::copy_n(b_.data() + posicao, tamanho, destino);
        return true;
    }
    std::size_t leituras = 0;
    std::size_t maiorLeitura = 0;
    std::size_t totalLido = 0;

private:
    const Bytes& b_;
};

// Builds options for construirPe with only the image kind and the file version set; every other
// field keeps the default of OpcoesPe.
OpcoesPe opcoes(bool pe32mais, Versao4 v = {1, 0, 0, 1}) {
    OpcoesPe o;
    o.pe32mais = pe32mais;
    o.versao = v;
    return o;
}

// Versions written into built images. They include all zeros and the 65535 maximum in every part,
// the same bounds versaoBemFormada accepts.
const std::vector<Versao4> kVersoes = {
    {2, 1, 0, 57},
    {1, 0, 0, 10},
    {1, 0, 0, 28},
    {0, 0, 0, 0},
    {1, 2, 3, 4},
    {10, 0, 300, 4000},
    {65535, 65535, 65535, 65535},
    {65535, 0, 1, 65534},
};

} // namespace

// Each test gets a fresh temporary directory through pasta, which is removed when the test ends.
class LeitorPe : public ::testing::Test {
protected:
    PastaTemporaria pasta;
};

// ---- well-formed images ----------------------------------------------------

TEST_F(LeitorPe, LeVersaoDePe32EPe32Mais) {
    // Every version is read from memory and from a file, so both entry points must agree for both
    // image kinds.
    for (bool pe32mais : {false, true}) {
        for (const Versao4& v : kVersoes) {
            SCOPED_TRACE(texto(v) + (pe32mais ? " PE32+" : " PE32"));
            const ImagemPe img = construirPe(opcoes(pe32mais, v));
            EXPECT_EQ(versao(img.bytes), texto(v));
            EXPECT_EQ(versaoDoArquivo(pasta.escreve("modulo.exe", img.bytes)), texto(v));
        }
    }
    // Literal expected strings make sure texto and the reader are not both producing a wrong
    // format.
    EXPECT_EQ(versao(construirPe(opcoes(false, {2, 1, 0, 57})).bytes), "2.1.0.57");
    EXPECT_EQ(versao(construirPe(opcoes(true, {1, 0, 0, 10})).bytes), "1.0.0.10");
}

TEST_F(LeitorPe, UsaAVersaoDoArquivoENaoADoProduto) {
    // The product version differs from the file version here, so the expected string shows which
    // of the two the reader returns.
    OpcoesPe o = opcoes(false, {3, 4, 5, 6});
    o.versaoProduto = {9, 9, 9, 9};
    EXPECT_EQ(versao(construirPe(o).bytes), "3.4.5.6");
}

// Resource types are placed ahead of the version type in the root directory, so the reader must
// search the entries and not just take the first one.
TEST_F(LeitorPe, OutrosTiposDeRecursoAntesDaVersao) {
    for (bool pe32mais : {false, true}) {
        OpcoesPe o = opcoes(pe32mais, {4, 3, 2, 1});
        o.outrosTiposAntes = true;
        EXPECT_EQ(versao(construirPe(o).bytes), "4.3.2.1");
    }
}

TEST_F(LeitorPe, VariosIdiomasUsaOPrimeiro) {
    // Three languages sit under the version name; the expected string is the version the image was
    // built with.
    OpcoesPe o = opcoes(false, {1, 0, 0, 28});
    o.idiomas = {0x0409, 0x0416, 0x0C0A};
    const ImagemPe img = construirPe(o);
    EXPECT_EQ(versao(img.bytes), "1.0.0.28");
}

TEST_F(LeitorPe, VariosNomesUsaOIdDaInformacaoDeVersao) {
    // A string-named entry (listed first) and the id 2 hold 8.8.8.8; the
    // system reads the entry with id 1 (VS_VERSION_INFO).
    OpcoesPe o = opcoes(true, {2, 0, 0, 5});
    // The extra names, the extra types and a reversed language order together stop the reader from
    // finding the entry by position alone.
    o.nomesExtras = true;
    o.outrosTiposAntes = true;
    o.idiomas = {0x0416, 0x0409};
    EXPECT_EQ(versao(construirPe(o).bytes), "2.0.0.5");
}

TEST_F(LeitorPe, SemId1UsaOPrimeiroNome) {
    // poe32 overwrites the id of the only name entry with 7. With no id 1 left, the version must
    // still be found through that entry.
    ImagemPe img = construirPe(opcoes(false, {5, 6, 7, 8}));
    poe32(img.bytes, img.posEntradaNome, 7);
    EXPECT_EQ(versao(img.bytes), "5.6.7.8");
}

TEST_F(LeitorPe, SemSecaoDeCodigo) {
    OpcoesPe o = opcoes(true, {6, 0, 0, 1});
    // Without a code section, the resource section is the only section, so address translation
    // must not depend on a code section being present.
    o.secaoCodigo = false;
    EXPECT_EQ(versao(construirPe(o).bytes), "6.0.0.1");
}

TEST_F(LeitorPe, DadosAposAsSecoesNaoAtrapalham) {
    ImagemPe img = construirPe(opcoes(false, {1, 0, 0, 3}));
    // 4096 bytes of 0xAB follow the last section and lie outside every section's raw data.
    img.bytes.insert(img.bytes.end(), 4096, 0xAB); // an overlay, like a signature
    EXPECT_EQ(versao(img.bytes), "1.0.0.3");
}

// ---- no version ------------------------------------------------------------

TEST_F(LeitorPe, SemRecursoDeVersaoDaVazio) {
    // For each image kind, four images must give an empty string: one without a version resource,
    // the same with other types ahead of it, that image again read from a file, and one with no
    // resource section at all.
    for (bool pe32mais : {false, true}) {
        OpcoesPe o = opcoes(pe32mais);
        o.comVersao = false;
        EXPECT_EQ(versao(construirPe(o).bytes), "");
        o.outrosTiposAntes = true;
        EXPECT_EQ(versao(construirPe(o).bytes), "");
        EXPECT_EQ(versaoDoArquivo(pasta.escreve("sem.exe", construirPe(o).bytes)), "");

        OpcoesPe semSecao = opcoes(pe32mais);
        semSecao.semSecaoRecursos = true;
        EXPECT_EQ(versao(construirPe(semSecao).bytes), "");
    }
}

TEST_F(LeitorPe, ArquivosQueNaoSaoPe) {
    // A missing path, an empty path and a directory must all give an empty string rather than an
    // error.
    EXPECT_EQ(versaoDoArquivo((pasta.caminho() / "nao_existe.exe").string()), "");
    EXPECT_EQ(versaoDoArquivo(""), "");
    EXPECT_EQ(versaoDoArquivo(pasta.caminho().string()), ""); // a folder

    // Text that contains "MZ" somewhere other than offset 0.
    const std::string texto = "[Geral]\r\nTerminal=CAIXA01\r\nMZ sem cabecalho\r\n";
    EXPECT_EQ(versaoDoArquivo(pasta.escreve("config.ini", Bytes(texto.begin(), texto.end()))), "");
    EXPECT_EQ(versaoDoArquivo(pasta.escreve("vazio.exe", {})), "");

    // A 512-byte buffer of zeros that starts with the ELF magic bytes.
    Bytes elf(512, 0);
    elf[0] = 0x7F;
    elf[1] = 'E';
    elf[2] = 'L';
    elf[3] = 'F';
    EXPECT_EQ(versaoDoArquivo(pasta.escreve("programa", elf)), "");
    EXPECT_EQ(versao(elf), "");

    EXPECT_EQ(versao({'M', 'Z'}), "");
    // A null pointer with a non-zero length must also give an empty string.
    EXPECT_EQ(versaoDoBuffer(nullptr, 0), "");
    EXPECT_EQ(versaoDoBuffer(nullptr, 1000), "");
    EXPECT_EQ(versao({}), "");
}

// ---- truncated and hostile images ------------------------------------------

TEST_F(LeitorPe, TruncadoEmQualquerComprimentoDaVazio) {
    for (bool pe32mais : {false, true}) {
        OpcoesPe o = opcoes(pe32mais, {2, 1, 0, 57});
        o.outrosTiposAntes = true;
        const ImagemPe img = construirPe(o);
        ASSERT_EQ(versao(img.bytes), "2.1.0.57");
        for (std::size_t n = 0; n < img.bytes.size(); ++n) {
            // Each prefix gets its own exact-size allocation, so that ASan
            // sees any read past its end.
            const Bytes prefixo(img.bytes.begin(),
                                img.bytes.begin() + static_cast<std::ptrdiff_t>(n));
            ASSERT_EQ(versao(prefixo), "") << "length " << n;
            // A file per length is slow, so the file path is checked on every seventh length and
            // on the longest prefix, which is one byte short.
            if (n % 7 == 0 || n + 1 == img.bytes.size()) {
                ASSERT_EQ(versaoDoArquivo(pasta.escreve("t.exe", prefixo)), "") << "length " << n;
            }
        }
    }
}

TEST_F(LeitorPe, LacoNaArvoreDeRecursos) {
    const ImagemPe img = construirPe(opcoes(false, {1, 2, 3, 4}));
    ASSERT_EQ(versao(img.bytes), "1.2.3.4");
    // Turns a file offset into a subdirectory reference: the high bit marks a directory and the
    // rest is the offset from the start of the resource data. Example: a directory at posRecursos
    // + 0x18 gives 0x80000018.
    const auto raiz = [&](std::size_t pos) {
        return 0x80000000u | static_cast<std::uint32_t>(pos - img.posRecursos);
    };
    {
        Bytes b = img.bytes; // RT_VERSION leads back to the root
        // Each block patches a fresh copy so that one entry points back to the root or to its own
        // directory. The reader must notice the cycle and give up, rather than recurse or loop
        // forever.
        poe32(b, img.posEntradaTipoVersao + 4, raiz(img.posRecursos));
        EXPECT_EQ(versao(b), "");
    }
    {
        Bytes b = img.bytes; // the name leads back to the root
        poe32(b, img.posEntradaNome + 4, raiz(img.posRecursos));
        EXPECT_EQ(versao(b), "");
    }
    {
        Bytes b = img.bytes; // the name leads to its own directory
        poe32(b, img.posEntradaNome + 4, raiz(img.posDiretorioNomes));
        EXPECT_EQ(versao(b), "");
    }
    {
        Bytes b = img.bytes; // the language leads to its own directory
        poe32(b, img.posEntradaIdioma + 4, raiz(img.posDiretorioIdiomas));
        EXPECT_EQ(versao(b), "");
    }
}

// Offset 0x3C holds e_lfanew. The values point at the end of the file, just short of it, near or
// at 4 GiB, at the top-bit boundary, or into the DOS header itself (0 and 2), and every one must
// give an empty string.
TEST_F(LeitorPe, ELfanewForaDoArquivo) {
    const ImagemPe img = construirPe();
    const auto tamanho = static_cast<std::uint32_t>(img.bytes.size());
    for (std::uint32_t v :
         {tamanho, tamanho - 2, tamanho - 23, 0xFFFFFFFFu, 0xFFFFFFF0u, 0x80000000u, 0u, 2u}) {
        Bytes b = img.bytes;
        poe32(b, 0x3C, v);
        EXPECT_EQ(versao(b), "") << v;
        EXPECT_EQ(versaoDoArquivo(pasta.escreve("lfanew.exe", b)), "") << v;
    }
}

TEST_F(LeitorPe, SecaoAlemDoFimDoArquivo) {
    OpcoesPe o;
    const ImagemPe img = construirPe(o);
    // In a section header, offset 16 is the raw data size and offset 20 is the raw data pointer.
    // The cases push the resource section's data past the end of the file or make it wrap near 4
    // GiB, and they also move the code section out of range.
    const std::size_t rsrc = img.posSecaoRecursos;
    const std::size_t texto = img.posTabelaSecoes; // .text comes first
    const auto tamanho = static_cast<std::uint32_t>(img.bytes.size());
    struct Caso {
        std::size_t pos;
        std::uint32_t valor;
    };
    for (const Caso& c :
         {Caso{rsrc + 20, tamanho}, Caso{rsrc + 20, 0xFFFFFE00u}, Caso{rsrc + 20, 0xFFFFFFFFu},
          Caso{rsrc + 16, 0xFFFFFFFFu}, Caso{rsrc + 16, 0x80000000u},
          Caso{texto + 20, tamanho + 0x200}, Caso{texto + 16, 0xFFFFF000u}}) {
        Bytes b = img.bytes;
        poe32(b, c.pos, c.valor);
        EXPECT_EQ(versao(b), "") << c.pos << " " << c.valor;
        EXPECT_EQ(versaoDoArquivo(pasta.escreve("secao.exe", b)), "");
    }
}

TEST_F(LeitorPe, NumeroDeSecoesAbsurdo) {
    const ImagemPe img = construirPe();
    // posCoff + 2 is the section count in the COFF header; zero and the large counts all must give
    // an empty string.
    for (std::uint32_t n : {0xFFFFu, 0x8000u, 97u, 0u}) {
        Bytes b = img.bytes;
        poe16(b, img.posCoff + 2, n);
        EXPECT_EQ(versao(b), "") << n;
        EXPECT_EQ(versaoDoArquivo(pasta.escreve("secoes.exe", b)), "") << n;
    }
}

TEST_F(LeitorPe, AssinaturaDaInformacaoFixaErrada) {
    OpcoesPe o;
    // The fixed-info signature is replaced, in both image kinds, and then the top byte of a
    // correct signature is zeroed.
    o.assinatura = 0xFEEF04BCu;
    EXPECT_EQ(versao(construirPe(o).bytes), "");
    o.pe32mais = true;
    EXPECT_EQ(versao(construirPe(o).bytes), "");

    ImagemPe img = construirPe();
    img.bytes[img.posFixa + 3] = 0x00;
    EXPECT_EQ(versao(img.bytes), "");
}

TEST_F(LeitorPe, CabecalhosHostis) {
    for (bool pe32mais : {false, true}) {
        const ImagemPe img = construirPe(opcoes(pe32mais, {7, 0, 0, 7}));
        ASSERT_EQ(versao(img.bytes), "7.0.0.7");
        // The data-directory count lies just before the directory array. The resource directory is
        // entry 2, and each entry takes 8 bytes, so stepping back 2 * 8 + 4 bytes lands on the
        // count. Setting it to 2 leaves no resource directory.
        const std::size_t quantasDiretorios = img.posDiretorioRecursos - 2 * 8 - 4;
        struct Caso {
            const char* nome;
            std::function<void(Bytes&)> muda;
        };
        const std::vector<Caso> casos = {
            {"PE signature", [&](Bytes& b) { b[img.posCoff - 2] = 'X'; }},
            {"magic ROM", [&](Bytes& b) { poe16(b, img.posOpcional, 0x107); }},
            {"magic swapped",
             [&](Bytes& b) { poe16(b, img.posOpcional, pe32mais ? 0x10B : 0x20B); }},
            {"optional header 0", [&](Bytes& b) { poe16(b, img.posCoff + 16, 0); }},
            {"optional header 100", [&](Bytes& b) { poe16(b, img.posCoff + 16, 100); }},
            {"optional header 0xFFFF", [&](Bytes& b) { poe16(b, img.posCoff + 16, 0xFFFF); }},
            {"two data directories", [&](Bytes& b) { poe32(b, quantasDiretorios, 2); }},
            {"resource RVA 0", [&](Bytes& b) { poe32(b, img.posDiretorioRecursos, 0); }},
            {"resource RVA beyond",
             [&](Bytes& b) { poe32(b, img.posDiretorioRecursos, 0x7FFFF000u); }},
            {"resource RVA top",
             [&](Bytes& b) { poe32(b, img.posDiretorioRecursos, 0xFFFFFFFFu); }},
            {"resource RVA at section end",
             [&](Bytes& b) {
                 // bruto is the distance from the resource data to the end of the file. The RVA
                 // then puts the root directory four bytes before the end, too little for a
                 // directory header.
                 const std::uint32_t bruto = static_cast<std::uint32_t>(b.size() - img.posRecursos);
                 poe32(b, img.posDiretorioRecursos, img.rvaRecursos + bruto - 4);
             }},
            {"root counts 0xFFFF",
             [&](Bytes& b) {
                 // Offsets 12 and 14 of a resource directory hold its named and id entry counts.
                 poe16(b, img.posRecursos + 12, 0xFFFF);
                 poe16(b, img.posRecursos + 14, 0xFFFF);
             }},
            {"root count 0", [&](Bytes& b) { poe16(b, img.posRecursos + 14, 0); }},
            {"type directory far",
             [&](Bytes& b) { poe32(b, img.posEntradaTipoVersao + 4, 0xFFFFFFFFu); }},
            {"type directory is data",
             [&](Bytes& b) { poe32(b, img.posEntradaTipoVersao + 4, 0x00000010u); }},
            {"type name is a string",
             [&](Bytes& b) { poe32(b, img.posEntradaTipoVersao, 0x80000010u); }},
            {"name directory far",
             [&](Bytes& b) { poe32(b, img.posEntradaNome + 4, 0x8FFFFFF0u); }},
            {"names count 0", [&](Bytes& b) { poe16(b, img.posDiretorioNomes + 14, 0); }},
            {"languages count 0", [&](Bytes& b) { poe16(b, img.posDiretorioIdiomas + 14, 0); }},
            {"languages count huge",
             [&](Bytes& b) { poe16(b, img.posDiretorioIdiomas + 14, 0xFFFF); }},
            {"data entry far", [&](Bytes& b) { poe32(b, img.posEntradaIdioma + 4, 0x7FFFFFFFu); }},
            {"data RVA outside", [&](Bytes& b) { poe32(b, img.posDadoVersao, 0x00500000u); }},
            {"data RVA top", [&](Bytes& b) { poe32(b, img.posDadoVersao, 0xFFFFFFF0u); }},
            {"data RVA in headers", [&](Bytes& b) { poe32(b, img.posDadoVersao, 0x10u); }},
            {"data size huge", [&](Bytes& b) { poe32(b, img.posDadoVersao + 4, 0xFFFFFFFFu); }},
            {"data size small", [&](Bytes& b) { poe32(b, img.posDadoVersao + 4, 60); }},
            {"data runs past section",
             [&](Bytes& b) {
                 // The version data's RVA is set 20 bytes before the end of the resource bytes, so
                 // its declared size runs past the section.
                 poe32(b, img.posDadoVersao,
                       img.rvaRecursos +
                           static_cast<std::uint32_t>(b.size() - img.posRecursos - 20));
             }},
            {"wLength small", [&](Bytes& b) { poe16(b, img.posVersaoInfo, 40); }},
            {"wValueLength 0", [&](Bytes& b) { poe16(b, img.posVersaoInfo + 2, 0); }},
            {"key", [&](Bytes& b) { b[img.posVersaoInfo + 6] = 'W'; }},
            {"key unterminated", [&](Bytes& b) { b[img.posVersaoInfo + 6 + 30] = 'X'; }},
        };
        // Each case changes a fresh copy, so exactly one field differs from an image that reads
        // correctly.
        for (const Caso& c : casos) {
            Bytes b = img.bytes;
            c.muda(b);
            EXPECT_EQ(versao(b), "") << c.nome << (pe32mais ? " PE32+" : " PE32");
        }
    }
}

// ---- bounded reads ---------------------------------------------------------

TEST_F(LeitorPe, LeiturasPequenasELimitadas) {
    OpcoesPe o = opcoes(true, {3, 0, 0, 1});
    o.outrosTiposAntes = true;
    const ImagemPe img = construirPe(o);
    // The counting reader shows that a full lookup takes at most 16 reads, none above 256 bytes,
    // and at most 1024 bytes in total.
    LeitorContador leitor(img.bytes);
    EXPECT_EQ(tavik::pe::versaoDoLeitor(leitor), "3.0.0.1");
    EXPECT_LE(leitor.leituras, 16u);
    EXPECT_LE(leitor.maiorLeitura, 256u);
    EXPECT_LE(leitor.totalLido, 1024u);

    Bytes b = img.bytes; // a root directory that claims 131070 entries
    // 0xFFFF named entries plus 0xFFFF id entries make 131070. The reader must not request them
    // all in one read larger than kMaiorLeitura.
    poe16(b, img.posRecursos + 12, 0xFFFF);
    poe16(b, img.posRecursos + 14, 0xFFFF);
    LeitorContador hostil(b);
    EXPECT_EQ(tavik::pe::versaoDoLeitor(hostil), "");
    EXPECT_LE(hostil.maiorLeitura, tavik::pe::kMaiorLeitura);
}

TEST_F(LeitorPe, ArquivoGrandeLidoSemCarregarTudo) {
    // A sparse file of 5 GiB: the image, then a hole. Reading it whole would
    // take far too long and far too much memory.
    const ImagemPe img = construirPe(opcoes(false, {8, 1, 0, 2}));
    const std::string caminho = pasta.escreve("grande.exe", img.bytes);
    std::error_code erro;
    // Extending the file leaves a hole after the image. On filesystems that cannot do this, the
    // error makes the test skip.
    fs::resize_file(caminho, 5ull << 30, erro);
    if (erro) {
        GTEST_SKIP() << "no sparse file here: " << erro.message();
    }
    EXPECT_EQ(versaoDoArquivo(caminho), "8.1.0.2");

    // e_lfanew near 4 GiB, inside the file: zeros there, no "PE".
    {
        // Writes 0xFFFFFFF0 little-endian as e_lfanew. That offset is inside the 5 GiB file, where
        // the hole reads as zeros, so no signature is found there.
        std::fstream f(caminho, std::ios::in | std::ios::out | std::ios::binary);
        const unsigned char longe[4] = {0xF0, 0xFF, 0xFF, 0xFF};
        f.seekp(0x3C);
        f.write(reinterpret_cast<const char*>(longe), 4);
    }
    EXPECT_EQ(versaoDoArquivo(caminho), "");
}

// ---- random mutations ------------------------------------------------------

TEST_F(LeitorPe, MutacoesAleatoriasNaoQuebram) {
    // Six bases: for each kind, a plain image, one with extra types, names and two languages, and
    // one without a code section whose version uses extreme part values.
    std::vector<ImagemPe> bases;
    for (bool pe32mais : {false, true}) {
        OpcoesPe o = opcoes(pe32mais, {2, 1, 0, 57});
        bases.push_back(construirPe(o));
        o.outrosTiposAntes = true;
        o.nomesExtras = true;
        o.idiomas = {0x0416, 0x0409};
        bases.push_back(construirPe(o));
        o = opcoes(pe32mais, {65535, 1, 65535, 0});
        o.secaoCodigo = false;
        bases.push_back(construirPe(o));
    }

    // Values on sign, byte and word boundaries, common alignment sizes, and the two
    // optional-header magic numbers used by the magic-swap case.
    const std::uint32_t interessantes[] = {
        0,      1,      2,       0x7F,       0x80,        0xFF,        0x7FFF,
        0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF0u,
        0x1000, 0x2000, 0x200,   0x10b,      0x20b};
    int comVersao = 0;
    int iguais = 0;
    constexpr int kRodadas = 12000;
    // Four fixed seeds of 3000 rounds each make 12000 rounds. The seed and round in each message
    // let a failure be reproduced.
    for (std::uint32_t semente = 1; semente <= 4; ++semente) {
        std::mt19937 rng(semente);
        // Returns a uniform index in [0, n), and 0 when n is 0, so an empty size never creates an
        // invalid distribution range.
        auto ate = [&rng](std::size_t n) {
            return n == 0 ? std::size_t{0}
                          : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
        };
        for (int rodada = 0; rodada < kRodadas / 4; ++rodada) {
            const ImagemPe& base = bases[ate(bases.size())];
            // The offsets that a parser looks at, to aim some writes there.
            const std::size_t alvos[] = {0x3C,
                                         base.posCoff + 2,
                                         base.posCoff + 16,
                                         base.posOpcional,
                                         base.posDiretorioRecursos,
                                         base.posTabelaSecoes + 12,
                                         base.posTabelaSecoes + 16,
                                         base.posTabelaSecoes + 20,
                                         base.posSecaoRecursos + 12,
                                         base.posSecaoRecursos + 16,
                                         base.posSecaoRecursos + 20,
                                         base.posRecursos + 12,
                                         base.posEntradaTipoVersao,
                                         base.posDiretorioNomes + 12,
                                         base.posEntradaNome,
                                         base.posDiretorioIdiomas + 12,
                                         base.posEntradaIdioma,
                                         base.posDadoVersao,
                                         base.posVersaoInfo,
                                         base.posFixa};
            Bytes b = base.bytes;
            // Makes one to six mutations, and stops early if a truncation empties the bytes,
            // because most cases index into b.
            const int mutacoes = 1 + static_cast<int>(ate(6));
            for (int m = 0; m < mutacoes && !b.empty(); ++m) {
                switch (ate(7)) {
                case 0: // flip a bit
                    b[ate(b.size())] ^= static_cast<unsigned char>(1u << ate(8));
                    break;
                case 1: { // a run of 0xFF or 0x00
                    const std::size_t inicio = ate(b.size());
                    const std::size_t fim = std::min(b.size(), inicio + 1 + ate(16));
                    std::fill(b.begin() + static_cast<std::ptrdiff_t>(inicio),
                              b.begin() + static_cast<std::ptrdiff_t>(fim), ate(2) ? 0xFF : 0x00);
                    break;
                }
                case 2:
                case 3: { // an interesting 32-bit value, often on a header field
                    std::size_t pos =
                        ate(2) ? alvos[ate(std::size(alvos))] + 4 * ate(3) : ate(b.size());
                    // One value in four is fully random; the rest come from the table.
                    const std::uint32_t valor = ate(4) == 0
                                                    ? static_cast<std::uint32_t>(rng())
                                                    : interessantes[ate(std::size(interessantes))];
                    for (int k = 0; k < 4 && pos < b.size(); ++k, ++pos)
                        b[pos] = static_cast<unsigned char>(valor >> (8 * k));
                    break;
                }
                case 4: // truncate
                    // The new length is anywhere from 0 to the current size inclusive, so the
                    // bytes may end up empty.
                    b.resize(ate(b.size() + 1));
                    break;
                case 5: { // insert random bytes
                    Bytes extra(1 + ate(32));
                    for (unsigned char& c : extra)
                        c = static_cast<unsigned char>(rng());
                    // Inserts 1 to 32 random bytes at any position, including the end, which
                    // shifts every later offset.
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(ate(b.size() + 1)),
                             extra.begin(), extra.end());
                    break;
                }
                default: // a random byte
                    b[ate(b.size())] = static_cast<unsigned char>(rng());
                    break;
                }
            }
            b.shrink_to_fit(); // an exact-size allocation, for ASan
            const std::string r = versao(b);
            // A mutated image may lose its version, but any string returned must still be well
            // formed.
            ASSERT_TRUE(r.empty() || versaoBemFormada(r))
                << "seed " << semente << " round " << rodada << ": \"" << r << "\"";
            comVersao += r.empty() ? 0 : 1;
            // Every sixteenth round also reads the same bytes through a file and requires the
            // identical result.
            if (rodada % 16 == 0) {
                ASSERT_EQ(versaoDoArquivo(pasta.escreve("mutante.exe", b)), r)
                    << "seed " << semente << " round " << rodada;
                ++iguais;
            }
        }
    }
    // The mutations leave some images readable, so both paths were exercised.
    EXPECT_GT(comVersao, kRodadas / 20);
    // At least one file comparison must have run, so the file path was exercised on mutated
    // images.
    EXPECT_GT(iguais, 0);
}
