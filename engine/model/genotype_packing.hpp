// Dosages (0, 1, 2) packed four to a byte, as the bundle stores a line's genotype.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tandura::engine::model {

[[nodiscard]] constexpr std::size_t packed_row_bytes(std::size_t marker_count) noexcept {
    return (marker_count + 3) / 4;
}

// Marker j sits in byte j / 4 at bits 2 * (j % 4); the unused tail bits of the last byte stay zero.
void pack_dosages(std::span<const std::uint8_t> dosages, std::span<std::uint8_t> packed) noexcept;
void unpack_dosages(std::span<const std::uint8_t> packed, std::span<std::uint8_t> dosages) noexcept;
// False when a code is 3 (no such dosage) or the tail bits are set: the row is corrupt.
[[nodiscard]] bool packed_row_valid(std::span<const std::uint8_t> packed, std::size_t marker_count) noexcept;

}  // namespace tandura::engine::model
