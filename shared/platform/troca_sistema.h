#pragma once

#include <filesystem>
#include <string>

// The few file operations that the repair of an interrupted replacement
// needs, each made durable the way the system allows (troca_posix.cpp,
// troca_win.cpp). No Qt.
namespace tavik::plataforma::sistema {

// Renames `de` to `para` in the same folder, never over an existing file,
// and makes the change durable. False, with the reason in *erro, on failure.
bool moveDuravel(const std::filesystem::path& de, const std::filesystem::path& para,
                 std::string* erro);

// Creates (or truncates) `arquivo` with `conteudo`, then syncs the file and
// its folder entry.
bool gravaDuravel(const std::filesystem::path& arquivo, const std::string& conteudo,
                  std::string* erro);

// Makes the entries of `pasta` durable (a file created or renamed in it). A
// file system that cannot sync a folder is not an error.
bool gravaPasta(const std::filesystem::path& pasta, std::string* erro = nullptr);

} // namespace tavik::plataforma::sistema
