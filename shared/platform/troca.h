#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What a replacement of a file by a new one leaves behind when a kill or a
// power cut stops it half way, and the repair of it when the program starts
// again. Standard C++ and the system's own calls only (no Qt), so that the
// Windows branch runs in the platform tests under wine.
//
// Where the destination can be missing for a moment (Windows: the old file
// is moved to its backup name before the new one takes its place, and
// ReplaceFileW itself has such a moment), a note is written and synced
// beside the destination first:
//   <destination>.tranzel.troca   "novo=<name>" and "backup=<name>", the
//                                 file names (same folder) of the complete
//                                 new file and of the old file's backup
// and removed once the destination is whole again. The note's own name says
// which destination it is about.
namespace tavik::plataforma {

// The steps of a replacement, for callers that need to know how far it
// went (a test that stops the process at each one).
enum class EtapaTroca { BackupFeito, AntesDaTroca, DepoisDaTroca };

// The note of a replacement of `destino`.
std::filesystem::path notaDaTroca(const std::filesystem::path& destino);

// Writes the note (the new file and the backup must be in the folder of
// `destino`) and syncs it and its folder entry. False, with the reason in
// *erro, when it could not be made durable.
bool gravaNotaDaTroca(const std::filesystem::path& destino, const std::filesystem::path& novo,
                      const std::filesystem::path& backup, std::string* erro = nullptr);

// What the repair did with one note.
struct TrocaReparada {
    enum class Resultado {
        JaInteira, // the destination was there: only the note went
        Concluida, // the new file was put in place; the old one is the backup
        Desfeita,  // the new file was gone: the old one came back from its backup
        Falhou     // the destination is still missing; the note stays
    };
    std::filesystem::path destino;
    Resultado resultado = Resultado::JaInteira;
    // For the log: what was done, or what was left where (UTF-8); empty
    // for JaInteira.
    std::string relato;
};

// Puts the destination of the note of `destino` back whole: the new file
// when it is there, else the old one. Nothing when there is no note.
std::optional<TrocaReparada> reparaTroca(const std::filesystem::path& destino);

// reparaTroca for every note in `pasta` (not below it).
std::vector<TrocaReparada> reparaTrocasNaPasta(const std::filesystem::path& pasta);

// A file name or path as UTF-8 text, for messages.
std::string utf8(const std::filesystem::path& caminho);

#ifdef _WIN32
// The Windows replacement itself (see substituiArquivo in gravacao.h): the
// note is written before the destination can go missing, every move back
// after a failure is checked, and *erro says where the files were left when
// one fails (the note then stays for the repair at the next start).
bool trocaArquivo(const std::filesystem::path& novo, const std::filesystem::path& destino,
                  const std::filesystem::path& backup, std::string* erro, bool* semBackup,
                  const std::function<void(EtapaTroca)>& aCadaEtapa);
#endif

} // namespace tavik::plataforma
