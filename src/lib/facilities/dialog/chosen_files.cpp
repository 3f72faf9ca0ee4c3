// Tokens for chosen files: 128 random bits each, bound to one use and a lifetime.
#include "lib/facilities/dialog/chosen_files.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include <openssl/rand.h>

namespace tandura::facilities {
namespace {

// Keeps a table from random tokens to file paths, so that a caller with a token gets back the path
// it stands for. Granting adds an entry, lookups read entries that are still valid, and spending
// removes one, each under the same mutex.
std::string random_token() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("no random bytes for a file token");
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char byte : bytes) {
        // High half first: the byte 0xA7 becomes "a7", so 16 bytes give 32 characters.
        token += digits[byte >> 4];
        token += digits[byte & 0xF];
    }
    return token;
}

}  // namespace

std::string chosen_files::grant(std::filesystem::path file, file_use use, clock::time_point now) {
    std::string token = random_token();
    std::lock_guard lock(m_mutex);
    // Lapsed grants are swept only here and may linger until the next grant, so the lookups must
    // test the expiry themselves.
    std::erase_if(m_grants, [now](const auto& entry) { return entry.second.expires <= now; });
    m_grants[token] = {std::move(file), use, now + lifetime};
    return token;
}

std::optional<std::filesystem::path> chosen_files::find(const std::string& token, file_use use,
                                                        clock::time_point now) {
    std::lock_guard lock(m_mutex);
    const auto found = m_grants.find(token);
    if (found == m_grants.end() || found->second.use != use || found->second.expires <= now)
        return std::nullopt;
    return found->second.file;
}

bool chosen_files::was_chosen(const std::filesystem::path& file, clock::time_point now) {
    const std::filesystem::path wanted = file.lexically_normal();
    std::lock_guard lock(m_mutex);
    return std::any_of(m_grants.begin(), m_grants.end(), [&](const auto& entry) {
        // The comparison is by text: /a/b/../c matches /a/c, but symbolic links are not resolved.
        return entry.second.expires > now && entry.second.file.lexically_normal() == wanted;
    });
}

void chosen_files::spend(const std::string& token) {
    std::lock_guard lock(m_mutex);
    m_grants.erase(token);
}

}  // namespace tandura::facilities
