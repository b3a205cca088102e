#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace tavik::teste {

// A virtual X display of the test's own (Xvfb, no window manager) on which
// it starts a real program and drives it from outside with xdotool, as an
// operator would, and takes pictures of it with ImageMagick's import. Xvfb
// picks a free display number itself and names it only once it takes
// connections, so tests running at once never share (or lose) a display;
// the display lives until this object goes, which must be after the
// programs on it have ended.
class TelaVirtual {
public:
    struct Geometria {
        int x = 0, y = 0, largura = 0, altura = 0;
    };

    TelaVirtual() = default;
    ~TelaVirtual();
    TelaVirtual(const TelaVirtual&) = delete;
    TelaVirtual& operator=(const TelaVirtual&) = delete;

    // The programs a test needs that are missing from the machine.
    static QStringList faltam();
    // Starts Xvfb on a free display; false when none started.
    bool inicia();
    QString display() const { return nome; }

    // The system environment pointed at this display; `tmp`, when given, as
    // the program's TMPDIR (the programs' single-instance locks).
    QProcessEnvironment ambiente(const QString& tmp = {}) const;

    // Runs a command on the display, bounded; its output, or nothing when it
    // failed or took too long.
    std::optional<QString> roda(const QString& programa, const QStringList& argumentos,
                                int ms = 10000) const;
    bool xdo(const QStringList& argumentos) const;
    // Types a text, or presses a key ("Return", "Down").
    bool digita(const QString& texto) const;
    bool tecla(const QString& nome) const;

    // The visible windows whose title matches.
    QStringList janelas(const QString& titulo) const;
    // Waits for a visible window with that title, and, when `programa` is
    // given, only while it runs.
    QString esperaJanela(const QString& titulo, int ms, QProcess* programa = nullptr) const;
    bool esperaSumir(const QString& titulo, int ms) const;
    Geometria geometria(const QString& janela) const;
    // A click at a point of a window's client area (no window manager: the
    // window's geometry is its client area).
    bool clica(const Geometria& g, int x, int y) const;
    bool foca(const QString& janela) const;
    // A picture of one window, as PNG.
    bool fotografa(const QString& janela, const QString& arquivoPng) const;
    // The mean brightness of a part of the screen; -1 when no picture.
    double brilho(int x, int y, int largura, int altura) const;
    // The titles of the visible windows, for a failure's message.
    std::string titulosVisiveis() const;

private:
    QString nome;
    std::unique_ptr<QProcess> xvfb;
};

} // namespace tavik::teste
