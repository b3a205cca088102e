#pragma once

// Builds small, well-formed Windows PE images in memory (PE32 and PE32+) with
// a .rsrc section whose resource tree holds a version resource, for the tests
// of the PE version reader and for the seeds of its fuzz corpus. Plain C++,
// header only.
//
// Layout of an image: DOS header with e_lfanew = 0x80; "PE\0\0", COFF header,
// optional header with 16 data directories and the section table at 0x80;
// an optional .text section; the .rsrc section last, so that the file ends
// with it. FileAlignment 0x200, SectionAlignment 0x1000.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavik::teste {

using Bytes = std::vector<unsigned char>;
using Versao4 = std::array<std::uint16_t, 4>;

// ---- little-endian writing -------------------------------------------------

inline void poe16(Bytes& b, std::size_t pos, std::uint32_t v) {
    if (b.size() < pos + 2)
        b.resize(pos + 2);
    b[pos] = static_cast<unsigned char>(v);
    b[pos + 1] = static_cast<unsigned char>(v >> 8);
}

inline void poe32(Bytes& b, std::size_t pos, std::uint32_t v) {
    poe16(b, pos, v & 0xFFFFu);
    poe16(b, pos + 2, v >> 16);
}

inline void poe64(Bytes& b, std::size_t pos, std::uint64_t v) {
    poe32(b, pos, static_cast<std::uint32_t>(v));
    poe32(b, pos + 4, static_cast<std::uint32_t>(v >> 32));
}

inline void anexa16(Bytes& b, std::uint32_t v) {
    poe16(b, b.size(), v);
}
inline void anexa32(Bytes& b, std::uint32_t v) {
    poe32(b, b.size(), v);
}

inline void alinha(Bytes& b, std::size_t alinhamento) {
    b.resize((b.size() + alinhamento - 1) / alinhamento * alinhamento, 0);
}

inline std::size_t arredonda(std::size_t v, std::size_t alinhamento) {
    return (v + alinhamento - 1) / alinhamento * alinhamento;
}

inline std::u16string utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

