// Reads one prepared answer per dialog.
#include "lib/facilities/dialog/scripted_chooser.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lib/atomic_file.hpp"

namespace tandura::facilities {
namespace {

namespace fs = std::filesystem;

// Plays the user's part in file dialogs from a text file that serves as a queue. Each dialog reads
// the file afresh, next_answer takes off the first line and writes back the rest, and chosen_paths
// turns that line into paths. `done` is called before the chooser returns, with an empty list for
// a cancelled dialog.
std::string next_answer(const fs::path& answers) {
    std::ifstream in(answers, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be read also ends here, as a cancelled dialog.
    if (text.empty()) return {};
    const auto end = text.find('\n');
    if (end == std::string::npos) {
        (void)replace_file_with(answers, "");
        return text;
    }
    (void)replace_file_with(answers, std::string_view(text).substr(end + 1));
    return text.substr(0, end);
}

std::vector<fs::path> chosen_paths(const std::string& line, const file_request& request) {
    std::vector<fs::path> chosen;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '\t')) {
        if (!field.empty() && field.back() == '\r') field.pop_back();
        if (field.empty()) continue;
        // With the suggested name "a.csv", "/tmp/out/" becomes "/tmp/out/a.csv", while
        // "/tmp/b.csv" stays as it is.
        chosen.emplace_back(field.back() == '/' ? field + request.suggested_name : field);
    }
    return chosen;
}

}  // namespace

file_chooser scripted_chooser(fs::path answers) {
    return [answers = std::move(answers)](const file_request& request, const file_choice& done) {
        done(chosen_paths(next_answer(answers), request));
    };
}

}  // namespace tandura::facilities
