#include "platform/win/linhacomando.h"

namespace tavik::plataforma::win {

std::wstring citaArgumento(const std::wstring& argumento) {
    if (!argumento.empty() && argumento.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argumento;
    std::wstring citado = L"\"";
    std::size_t barras = 0;
    for (const wchar_t c : argumento) {
        if (c == L'\\') {
            ++barras;
            continue;
        }
        // Backslashes count only in front of a quote: 2n+1 of them give n
        // backslashes and a literal quote.
        citado.append(c == L'"' ? 2 * barras + 1 : barras, L'\\');
        citado += c;
        barras = 0;
    }
    // Before the closing quote, n backslashes must be written 2n times or
    // they would escape it ("C:\Tavik\" would swallow the next argument).
    citado.append(2 * barras, L'\\');
    citado += L'"';
    return citado;
}

std::wstring juntaArgumentos(const std::vector<std::wstring>& argumentos) {
    std::wstring linha;
    for (const std::wstring& argumento : argumentos) {
        if (&argumento != &argumentos.front())
            linha += L' ';
        linha += citaArgumento(argumento);
    }
    return linha;
}

std::wstring linhaDeComando(const std::wstring& programa,
                            const std::vector<std::wstring>& argumentos) {
    std::wstring linha = L"\"" + programa + L"\"";
    if (!argumentos.empty())
        linha += L' ' + juntaArgumentos(argumentos);
    return linha;
}

} // namespace tavik::plataforma::win
