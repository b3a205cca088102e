#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavik::teste {

// A virtual X display of this test's own, for the tests that start the real
// programs on a screen. Xvfb picks a free display number itself and names it
// only once it takes connections, so two tests running at once never share
// (or lose) a display; it lives until this object goes, which must be after
// the programs that use it have ended.
class TelaVirtual {
public:
    TelaVirtual();
    ~TelaVirtual();
    TelaVirtual(const TelaVirtual&) = delete;
    TelaVirtual& operator=(const TelaVirtual&) = delete;

    // ":<n>", or empty when Xvfb did not start.
    QString display;

    // Whether the server is still there (a program started on a display
    // that is gone ends at once).
    bool ativa() const { return xvfb.state() == QProcess::Running; }

    // The system environment pointed at this display.
    QProcessEnvironment ambiente() const;

    // xdotool's output, or nothing when it failed.
    std::optional<QString> xdotool(const QStringList& argumentos) const;
    // The visible windows whose title matches.
    QStringList janelas(const QString& titulo) const;
    // The first visible window with that title, or empty after ms.
    QString esperaJanela(const QString& titulo, int ms) const;

private:
    QProcess xvfb;
};

} // namespace tavik::teste
