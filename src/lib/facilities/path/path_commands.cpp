// Argument decoding for the path commands.
#include "lib/facilities/path/path_commands.hpp"

#include "lib/bridge/arguments.hpp"
#include "lib/facilities/path/path_operations.hpp"

namespace tandura::facilities {
namespace {

using json = nlohmann::json;

// Decodes the JSON arguments of each path command, answers a failure at the first wrong one, and
// otherwise passes plain strings to the `paths` functions and sends their result back. Commands
// that take a single `path` share add_single, which ends in answer_with; the two that take a list
// share string_list. Only resolve_directory and resolve depend on more than their arguments: the
// first on directories and lookups captured at registration, the second on the working directory,
// read anew at each call.
result<std::vector<std::string>> string_list(const json& args, std::string_view command) {
    auto list = bridge::array_arg(args, "paths", command);
    if (!list) return list.failure();
    std::vector<std::string> parts;
    for (const auto& item : list.value()) {
        // One wrong item refuses the whole list, so ["a", 1] gives an error and not a shorter
        // path. An empty array passes and yields no parts.
        if (!item.is_string()) {
            return error{"argument", "invalid args `paths` for command `" + std::string(command) +
                                         "`: expected an array of strings"};
        }
        parts.push_back(item.get<std::string>());
    }
    return parts;
}

template <typename T>
void answer_with(const bridge::reply& answer, const result<T>& value) {
    if (value) {
        answer.ok(value.value());
    } else {
        answer.fail(value.failure().message);
    }
}

// Adds a command taking one `path` string.
template <typename F>
void add_single(bridge::command_registry& registry, const std::string& name, F operation) {
    const std::string cmd = "plugin:path|" + name;
    // The name and the operation are captured by value, since the handler is called after this
    // function's locals are gone.
    registry.add(cmd, [cmd, operation](const json& args, const bridge::reply& answer) {
        auto path = bridge::string_arg(args, "path", cmd);
        if (!path) return answer.fail(path.failure().message);
        answer_with(answer, operation(path.value()));
    });
}

}  // namespace

void register_path_commands(bridge::command_registry& registry, const facility_context& context,
                            const user_folder_lookup& folders, const env_lookup& env) {
    registry.add("plugin:path|resolve_directory", [dirs = context.paths, env, folders](
                                                      const json& args, const bridge::reply& answer) {
        constexpr std::string_view cmd = "plugin:path|resolve_directory";
        auto kind = bridge::string_arg(args, "directory", cmd);
        if (!kind) return answer.fail(kind.failure().message);
        auto dir = resolve_directory(kind.value(), dirs, env, folders);
        if (!dir) return answer.fail(dir.failure().message);
        std::string tail;
        // A missing or null `path` leaves the tail empty, so the answer is the directory alone.
        if (const auto it = args.find("path"); it != args.end() && !it->is_null()) {
            if (!it->is_string())
                return answer.fail(
                    "invalid args `path` for command `plugin:path|resolve_directory`: expected a string");
            tail = it->get<std::string>();
            // join() lets an absolute part replace what came before it: without this test, a tail
            // of "/tmp" would drop the directory from the answer.
            if (std::filesystem::path(tail).is_absolute()) {
                return answer.fail("the path `" + tail + "` must be relative to the directory");
            }
        }
        answer.ok(paths::join({dir.value().string(), tail}));
    });
    registry.add("plugin:path|join", [](const json& args, const bridge::reply& answer) {
        auto parts = string_list(args, "plugin:path|join");
        if (!parts) return answer.fail(parts.failure().message);
        answer.ok(paths::join(parts.value()));
    });
    registry.add("plugin:path|resolve", [](const json& args, const bridge::reply& answer) {
        auto parts = string_list(args, "plugin:path|resolve");
        if (!parts) return answer.fail(parts.failure().message);
        // With the error code, a working directory that has been deleted becomes a failed answer
        // instead of an exception.
        std::error_code ec;
        const auto cwd = std::filesystem::current_path(ec);
        if (ec) return answer.fail("the working directory is unavailable: " + ec.message());
        answer.ok(paths::resolve(cwd, parts.value()));
    });
    registry.add("plugin:path|basename", [](const json& args, const bridge::reply& answer) {
        auto path = bridge::string_arg(args, "path", "plugin:path|basename");
        if (!path) return answer.fail(path.failure().message);
        std::optional<std::string> ext;
        // `ext` is optional: when it is missing or not a string, the name keeps its ending.
        if (const auto it = args.find("ext"); it != args.end() && it->is_string())
            ext = it->get<std::string>();
        answer_with(answer, paths::basename(path.value(), ext));
    });
    // normalize and is_absolute return plain values; they are wrapped in a result because
    // answer_with expects one.
    add_single(registry, "normalize",
               [](const std::string& p) { return result<std::string>(paths::normalize(p)); });
    add_single(registry, "dirname", [](const std::string& p) { return paths::dirname(p); });
    add_single(registry, "extname", [](const std::string& p) { return paths::extname(p); });
    add_single(registry, "is_absolute",
               [](const std::string& p) { return result<bool>(paths::is_absolute(p)); });
}

}  // namespace tandura::facilities
