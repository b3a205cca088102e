#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <utility>

namespace tavik::novarel {

// Runs a blocking piece of work (a backup on the server, an outside program)
// on a thread of its own and, until it ends, calls `aguardando` every few
// hundredths of a second on the calling thread, where the window repaints.
// Answers the work's result; an exception of the work reaches the caller.
template <class Trabalho>
auto esperaAteTerminar(Trabalho&& trabalho, const std::function<void()>& aguardando) {
    auto futuro = std::async(std::launch::async, std::forward<Trabalho>(trabalho));
    while (futuro.wait_for(std::chrono::milliseconds(40)) != std::future_status::ready) {
        if (aguardando)
            aguardando();
    }
    return futuro.get();
}

} // namespace tavik::novarel
