#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Everything that touches the operating system lives behind these few
// calls: drive and path mapping, starting programs, the internet state and
// the version of an executable. Windows and POSIX each have their branch.
namespace tavik::plataforma {

// The suite's path texts ("\Tavik_Sistemas\config.ini", "C:\Tavik_Sistemas\…")
// stay in the system's own form everywhere; this turns one into a path the
// file functions of this machine understand. On POSIX the root of the
// current drive is the folder named by TAVIK_DRIVE (default "/"); a text that
// starts with "\" or with a drive letter and colon lands below that folder,
// every "\" taken as "/"; a text that starts with "/" is already native.
QString caminhoLocal(const QString& caminhoSistema);

// The folder that stands for the root of the current drive.
QString raizDoDrive();

// The drive part of a path text ("C:" on Windows); POSIX has no drives, so
// the empty text, and "drive + \Tavik_Sistemas\…" lands below the root.
QString driveDe(const QString& caminho);

// The folder of a path text, with its closing separator, in the system's
// own form (the part up to and including the last "\" or "/").
QString pastaDe(const QString& caminho);

// A name joined to a folder, in the folder's own form: a native folder
// ("/opt/tavik/Novarel") takes "/", the system's form ("C:\Apps") takes "\";
// a folder that already ends in a separator takes none.
QString juntaCaminho(const QString& pasta, const QString& nome);

// Starts a program without waiting for it (the shell start on Windows). Each
// argument arrives as given, whatever blanks, quotes or closing backslashes
// it holds. Answers false when it could not be started; `idProcesso`, when
// given, receives the started process's id (0 when the system did not say).
bool iniciaDesanexado(const QString& programa, const QStringList& argumentos,
                      const QString& pastaDeTrabalho = {}, qint64* idProcesso = nullptr);

// Whether the process of that id, started by iniciaDesanexado, still runs.
bool processoEmExecucao(qint64 idProcesso);

// Starts a command line ("program" followed by its arguments, quoted as on
// Windows) and waits for its end without a time limit. Answers the exit code,
// or nothing when the process could not be created or its end and exit code
// could not be read (never a made-up 0).
std::optional<int> executaEEspera(const QString& linhaDeComando);

// Whether the workstation has a connection to the outside world. On POSIX:
// some interface other than loopback is up and running.
bool temInternet();
// Tests fix the answer of temInternet(); nothing restores the real one.
void defineInternetParaTeste(std::optional<bool> estado);

// The four-number file version of a Windows executable ("2.1.0.57"), or the
// empty text when the file has no version information.
QString versaoExecutavel(const QString& caminhoSistema);

// Makes a request to end (SIGTERM, SIGINT) end the program, as it does for
// any program that sets no handler of its own. Called first thing in main:
// the Firebird client, once loaded, takes over both signals when it finds
// them unhandled and then only closes its connections, so a service manager
// or a test harness could not stop the program. Nothing to do on Windows.
void obedeceTermino();

// A function of a library that this process has loaded already under one of
// these file names (another module's dependency, such as a database
// driver's client library); null when none is loaded or it lacks the
// function. Nothing is loaded.
QFunctionPointer funcaoDeBibliotecaCarregada(const QStringList& nomes, const char* funcao);

} // namespace tavik::plataforma
