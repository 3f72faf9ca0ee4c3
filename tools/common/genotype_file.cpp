// Little-endian codec for genotypes.bin: header, marker map, line ids, then one dosage byte per line and
// marker.
#include "genotype_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace tandura::tools {
namespace {

// The result of fclose is dropped here, which suits reading and early exits. The writer needs that
// result, so it releases the handle and closes the file itself.
struct file_closer {
    void operator()(std::FILE* file) const noexcept {
        if (file != nullptr) std::fclose(file);
    }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// Code "format" marks content that breaks the layout or its ranges, while "io" below marks a
// failed file operation.
error format_error(const std::string& path, const std::string& what) {
    return error{"format", path + ": " + what};
}

error io_error(const std::string& path, const std::string& what) {
    return error{"io", path + ": " + what};
}

// Shifting puts the low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint16_t get_u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift. As a plain int, a top byte of 128 or more shifted by 24
// would not fit.
std::uint32_t get_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Returns the index of the first byte above 2, or size when all are valid dosages.
std::size_t first_bad_dosage(const std::uint8_t* data, std::size_t size) {
    // Eight bytes at a time: a byte is above 2 when a bit above the lowest two is set, or both of those are.
    constexpr std::uint64_t high_bits = 0xFCFCFCFCFCFCFCFCull;
    // Picks bit 0 of each byte. In word & (word >> 1) that bit is set only when bits 0 and 1 both
    // are, so 3 (binary 11) is caught while 2 (binary 10) passes. The shift also drags a bit in
    // from the neighbouring byte, but it lands in bit 7 and is masked away.
    constexpr std::uint64_t low_bit = 0x0101010101010101ull;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        // Copying avoids an unaligned read. Byte order does not matter, since the test treats all
        // eight bytes alike.
        std::memcpy(&word, data + i, 8);
        if (((word & high_bits) | (word & (word >> 1) & low_bit)) != 0) break;
    }
    // Finds the exact index inside the block that stopped the loop above, and also covers a tail
    // shorter than eight bytes. With 20 bytes and a bad one at 13, the first block passes, the
    // second stops at i = 8, and this loop returns 13.
    for (; i < size; ++i)
        if (data[i] > 2) return i;
    return size;
}

}  // namespace

status validate_genotype_matrix(const genotype_matrix& matrix) {
    const std::size_t markers = matrix.chromosomes.size();
    const std::size_t lines = matrix.line_ids.size();
    const std::string where = "genotype matrix";
    if (matrix.positions.size() != markers)
        return format_error(where, "chromosome and position lists differ in length");
    // Both counts are stored in 32-bit header fields, so larger ones could not be written.
    if (markers > std::numeric_limits<std::uint32_t>::max() ||
        lines > std::numeric_limits<std::uint32_t>::max())
        return format_error(where, "too many lines or markers");
    // Dividing instead of multiplying keeps the check itself from overflowing, and the test for
    // zero markers guards the division. The product below is then exact.
    if (markers != 0 && lines > std::numeric_limits<std::size_t>::max() / markers)
        return format_error(where, "matrix too large");
    if (matrix.dosages.size() != lines * markers)
        return format_error(where, "dosage count " + std::to_string(matrix.dosages.size()) +
                                       " is not lines x markers (" + std::to_string(lines) + " x " +
                                       std::to_string(markers) + ")");
    for (std::size_t m = 0; m < markers; ++m) {
        if (matrix.chromosomes[m] < 1 || matrix.chromosomes[m] > max_chromosome)
            return format_error(where, "marker " + std::to_string(m) + " has chromosome " +
                                           std::to_string(matrix.chromosomes[m]) + ", expected 1 to 12");
    }
    for (std::size_t l = 0; l < lines; ++l) {
        // The id's length is stored in 16 bits; 65535 bytes still fit, and an empty id is
        // accepted.
        if (matrix.line_ids[l].size() > std::numeric_limits<std::uint16_t>::max())
            return format_error(where, "line id " + std::to_string(l) + " is longer than 65535 bytes");
    }
    const std::size_t bad = first_bad_dosage(matrix.dosages.data(), matrix.dosages.size());
    if (bad != matrix.dosages.size())
        return format_error(where, "dosage " + std::to_string(matrix.dosages[bad]) + " at line " +
                                       std::to_string(bad / markers) + ", marker " +
                                       std::to_string(bad % markers) + " is not 0, 1 or 2");
    return unit{};
}

