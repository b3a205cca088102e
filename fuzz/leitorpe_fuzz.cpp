// libFuzzer target of the PE version reader: any bytes must give either an
// empty text or four numbers from 0 to 65535 joined by points, without a
// crash, an out-of-bounds read, a hang or a large allocation.

#include "pe/leitorpe.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool versaoBemFormada(const std::string& s) {
    int partes = 0;
    std::size_t i = 0;
    while (true) {
        const std::size_t inicio = i;
        unsigned long valor = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - inicio < 6)
            valor = valor * 10 + static_cast<unsigned long>(s[i++] - '0');
        const std::size_t digitos = i - inicio;
        if (digitos == 0 || digitos > 5 || valor > 65535 || (digitos > 1 && s[inicio] == '0'))
            return false;
        ++partes;
        if (i == s.size())
            return partes == 4;
        if (s[i] != '.' || partes == 4)
            return false;
        ++i;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string versao = tavik::pe::versaoDoBuffer(dados, tamanho);
    if (!versao.empty() && !versaoBemFormada(versao))
        __builtin_trap();
    return 0;
}
