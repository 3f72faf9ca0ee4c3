// An open-addressing set of unordered line-index pairs, for the hot loops of ranking (no node allocations).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace tandura::engine::model {

// Stores each pair as one 64-bit key in a power-of-two table and resolves collisions by stepping
// to the next slot. Insertion and lookup walk the same path from `slot`, and the first empty slot
// ends the search. Nothing is ever removed, so those paths stay unbroken.
class flat_pair_set {
public:
    explicit flat_pair_set(std::size_t expected = 0) { reserve(expected); }

    [[nodiscard]] static std::uint64_t key(std::uint32_t a, std::uint32_t b) noexcept {
        const std::uint32_t low = std::min(a, b);
        const std::uint32_t high = std::max(a, b);
        // The smaller index goes in the high half, so (7, 3) and (3, 7) both become 3 << 32 | 7.
        return (static_cast<std::uint64_t>(low) << 32U) | high;
    }

    // True when the pair was not in the set before.
    bool insert(std::uint32_t a, std::uint32_t b) {
        // Keeps the table at most half full, which guarantees the probe loops an empty slot to
        // stop at. With 16 slots the ninth insertion doubles it to 32.
        if ((m_size + 1) * 2 > m_slots.size()) reserve(std::max<std::size_t>(16, m_slots.size()));
        const std::uint64_t k = key(a, b);
        for (std::size_t i = slot(k);; i = (i + 1) & m_mask) {
            if (m_slots[i] == k) return false;
            if (m_slots[i] == empty) {
                m_slots[i] = k;
                ++m_size;
                return true;
            }
        }
    }

    [[nodiscard]] bool contains(std::uint32_t a, std::uint32_t b) const noexcept {
        if (m_slots.empty()) return false;
        const std::uint64_t k = key(a, b);
        for (std::size_t i = slot(k);; i = (i + 1) & m_mask) {
            if (m_slots[i] == k) return true;
            if (m_slots[i] == empty) return false;
        }
    }

    [[nodiscard]] std::size_t size() const noexcept { return m_size; }

private:
    // Only the pair with both indices at 0xFFFFFFFF would produce this key, so that pair must not
    // be stored.
    static constexpr std::uint64_t empty = std::numeric_limits<std::uint64_t>::max();

    [[nodiscard]] std::size_t slot(std::uint64_t k) const noexcept {
        // Multiplying mixes both indices into the top bits, and the shift keeps just those: 4 bits
        // for 16 slots.
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ULL) >> m_shift) & m_mask;
    }

    void reserve(std::size_t expected) {
        const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(16, expected * 2));
        if (wanted <= m_slots.size()) return;
        std::vector<std::uint64_t> old = std::move(m_slots);
        m_slots.assign(wanted, empty);
        m_mask = wanted - 1;
        m_shift = static_cast<unsigned>(64 - std::countr_zero(wanted));
        m_size = 0;
        // Slots depend on the table size, so every key is placed afresh; keys are already distinct
        // and need no duplicate check.
        for (std::uint64_t k : old) {
            if (k == empty) continue;
            for (std::size_t i = slot(k);; i = (i + 1) & m_mask) {
                if (m_slots[i] == empty) {
                    m_slots[i] = k;
                    ++m_size;
                    break;
                }
            }
        }
    }

    std::vector<std::uint64_t> m_slots;
    std::size_t m_mask = 0;
    unsigned m_shift = 64;
    std::size_t m_size = 0;
};

}  // namespace tandura::engine::model