inline std::string texto(const Versao4& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

// ---- version resource ------------------------------------------------------

// One node of a version resource (VS_VERSIONINFO, StringFileInfo, String...):
// wLength, wValueLength, wType, the key in UTF-16 with its zero, padding to
// 32 bits, the value, padding, the children (each at a 32-bit boundary).
inline Bytes noVersao(const std::u16string& chave, std::uint16_t tipo, const Bytes& valor,
                      std::uint16_t comprimentoValor, const std::vector<Bytes>& filhos) {
    Bytes no;
    anexa16(no, 0); // wLength, filled in below
    anexa16(no, comprimentoValor);
    anexa16(no, tipo);
    for (char16_t c : chave)
        anexa16(no, c);
    anexa16(no, 0);
    alinha(no, 4);
    no.insert(no.end(), valor.begin(), valor.end());
    for (const Bytes& filho : filhos) {
        alinha(no, 4);
        no.insert(no.end(), filho.begin(), filho.end());
    }
    poe16(no, 0, static_cast<std::uint32_t>(no.size()));
    return no;
}

inline Bytes noTexto(const std::string& chave, const std::string& valor) {
    Bytes v;
    for (char c : valor)
        anexa16(v, static_cast<unsigned char>(c));
    anexa16(v, 0);
    return noVersao(utf16(chave), 1, v, static_cast<std::uint16_t>(valor.size() + 1), {});
}

// A whole VS_VERSIONINFO: VS_FIXEDFILEINFO with the given file and product
// versions, a StringFileInfo (pt-BR, Unicode) and a VarFileInfo.
inline Bytes blocoVersao(const Versao4& arquivo, const Versao4& produto,
                         std::uint32_t assinatura = 0xFEEF04BDu) {
    Bytes fixa;
    anexa32(fixa, assinatura);
    anexa32(fixa, 0x00010000u); // dwStrucVersion
    anexa32(fixa, (std::uint32_t{arquivo[0]} << 16) | arquivo[1]);
    anexa32(fixa, (std::uint32_t{arquivo[2]} << 16) | arquivo[3]);
    anexa32(fixa, (std::uint32_t{produto[0]} << 16) | produto[1]);
    anexa32(fixa, (std::uint32_t{produto[2]} << 16) | produto[3]);
    anexa32(fixa, 0x3Fu);       // dwFileFlagsMask
    anexa32(fixa, 0);           // dwFileFlags
    anexa32(fixa, 0x00040004u); // dwFileOS: VOS_NT_WINDOWS32
    anexa32(fixa, 1);           // dwFileType: VFT_APP
    anexa32(fixa, 0);           // dwFileSubtype
    anexa32(fixa, 0);           // dwFileDateMS
    anexa32(fixa, 0);           // dwFileDateLS

    const Bytes tabela =
        noVersao(utf16("041604B0"), 1, {}, 0,
                 {noTexto("CompanyName", "Tavik Sistemas"), noTexto("FileVersion", texto(arquivo)),
                  noTexto("ProductVersion", texto(produto))});
    const Bytes textos = noVersao(utf16("StringFileInfo"), 1, {}, 0, {tabela});
    Bytes traducao;
    anexa16(traducao, 0x0416);
    anexa16(traducao, 0x04B0);
    const Bytes var = noVersao(utf16("Translation"), 0, traducao, 4, {});
    const Bytes vars = noVersao(utf16("VarFileInfo"), 1, {}, 0, {var});
    return noVersao(utf16("VS_VERSION_INFO"), 0, fixa, static_cast<std::uint16_t>(fixa.size()),
                    {textos, vars});
}

// ---- resource tree ---------------------------------------------------------

// A name or type is a string when `texto` is not empty, an id otherwise.
struct RecursoIdioma {
    std::uint16_t idioma = 0;
    Bytes dados;
};

struct RecursoNome {
    std::uint16_t id = 0;
    std::u16string texto;
    std::vector<RecursoIdioma> idiomas;
};

struct RecursoTipo {
    std::uint16_t id = 0;
    std::u16string texto;
    std::vector<RecursoNome> nomes;
};

// Where the parts of a serialized resource tree lie, as offsets from the
// start of the tree (the root directory). Indexed [type][name][language] in
// the order the directories hold them (string-named entries first).
struct MapaRecursos {
    std::vector<std::size_t> entradaTipo;                   // entry in the root
    std::vector<std::size_t> diretorioNomes;                // directory under a type
    std::vector<std::vector<std::size_t>> entradaNome;      // entry in that directory
    std::vector<std::vector<std::size_t>> diretorioIdiomas; // directory under a name
    std::vector<std::vector<std::vector<std::size_t>>> entradaIdioma;
    std::vector<std::vector<std::vector<std::size_t>>> dadoEntrada; // IMAGE_RESOURCE_DATA_ENTRY
    std::vector<std::vector<std::vector<std::size_t>>> dados;       // the resource bytes
};

// String-named entries first, as a resource directory orders them.
template <typename T> std::vector<T> ordenaEntradas(std::vector<T> v) {
    std::stable_partition(v.begin(), v.end(), [](const T& e) { return !e.texto.empty(); });
    return v;
}

// Serializes a resource tree whose first byte will sit at `rvaBase`.
inline Bytes serializaRecursos(const std::vector<RecursoTipo>& tiposDados, std::uint32_t rvaBase,
                               MapaRecursos* mapaSaida = nullptr) {
    std::vector<RecursoTipo> tipos = ordenaEntradas(tiposDados);
    for (RecursoTipo& t : tipos)
        t.nomes = ordenaEntradas(t.nomes);

    MapaRecursos mapa;
    Bytes r;
    auto diretorio = [&r](const auto& entradas) {
        const std::size_t pos = r.size();
        std::uint32_t comTexto = 0;
        for (const auto& e : entradas) {
            if constexpr (requires { e.texto; })
                comTexto += e.texto.empty() ? 0 : 1;
        }
        r.resize(pos + 16 + 8 * entradas.size(), 0);
        poe16(r, pos + 12, comTexto);
        poe16(r, pos + 14, static_cast<std::uint32_t>(entradas.size() - comTexto));
        return pos;
    };

    // Directories: the root, then one per type, then one per name.
    diretorio(tipos);
    for (std::size_t t = 0; t < tipos.size(); ++t) {
        mapa.entradaTipo.push_back(16 + 8 * t);
        mapa.diretorioNomes.push_back(diretorio(tipos[t].nomes));
    }
    mapa.entradaNome.resize(tipos.size());
    mapa.diretorioIdiomas.resize(tipos.size());
    mapa.entradaIdioma.resize(tipos.size());
    for (std::size_t t = 0; t < tipos.size(); ++t) {
        for (std::size_t n = 0; n < tipos[t].nomes.size(); ++n) {
            mapa.entradaNome[t].push_back(mapa.diretorioNomes[t] + 16 + 8 * n);
            const std::size_t d = diretorio(tipos[t].nomes[n].idiomas);
            mapa.diretorioIdiomas[t].push_back(d);
            std::vector<std::size_t> entradas;
            for (std::size_t i = 0; i < tipos[t].nomes[n].idiomas.size(); ++i)
                entradas.push_back(d + 16 + 8 * i);
            mapa.entradaIdioma[t].push_back(entradas);
        }
    }

    // Names and string-named types: a length and UTF-16 units.
    auto nome = [&r](std::size_t entrada, std::uint16_t id, const std::u16string& texto) {
        if (texto.empty()) {
            poe32(r, entrada, id);
            return;
        }
        poe32(r, entrada, 0x80000000u | static_cast<std::uint32_t>(r.size()));
        anexa16(r, static_cast<std::uint32_t>(texto.size()));
        for (char16_t c : texto)
            anexa16(r, c);
    };
    for (std::size_t t = 0; t < tipos.size(); ++t) {
        nome(mapa.entradaTipo[t], tipos[t].id, tipos[t].texto);
        poe32(r, mapa.entradaTipo[t] + 4,
              0x80000000u | static_cast<std::uint32_t>(mapa.diretorioNomes[t]));
        for (std::size_t n = 0; n < tipos[t].nomes.size(); ++n) {
            nome(mapa.entradaNome[t][n], tipos[t].nomes[n].id, tipos[t].nomes[n].texto);
            poe32(r, mapa.entradaNome[t][n] + 4,
                  0x80000000u | static_cast<std::uint32_t>(mapa.diretorioIdiomas[t][n]));
            for (std::size_t i = 0; i < tipos[t].nomes[n].idiomas.size(); ++i)
                poe32(r, mapa.entradaIdioma[t][n][i], tipos[t].nomes[n].idiomas[i].idioma);
        }
    }
    alinha(r, 4);

    // Data entries, then the data, each block at an 8-byte boundary.
    mapa.dadoEntrada.resize(tipos.size());
    mapa.dados.resize(tipos.size());
    for (std::size_t t = 0; t < tipos.size(); ++t) {
        for (std::size_t n = 0; n < tipos[t].nomes.size(); ++n) {
            std::vector<std::size_t> entradas;
            for (std::size_t i = 0; i < tipos[t].nomes[n].idiomas.size(); ++i) {
                entradas.push_back(r.size());
                poe32(r, mapa.entradaIdioma[t][n][i] + 4, static_cast<std::uint32_t>(r.size()));
                r.resize(r.size() + 16, 0);
            }
            mapa.dadoEntrada[t].push_back(entradas);
        }
    }
    for (std::size_t t = 0; t < tipos.size(); ++t) {
        mapa.dados[t].resize(tipos[t].nomes.size());
        for (std::size_t n = 0; n < tipos[t].nomes.size(); ++n) {
            for (std::size_t i = 0; i < tipos[t].nomes[n].idiomas.size(); ++i) {
                alinha(r, 8);
                const Bytes& dados = tipos[t].nomes[n].idiomas[i].dados;
                const std::size_t entrada = mapa.dadoEntrada[t][n][i];
                poe32(r, entrada, rvaBase + static_cast<std::uint32_t>(r.size()));
                poe32(r, entrada + 4, static_cast<std::uint32_t>(dados.size()));
                poe32(r, entrada + 8, 1252); // code page
                mapa.dados[t][n].push_back(r.size());
                r.insert(r.end(), dados.begin(), dados.end());
            }
        }
    }
    alinha(r, 4);
    if (mapaSaida)
        *mapaSaida = mapa;
    return r;
}

// ---- whole image -----------------------------------------------------------

struct OpcoesPe {
    bool pe32mais = false;
    Versao4 versao{1, 0, 0, 1};
    Versao4 versaoProduto{9, 8, 7, 6};
    // Without it the tree holds other resources only (a manifest at least).
    bool comVersao = true;
    // No .rsrc section and an empty resource data directory.
    bool semSecaoRecursos = false;
    // A string-named type, RT_ICON and RT_STRING ahead of RT_VERSION, and
    // RT_MANIFEST after it.
    bool outrosTiposAntes = false;
    // Languages of the version resource; the first holds `versao`, each later
    // one the version {7, 7, 7, language}.
    std::vector<std::uint16_t> idiomas{0x0416};
    // Beside the name 1 (VS_VERSION_INFO), a string-named entry (listed
    // first) and the id 2, each holding the version {8, 8, 8, 8}.
    bool nomesExtras = false;
    std::uint32_t assinatura = 0xFEEF04BDu;
    // A .text section ahead of .rsrc.
    bool secaoCodigo = true;
};

// Where the parts of a built image lie, as file offsets.
struct ImagemPe {
    Bytes bytes;
    std::size_t posCoff = 0;              // COFF header (after "PE\0\0")
    std::size_t posOpcional = 0;          // optional header
    std::size_t posDiretorioRecursos = 0; // data directory 2: RVA, size
    std::size_t posTabelaSecoes = 0;
    std::size_t posSecaoRecursos = 0; // the .rsrc section header
    std::size_t posRecursos = 0;      // .rsrc raw data: the root directory
    std::uint32_t rvaRecursos = 0;
    // The path to the version that a reader must find (0 when there is none):
    std::size_t posEntradaTipoVersao = 0; // root entry of RT_VERSION
    std::size_t posDiretorioNomes = 0;    // directory under RT_VERSION
    std::size_t posEntradaNome = 0;       // its entry for the name 1
    std::size_t posDiretorioIdiomas = 0;  // directory under the name 1
    std::size_t posEntradaIdioma = 0;     // its first entry
    std::size_t posDadoVersao = 0;        // IMAGE_RESOURCE_DATA_ENTRY
    std::size_t posVersaoInfo = 0;        // VS_VERSIONINFO
    std::size_t posFixa = 0;              // VS_FIXEDFILEINFO
};

inline std::vector<RecursoTipo> arvorePadrao(const OpcoesPe& o) {
    std::vector<RecursoTipo> tipos;
    auto umRecurso = [](std::uint16_t tipo, Bytes dados) {
        return RecursoTipo{
            tipo, {}, {RecursoNome{1, {}, {RecursoIdioma{0x0416, std::move(dados)}}}}};
    };
    if (o.outrosTiposAntes) {
        RecursoTipo proprio = umRecurso(0, Bytes(40, 0x5A));
        proprio.texto = u"TAVIKDADOS";
        proprio.nomes[0].id = 0;
        proprio.nomes[0].texto = u"LOGO";
        tipos.push_back(proprio);
        tipos.push_back(umRecurso(3, Bytes(64, 0x11))); // RT_ICON
        tipos.push_back(umRecurso(6, Bytes(36, 0x22))); // RT_STRING
    }
    if (o.comVersao) {
        RecursoTipo versao{16, {}, {}};
        if (o.nomesExtras)
            versao.nomes.push_back(
                RecursoNome{0, u"OUTRA", {{0x0416, blocoVersao({8, 8, 8, 8}, {8, 8, 8, 8})}}});
        RecursoNome principal{1, {}, {}};
        for (std::size_t i = 0; i < o.idiomas.size(); ++i) {
            const Versao4 v = i == 0 ? o.versao : Versao4{7, 7, 7, o.idiomas[i]};
            principal.idiomas.push_back(
                {o.idiomas[i], blocoVersao(v, o.versaoProduto, o.assinatura)});
        }
        versao.nomes.push_back(principal);
        if (o.nomesExtras)
            versao.nomes.push_back(
                RecursoNome{2, {}, {{0x0416, blocoVersao({8, 8, 8, 8}, {8, 8, 8, 8})}}});
        tipos.push_back(versao);
    }
    if (o.outrosTiposAntes || !o.comVersao) {
        const std::string manifesto = "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
                                      "manifestVersion=\"1.0\"/>";
        tipos.push_back(umRecurso(24, Bytes(manifesto.begin(), manifesto.end())));
    }
    return tipos;
}

inline ImagemPe construirPe(const OpcoesPe& o = {}) {
    constexpr std::size_t kAlinhamentoArquivo = 0x200;
    constexpr std::uint32_t kAlinhamentoSecao = 0x1000;
    constexpr std::size_t kInicioPe = 0x80;

    ImagemPe img;
    Bytes& b = img.bytes;
    const std::size_t numeroSecoes = (o.secaoCodigo ? 1 : 0) + (o.semSecaoRecursos ? 0 : 1);
    const std::size_t tamanhoOpcional = o.pe32mais ? 240 : 224;
    img.posCoff = kInicioPe + 4;
    img.posOpcional = img.posCoff + 20;
    img.posTabelaSecoes = img.posOpcional + tamanhoOpcional;
    const std::size_t tamanhoCabecalhos =
        arredonda(img.posTabelaSecoes + 40 * numeroSecoes, kAlinhamentoArquivo);
    b.assign(tamanhoCabecalhos, 0);

    // DOS header.
    b[0] = 'M';
    b[1] = 'Z';
    poe16(b, 0x02, 0x90); // e_cblp
    poe16(b, 0x04, 3);    // e_cp
    poe16(b, 0x08, 4);    // e_cparhdr
    poe16(b, 0x18, 0x40); // e_lfarlc
    poe32(b, 0x3C, kInicioPe);

    // Sections.
    struct Secao {
        const char* nome;
        std::uint32_t rva;
        std::size_t tamanhoVirtual;
        Bytes dados;
        std::uint32_t caracteristicas;
    };
    std::vector<Secao> secoes;
    std::uint32_t proximaRva = kAlinhamentoSecao;
    if (o.secaoCodigo) {
        Bytes codigo{0x33, 0xC0, 0xC3}; // xor eax, eax; ret
        secoes.push_back({".text", proximaRva, codigo.size(), codigo, 0x60000020u});
        proximaRva += kAlinhamentoSecao;
    }
    MapaRecursos mapa;
    const std::vector<RecursoTipo> tipos = arvorePadrao(o);
    if (!o.semSecaoRecursos) {
        Bytes recursos = serializaRecursos(tipos, proximaRva, &mapa);
        secoes.push_back({".rsrc", proximaRva, recursos.size(), recursos, 0x40000040u});
        img.rvaRecursos = proximaRva;
    }

    std::size_t posDados = tamanhoCabecalhos;
    std::uint32_t fimImagem = kAlinhamentoSecao;
    for (std::size_t i = 0; i < secoes.size(); ++i) {
        const Secao& s = secoes[i];
        const std::size_t cab = img.posTabelaSecoes + 40 * i;
        for (std::size_t c = 0; s.nome[c] != 0 && c < 8; ++c)
            b[cab + c] = static_cast<unsigned char>(s.nome[c]);
        const std::size_t tamanhoBruto = arredonda(s.dados.size(), kAlinhamentoArquivo);
        poe32(b, cab + 8, static_cast<std::uint32_t>(s.tamanhoVirtual));
        poe32(b, cab + 12, s.rva);
        poe32(b, cab + 16, static_cast<std::uint32_t>(tamanhoBruto));
        poe32(b, cab + 20, static_cast<std::uint32_t>(posDados));
        poe32(b, cab + 36, s.caracteristicas);
        if (std::string(s.nome) == ".rsrc") {
            img.posSecaoRecursos = cab;
            img.posRecursos = posDados;
        }
        b.resize(posDados + tamanhoBruto, 0);
        std::copy(s.dados.begin(), s.dados.end(),
                  b.begin() + static_cast<std::ptrdiff_t>(posDados));
        posDados += tamanhoBruto;
        fimImagem =
            s.rva + static_cast<std::uint32_t>(arredonda(s.tamanhoVirtual, kAlinhamentoSecao));
    }

    // "PE\0\0" and the COFF header.
    b[kInicioPe] = 'P';
    b[kInicioPe + 1] = 'E';
    poe16(b, img.posCoff, o.pe32mais ? 0x8664 : 0x014C); // Machine
    poe16(b, img.posCoff + 2, static_cast<std::uint32_t>(numeroSecoes));
    poe32(b, img.posCoff + 4, 0x65000000u); // TimeDateStamp
    poe16(b, img.posCoff + 16, static_cast<std::uint32_t>(tamanhoOpcional));
    poe16(b, img.posCoff + 18, o.pe32mais ? 0x0022 : 0x0102); // EXECUTABLE, LARGE_ADDRESS / 32BIT

    // Optional header.
    const std::size_t op = img.posOpcional;
    poe16(b, op, o.pe32mais ? 0x20B : 0x10B);
    b[op + 2] = 14; // linker version
    if (o.secaoCodigo) {
        poe32(b, op + 4, static_cast<std::uint32_t>(kAlinhamentoArquivo)); // SizeOfCode
        poe32(b, op + 16, kAlinhamentoSecao);                              // AddressOfEntryPoint
        poe32(b, op + 20, kAlinhamentoSecao);                              // BaseOfCode
    }
    std::size_t p; // position after ImageBase
    if (o.pe32mais) {
        poe64(b, op + 24, 0x140000000ull);
        p = op + 32;
    } else {
        poe32(b, op + 28, 0x400000u);
        p = op + 32;
    }
    poe32(b, p, kAlinhamentoSecao);                                   // SectionAlignment
    poe32(b, p + 4, static_cast<std::uint32_t>(kAlinhamentoArquivo)); // FileAlignment
    poe16(b, p + 8, 6);                                               // OS version 6.0
    poe16(b, p + 16, 6);                                              // subsystem version 6.0
    poe32(b, p + 24, fimImagem);                                      // SizeOfImage
    poe32(b, p + 28, static_cast<std::uint32_t>(tamanhoCabecalhos));  // SizeOfHeaders
    poe16(b, p + 36, 2);                                              // Subsystem: Windows GUI
    poe16(b, p + 38, 0x8140);                                         // DllCharacteristics
    const std::size_t pilha = p + 40;
    if (o.pe32mais) {
        poe64(b, pilha, 0x100000);
        poe64(b, pilha + 8, 0x1000);
        poe64(b, pilha + 16, 0x100000);
        poe64(b, pilha + 24, 0x1000);
        p = pilha + 32;
    } else {
        poe32(b, pilha, 0x100000);
        poe32(b, pilha + 4, 0x1000);
        poe32(b, pilha + 8, 0x100000);
        poe32(b, pilha + 12, 0x1000);
        p = pilha + 16;
    }
    poe32(b, p + 4, 16); // NumberOfRvaAndSizes, after LoaderFlags
    const std::size_t diretorios = p + 8;
    img.posDiretorioRecursos = diretorios + 2 * 8;
    if (!o.semSecaoRecursos) {
        poe32(b, img.posDiretorioRecursos, img.rvaRecursos);
        poe32(b, img.posDiretorioRecursos + 4,
              static_cast<std::uint32_t>(secoes.back().tamanhoVirtual));
    }

    // The path to the version resource: type 16, name 1, first language.
    if (!o.semSecaoRecursos && o.comVersao) {
        const std::vector<RecursoTipo> ordem = ordenaEntradas(tipos);
        for (std::size_t t = 0; t < ordem.size(); ++t) {
            if (!ordem[t].texto.empty() || ordem[t].id != 16)
                continue;
            const std::vector<RecursoNome> nomes = ordenaEntradas(ordem[t].nomes);
            for (std::size_t n = 0; n < nomes.size(); ++n) {
                if (!nomes[n].texto.empty() || nomes[n].id != 1)
                    continue;
                img.posEntradaTipoVersao = img.posRecursos + mapa.entradaTipo[t];
                img.posDiretorioNomes = img.posRecursos + mapa.diretorioNomes[t];
                img.posEntradaNome = img.posRecursos + mapa.entradaNome[t][n];
                img.posDiretorioIdiomas = img.posRecursos + mapa.diretorioIdiomas[t][n];
                img.posEntradaIdioma = img.posRecursos + mapa.entradaIdioma[t][n][0];
                img.posDadoVersao = img.posRecursos + mapa.dadoEntrada[t][n][0];
                img.posVersaoInfo = img.posRecursos + mapa.dados[t][n][0];
                img.posFixa = img.posVersaoInfo + 40;
            }
        }
    }
    return img;
}

} // namespace tavik::teste
