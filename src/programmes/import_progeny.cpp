// Only the words the tool takes pass: the setting never adds an option of its own choosing.
#include "programmes/import_progeny.hpp"

namespace tandura::programmes {

// Absent or null gives no arguments, which leaves the choice to the tool. Everything else must
// match one of two shapes exactly, and each mismatch gets the same refusal.
result<std::vector<std::string>> progeny_arguments(const nlohmann::json& args) {
    const auto found = args.find("progeny");
    if (found == args.end() || found->is_null()) return std::vector<std::string>{};
    const error refused{"argument",
                        "`progeny` must be {type: ril, generation: 2, 4, 6 or inf} or {type: dh}"};
    if (!found->is_object()) return refused;
    const auto type = found->find("type");
    if (type == found->end() || !type->is_string()) return refused;
    const auto generation = found->find("generation");
    if (*type == "dh") {
        // A generation has no meaning for `dh`, so one that is given is refused, not dropped; null
        // counts as not given.
        if (generation != found->end() && !generation->is_null()) return refused;
        return std::vector<std::string>{"--progeny-type", "dh"};
    }
    if (*type != "ril") return refused;
    // The generation must be text: "4" passes and the number 4 does not.
    if (generation == found->end() || !generation->is_string()) return refused;
    const std::string value = generation->get<std::string>();
    if (value != "2" && value != "4" && value != "6" && value != "inf") return refused;
    return std::vector<std::string>{"--progeny-type", "ril", "--generation", value};
}

}  // namespace tandura::programmes
