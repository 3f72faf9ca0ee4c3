// The file dialogs as the page sees them: it asks, the user chooses, and the page gets a token for each
// chosen file with the path to show. Reading or writing a file always goes through such a token.
#pragma once

#include <filesystem>
#include <functional>

#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/dialog/chosen_files.hpp"
#include "lib/facilities/dialog/file_request.hpp"

namespace tandura::facilities {

// `dialog_save {title?, suggestedName?, filters?}` → null (cancelled) or {token, path, name}, the token
// good for writing; `dialog_open {title?, filters?, multiple?}` → null or [{token, path, name}…], tokens
// good for reading; `filters` is [{name, extensions: ["csv"]}]. `dialog_write_text {token, text}` writes
// `text` (UTF-8) to the chosen file, replacing it whole, and answers {path, bytes};
// `dialog_write_bytes {token, base64}` does the same with the bytes that base64 text stands for.
// Failures answer {code, message}; without a chooser (serve mode has no dialog) the dialogs fail with the
// code "unavailable", so the page can offer a download instead.
// {token, path, name} for a file the user chose, its token good for `use`.
bridge::json chosen_file_answer(chosen_files& files, const std::filesystem::path& file, file_use use);

void register_dialog_commands(bridge::command_registry& registry, chosen_files& files,
                              const file_chooser& chooser);

}  // namespace tandura::facilities
