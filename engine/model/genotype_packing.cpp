// Packing of dosage rows, four markers to a byte.
#include "genotype_packing.hpp"

namespace tandura::engine::model {

void pack_dosages(std::span<const std::uint8_t> dosages, std::span<std::uint8_t> packed) noexcept {
    for (std::size_t b = 0; b < packed.size(); ++b) packed[b] = 0;
    for (std::size_t j = 0; j < dosages.size(); ++j) {
        packed[j / 4] = static_cast<std::uint8_t>(packed[j / 4] | ((dosages[j] & 3U) << (2 * (j % 4))));
    }
}

void unpack_dosages(std::span<const std::uint8_t> packed, std::span<std::uint8_t> dosages) noexcept {
    for (std::size_t j = 0; j < dosages.size(); ++j) {
        dosages[j] = static_cast<std::uint8_t>((packed[j / 4] >> (2 * (j % 4))) & 3U);
    }
}

bool packed_row_valid(std::span<const std::uint8_t> packed, std::size_t marker_count) noexcept {
    if (packed.size() != packed_row_bytes(marker_count)) return false;
    // A code 3 has both bits of its pair set: look at all four pairs of a byte at once.
    unsigned both = 0;
    for (std::uint8_t b : packed) both |= static_cast<unsigned>(b & (b >> 1U) & 0x55U);
    if (both != 0) return false;
    const std::size_t tail = marker_count % 4;
    if (tail != 0 && (packed.back() >> (2 * tail)) != 0) return false;
    return true;
}

}  // namespace tandura::engine::model
