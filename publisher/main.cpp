// TavikPublica: publishes one release of the suite on the vendor's FTP
// server (and, when asked, in the vendor registry). See README.md.
#include "dcomponent.h"
#include "estado.h"
#include "programa.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Reads a line from the console without echoing it.
QByteArray pedeSenha() {
    std::cerr << "Senha da chave secreta: " << std::flush;
    std::string linha;
#ifdef _WIN32
    HANDLE entrada = GetStdHandle(STD_INPUT_HANDLE);
    DWORD modo = 0;
    const bool console = GetConsoleMode(entrada, &modo);
    if (console)
        SetConsoleMode(entrada, modo & ~DWORD(ENABLE_ECHO_INPUT));
    std::getline(std::cin, linha);
    if (console)
        SetConsoleMode(entrada, modo);
#else
    termios antes{};
    const bool terminal = tcgetattr(STDIN_FILENO, &antes) == 0;
    if (terminal) {
        termios sem = antes;
        sem.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &sem);
    }
    std::getline(std::cin, linha);
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
#endif
    std::cerr << std::endl;
    return QByteArray::fromStdString(linha);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The connection file carries the FTP account enciphered for the agent;
    // the data component holds the cipher that opens it.
    tavik::dc = new tavik::Tdc;
    QTextStream saida(stdout);
    QTextStream erros(stderr);
    const int codigo =
        tavik::publica::ExecutaTavikPublica(app.arguments().mid(1), saida, erros, pedeSenha);
    delete tavik::dc;
    tavik::dc = nullptr;
    return codigo;
}
