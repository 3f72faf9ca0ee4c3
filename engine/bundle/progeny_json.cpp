// Reading and writing the `progeny` member of metadata.json.
#include "progeny_json.hpp"

#include <string>

namespace tandura::engine::bundle {
namespace {

// Translates between the metadata's `progeny` object and a marker map's generation. Reading needs
// the map's kernel to be set beforehand, because the named type is checked against it and only the
// generation is filled in. Writing derives the object from both fields. Failures on the way in
// share one code and message prefix.
error invalid(std::string message) {
    return error{"BUNDLE_INVALID", "metadata.json: progeny: " + std::move(message)};
}

}  // namespace

std::optional<model::progeny_kernel> progeny_type_named(std::string_view name) {
    if (name == "ril") return model::progeny_kernel::recombinant_inbred;
    if (name == "dh") return model::progeny_kernel::doubled_haploid;
    return std::nullopt;
}

std::optional<std::uint8_t> generation_named(std::string_view name) {
    if (name == "inf") return model::fully_inbred;
    if (name == "2") return std::uint8_t{2};
    if (name == "4") return std::uint8_t{4};
    if (name == "6") return std::uint8_t{6};
    return std::nullopt;
}

std::string_view progeny_type_name(model::progeny_kernel kernel) {
    return kernel == model::progeny_kernel::doubled_haploid ? "dh" : "ril";
}

// Any value besides 2, 4 and 6 comes out as "inf", so a value obtained from generation_named keeps
// its word on the way back.
std::string_view generation_name(std::uint8_t generation) {
    switch (generation) {
        case 2:
            return "2";
        case 4:
            return "4";
        case 6:
            return "6";
        default:
            return "inf";
    }
}

status read_progeny(const nlohmann::ordered_json& metadata, model::marker_map& map) {
    // Set before the checks, so that an absent member and doubled haploids both end with
    // fully_inbred, whatever the map held before.
    map.generation = model::fully_inbred;
    const auto found = metadata.find(progeny_member);
    if (found == metadata.end()) return success();
    const nlohmann::ordered_json& progeny = *found;
    if (!progeny.is_object()) return invalid("not an object");
    const auto type = progeny.find("type");
    if (type == progeny.end() || !type->is_string()) return invalid("no type");
    const auto kernel = progeny_type_named(type->get<std::string>());
    if (!kernel) return invalid("unknown type " + type->dump());
    if (*kernel != map.kernel) return invalid("the type differs from map.bin's progeny kernel");
    const auto generation = progeny.find("generation");
    if (*kernel == model::progeny_kernel::doubled_haploid) {
        // The key's presence alone is refused, even with a null value.
        if (generation != progeny.end()) return invalid("doubled haploids have no selfing generation");
        return success();
    }
    // "inf" is accepted here although progeny_json leaves the whole member out in that case.
    if (generation == progeny.end() || !generation->is_string()) return invalid("no generation");
    const auto named = generation_named(generation->get<std::string>());
    if (!named) return invalid("unknown generation " + generation->dump());
    map.generation = *named;
    return success();
}

std::optional<nlohmann::ordered_json> progeny_json(const model::marker_map& map) {
    // Tested before the generation: a doubled haploid map also holds fully_inbred after
    // read_progeny, and would otherwise be written without its type.
    if (map.kernel == model::progeny_kernel::doubled_haploid) return nlohmann::ordered_json{{"type", "dh"}};
    if (map.generation == model::fully_inbred) return std::nullopt;
    return nlohmann::ordered_json{{"type", "ril"},
                                  {"generation", std::string(generation_name(map.generation))}};
}

}  // namespace tandura::engine::bundle
