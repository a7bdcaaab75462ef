#pragma once

#include <memory>

#include "console/backend.h"

namespace odovant {

// The backend for this run: the terminal when standard input is one,
// otherwise whole lines read from standard input.
std::unique_ptr<Backend> MakeBackend();

}  // namespace odovant
