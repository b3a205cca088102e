#pragma once

// Reads the file version of a Windows executable from its PE resource tree, on
// any system. Plain C++ with the standard library only: the fuzz target builds
// this unit alone.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavik::pe {

// A source of bytes with bounds-checked reads. `le` copies exactly `tamanho`
// bytes from `posicao` into `destino` and answers false, without reading
// anything, when that range does not lie inside the source or is larger than
// the largest read the parser ever asks for.
class Leitor {
public:
    virtual ~Leitor() = default;
    virtual std::uint64_t tamanhoTotal() const = 0;
    virtual bool le(std::uint64_t posicao, std::size_t tamanho, unsigned char* destino) = 0;
};

// The largest single read the parser makes (the entries of one resource
// directory at most); `le` refuses anything larger.
inline constexpr std::size_t kMaiorLeitura = 64 * 1024;

// The file version of the executable as four unsigned decimal numbers joined
// by points, such as "2.1.0.57": the high and low 16 bits of
// dwFileVersionMS, then of dwFileVersionLS, from the VS_FIXEDFILEINFO of the
// version resource. Empty when the source is not a well-formed PE image with
// a version resource.
std::string versaoDoLeitor(Leitor& leitor);

// The same over a file named by a native path. The file is read with a few
// small seeks and reads, never whole. A missing or unreadable file, or
// anything but a regular file, gives an empty text.
std::string versaoDoArquivo(const std::string& caminhoNativo);

// The same over bytes in memory.
std::string versaoDoBuffer(const unsigned char* dados, std::size_t tamanho);

} // namespace tavik::pe
