// Reading and writing the `trait_table` member of a bundle's metadata.
#include "trait_table_json.hpp"

namespace tandura::engine::bundle {
namespace {

using json = nlohmann::ordered_json;

// Converts a trait table to and from the metadata's `trait_table` list. On reading, each entry's
// texts are taken first, then the half-filled definition passes through the ranking and kind
// steps; the first failure ends the whole read, so no partial table comes out. Writing gives the
// members that reading expects, plus a `modelled` flag that is derived from the definition and not
// read back.
error invalid(std::string message) {
    return error{"BUNDLE_INVALID", "metadata.json trait_table: " + std::move(message)};
}

// `decimals` and `directions`.
status read_ranking(const json& entry, model::trait_definition& t) {
    const auto decimals = entry.find("decimals");
    // A number written as 2.0 is a floating-point value in the JSON document and is refused here.
    if (decimals == entry.end() || !decimals->is_number_integer())
        return invalid(t.code + " decimals are not a whole number");
    const auto places = decimals->get<std::int64_t>();
    // The range is checked at 64 bits before narrowing to int, so 4294967298 is refused and does
    // not turn into 2.
    if (places < 0 || places > model::max_trait_decimals) return invalid(t.code + " decimals are not 0 to 6");
    t.decimals = static_cast<int>(places);
    const auto directions = entry.find("directions");
    if (directions == entry.end() || !directions->is_array())
        return invalid(t.code + " directions are not a list");
    for (const json& d : *directions) {
        // An element that is not a string takes the same failure path as an unknown word. Accepted
        // directions keep the order of the list.
        const auto parsed = d.is_string() ? model::direction_from_name(d.get<std::string>()) : std::nullopt;
        if (!parsed) return invalid(t.code + " lists a direction other than maximize or minimize");
        t.directions.push_back(*parsed);
    }
    return success();
}

// `kind`, and a rating's `scale`.
status read_kind(const json& entry, model::trait_definition& t) {
    const auto kind = entry.find("kind");
    const auto parsed = kind != entry.end() && kind->is_string()
                            ? model::trait_kind_from_name(kind->get<std::string>())
                            : std::nullopt;
    if (!parsed) return invalid(t.code + " kind is not continuous or rating");
    t.kind = *parsed;
    // A continuous trait ends here, so a `scale` in its entry is ignored.
    if (t.kind != model::trait_kind::rating) return success();
    const auto scale = entry.find("scale");
    // Dereferences `scale`, so it may be called only once the member is known to exist; the
    // condition below tests that and the object type first and relies on short-circuiting.
    const auto bound = [&](const char* name) { return scale->contains(name) && scale->at(name).is_number(); };
    if (scale == entry.end() || !scale->is_object() || !bound("min") || !bound("max"))
        return invalid(t.code + " is a rating without a scale {min, max}");
    t.scale_min = scale->at("min").get<double>();
    t.scale_max = scale->at("max").get<double>();
    return success();
}

// Failures name the zero-based position until the code is known, and the code afterwards. That is
// why t.code must be filled before read_ranking and read_kind run.
result<model::trait_definition> read_definition(const json& entry, std::size_t position) {
    const std::string where = "entry " + std::to_string(position);
    if (!entry.is_object()) return invalid(where + " is not an object");
    // Gives a pointer into `entry`, or null when the member is missing or not a string, so one
    // test covers all three texts. An empty string counts as present.
    const auto text = [&](const char* name) -> const json* {
        const auto it = entry.find(name);
        return it != entry.end() && it->is_string() ? &*it : nullptr;
    };
    model::trait_definition t;
    const json* code = text("code");
    const json* name = text("name");
    const json* unit = text("unit");
    if (code == nullptr || name == nullptr || unit == nullptr)
        return invalid(where + " lacks a code, name or unit text");
    t.code = code->get<std::string>();
    t.name = name->get<std::string>();
    t.unit = unit->get<std::string>();
    if (status read = read_ranking(entry, t); !read) return read.failure();
    if (status read = read_kind(entry, t); !read) return read.failure();
    if (const auto reason = entry.find("not_modelled_reason"); reason != entry.end()) {
        // The type test must come first, since get_ref throws on a value that is not a string. An
        // absent reason is fine, an empty one is refused.
        if (!reason->is_string() || reason->get_ref<const std::string&>().empty())
            return invalid(t.code + " not_modelled_reason is not a text");
        t.not_modelled_reason = reason->get<std::string>();
    }
    return t;
}

}  // namespace

result<model::trait_table> read_trait_table(const json& metadata) {
    const auto member = metadata.find(trait_table_member);
    // Only a missing member selects the reference table; an empty list goes on to make with no
    // definitions.
    if (member == metadata.end()) return model::trait_table::reference();
    if (!member->is_array()) return invalid("not a list");
    std::vector<model::trait_definition> definitions;
    for (std::size_t i = 0; i < member->size(); ++i) {
        auto definition = read_definition((*member)[i], i);
        if (!definition) return definition.failure();
        definitions.push_back(std::move(definition).value());
    }
    // The loop looks at each entry alone, so two entries with the same code get this far and are
    // handed to make together.
    return model::trait_table::make(std::move(definitions));
}

json trait_table_json(const model::trait_table& traits) {
    // Starts as an array because a default json value is null: an empty table is written as [],
    // which read_trait_table takes as a list. The same holds for the directions below.
    json out = json::array();
    for (const model::trait_definition& t : traits) {
        // An ordered_json keeps insertion order, so the order of these assignments is the order of
        // members in the output.
        json entry;
        entry["code"] = t.code;
        entry["name"] = t.name;
        entry["unit"] = t.unit;
        entry["decimals"] = t.decimals;
        json directions = json::array();
        for (model::direction d : t.directions) directions.push_back(model::direction_name(d));
        entry["directions"] = std::move(directions);
        entry["kind"] = model::trait_kind_name(t.kind);
        if (t.kind == model::trait_kind::rating)
            entry["scale"] = {{"min", t.scale_min}, {"max", t.scale_max}};
        entry["modelled"] = t.modelled();
        if (!t.modelled()) entry["not_modelled_reason"] = t.not_modelled_reason;
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace tandura::engine::bundle
