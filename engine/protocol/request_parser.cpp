// Request parsing with simdjson's on-demand reader: one pass over the line, no document tree, so a 12 MB
// `rank` line costs little more than reading it.
#include "request_parser.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cmath>

#include "common/line_id.hpp"
#include "errors.hpp"

namespace tandura::engine::protocol {
namespace {

namespace od = simdjson::ondemand;
using model::trait_table;

// The error table's order: when a request breaks several rules, the earliest rule answers.
constexpr std::array<std::string_view, 12> precedence{
    codes::request_invalid,  codes::protocol_unsupported,   codes::operation_unknown,
    codes::parent_malformed, codes::trait_invalid,          codes::objective_invalid,
    codes::weights_invalid,  codes::dtf_objective_required, codes::parent_unknown,
    codes::self_cross,       codes::genotype_unavailable,   codes::parent_ineligible,
};

// A code outside the table gets the position one past the end, 12, so it ranks after all the
// listed ones. With request_invalid at 0 and trait_invalid at 4, a smaller number means the code
// answers first.
std::size_t rank_of(std::string_view code) {
    return static_cast<std::size_t>(std::find(precedence.begin(), precedence.end(), code) -
                                    precedence.begin());
}

// Collects the faults of one request but keeps just the one that will be answered. The readers
// fill a list per member, and the body builders merge those lists into their own, so a fault in a
// member that the chosen operation does not merge has no effect on the answer.
class issue_list {
public:
    void add(std::string_view code, std::string message) {
        // The comparison is strict, so among faults of equal rank the first one added stays. If
        // weights_invalid (6) is held, trait_invalid (4) replaces it, while a second
        // weights_invalid is dropped. The order of add and merge calls in the builders therefore
        // decides which message is answered within one code.
        if (!m_first || rank_of(code) < rank_of(m_first->code))
            m_first = error{std::string(code), std::move(message)};
    }
    void merge(const issue_list& other) {
        if (other.m_first) add(other.m_first->code, other.m_first->message);
    }
    [[nodiscard]] const std::optional<error>& first() const noexcept { return m_first; }

private:
    // Empty means no rule has been broken so far; the builders test this before they move anything
    // out of the fields.
    std::optional<error> m_first;
};

// A fixed set of six ASCII characters, independent of the locale. Both trim and is_blank rely on
// it, so what counts as blank around an id is also what counts as a blank line.
constexpr bool is_space(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Only the ends are cut, so " A 1 " becomes "A 1". The result is a view into the same storage as
// the argument and lives no longer than that does.
std::string_view trim(std::string_view s) noexcept {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Keeps a member that was not sent apart from one sent with the wrong type, since read_parent
// words the two differently. The value in a text_field means something only in the present state.
enum class presence : std::uint8_t { missing, wrong_type, present };

// Unlike the id lists, this owns its text, so it does not depend on the parser's buffer.
struct text_field {
    presence state = presence::missing;
    std::string value;
};

// Traits are positions in the bundle's table.
struct traits_field {
    // True as soon as the member is given and not null, even if its content is then refused. The
    // builders use it to tell an omitted member, which takes a default, from a refused one, whose
    // fault is in issues.
    bool present = false;
    issue_list issues;
    std::vector<std::size_t> traits;
};

// The entries stand in the order of the request and hold a trait at most once; objectives_of puts
// them into table order later.
struct objectives_field {
    bool present = false;
    issue_list issues;
    std::vector<std::pair<std::size_t, model::direction>> entries;
};

struct weights_field {
    bool present = false;
    issue_list issues;
    std::vector<std::pair<std::size_t, double>> entries;
};

// The default of 20 is replaced only by an accepted number, so rank_body can read the value
// without asking whether the member was present.
struct limit_field {
    bool present = false;
    issue_list issues;
    std::int64_t value = default_rank_limit;
};

struct candidates_field {
    bool present = false;
    issue_list issues;
    // An id that was refused leaves an empty slot in its pair, so the pairs may be used only once
    // the issues are known to be empty.
    std::vector<std::array<std::string_view, 2>> pairs;
};

struct pool_field {
    bool present = false;
    issue_list issues;
    // Views into the parser's string buffer. Refused ids are left out, so an index here matches
    // the position in the request only when there are no issues.
    std::vector<std::string_view> ids;
};

struct criterion_field {
    bool present = false;
    issue_list issues;
    model::criterion value = model::criterion::mean;
};

struct fraction_field {
    bool present = false;
    issue_list issues;
    double value = model::default_selected_fraction;
};

struct uses_field {
    bool present = false;
    issue_list issues;
    // Zero can't come from a request, because read_max_uses accepts 1 and up; it therefore stands
    // for a limit that was not given.
    std::size_t value = 0;
};

// Shared by the numeric members of plan. Zero is both the default and, for some members, an
// allowed value, so code that must tell the two apart has to look at present.
struct number_field {
    bool present = false;
    issue_list issues;
    double value = 0.0;
};

struct flag_field {
    bool present = false;
    issue_list issues;
    // An omitted or null flag counts as true, so a client has to send false explicitly to turn it
    // off.
    bool value = true;
};

// Everything the line said, gathered before any of it is judged. JSON members come in any order,
// so the operation may follow the members it governs; all known members are read first and
// operation_body then picks what it needs. One is built afresh for each line, so nothing carries
// over between requests.
struct fields {
    text_field protocol_version;
    text_field request_id;
    text_field operation;
    text_field parent_a;
    text_field parent_b;
    traits_field traits;
    objectives_field objectives;
    weights_field weights;
    limit_field limit;
    candidates_field candidates;
    pool_field pool;
    pool_field line_ids;
    criterion_field criterion;
    fraction_field selected_fraction;
    uses_field max_uses_per_parent;
    // plan
    pool_field female_pool;
    pool_field male_pool;
    candidates_field include;
    candidates_field exclude;
    number_field crosses;
    number_field min_uses_per_parent;
    number_field max_pair_kinship;
    number_field coancestry_max;
    number_field coancestry_weight;
    number_field frontier_points;
    flag_field exclude_historical;
};

// A JSON syntax error inside a member: the whole line is then not a valid request.
struct syntax_error {
    // Kept so that parse can turn it into simdjson's own text in the answer.
    simdjson::error_code code;
};

// Turns a simdjson error into an exception that leaves all the nested readers at once. Only parse
// catches it, so the readers have to be called from inside its try block. Faults of content, such
// as a wrong type, go to an issue_list instead and let reading go on.
void check(simdjson::error_code code) {
    if (code != simdjson::SUCCESS) throw syntax_error{code};
}

// Asking for the type does not consume the value, so a reader can call absent, then this, and
// still fetch the content afterwards.
od::json_type type_of(od::value& value) {
    od::json_type type{};
    check(value.type().get(type));
    return type;
}

void read_text(od::value& value, text_field& field) {
    if (type_of(value) != od::json_type::string) {
        field.state = presence::wrong_type;
        // If the member stands twice in the object, the text of the first may still be here;
        // clearing it keeps the value in step with the state.
        field.value.clear();
        return;
    }
    std::string_view text;
    check(value.get_string().get(text));
    field.state = presence::present;
    // Copies the text out of the parser's buffer, so the field can be used after the parser has
    // moved on.
    field.value.assign(text);
}

// Null counts as absent, for every optional member.
bool absent(od::value& value) {
    return type_of(value) == od::json_type::null;
}

// The trait a code names, or nothing with the reason added to `issues`: the code is not in the table, or
// the bundle carries no model for that trait. `where` follows "unknown trait code" ("in objectives").
std::optional<std::size_t> trait_named(const trait_table& table, std::string_view code,
                                       std::string_view where, issue_list& issues) {
    // The table lookup comes first because the second test indexes the table with its result. With
    // where as " in objectives" the message reads "unknown trait code in objectives: " and the
    // code; with an empty where it is "unknown trait code: " and the code.
    const std::optional<std::size_t> t = table.find(code);
    if (!t) {
        std::string message = "unknown trait code";
        message += where;
        message += ": ";
        message += code;
        issues.add(codes::trait_invalid, std::move(message));
        return std::nullopt;
    }
    if (!table[*t].modelled()) {
        issues.add(codes::trait_invalid,
                   std::string(code) + " is not modelled: " + table[*t].not_modelled_reason);
        return std::nullopt;
    }
    return t;
}

void read_traits(od::value& value, const trait_table& table, traits_field& field) {
    // The other member readers that fill a struct with issues start the same way. If a key stands
    // twice, the reset drops the values and the faults of the first, so the last one counts; a
    // later null makes the member absent again.
    field = traits_field{};
    if (absent(value)) return;
    field.present = true;
    if (type_of(value) != od::json_type::array) {
        field.issues.add(codes::request_invalid, "traits is not an array");
        return;
    }
    od::array array;
    check(value.get_array().get(array));
    // One mark per trait of the table. Marking instead of appending gives table order and removes
    // duplicates in one go: codes for positions 3, 1, 3 end up as traits 1 and 3.
    std::vector<bool> named(table.size(), false);
    bool any = false;
    for (auto element : array) {
        od::value item;
        check(element.get(item));
        // Set before the element is judged, so a list holding only refused codes is reported for
        // those codes and not as empty.
        any = true;
        std::string_view code;
        if (type_of(item) != od::json_type::string) {
            field.issues.add(codes::trait_invalid, "a trait code is not a string");
            continue;
        }
        check(item.get_string().get(code));
        const std::optional<std::size_t> t = trait_named(table, code, "", field.issues);
        if (t) named[*t] = true;
    }
    if (!any) field.issues.add(codes::trait_invalid, "traits is empty");
    for (std::size_t t = 0; t < table.size(); ++t) {
        if (named[t]) field.traits.push_back(t);
    }
}

// Walks an object keyed by trait code: unknown codes are reported here, each known member goes to `read`.
template <typename read_member>
void for_each_trait_member(od::value& value, const trait_table& table, issue_list& issues,
                           std::string_view what, read_member read) {
    // The caller must have checked that the value is an object; otherwise the type error from
    // get_object would be thrown by check and the whole line answered as invalid JSON.
    od::object object;
    check(value.get_object().get(object));
    for (auto member : object) {
        od::field entry;
        check(std::move(member).get(entry));
        std::string_view key;
        // The key is unescaped before the comparison, so a code written with JSON escapes still
        // matches the table. The value of a refused code is left unread, and the iteration steps
        // over it.
        check(entry.unescaped_key().get(key));
        const std::optional<std::size_t> t = trait_named(table, key, " in " + std::string(what), issues);
        if (t) read(*t, key, entry.value());
    }
}

void read_objectives(od::value& value, const trait_table& table, objectives_field& field) {
    field = objectives_field{};
    // Null is not let through as absent here, unlike in read_weights: objectives set to null is
    // answered as not being an object.
    field.present = true;
    if (type_of(value) != od::json_type::object) {
        field.issues.add(codes::objective_invalid, "objectives is not an object");
        return;
    }
    for_each_trait_member(
        value, table, field.issues, "objectives",
        [&](std::size_t t, std::string_view key, od::value& direction_value) {
            std::string_view name;
            if (type_of(direction_value) != od::json_type::string) {
                field.issues.add(codes::objective_invalid, std::string(key) + " direction is not a string");
                return;
            }
            check(direction_value.get_string().get(name));
            const std::optional<model::direction> d = model::direction_from_name(name);
            // Two tests in order: the name must be a known direction, and this trait must accept
            // it. The second dereferences the first's result, so they can't be swapped.
            if (!d || !table[t].accepts(*d)) {
                field.issues.add(codes::objective_invalid,
                                 std::string(key) + " does not accept direction " + std::string(name));
                return;
            }
            // A JSON object may carry a key twice. Refusing the second keeps one entry per trait,
            // which objectives_of needs in order to give one objective per trait.
            const bool repeated = std::any_of(field.entries.begin(), field.entries.end(),
                                              [&](const auto& e) { return e.first == t; });
            if (repeated) {
                field.issues.add(codes::objective_invalid, std::string(key) + " is given twice");
                return;
            }
            field.entries.emplace_back(t, *d);
        });
}

void read_weights(od::value& value, const trait_table& table, weights_field& field) {
    field = weights_field{};
    if (absent(value)) return;
    field.present = true;
    if (type_of(value) != od::json_type::object) {
        field.issues.add(codes::weights_invalid, "weights is not an object");
        return;
    }
    for_each_trait_member(value, table, field.issues, "weights",
                          [&](std::size_t t, std::string_view key, od::value& weight_value) {
                              double weight = 0.0;
                              // The order matters: get_double is tried only on a number, and
                              // weight is looked at only after the read succeeded. Written as
                              // !(weight > 0.0), the last test refuses zero and negatives and
                              // would refuse NaN too.
                              if (type_of(weight_value) != od::json_type::number ||
                                  weight_value.get_double().get(weight) != simdjson::SUCCESS ||
                                  !std::isfinite(weight) || !(weight > 0.0)) {
                                  field.issues.add(codes::weights_invalid,
                                                   std::string(key) + " weight is not a positive number");
                                  return;
                              }
                              // Too large a weight gets request_invalid, not weights_invalid, so
                              // it is answered ahead of any trait or objective fault. Exactly 1000
                              // is accepted.
                              if (weight > max_weight) {
                                  field.issues.add(codes::request_invalid,
                                                   std::string(key) +
                                                       " weight is above 1000: a weight is a number greater "
                                                       "than 0 and at most 1000");
                                  return;
                              }
                              field.entries.emplace_back(t, weight);
                          });
}

void read_limit(od::value& value, limit_field& field) {
    field = limit_field{};
    if (absent(value)) return;
    field.present = true;
    // Read as a double so that 20, 20.0 and 2e1 all count as the integer 20, while 2.5 differs
    // from its floor and is refused. The range test comes before the cast, which keeps the
    // conversion to an integer exact.
    double number = 0.0;
    if (type_of(value) != od::json_type::number || value.get_double().get(number) != simdjson::SUCCESS ||
        number != std::floor(number) || number < 1 || number > static_cast<double>(max_rank_limit)) {
        field.issues.add(codes::request_invalid, "limit is not an integer from 1 to 1000000");
        return;
    }
    field.value = static_cast<std::int64_t>(number);
}

// A trimmed parent id from a list member, or the reason it is refused (PARENT_MALFORMED).
std::optional<std::string_view> read_listed_id(od::value& value, const std::string& where,
                                               issue_list& issues) {
    if (type_of(value) != od::json_type::string) {
        issues.add(codes::parent_malformed, where + " holds a parent id that is not a string");
        return std::nullopt;
    }
    std::string_view id;
    check(value.get_string().get(id));
    // The id is trimmed before line_id::problem sees it, so surrounding blanks neither cause a
    // refusal nor count toward any rule there. The returned view points into the parser's string
    // buffer.
    id = trim(id);
    if (const char* problem = line_id::problem(id)) {
        issues.add(codes::parent_malformed, where + " parent id " + problem);
        return std::nullopt;
    }
    return id;
}

// Walks an array, each member with its position; a value that is not an array is refused as `what`.
template <typename read_element>
void for_each_element(od::value& value, issue_list& issues, std::string_view what, read_element read) {
    if (type_of(value) != od::json_type::array) {
        issues.add(codes::request_invalid, std::string(what) + " is not an array");
        return;
    }
    od::array array;
    check(value.get_array().get(array));
    // Positions count from 0 and go up for refused elements too, so "candidate 3" in a message is
    // the fourth member of the array the client sent.
    std::size_t position = 0;
    for (auto element : array) {
        od::value member;
        check(element.get(member));
        read(member, position);
        ++position;
    }
}

// `list`: the member's name; `item`: how one entry is named in messages ("candidate 3").
void read_pairs(od::value& value, candidates_field& field, std::string_view list, std::string_view item) {
    // Used for candidates, include and exclude alike. A fault in one pair does not stop the walk;
    // the remaining pairs are still read, and the issue list settles which fault is answered.
    field = candidates_field{};
    field.present = true;
    for_each_element(value, field.issues, list, [&](od::value& pair_value, std::size_t position) {
        const std::string where = std::string(item) + " " + std::to_string(position);
        if (type_of(pair_value) != od::json_type::array) {
            field.issues.add(codes::request_invalid, where + " is not a pair");
            return;
        }
        od::array pair_array;
        check(pair_value.get_array().get(pair_array));
        std::array<std::string_view, 2> ids{};
        std::size_t count = 0;
        for (auto id_element : pair_array) {
            od::value id_value;
            check(id_element.get(id_value));
            // Only the first two ids are read, which also keeps the index inside ids. Further ones
            // are just counted, so ["A","B","C"] gives a count of 3 and is refused below as not
            // being a pair, without judging "C".
            if (count < 2) {
                const auto id = read_listed_id(id_value, where, field.issues);
                if (id) ids[count] = *id;
            }
            ++count;
        }
        if (count != 2) {
            field.issues.add(codes::request_invalid, where + " is not a pair");
        } else {
            // A pair with a refused id is still stored, with an empty view in that slot. It can't
            // reach a request, since the fault is in field.issues and the builders return before
            // they move the pairs out.
            field.pairs.push_back(ids);
        }
    });
}

void read_pool(od::value& value, pool_field& field, std::string_view name = "pool") {
    field = pool_field{};
    // Set before the array check, so a pool that is null or of another type counts as given and is
    // answered as not being an array. The builders then still see which form of request the client
    // chose.
    field.present = true;
    for_each_element(value, field.issues, name, [&](od::value& id_value, std::size_t position) {
        const auto id =
            read_listed_id(id_value, std::string(name) + " entry " + std::to_string(position), field.issues);
        if (id) field.ids.push_back(*id);
    });
}

// A number in [low, high], whole when `whole`; otherwise REQUEST_INVALID with `rule` ("crosses is ...").
void read_number(od::value& value, number_field& field, double low, double high, bool whole,
                 std::string_view rule) {
    field = number_field{};
    if (absent(value)) return;
    field.present = true;
    double number = 0.0;
    // Both bounds are inclusive. For crosses, called with 1, 1000 and whole, 1 and 1000 pass while
    // 0, 1001 and 2.5 are refused. One rule text covers the wrong type, the range and the fraction
    // alike.
    if (type_of(value) != od::json_type::number || value.get_double().get(number) != simdjson::SUCCESS ||
        !std::isfinite(number) || number < low || number > high || (whole && number != std::floor(number))) {
        field.issues.add(codes::request_invalid, std::string(rule));
        return;
    }
    field.value = number;
}

void read_flag(od::value& value, flag_field& field, std::string_view rule) {
    field = flag_field{};
    if (absent(value)) return;
    field.present = true;
    if (type_of(value) != od::json_type::boolean) {
        field.issues.add(codes::request_invalid, std::string(rule));
        return;
    }
    // The type was tested above, so an error here means the token only begins like a boolean. That
    // is a syntax fault and ends the line, not an issue of this member.
    check(value.get_bool().get(field.value));
}

void read_line_ids(od::value& value, pool_field& field) {
    field = pool_field{};
    field.present = true;
    for_each_element(value, field.issues, "line_ids", [&](od::value& id_value, std::size_t position) {
        const auto id = read_listed_id(id_value, "line_ids entry " + std::to_string(position), field.issues);
        if (id) field.ids.push_back(*id);
    });
}

void read_criterion(od::value& value, criterion_field& field) {
    field = criterion_field{};
    if (absent(value)) return;
    field.present = true;
    std::string_view name;
    // A value that is not a string is read no further and ends in the refusal below, with the same
    // message as an unknown name.
    if (type_of(value) == od::json_type::string) check(value.get_string().get(name));
    if (name == "mean") {
        field.value = model::criterion::mean;
    } else if (name == "usefulness") {
        field.value = model::criterion::usefulness;
    } else {
        field.issues.add(codes::request_invalid, R"(criterion is not "mean" or "usefulness")");
    }
}

void read_selected_fraction(od::value& value, fraction_field& field) {
    field = fraction_field{};
    if (absent(value)) return;
    field.present = true;
    double number = 0.0;
    // The range is open at 0 and closed at 0.5: 0.5 passes, 0 and 0.51 are refused, and the
    // default stays in place after a refusal.
    if (type_of(value) != od::json_type::number || value.get_double().get(number) != simdjson::SUCCESS ||
        !std::isfinite(number) || !(number > 0.0) || number > max_selected_fraction) {
        field.issues.add(codes::request_invalid, "selected_fraction is not a number above 0 and at most 0.5");
        return;
    }
    field.value = number;
}

void read_max_uses(od::value& value, uses_field& field) {
    field = uses_field{};
    if (absent(value)) return;
    field.present = true;
    double number = 0.0;
    if (type_of(value) != od::json_type::number || value.get_double().get(number) != simdjson::SUCCESS ||
        number != std::floor(number) || number < 1 || number > static_cast<double>(max_rank_limit)) {
        field.issues.add(codes::request_invalid, "max_uses_per_parent is not an integer from 1 to 1000000");
        return;
    }
    field.value = static_cast<std::size_t>(number);
}

// Called for keys that read_member does not know. The members are read whatever the operation is,
// but apart from exclude_historical, which rank_body merges too, their faults count only in
// plan_body.
void read_plan_member(std::string_view key, od::value& value, fields& f) {
    if (key == "female_pool") {
        read_pool(value, f.female_pool, "female_pool");
    } else if (key == "male_pool") {
        read_pool(value, f.male_pool, "male_pool");
    } else if (key == "include") {
        read_pairs(value, f.include, "include", "include entry");
    } else if (key == "exclude") {
        read_pairs(value, f.exclude, "exclude", "exclude entry");
    } else if (key == "crosses") {
        read_number(value, f.crosses, 1, static_cast<double>(max_plan_crosses), true,
                    "crosses is not an integer from 1 to 1000");
    } else if (key == "min_uses_per_parent") {
        read_number(value, f.min_uses_per_parent, 0, static_cast<double>(max_rank_limit), true,
                    "min_uses_per_parent is not an integer from 0 to 1000000");
    } else if (key == "max_pair_kinship") {
        // Kinship may be negative, so its lower bound is negative too, while the two coancestry
        // members start at 0.
        read_number(value, f.max_pair_kinship, -1e9, 1e9, false, "max_pair_kinship is not a number");
    } else if (key == "coancestry_max") {
        read_number(value, f.coancestry_max, 0, 1e9, false, "coancestry_max is not a number of 0 or more");
    } else if (key == "coancestry_weight") {
        read_number(value, f.coancestry_weight, 0, 1e9, false,
                    "coancestry_weight is not a number of 0 or more");
    } else if (key == "frontier_points") {
        read_number(value, f.frontier_points, 0, static_cast<double>(max_frontier_points), true,
                    "frontier_points is not an integer from 0 to 50");
    } else if (key == "exclude_historical") {
        read_flag(value, f.exclude_historical, "exclude_historical is not true or false");
    }
    // Other members are ignored: a newer client may send more.
}

// Sends each member to its reader by exact, case-sensitive key. A new member needs a branch here,
// a slot in fields, and a merge of its issues in every builder that uses it; without that merge a
// refused value would silently fall back to its default.
void read_member(std::string_view key, od::value& value, const trait_table& table, fields& f) {
    if (key == "protocol_version") {
        read_text(value, f.protocol_version);
    } else if (key == "request_id") {
        read_text(value, f.request_id);
    } else if (key == "operation") {
        read_text(value, f.operation);
    } else if (key == "parent_a") {
        read_text(value, f.parent_a);
    } else if (key == "parent_b") {
        read_text(value, f.parent_b);
    } else if (key == "traits") {
        read_traits(value, table, f.traits);
    } else if (key == "objectives") {
        read_objectives(value, table, f.objectives);
    } else if (key == "weights") {
        read_weights(value, table, f.weights);
    } else if (key == "limit") {
        read_limit(value, f.limit);
    } else if (key == "candidates") {
        read_pairs(value, f.candidates, "candidates", "candidate");
    } else if (key == "pool") {
        read_pool(value, f.pool);
    } else if (key == "line_ids") {
        read_line_ids(value, f.line_ids);
    } else if (key == "criterion") {
        read_criterion(value, f.criterion);
    } else if (key == "selected_fraction") {
        read_selected_fraction(value, f.selected_fraction);
    } else if (key == "max_uses_per_parent") {
        read_max_uses(value, f.max_uses_per_parent);
    } else {
        read_plan_member(key, value, f);
    }
    // Other members are ignored: a newer client may send more.
}

std::string read_parent(const text_field& field, std::string_view name, issue_list& issues) {
    if (field.state == presence::missing) {
        issues.add(codes::parent_malformed, std::string(name) + " is missing");
        return {};
    }
    if (field.state == presence::wrong_type) {
        issues.add(codes::parent_malformed, std::string(name) + " is not a string");
        return {};
    }
    const std::string_view trimmed = trim(field.value);
    // The trimmed text is returned even when it is refused, so the caller has to consult issues
    // before using it. Both parents are read before that check, and since the two faults share one
    // code, a fault in parent_a is the one answered when both are bad.
    if (const char* problem = line_id::problem(trimmed))
        issues.add(codes::parent_malformed, std::string(name) + " " + problem);
    return std::string(trimmed);
}

// `historical_pair` and `predict`: the two parents, and the traits for `predict`.
result<request_body> pair_body(std::string_view operation, const trait_table& table, fields& f) {
    issue_list issues;
    std::string a = read_parent(f.parent_a, "parent_a", issues);
    std::string b = read_parent(f.parent_b, "parent_b", issues);
    // Leaves before the traits are looked at, so a bad traits member does not spoil a
    // historical_pair request.
    if (operation == "historical_pair") {
        if (issues.first()) return *issues.first();
        return request_body{historical_pair_request{std::move(a), std::move(b)}};
    }
    std::vector<std::size_t> traits;
    if (f.traits.present) {
        issues.merge(f.traits.issues);
        traits = std::move(f.traits.traits);
    } else {
        // The member was omitted or null: take every modelled trait, in table order like
        // read_traits. An empty result is refused, so a predict request has at least one trait.
        for (std::size_t t = 0; t < table.size(); ++t) {
            if (table[t].modelled()) traits.push_back(t);
        }
        if (traits.empty()) issues.add(codes::trait_invalid, "no trait of this bundle is modelled");
    }
    if (issues.first()) return *issues.first();
    return request_body{predict_request{std::move(a), std::move(b), std::move(traits)}};
}

// Each trait's weight, 1 where none is given; a weight for a trait without an objective is refused, with
// its own code where the trait may be ranked either way: no direction can be assumed for it.
std::vector<double> weights_of(const trait_table& table, const fields& f, issue_list& issues) {
    // Indexed by the trait's position in the table, not by its place among the objectives, so
    // objectives_of can look up a weight directly by trait.
    std::vector<double> weight(table.size(), 1.0);
    if (!f.weights.present) return weight;
    issues.merge(f.weights.issues);
    for (const auto& [t, w] : f.weights.entries) {
        // An objective that was refused is not in entries, so its weight looks stray here. The
        // complaint this adds does not hide the cause: both codes used below rank behind
        // trait_invalid and objective_invalid, which report the refused objective.
        const bool has_objective = std::any_of(f.objectives.entries.begin(), f.objectives.entries.end(),
                                               [t = t](const auto& e) { return e.first == t; });
        const std::string& code = table[t].code;
        if (has_objective) {
            weight[t] = w;
        } else if (table[t].directions.size() > 1) {
            std::string message = "a ";
            message.append(code).append(" weight needs a ").append(code).append(" direction");
            issues.add(codes::dtf_objective_required, std::move(message));
        } else {
            issues.add(codes::weights_invalid, code + " has a weight but no objective");
        }
    }
    return weight;
}

// The objectives with their weights, in table order; what is wrong with them goes to `issues`.
std::vector<model::objective> objectives_of(const trait_table& table, const fields& f, issue_list& issues) {
    if (!f.objectives.present) issues.add(codes::objective_invalid, "objectives is missing");
    issues.merge(f.objectives.issues);
    // An object whose entries were all refused also leaves entries empty; the last test keeps that
    // case from being called empty, since its real fault has been merged already.
    if (f.objectives.present && f.objectives.entries.empty() && !f.objectives.issues.first()) {
        issues.add(codes::objective_invalid, "objectives is empty");
    }
    const std::vector<double> weight = weights_of(table, f, issues);
    std::vector<model::objective> objectives;
    // Going through the table on the outside gives table order whatever order the client used:
    // entries for traits 4 and 2 come out as 2, then 4. Each trait yields at most one objective
    // because read_objectives refuses repeats.
    for (std::size_t t = 0; t < table.size(); ++t) {
        for (const auto& [objective_trait, d] : f.objectives.entries) {
            if (objective_trait == t) objectives.push_back(model::objective{t, d, weight[t]});
        }
    }
    return objectives;
}

// Faults are merged first and values moved out only once there are none. Many of the rules here
// share request_invalid, so the order of the statements picks the message: a bad criterion is
// answered before missing crosses, and that before a wrong choice of pools.
result<request_body> plan_body(const trait_table& table, fields& f) {
    issue_list issues;
    plan_request plan;
    plan.objectives = objectives_of(table, f, issues);
    issues.merge(f.criterion.issues);
    issues.merge(f.selected_fraction.issues);
    issues.merge(f.max_uses_per_parent.issues);
    for (const issue_list* list :
         {&f.crosses.issues, &f.min_uses_per_parent.issues, &f.max_pair_kinship.issues,
          &f.coancestry_max.issues, &f.coancestry_weight.issues, &f.frontier_points.issues,
          &f.exclude_historical.issues})
        issues.merge(*list);
    // A crosses member set to null also lands here, because read_number leaves it absent; one of
    // the wrong type is present and is answered with its own message.
    if (!f.crosses.present) issues.add(codes::request_invalid, "crosses is missing");
    const bool two_pools = f.female_pool.present || f.male_pool.present;
    // The first test refuses both forms together and neither of them. With only female_pool given,
    // two_pools is true and pool absent, so that test passes and the second one catches the
    // half-given pair.
    if (two_pools == f.pool.present || f.female_pool.present != f.male_pool.present)
        issues.add(codes::request_invalid, "give either pool, or both female_pool and male_pool");
    if (f.coancestry_max.present && f.coancestry_weight.present)
        issues.add(codes::request_invalid, "give at most one of coancestry_max and coancestry_weight");
    if (f.candidates.present) issues.add(codes::request_invalid, "plan takes pools, not candidates");
    for (const issue_list* list :
         {&f.pool.issues, &f.female_pool.issues, &f.male_pool.issues, &f.include.issues, &f.exclude.issues})
        issues.merge(*list);
    if (issues.first()) return *issues.first();

    // From here on no member has a fault, so the id lists are complete and the numbers lie in
    // their ranges. Moving a list moves views only; the text stays in the parser's buffer, and the
    // request must be used before the next line is parsed.
    plan.pool = std::move(f.pool.ids);
    plan.female_pool = std::move(f.female_pool.ids);
    plan.male_pool = std::move(f.male_pool.ids);
    plan.two_pools = two_pools;
    plan.include = std::move(f.include.pairs);
    plan.exclude = std::move(f.exclude.pairs);
    model::plan_options& o = plan.options;
    o.by = f.criterion.value;
    o.selected_fraction = f.selected_fraction.value;
    // The casts are exact: read_number has let through only whole numbers in a small range, and
    // crosses is known to be given.
    o.crosses = static_cast<std::size_t>(f.crosses.value);
    o.min_uses = static_cast<std::size_t>(f.min_uses_per_parent.value);
    o.max_uses = f.max_uses_per_parent.value;
    // These two are set only when given, so that otherwise the initial state from
    // model::plan_options stands. Copying the field's 0.0 regardless would turn an omitted limit
    // into a limit of zero.
    if (f.max_pair_kinship.present) o.max_pair_kinship = f.max_pair_kinship.value;
    if (f.coancestry_max.present) o.coancestry_max = f.coancestry_max.value;
    o.coancestry_weight = f.coancestry_weight.value;
    o.exclude_historical = f.exclude_historical.value;
    // Zero is a valid request for no frontier points, so presence decides and not the value:
    // omitted or null gives 10, while an explicit 0 stays 0.
    o.frontier_points = f.frontier_points.present ? static_cast<std::size_t>(f.frontier_points.value) : 10;
    return request_body{std::move(plan)};
}

result<request_body> rank_body(const trait_table& table, fields& f) {
    issue_list issues;
    rank_request rank;
    rank.objectives = objectives_of(table, f, issues);
    issues.merge(f.limit.issues);
    issues.merge(f.criterion.issues);
    issues.merge(f.selected_fraction.issues);
    issues.merge(f.max_uses_per_parent.issues);
    issues.merge(f.exclude_historical.issues);
    // Equal flags mean both or neither was given. An empty array counts as given, so it satisfies
    // this rule.
    if (f.candidates.present == f.pool.present)
        issues.add(codes::request_invalid, "give exactly one of candidates and pool");
    issues.merge(f.candidates.issues);
    issues.merge(f.pool.issues);
    if (issues.first()) return *issues.first();

    rank.options.limit = static_cast<std::size_t>(f.limit.value);
    rank.options.by = f.criterion.value;
    rank.options.selected_fraction = f.selected_fraction.value;
    rank.options.max_uses_per_parent = f.max_uses_per_parent.value;
    rank.options.exclude_historical = f.exclude_historical.value;
    // Tells the consumer which of the two lists to use; the other one is empty, because its member
    // was not in the request.
    rank.from_pool = f.pool.present;
    rank.candidates = std::move(f.candidates.pairs);
    rank.pool = std::move(f.pool.ids);
    return request_body{std::move(rank)};
}

// The traits named, or every modelled one.
result<std::vector<std::size_t>> requested_traits(const trait_table& table, fields& f, issue_list& issues) {
    std::vector<std::size_t> traits;
    if (f.traits.present) {
        issues.merge(f.traits.issues);
        // The list may be incomplete if codes were refused. The faults are reported through issues
        // and not through the returned result, so the caller must check issues before it takes the
        // value.
        return std::move(f.traits.traits);
    }
    for (std::size_t t = 0; t < table.size(); ++t) {
        if (table[t].modelled()) traits.push_back(t);
    }
    if (traits.empty()) issues.add(codes::trait_invalid, "no trait of this bundle is modelled");
    return traits;
}

result<request_body> breeding_values_body(const trait_table& table, fields& f) {
    issue_list issues;
    if (!f.line_ids.present) issues.add(codes::request_invalid, "line_ids is missing");
    issues.merge(f.line_ids.issues);
    auto traits = requested_traits(table, f, issues);
    if (issues.first()) return *issues.first();
    breeding_values_request request;
    // Builds owning strings out of the views, so unlike rank and plan this request does not depend
    // on the parser's buffer.
    request.line_ids.assign(f.line_ids.ids.begin(), f.line_ids.ids.end());
    request.traits = std::move(traits).value();
    return request_body{std::move(request)};
}

result<request_body> operation_body(std::string_view operation, const trait_table& table, fields& f) {
    if (operation == "metadata") return request_body{metadata_request{}};
    if (operation == "breeding_values") return breeding_values_body(table, f);
    if (operation == "historical_pair" || operation == "predict") return pair_body(operation, table, f);
    if (operation == "plan") return plan_body(table, f);
    // Any name not matched above is treated as rank, so the caller must have refused unknown
    // operations beforehand, as parse does. A new operation needs both its name there and a branch
    // here.
    return rank_body(table, f);
}

// Every value of the line, read members or not, must be well-formed JSON: the member readers skip what they
// do not need, and skipping checks only the brackets, so `"limit":nope` or `"x":NaN` would pass unseen.
constexpr int max_nesting = 1024;

// Declared ahead because the two functions call each other: check_members for each value,
// check_value for a nested object.
simdjson::error_code check_value(od::value value, int depth);

// Reading each key unescaped is part of the check, as a broken escape in a key shows up only then.
// The depth passed in is that of the member values, so the caller has already added the step for
// the object itself.
simdjson::error_code check_members(od::object& object, int depth) {
    for (auto member : object) {
        od::field entry;
        if (auto e = std::move(member).get(entry)) return e;
        std::string_view key;
        if (auto e = entry.unescaped_key().get(key)) return e;
        if (auto e = check_value(entry.value(), depth)) return e;
    }
    return simdjson::SUCCESS;
}

simdjson::error_code check_value(od::value value, int depth) {
    // Bounds the recursion, and with it the stack a deeply nested line can use. In {"a":[1]} the
    // array has depth 1 and the number depth 2; a value at depth 1024 still passes.
    if (depth > max_nesting) return simdjson::DEPTH_ERROR;
    od::json_type type{};
    if (auto e = value.type().get(type)) return e;
    switch (type) {
        case od::json_type::array: {
            od::array array;
            if (auto e = value.get_array().get(array)) return e;
            for (auto element : array) {
                od::value item;
                if (auto e = element.get(item)) return e;
                if (auto e = check_value(item, depth + 1)) return e;
            }
            return simdjson::SUCCESS;
        }
        case od::json_type::object: {
            od::object object;
            if (auto e = value.get_object().get(object)) return e;
            return check_members(object, depth + 1);
        }
        case od::json_type::number:
            // Actually parses the number, and the cases below do likewise for their types. The
            // type is told from the first character alone, so a malformed token would otherwise
            // count as a value of that type.
            return value.get_number().error();
        case od::json_type::string:
            return value.get_string().error();
        case od::json_type::boolean:
            return value.get_bool().error();
        case od::json_type::null: {
            bool is_null = false;
            if (auto e = value.is_null().get(is_null)) return e;
            // A token such as nope is typed as null by its first letter; if is_null reports false
            // for it instead of an error, it becomes an error here.
            return is_null ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
        }
    }
    return simdjson::TAPE_ERROR;
}

// SUCCESS for a well-formed object line; the document is then rewound for the member readers.
simdjson::error_code check_object_line(od::document& doc) {
    od::object object;
    if (auto e = doc.get_object().get(object)) return e;
    // Members of the outermost object start at depth 1. On a failure the function returns without
    // rewinding, and parse has to start a new iteration before it reads the line again.
    if (auto e = check_members(object, 1)) return e;
    doc.rewind();
    return simdjson::SUCCESS;
}

error request_invalid(std::string message) {
    return error{std::string(codes::request_invalid), std::move(message)};
}

}  // namespace

// An empty line counts as blank too, since all_of holds for an empty range.
bool is_blank(std::string_view line) noexcept {
    return std::all_of(line.begin(), line.end(), is_space);
}

struct request_parser::impl {
    explicit impl(model::trait_table t) : traits(std::move(t)) {}
    // Owned by the parser for its whole life; the positions in every request refer to this table's
    // order.
    model::trait_table traits;
    // Reused from line to line, and its string buffer with it. The id views in rank and plan
    // requests point into that buffer, which is why the next parse ends their life.
    od::parser parser;
    // Holds the padded copy of a line when the caller's buffer has too little room behind it; as a
    // member it can keep its capacity for the next line.
    std::string padded;
};

request_parser::request_parser(model::trait_table traits)
    : m_impl(std::make_unique<impl>(std::move(traits))) {}
// Defined here and not where the class is declared, because destroying impl needs its full
// definition, which only this file has. The same goes for the moves.
request_parser::~request_parser() = default;
request_parser::request_parser(request_parser&&) noexcept = default;
request_parser& request_parser::operator=(request_parser&&) noexcept = default;

// Makes one request of one line and reports content and syntax faults in the returned value, with
// the request id wherever it could be read. The caller promises that readable_after bytes behind
// the line can be read; they need not belong to it.
parsed_request request_parser::parse(std::string_view line, std::size_t readable_after) {
    const char* data = line.data();
    std::size_t capacity = line.size() + readable_after;
    // simdjson reads in blocks and may touch bytes past the end of its input, up to
    // SIMDJSON_PADDING. If the caller can't offer that many, the line is copied and filled up with
    // spaces; otherwise it is parsed in place, without a copy.
    if (readable_after < simdjson::SIMDJSON_PADDING) {
        m_impl->padded.assign(line);
        m_impl->padded.resize(line.size() + simdjson::SIMDJSON_PADDING, ' ');
        data = m_impl->padded.data();
        capacity = m_impl->padded.size();
    }

    fields f;
    // Looks at the field at the moment of the call, so a syntax fault found halfway still returns
    // a request id that was read before it.
    const auto id = [&]() -> std::optional<std::string> {
        if (f.request_id.state == presence::present) return f.request_id.value;
        return std::nullopt;
    };
    try {
        od::document doc;
        check(m_impl->parser.iterate(data, line.size(), capacity).get(doc));
        // Strings unescaped while checking are overwritten by the readers below, after the rewind; on a
        // broken line the readers start afresh so the request id before the fault can still be answered.
        const simdjson::error_code malformed = check_object_line(doc);
        if (malformed != simdjson::SUCCESS)
            check(m_impl->parser.iterate(data, line.size(), capacity).get(doc));
        od::object object;
        if (doc.get_object().get(object) != simdjson::SUCCESS) {
            // A line holding an array or a bare value has already failed in check_object_line;
            // starting again and failing here gives it this plainer message instead of a syntax
            // error.
            return {std::nullopt, request_invalid("the line is not a JSON object")};
        }
        for (auto member : object) {
            od::field entry;
            check(std::move(member).get(entry));
            std::string_view key;
            check(entry.unescaped_key().get(key));
            od::value& value = entry.value();
            read_member(key, value, m_impl->traits, f);
        }
        const char* after = nullptr;
        // Once the object is closed, the only acceptable place to be is the end of the input.
        // Anything left over, such as a second object on the same line, is refused, though the id
        // is still answered.
        if (doc.current_location().get(after) != simdjson::OUT_OF_BOUNDS) {
            return {id(), request_invalid("text follows the JSON object")};
        }
        // The readers may pass over a fault that the check found. For
        // {"request_id":"7","limit":nope} they store "7" and take nope for a null, so reading ends
        // without an error; throwing the kept code here refuses the line and still answers id "7".
        if (malformed != simdjson::SUCCESS) throw syntax_error{malformed};
    } catch (const syntax_error& e) {
        return {id(), request_invalid(std::string("the line is not valid JSON: ") +
                                      simdjson::error_message(e.code))};
    }

    // These checks run in a fixed order: the three text members must be there, then the version
    // must match, then the operation must be known. An unsupported version is therefore answered
    // before an unknown operation, and no builder runs until all of them pass.
    if (f.protocol_version.state != presence::present) {
        return {id(), request_invalid("protocol_version is missing or not a string")};
    }
    if (f.request_id.state != presence::present)
        return {std::nullopt, request_invalid("request_id is missing or not a string")};
    if (f.operation.state != presence::present)
        return {id(), request_invalid("operation is missing or not a string")};
    // Compared as exact text, so "1.0" or " 1.0.0" is refused as well.
    if (f.protocol_version.value != protocol_version) {
        return {id(), error{std::string(codes::protocol_unsupported),
                            "protocol_version " + f.protocol_version.value + " is not supported; use 1.0.0"}};
    }
    const std::string& operation = f.operation.value;
    if (operation != "metadata" && operation != "predict" && operation != "historical_pair" &&
        operation != "rank" && operation != "plan" && operation != "breeding_values") {
        return {id(), error{std::string(codes::operation_unknown), "unknown operation: " + operation}};
    }
    return {id(), operation_body(operation, m_impl->traits, f)};
}

}  // namespace tandura::engine::protocol
