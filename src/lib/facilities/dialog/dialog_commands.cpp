// Argument checks for the file dialogs, tokens for what was chosen, and writing text or bytes to a chosen
// file.
#include "lib/facilities/dialog/dialog_commands.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "lib/atomic_file.hpp"

namespace tandura::facilities {
namespace {

namespace fs = std::filesystem;
using bridge::json;

// Turns page calls into file dialogs and file writes. The dialog commands check their arguments
// into a request, hand it to the chooser and answer from its callback, where each path they return
// is paired with a token. The write commands take such a token back, look up its path, replace the
// file and then spend the token. The argument helpers report through result values and hold no
// reply; the command handlers turn a failure into a {code, message} answer. The token table is
// captured by reference, so it must outlive the registered commands.
constexpr std::size_t k_max_title = 200;
constexpr std::size_t k_max_filters = 10;
constexpr std::size_t k_max_extensions = 10;
constexpr std::size_t k_max_extension = 10;

void fail(const bridge::reply& answer, std::string code, std::string message) {
    answer.fail_value({{"code", std::move(code)}, {"message", std::move(message)}});
}

// A missing key and a JSON null both give an empty string, so callers cannot tell an absent text
// from an empty one. The limit counts bytes, not characters: a title of 150 two-byte letters has
// 300 bytes and fails the limit of 200.
result<std::string> optional_text(const json& args, const char* key, std::size_t limit) {
    const auto found = args.find(key);
    if (found == args.end() || found->is_null()) return std::string();
    if (!found->is_string()) return error{"argument", std::string("`") + key + "` must be a string"};
    const auto& text = found->get_ref<const std::string&>();
    if (text.size() > limit) return error{"argument", std::string("`") + key + "` is too long"};
    return text;
}

// A name the user may keep or change; never a path into another folder.
result<std::string> suggested_name(const json& args) {
    auto name = optional_text(args, "suggestedName", 255);
    if (!name) return name;
    const std::string& text = name.value();
    // An empty name passes, because that is what an absent key gives. A NUL is refused since code
    // that reads the name as a C string would stop there.
    if (text == "." || text == ".." || text.find('/') != std::string::npos ||
        text.find('\0') != std::string::npos) {
        return error{"argument", "`suggestedName` must be a file name without a folder"};
    }
    return name;
}

// Letters and digits, with dots only between them ("csv", "tar.gz"): never a pattern of the page's own.
bool plain_extension(const std::string& extension) {
    // The empty test must come first, as front() and back() are undefined on an empty string.
    // "tar.gz" passes, while ".csv", "csv." and "a..b" fail.
    if (extension.empty() || extension.size() > k_max_extension || extension.front() == '.' ||
        extension.back() == '.' || extension.find("..") != std::string::npos) {
        return false;
    }
    // The parameter is unsigned char because std::isalnum is undefined for the negative values a
    // plain char can hold for non-ASCII bytes.
    return std::all_of(extension.begin(), extension.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0 || c == '.'; });
}

result<std::vector<file_filter>> filters(const json& args) {
    std::vector<file_filter> out;
    const auto found = args.find("filters");
    if (found == args.end() || found->is_null()) return out;
    if (!found->is_array() || found->size() > k_max_filters) {
        // The message spells out the number, so it has to change together with k_max_filters.
        return error{"argument", "`filters` must be a list of at most 10 filters"};
    }
    for (const auto& item : *found) {
        // find() gives end() on an item that is not an object, so the lookups may precede the
        // is_object() test. The condition below compares each iterator with end() before it is
        // dereferenced, and that order must stay.
        const auto name = item.find("name");
        const auto extensions = item.find("extensions");
        if (!item.is_object() || name == item.end() || !name->is_string() ||
            name->get_ref<const std::string&>().size() > k_max_title || extensions == item.end() ||
            !extensions->is_array() || extensions->empty() || extensions->size() > k_max_extensions) {
            return error{"argument", "each filter needs a `name` and a list of `extensions`"};
        }
        file_filter filter{name->get<std::string>(), {}};
        // One bad extension rejects the whole request, so the chooser is not shown a shortened
        // list.
        for (const auto& extension : *extensions) {
            if (!extension.is_string() || !plain_extension(extension.get<std::string>())) {
                return error{"argument",
                             "a filter extension is letters and digits (dots only between them), without the "
                             "leading dot"};
            }
            filter.extensions.push_back(extension.get<std::string>());
        }
        out.push_back(std::move(filter));
    }
    return out;
}

// Checking stops at the first failure: title, then filters, then the one argument specific to the
// kind of dialog. The other kind's argument is ignored, so a save call with `multiple` set to a
// string still succeeds.
result<file_request> request_of(const json& args, bool save) {
    file_request request;
    request.save = save;
    auto title = optional_text(args, "title", k_max_title);
    if (!title) return title.failure();
    request.title = title.value();
    auto listed = filters(args);
    if (!listed) return listed.failure();
    request.filters = std::move(listed.value());
    if (save) {
        auto name = suggested_name(args);
        if (!name) return name.failure();
        request.suggested_name = name.value();
    } else if (const auto multiple = args.find("multiple"); multiple != args.end() && !multiple->is_null()) {
        if (!multiple->is_boolean()) return error{"argument", "`multiple` must be true or false"};
        request.multiple = multiple->get<bool>();
    }
    return request;
}

bridge::command dialog_command(chosen_files& files, file_chooser chooser, bool save) {
    return [&files, chooser = std::move(chooser), save](const json& args, const bridge::reply& answer) {
        // Tested at call time, so the command exists without a window too and answers
        // "unavailable" instead of being unknown.
        if (!chooser)
            return fail(answer, "unavailable", "no file dialog can be shown without the application window");
        auto request = request_of(args, save);
        if (!request) return fail(answer, "argument", request.failure().message);
        // The callback takes copies of the reply and of `multiple`, because the request is local
        // to this handler and the chooser may call back after it has returned.
        chooser(request.value(),
                [&files, answer, save, multiple = request.value().multiple](std::vector<fs::path> picked) {
                    // No file picked is answered as a success with null, not as an error.
                    if (picked.empty()) return answer.ok(nullptr);
                    if (save) return answer.ok(chosen_file_answer(files, picked.front(), file_use::write));
                    // Opening answers with a list even for a single file, whereas saving answers
                    // with one object.
                    json list = json::array();
                    for (const auto& file : picked) {
                        list.push_back(chosen_file_answer(files, file, file_use::read));
                        // Stops before a token is granted for a further file when the page asked
                        // for only one, even if the chooser returned several.
                        if (!multiple) break;
                    }
                    answer.ok(std::move(list));
                });
    };
}

// Standard base64 (RFC 4648, padded) through OpenSSL; nullopt for any other text.
std::optional<std::string> decode_base64(const std::string& text) {
    // OpenSSL takes the length as an int, so longer text would not survive the cast below.
    if (text.size() > INT_MAX) return std::nullopt;
    const std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> context(EVP_ENCODE_CTX_new(),
                                                                                  &EVP_ENCODE_CTX_free);
    if (!context) return std::nullopt;
    // Never more bytes out than characters in, plus the block the decoder may still hold.
    std::string bytes(text.size() + 4, '\0');
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    int written = 0;
    int tail = 0;
    EVP_DecodeInit(context.get());
    // Only a negative result means failure here, since 0 is also a valid return for input that
    // ends the data. The final call writes behind the bytes already decoded, hence `out +
    // written`.
    if (EVP_DecodeUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(text.data()),
                         static_cast<int>(text.size())) < 0 ||
        EVP_DecodeFinal(context.get(), out + written, &tail) < 0) {
        return std::nullopt;
    }
    // Cuts the buffer to what was decoded, or the spare zero bytes would end up in the file:
    // "SGk=" starts with 8 bytes and shrinks to the 2 of "Hi".
    bytes.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(tail));
    return bytes;
}

