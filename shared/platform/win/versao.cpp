/*
 * Reads a file's version resource into a buffer of the size the system reports, takes its fixed
 * block and formats the four 16-bit parts of the file version in dotted decimal; each failed step
 * answers an empty text.
 */
#include "platform/win/versao.h"

#include <vector>
#include <windows.h>

namespace tavik::plataforma::win {

std::wstring versaoDoExecutavel(const std::wstring& caminho) {
    DWORD descarte = 0;
    const DWORD tamanho = GetFileVersionInfoSizeW(caminho.c_str(), &descarte);
    if (tamanho == 0)
        return {};
    std::vector<unsigned char> dados(tamanho);
    if (!GetFileVersionInfoW(caminho.c_str(), 0, tamanho, dados.data()))
        return {};
    VS_FIXEDFILEINFO* fixa = nullptr;
    UINT tamanhoFixa = 0;
    if (!VerQueryValueW(dados.data(), L"\\", reinterpret_cast<void**>(&fixa), &tamanhoFixa) ||
        fixa == nullptr || tamanhoFixa < sizeof(VS_FIXEDFILEINFO) ||
        fixa->dwSignature != VS_FFI_SIGNATURE)
        return {};
    return std::to_wstring(HIWORD(fixa->dwFileVersionMS)) + L'.' +
           std::to_wstring(LOWORD(fixa->dwFileVersionMS)) + L'.' +
           std::to_wstring(HIWORD(fixa->dwFileVersionLS)) + L'.' +
           std::to_wstring(LOWORD(fixa->dwFileVersionLS));
}

} // namespace tavik::plataforma::win
