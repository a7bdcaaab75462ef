// A planted fault for layers.link_refuses_data_calling_console: a data-layer
// function reading an answer the console's way, through a declaration of its
// own rather than an include (which check_layers.py would find).
#include <optional>
#include <string_view>

namespace odovant {

std::optional<int> ParseInteger(std::string_view answer);

int PlantedMileageAnswer(std::string_view answer) {
  return ParseInteger(answer).value_or(0);
}

}  // namespace odovant
