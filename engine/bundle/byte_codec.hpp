// Little-endian writing and bounds-checked reading of the bundle's binary files.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tandura::engine::bundle {

// Encodes numbers and strings into a growing byte string and decodes them from a borrowed view,
// least significant byte first on any host. Every read goes through `take`, which alone checks
// bounds and moves the position. A failure sticks, so a caller can decode a whole record and test
// `ok()` once at the end. The reader does not copy its input, so the buffer must outlive it and
// the views it returns.
class byte_writer {
public:
    void raw(std::string_view bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    void raw(std::span<const std::uint8_t> bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    void u8(std::uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void u16(std::uint16_t v) { little(v, 2); }
    void u32(std::uint32_t v) { little(v, 4); }
    void f64(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        little(bits, 8);
    }
    // A u16 byte length, then the bytes; the caller makes sure it fits.
    void text(std::string_view s) {
        // The cast keeps the low 16 bits: a 65,537-byte string would be stored with length 1 yet
        // append every byte, and a reader would lose its place.
        u16(static_cast<std::uint16_t>(s.size()));
        raw(s);
    }
    [[nodiscard]] const std::string& bytes() const noexcept { return m_bytes; }

private:
    void little(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) m_bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFFU));
    }
    std::string m_bytes;
};

// Every read fails softly: after the first overrun `ok()` is false and reads return zeros.
class byte_reader {
public:
    explicit byte_reader(std::string_view bytes) : m_bytes(bytes) {}

    bool expect(std::string_view magic) {
        // A wrong magic returns false but leaves `ok()` true and the position advanced; only a
        // short buffer trips the flag.
        const std::string_view got = take(magic.size());
        return m_ok && got == magic;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(little(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(little(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(little(4)); }
    double f64() {
        double v = 0.0;
        if constexpr (std::endian::native == std::endian::little) {
            const std::string_view got = take(sizeof v);
            if (m_ok) std::memcpy(&v, got.data(), sizeof v);
        } else {
            const std::uint64_t bits = little(8);
            std::memcpy(&v, &bits, sizeof v);
        }
        return v;
    }
    std::string text() {
        const std::uint16_t size = u16();
        return std::string(take(size));
    }
    std::string_view take(std::size_t size) {
        // m_at never exceeds the size, so this subtraction cannot wrap, whereas m_at + size could.
        // With 10 bytes and m_at = 8, asking for 4 fails because 2 < 4.
        if (!m_ok || m_bytes.size() - m_at < size) {
            m_ok = false;
            return {};
        }
        const std::string_view out = m_bytes.substr(m_at, size);
        m_at += size;
        return out;
    }
    [[nodiscard]] bool ok() const noexcept { return m_ok; }
    [[nodiscard]] bool at_end() const noexcept { return m_ok && m_at == m_bytes.size(); }
    [[nodiscard]] std::size_t remaining() const noexcept { return m_ok ? m_bytes.size() - m_at : 0; }

private:
    std::uint64_t little(int width) {
        const std::string_view got = take(static_cast<std::size_t>(width));
        if (!m_ok) return 0;
        std::uint64_t v = 0;
        // The step through unsigned char keeps a byte such as 0xFF from sign-extending over the
        // higher ones. Bytes 34 12 give 0x1234.
        for (int i = 0; i < width; ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(got[i])) << (8 * i);
        return v;
    }
    std::string_view m_bytes;
    std::size_t m_at = 0;
    bool m_ok = true;
};

}  // namespace tandura::engine::bundle
