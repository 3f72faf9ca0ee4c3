// The WAL file format: a 32-byte header, then frames of a 24-byte header and one page, each carrying the
// header's salts and a checksum that runs on from the frame before.
#include "lib/facilities/sql/write_ahead_log.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tandura::sql {
namespace {

constexpr std::size_t k_header_bytes = 32;
constexpr std::size_t k_frame_header_bytes = 24;
constexpr std::uint32_t k_magic = 0x377f0682;
constexpr std::uint32_t k_version = 3007000;
// Larger logs are left to SQLite unread rather than read whole into memory.
constexpr std::uintmax_t k_largest_read = std::uintmax_t{256} * 1024 * 1024;

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
           std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(bytes[at + 3])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 8) |
           std::uint32_t{static_cast<unsigned char>(bytes[at])};
}

struct checksum {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    bool operator==(const checksum&) const = default;
};

// SQLite's running sum over 32-bit words taken two at a time, in the byte order the magic number names.
checksum summed(checksum sum, const std::string& bytes, std::size_t from, std::size_t count, bool big) {
    for (std::size_t at = from; at + 8 <= from + count; at += 8) {
        const std::uint32_t a = big ? big_endian(bytes, at) : little_endian(bytes, at);
        const std::uint32_t b = big ? big_endian(bytes, at + 4) : little_endian(bytes, at + 4);
        sum.first += a + sum.second;
        sum.second += b + sum.first;
    }
    return sum;
}

bool valid_page_size(std::uint32_t size) {
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

}  // namespace

std::optional<std::string> write_ahead_log_damage(const std::filesystem::path& wal) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(wal, ec);
    if (ec || size <= k_header_bytes || size > k_largest_read) return std::nullopt;
    std::ifstream in(wal, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() != size) return "the write-ahead log cannot be read";

    const std::uint32_t magic = big_endian(bytes, 0);
    const bool big = (magic & 1U) != 0;
    const std::uint32_t page_size = big_endian(bytes, 8);
    const checksum header_sum{big_endian(bytes, 24), big_endian(bytes, 28)};
    if ((magic & ~1U) != k_magic || big_endian(bytes, 4) != k_version || !valid_page_size(page_size) ||
        summed({}, bytes, 0, 24, big) != header_sum) {
        return "the write-ahead log's header is damaged, so SQLite would ignore every change in it";
    }
    const std::uint32_t salt_1 = big_endian(bytes, 16);
    const std::uint32_t salt_2 = big_endian(bytes, 20);
    const std::size_t frame_bytes = k_frame_header_bytes + page_size;

    checksum running = header_sum;
    std::size_t frame = 0;
    for (std::size_t at = k_header_bytes; at + frame_bytes <= bytes.size(); at += frame_bytes, ++frame) {
        const bool current = big_endian(bytes, at + 8) == salt_1 && big_endian(bytes, at + 12) == salt_2;
        if (current) {
            running =
                summed(summed(running, bytes, at, 8, big), bytes, at + k_frame_header_bytes, page_size, big);
            const checksum stored{big_endian(bytes, at + 16), big_endian(bytes, at + 20)};
            if (running == stored && big_endian(bytes, at) != 0) continue;
        }
        // The log ends here for SQLite. What follows is an earlier generation's frames (other salts, already
        // in the database), or a transaction that never committed (torn, or rewritten in place); a commit of
        // this generation at or after this frame was lost, so the log was damaged after it was written.
        for (std::size_t later = at; later + frame_bytes <= bytes.size(); later += frame_bytes) {
            if (big_endian(bytes, later + 8) == salt_1 && big_endian(bytes, later + 12) == salt_2 &&
                big_endian(bytes, later + 4) != 0) {
                return "frame " + std::to_string(frame + 1) +
                       " of the write-ahead log is damaged, so SQLite would ignore it and every change after "
                       "it";
            }
        }
        break;
    }
    return std::nullopt;
}

}  // namespace tandura::sql
