#pragma once

#include <string>

// The file version of an executable through the system's own reader of
// version resources. Standard C++ and Win32 only.
namespace tavik::plataforma::win {

// "2.1.0.57" from the fixed part of the version resource; empty when the
// file has none, or when what is there is not a valid fixed block (wrong
// signature, too short).
std::wstring versaoDoExecutavel(const std::wstring& caminho);

} // namespace tavik::plataforma::win