result<genotype_matrix> read_genotype_file(const std::string& path) {
    file_handle file(std::fopen(path.c_str(), "rb"));
    if (!file) return io_error(path, std::string("cannot open: ") + std::strerror(errno));
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return io_error(path, "cannot seek");
    const long end = std::ftell(file.get());
    if (end < 0) return io_error(path, "cannot tell size");
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) return io_error(path, "cannot seek");
    // Every count in the file is checked against the bytes left before anything is allocated for it.
    std::uint64_t remaining = static_cast<std::uint64_t>(end);
    // Reads exactly the bytes asked for or returns false, and lowers the remaining count only on
    // success. A request for zero bytes succeeds, which empty ids and empty matrices rely on.
    auto take = [&](void* into, std::size_t bytes) {
        if (remaining < bytes || std::fread(into, 1, bytes, file.get()) != bytes) return false;
        remaining -= bytes;
        return true;
    };

    std::uint8_t header[16];
    if (!take(header, sizeof header)) return format_error(path, "file too short for a header");
    if (std::memcmp(header, genotype_file_magic, sizeof genotype_file_magic) != 0)
        return format_error(path, "not a genotype file (bad magic)");
    const std::uint32_t lines = get_u32(header + 8);
    const std::uint32_t markers = get_u32(header + 12);

    genotype_matrix matrix;
    // A map entry is five bytes, one for the chromosome and four for the position. With 14 bytes
    // left, 14 / 5 = 2, so a header claiming 3 markers is refused before the buffer is sized.
    if (remaining / 5 < markers) return format_error(path, "truncated in the marker map");
    std::vector<std::uint8_t> map(static_cast<std::size_t>(markers) * 5);
    // The size was checked just above, so a failure here is a read problem and is reported as io,
    // not format.
    if (!take(map.data(), map.size())) return io_error(path, "short read in the marker map");
    matrix.chromosomes.resize(markers);
    matrix.positions.resize(markers);
    for (std::uint32_t m = 0; m < markers; ++m) {
        const std::uint8_t* entry = map.data() + static_cast<std::size_t>(m) * 5;
        matrix.chromosomes[m] = entry[0];
        matrix.positions[m] = get_u32(entry + 1);
        if (entry[0] < 1 || entry[0] > max_chromosome)
            return format_error(path, "marker " + std::to_string(m) + " has chromosome " +
                                          std::to_string(entry[0]) + ", expected 1 to 12");
    }

    // Each id needs at least its two length bytes, which bounds the reserve below. Whether the id
    // texts fit as well is checked one by one in the loop.
    if (remaining / 2 < lines) return format_error(path, "truncated in the line ids");
    matrix.line_ids.reserve(lines);
    for (std::uint32_t l = 0; l < lines; ++l) {
        std::uint8_t length_bytes[2];
        if (!take(length_bytes, 2)) return format_error(path, "truncated in the line ids");
        std::string id(get_u16(length_bytes), '\0');
        if (!take(id.data(), id.size())) return format_error(path, "truncated in the line ids");
        matrix.line_ids.push_back(std::move(id));
    }

    // Two 32-bit counts multiplied in 64 bits cannot overflow. The file must then end exactly with
    // the last dosage: both missing and surplus bytes are refused.
    const std::uint64_t cells = static_cast<std::uint64_t>(lines) * markers;
    if (remaining < cells) return format_error(path, "truncated in the dosages");
    if (remaining > cells)
        return format_error(path, std::to_string(remaining - cells) + " unexpected bytes after the dosages");
    matrix.dosages.resize(static_cast<std::size_t>(cells));
    if (!take(matrix.dosages.data(), matrix.dosages.size()))
        return io_error(path, "short read in the dosages");
    const std::size_t bad = first_bad_dosage(matrix.dosages.data(), matrix.dosages.size());
    if (bad != matrix.dosages.size())
        return format_error(path, "dosage " + std::to_string(matrix.dosages[bad]) + " at line " +
                                      std::to_string(bad / markers) + ", marker " +
                                      std::to_string(bad % markers) + " is not 0, 1 or 2");
    return matrix;
}

status write_genotype_file(const std::string& path, const genotype_matrix& matrix) {
    // Nothing on disk is touched for an invalid matrix, and the narrowing casts below lose nothing
    // because the counts and id lengths have been checked.
    if (auto valid = validate_genotype_matrix(matrix); !valid) return valid.failure();

    std::vector<std::uint8_t> head;
    // The order of these appends is the file layout and must stay in step with read_genotype_file,
    // which expects the line count at offset 8 and the marker count at 12.
    head.insert(head.end(), genotype_file_magic, genotype_file_magic + sizeof genotype_file_magic);
    put_u32(head, static_cast<std::uint32_t>(matrix.line_ids.size()));
    put_u32(head, static_cast<std::uint32_t>(matrix.chromosomes.size()));
    for (std::size_t m = 0; m < matrix.chromosomes.size(); ++m) {
        head.push_back(matrix.chromosomes[m]);
        put_u32(head, matrix.positions[m]);
    }
    for (const auto& id : matrix.line_ids) {
        put_u16(head, static_cast<std::uint16_t>(id.size()));
        head.insert(head.end(), id.begin(), id.end());
    }

    // The data is written beside the target and renamed at the end, so a failed write leaves an
    // existing file at path as it was. Being in the same directory keeps the rename within one
    // file system.
    const std::string temporary = path + ".partial";
    {
        file_handle file(std::fopen(temporary.c_str(), "wb"));
        if (!file) return io_error(temporary, std::string("cannot create: ") + std::strerror(errno));
        bool written = std::fwrite(head.data(), 1, head.size(), file.get()) == head.size();
        if (written && !matrix.dosages.empty())
            written = std::fwrite(matrix.dosages.data(), 1, matrix.dosages.size(), file.get()) ==
                      matrix.dosages.size();
        // Buffered data may reach the disk only on closing, so a full disk can first show here.
        // release() stops the handle from closing the file a second time.
        const bool closed = std::fclose(file.release()) == 0;
        if (!written || !closed) {
            std::remove(temporary.c_str());
            return io_error(temporary, "write failed");
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // The reason is copied before the removal, which may overwrite errno.
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return io_error(path, "cannot move the finished file into place: " + reason);
    }
    return unit{};
}

}  // namespace tandura::tools
