#pragma once

#include <exception>
#include <functional>

namespace tavik::novarel::janelas {

// The application's default error report: a command that fails ends where
// it stood and its error's own text is shown in an error box. Runs the
// command and reports what it raises; answers false when it failed.
bool executaRelatandoErro(const std::function<void()>& comando);

} // namespace tavik::novarel::janelas