// Writes `bytes` to the file a save dialog chose, replacing it whole, and spends the token.
void write_chosen(chosen_files& files, const std::string& token, const std::string& bytes,
                  const bridge::reply& answer) {
    // Asking for write use means that a token from an open dialog is refused here, just like an
    // unknown or lapsed one.
    const auto file = files.find(token, file_use::write);
    if (!file) return fail(answer, "token", "the chosen file is no longer known; choose it again");
    if (auto written = replace_file_with(*file, bytes); !written) {
        return fail(answer, "io",
                    "could not write " + file->filename().string() + ": " + written.failure().message);
    }
    files.spend(token);
    // `bytes` counts what was written, so for base64 input it is the decoded size, not the length
    // of the text sent.
    answer.ok({{"path", file->string()}, {"bytes", bytes.size()}});
}

}  // namespace

// Each call grants a new token, so a file chosen twice has two, and spending one leaves the other
// valid.
json chosen_file_answer(chosen_files& files, const fs::path& file, file_use use) {
    return {{"token", files.grant(file, use)}, {"path", file.string()}, {"name", file.filename().string()}};
}

void register_dialog_commands(bridge::command_registry& registry, chosen_files& files,
                              const file_chooser& chooser) {
    registry.add("dialog_save", dialog_command(files, chooser, true));
    registry.add("dialog_open", dialog_command(files, chooser, false));
    registry.add("dialog_write_text", [&files](const json& args, const bridge::reply& answer) {
        const auto token = args.find("token");
        const auto text = args.find("text");
        if (token == args.end() || !token->is_string() || text == args.end() || !text->is_string()) {
            return fail(answer, "argument", "`token` and `text` must be strings");
        }
        write_chosen(files, token->get<std::string>(), text->get_ref<const std::string&>(), answer);
    });
    // A picture or any other binary file: the bytes travel as base64, since the bridge carries text.
    registry.add("dialog_write_bytes", [&files](const json& args, const bridge::reply& answer) {
        const auto token = args.find("token");
        const auto data = args.find("base64");
        if (token == args.end() || !token->is_string() || data == args.end() || !data->is_string()) {
            return fail(answer, "argument", "`token` and `base64` must be strings");
        }
        // Decoding precedes the token lookup, so malformed data is refused before the token or the
        // file is touched.
        const auto bytes = decode_base64(data->get_ref<const std::string&>());
        if (!bytes) return fail(answer, "argument", "`base64` is not base64 text");
        write_chosen(files, token->get<std::string>(), *bytes, answer);
    });
}

}  // namespace tandura::facilities
