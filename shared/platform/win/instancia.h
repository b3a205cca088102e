#pragma once

#include <string>

// The single-instance check of the programs on Windows. Standard C++ and
// Win32 only.
namespace tavik::plataforma::win {

// A named mutex in the session's namespace: each logged-on user (each
// terminal-server session) has one running copy of a program.
class MutexInstancia {
public:
    explicit MutexInstancia(const std::wstring& nome);
    ~MutexInstancia();
    MutexInstancia(const MutexInstancia&) = delete;
    MutexInstancia& operator=(const MutexInstancia&) = delete;

    // True only when this process created the mutex. A mutex that exists
    // already, or one that cannot be opened at all (a copy running elevated
    // denies access to it; a different object holds the name), means that
    // another copy runs.
    bool primeira() const { return dono; }

private:
    void* mutex = nullptr;
    bool dono = false;
};

// The name of the channel on which a later start asks the running copy to
// come forward. Named pipes are machine-wide, so the name carries the
// session: another user's copy on a terminal server has a channel of its own.
std::wstring nomeDoCanal(const std::wstring& nome);

// Lets the process at the server end of the pipe `pipe` take the
// foreground: a background process may not, unless the one in front allows
// it. False when the server's process or the permission could not be had.
bool permiteTrazerAFrente(void* pipe);

// Restores and raises the top window titled `titulo`, for a running copy
// that has no activation channel. False when there is none.
bool trazJanelaAFrente(const std::wstring& titulo);

} // namespace tavik::plataforma::win
