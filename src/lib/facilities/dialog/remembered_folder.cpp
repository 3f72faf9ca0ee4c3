// The folder file dialogs start in: the last one a file was chosen in, kept in memory and in the config
// folder, else the user's Documents folder.
#include "lib/facilities/dialog/remembered_folder.hpp"

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "lib/atomic_file.hpp"
#include "lib/log/host_log.hpp"

namespace tandura::facilities {
namespace fs = std::filesystem;

// Lets file dialogs reopen where the user last chose a file. The constructor reads the folder from
// the first line of `m_file`; a missing or empty file leaves `m_last` unset. remembering_chooser
// wraps another chooser: it asks start() for the folder before a dialog and hands the answer to
// remember() afterwards, which updates `m_last` and the file.
remembered_folder::remembered_folder(fs::path file, fs::path fallback)
    : m_file(std::move(file)), m_fallback(std::move(fallback)) {
    std::ifstream in(m_file, std::ios::binary);
    std::string text;
    if (in && std::getline(in, text) && !text.empty()) m_last = fs::path(text);
}

fs::path remembered_folder::start() const {
    std::error_code ec;
    // Checked at each dialog, since the folder may have vanished meanwhile; `m_last` is kept, so
    // it counts again once it is back.
    if (m_last && m_last->is_absolute() && fs::is_directory(*m_last, ec)) return *m_last;
    return m_fallback;
}

void remembered_folder::remember(const std::vector<fs::path>& chosen) {
    if (chosen.empty()) return;
    const fs::path folder = chosen.front().parent_path();
    if (folder.empty() || folder == m_last) return;
    // Set before saving, so a failed write still leaves the folder remembered for this run.
    m_last = folder;
    if (auto saved = replace_file_with(m_file, folder.string() + '\n'); !saved)
        log::warning("dialog", "the last folder used was not kept: " + saved.failure().message);
}

file_chooser remembering_chooser(file_chooser inner, std::shared_ptr<remembered_folder> folder) {
    return [inner = std::move(inner), folder = std::move(folder)](const file_request& request,
                                                                  file_choice done) {
        file_request started = request;
        if (started.start_folder.empty()) started.start_folder = folder->start();
        inner(started, [folder, done = std::move(done)](std::vector<fs::path> chosen) {
            // Must come before `done`, which moves `chosen` away.
            folder->remember(chosen);
            done(std::move(chosen));
        });
    };
}

}  // namespace tandura::facilities
