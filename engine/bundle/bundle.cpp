// Writing and verified loading of the model bundle directory.
#include "bundle.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "byte_codec.hpp"
#include "model/genotype_packing.hpp"
#include "progeny_json.hpp"
#include "trait_table_json.hpp"

namespace tandura::engine::bundle {
namespace {

namespace fs = std::filesystem;
// Turns the contents of a prediction model into a directory of binary files, JSON metadata and a
// manifest of sizes and SHA-256 digests, and reads such a directory back into a model. On the way
// out `write_bundle` checks the contents, `encode` builds the files in memory, and a staging
// directory is renamed into place. On the way in `load_bundle` maps each listed file, compares it
// with the manifest, and passes the views to `decode` and the result to `build_model`. Encoders
// and decoders must agree field by field, so they change in pairs.
constexpr std::string_view lines_magic = "TBLINE01";
constexpr std::string_view genotypes_magic = "TBGENO01";
constexpr std::string_view models_magic = "TBMODL03";
// Still accepted by `decode_models`, but not written: `encode_models` uses the format above.
constexpr std::string_view padded_models_magic = "TBMODL02";
constexpr std::string_view map_magic = "TBMAP001";
constexpr std::string_view pairs_magic = "TBPAIR01";
constexpr std::string_view line_values_magic = "TBLVAL01";
// The largest 16-bit number, in step with the two bytes the decoders count for the length of an
// id.
constexpr std::size_t max_id_bytes = 0xFFFF;

// The decoders, the file mapping and `build_model` refuse through this, so they share one code and
// the message alone tells the file and the reason.
error invalid(std::string message) {
    return error{"BUNDLE_INVALID", std::move(message)};
}

std::string encode_lines(const std::vector<model::reference_line>& lines) {
    byte_writer out;
    out.raw(lines_magic);
    out.u32(static_cast<std::uint32_t>(lines.size()));
    for (const model::reference_line& line : lines) {
        out.text(line.id);
        out.u8(line.genotyped ? 1 : 0);
    }
    return out.bytes();
}

// The packed rows are copied as they are and no row length is stored: `decode_genotypes` derives
// it from the marker count.
std::string encode_genotypes(const model::packed_genotypes& genotypes) {
    byte_writer out;
    out.raw(genotypes_magic);
    out.u32(static_cast<std::uint32_t>(genotypes.line_ids.size()));
    out.u32(static_cast<std::uint32_t>(genotypes.marker_count));
    for (const std::string& id : genotypes.line_ids) out.text(id);
    out.raw(std::span<const std::uint8_t>(genotypes.rows));
    return out.bytes();
}

// `rows` and `markers` are those of the genotype block, stored so that `decode_models` can compare
// them. `shapes_fit` must have passed: `at` throws where a model is missing or holds too few
// numbers.
std::string encode_models(const model::trait_table& traits, const std::vector<model::trait_model>& models,
                          std::size_t rows, std::size_t markers) {
    byte_writer out;
    out.raw(models_magic);
    out.u32(static_cast<std::uint32_t>(traits.size()));
    out.u32(static_cast<std::uint32_t>(rows));
    out.u32(static_cast<std::uint32_t>(markers));
    for (std::size_t t = 0; t < traits.size(); ++t) {
        const model::trait_model& m = models.at(t);
        out.text(traits[t].code);
        out.u8(m.has_model ? 1 : 0);
        // Such a record ends after its code and flag, so records differ in length and can only be
        // found by reading in sequence.
        if (!m.has_model) continue;
        out.f64(m.mean);
        out.f64(m.sd);
        out.f64(m.spread_scale);
        for (std::size_t g = 0; g < rows; ++g) out.f64(m.breeding_values.at(g));
        for (std::size_t j = 0; j < markers; ++j) out.f64(m.marker_effects.at(j));
    }
    return out.bytes();
}

// Chromosome and position alternate, one byte and eight bytes per marker; `decode_map` relies on
// that fixed size.
std::string encode_map(const model::marker_map& map) {
    byte_writer out;
    out.raw(map_magic);
    out.u8(static_cast<std::uint8_t>(map.kernel));
    out.u32(static_cast<std::uint32_t>(map.chromosomes.size()));
    for (std::size_t j = 0; j < map.chromosomes.size(); ++j) {
        out.u8(map.chromosomes[j]);
        out.f64(map.positions_cm.at(j));
    }
    return out.bytes();
}

std::string encode_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    byte_writer out;
    out.raw(pairs_magic);
    out.u32(static_cast<std::uint32_t>(pairs.size()));
    for (const auto& [a, b] : pairs) {
        out.text(a);
        out.text(b);
    }
    return out.bytes();
}

std::string encode_line_values(const model::trait_table& traits, const model::line_breeding_values& values) {
    byte_writer out;
    out.raw(line_values_magic);
    out.u32(static_cast<std::uint32_t>(traits.size()));
    out.u32(static_cast<std::uint32_t>(values.line_ids.size()));
    for (const model::trait_definition& trait : traits) out.text(trait.code);
    for (std::size_t i = 0; i < values.line_ids.size(); ++i) {
        out.text(values.line_ids[i]);
        for (std::size_t t = 0; t < traits.size(); ++t) out.f64(values.values.at(i * traits.size() + t));
    }
    return out.bytes();
}

// The traits must be the table's, in its order: a value is read by its position.
result<model::line_breeding_values> decode_line_values(std::string_view bytes,
                                                       const model::trait_table& traits) {
    byte_reader in(bytes);
    if (!in.expect(line_values_magic)) return invalid("line_values.bin: not a list of line values");
    const std::uint32_t trait_count = in.u32();
    const std::uint32_t count = in.u32();
    if (trait_count != traits.size()) return invalid("line_values.bin: its traits are not the table's");
    // An equal count does not prove an equal order, and a reordered table would give values to the
    // wrong traits.
    for (const model::trait_definition& trait : traits) {
        if (in.text() != trait.code) return invalid("line_values.bin: its traits are not the table's");
    }
    // The smallest possible row: two bytes for the length of an id and eight per value. With 3
    // traits that is 26, so 100 remaining bytes allow at most 3 rows, and a larger count is
    // refused before memory is allocated for it.
    const std::size_t row_bytes = 2 + 8 * static_cast<std::size_t>(trait_count);
    if (count > in.remaining() / row_bytes) return invalid("line_values.bin: truncated");
    model::line_breeding_values values;
    values.line_ids.resize(count);
    values.values.resize(static_cast<std::size_t>(count) * trait_count);
    for (std::size_t i = 0; i < count; ++i) {
        values.line_ids[i] = in.text();
        for (std::size_t t = 0; t < trait_count; ++t) values.values[i * trait_count + t] = in.f64();
    }
    // The count check above allows for empty ids; longer ones can still use up the bytes early, so
    // the position is checked again after the last row.
    if (!in.at_end()) return invalid("line_values.bin: truncated or padded");
    return values;
}

result<std::vector<model::reference_line>> decode_lines(std::string_view bytes) {
    byte_reader in(bytes);
    if (!in.expect(lines_magic)) return invalid("lines.bin: not a line list");
    const std::uint32_t count = in.u32();
    // Even an empty id takes three bytes, two of length and one of flag, so 10 remaining bytes
    // allow at most 3 lines. This bounds the allocation below.
    if (count > in.remaining() / 3) return invalid("lines.bin: truncated");
    std::vector<model::reference_line> lines(count);
    for (model::reference_line& line : lines) {
        line.id = in.text();
        // Bit 0 alone decides; the other bits are ignored.
        line.genotyped = (in.u8() & 1U) != 0;
    }
    if (!in.at_end()) return invalid("lines.bin: truncated or padded");
    return lines;
}

result<model::packed_genotypes> decode_genotypes(std::string_view bytes) {
    byte_reader in(bytes);
    if (!in.expect(genotypes_magic)) return invalid("genotypes.bin: not a genotype block");
    model::packed_genotypes genotypes;
    const std::uint32_t count = in.u32();
    genotypes.marker_count = in.u32();
    // Two bytes is the least an id can take, which bounds the resize by the size of the file.
    if (count > in.remaining() / 2) return invalid("genotypes.bin: truncated");
    genotypes.line_ids.resize(count);
    for (std::string& id : genotypes.line_ids) id = in.text();
    const std::size_t row_bytes = model::packed_row_bytes(genotypes.marker_count);
    // The rows must fill the rest exactly, so a marker count that does not fit the data is refused
    // here, before the rows are copied.
    if (!in.ok() || in.remaining() != row_bytes * count) return invalid("genotypes.bin: truncated or padded");
    const std::string_view rows = in.take(row_bytes * count);
    genotypes.rows.assign(rows.begin(), rows.end());
    return genotypes;
}

// One record per trait of the table, in its order. The padded format stores numbers for a trait without a
// model too (zeros); the current one only its code and flag.
result<std::vector<model::trait_model>> decode_models(std::string_view bytes,
                                                      const model::trait_table& traits, std::size_t rows,
                                                      std::size_t markers) {
    byte_reader in(bytes);
    // Looks at the first bytes without moving the reader, so that a single `expect` serves both
    // formats and refuses bytes that open with neither.
    const bool padded = bytes.substr(0, padded_models_magic.size()) == padded_models_magic;
    if (!in.expect(padded ? padded_models_magic : models_magic))
        return invalid("models.bin: not a model file of this format");
    if (in.u32() != traits.size()) return invalid("models.bin: not one model record per trait of the table");
    // The operands are read from left to right, which matches the order `encode_models` writes:
    // rows first, then markers. Swapping them would swap the two counts.
    if (in.u32() != rows || in.u32() != markers)
        return invalid("models.bin: does not match the genotype block's lines and markers");
    // Numbers per record: one breeding value per line, one effect per marker, and the mean, the sd
    // and the spread scale. With 200 lines and 1000 markers that is 1203 numbers, or 9624 bytes.
    const std::size_t numbers = rows + markers + 3;
    // Each padded record holds its numbers, so the size can be judged for all traits at once. In
    // the current format it depends on the flags, which leaves the check to the loop.
    if (padded && in.remaining() / traits.size() < numbers * 8) return invalid("models.bin: truncated");
    std::vector<model::trait_model> models(traits.size());
    for (std::size_t t = 0; t < traits.size(); ++t) {
        if (in.text() != traits[t].code) return invalid("models.bin: traits out of the table's order");
        model::trait_model& m = models[t];
        const std::uint8_t flag = in.u8();
        if (flag > 1) return invalid("models.bin: unknown model flag");
        m.has_model = flag == 1;
        // A padded record without a model still has numbers, and they must be read to reach the
        // next record; they are dropped further down.
        if (!m.has_model && !padded) continue;
        // Comes before the two resizes, so a short file is refused before memory is allocated for
        // numbers it does not hold.
        if (in.remaining() / 8 < numbers) return invalid("models.bin: truncated");
        m.mean = in.f64();
        m.sd = in.f64();
        m.spread_scale = in.f64();
        m.breeding_values.resize(rows);
        m.marker_effects.resize(markers);
        for (double& v : m.breeding_values) v = in.f64();
        for (double& v : m.marker_effects) v = in.f64();
        // Both formats now give empty vectors for a trait without a model. The mean, sd and spread
        // scale keep the stored numbers, so `has_model` is the member to test.
        if (!m.has_model) {
            m.breeding_values.clear();
            m.marker_effects.clear();
        }
    }
    if (!in.at_end()) return invalid("models.bin: truncated or padded");
    return models;
}

result<model::marker_map> decode_map(std::string_view bytes, std::size_t markers) {
    byte_reader in(bytes);
    if (!in.expect(map_magic)) return invalid("map.bin: not a marker map");
    model::marker_map map;
    const std::uint8_t kernel = in.u8();
    // Has to come before the cast, which would accept a number that names no kernel.
    if (kernel > 1) return invalid("map.bin: unknown progeny kernel");
    map.kernel = static_cast<model::progeny_kernel>(kernel);
    if (in.u32() != markers) return invalid("map.bin: does not match the genotype block's markers");
    // Entries have a fixed size of 9 bytes, so one exact comparison both bounds the resizes and
    // rules out leftover bytes: 1000 markers need 9000 bytes.
    if (in.remaining() != markers * 9) return invalid("map.bin: truncated or padded");
    map.chromosomes.resize(markers);
    map.positions_cm.resize(markers);
    for (std::size_t j = 0; j < markers; ++j) {
        map.chromosomes[j] = in.u8();
        map.positions_cm[j] = in.f64();
    }
    return map;
}

result<std::vector<std::pair<std::string, std::string>>> decode_pairs(std::string_view bytes) {
    byte_reader in(bytes);
    if (!in.expect(pairs_magic)) return invalid("historical_pairs.bin: not a pair registry");
    const std::uint32_t count = in.u32();
    // Two ids with two length bytes each make four bytes the smallest pair.
    if (count > in.remaining() / 4) return invalid("historical_pairs.bin: truncated");
    std::vector<std::pair<std::string, std::string>> pairs(count);
    for (auto& [a, b] : pairs) {
        a = in.text();
        b = in.text();
    }
    if (!in.at_end()) return invalid("historical_pairs.bin: truncated or padded");
    return pairs;
}

// A read-only view of a whole file, mapped rather than copied: start-up reads every byte once for its digest
// and once to decode it, and copying megabytes first only costs page faults.
class mapped_file {
public:
    // The descriptor is needed only while mapping, because a mapping stays valid after its
    // descriptor is closed. Each path after a successful open therefore closes it here, and the
    // object owns just the mapping.
    static result<mapped_file> open(const fs::path& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return invalid("cannot read " + path.string());
        struct stat info {};
        mapped_file file;
        // A directory also opens read-only without an error, and a pipe or a device reports no
        // useful size, so anything but a regular file is refused.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return invalid("cannot read " + path.string());
        }
        file.m_size = static_cast<std::size_t>(info.st_size);
        // mmap refuses a length of 0. An empty file therefore counts as opened, with no mapping
        // and an empty view, and is left to the size check and the parsers to judge.
        if (file.m_size > 0) {
            void* data = ::mmap(nullptr, file.m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (data == MAP_FAILED) {
                ::close(fd);
                return invalid("cannot map " + path.string());
            }
            file.m_data = data;
        }
        ::close(fd);
        return file;
    }
    // The source is left null, so its destructor unmaps nothing. The mapped address does not
    // change, so a view taken from `bytes` before the move stays valid for as long as the new
    // owner lives.
    mapped_file(mapped_file&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
    mapped_file& operator=(mapped_file&&) = delete;
    mapped_file(const mapped_file&) = delete;
    mapped_file& operator=(const mapped_file&) = delete;
    ~mapped_file() {
        if (m_data != nullptr) ::munmap(m_data, m_size);
    }
    [[nodiscard]] std::string_view bytes() const noexcept {
        return {m_data == nullptr ? "" : static_cast<const char*>(m_data), m_size};
    }

private:
    mapped_file() = default;
    void* m_data = nullptr;  // mapped read-only
    std::size_t m_size = 0;
};

status write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test makes a failed final flush count. A failed open shows up here too,
    // as the stream stays in its failed state.
    file.close();
    if (!file) return error{"io", "cannot write " + path.string()};
    return success();
}

// A longer id would not fit its stored length, so `write_bundle` asks this before it encodes
// anything.
bool ids_fit(const contents& bundle) {
    const auto fits = [](const std::string& id) { return id.size() <= max_id_bytes; };
    return std::all_of(bundle.lines.begin(), bundle.lines.end(), [&](const auto& l) { return fits(l.id); }) &&
           std::all_of(bundle.genotypes.line_ids.begin(), bundle.genotypes.line_ids.end(), fits) &&
           std::all_of(bundle.historical_pairs.begin(), bundle.historical_pairs.end(),
                       [&](const auto& p) { return fits(p.first) && fits(p.second); }) &&
           (!bundle.line_values ||
            std::all_of(bundle.line_values->line_ids.begin(), bundle.line_values->line_ids.end(), fits));
}

// One model per trait, every model sized to the genotype block and the map to its markers: encode relies on
// it.
bool shapes_fit(const contents& bundle) {
    const std::size_t rows = bundle.genotypes.line_ids.size();
    const std::size_t markers = bundle.genotypes.marker_count;
    if (bundle.models.size() != bundle.traits.size()) return false;
    // The sizes must be equal, not merely large enough: `encode_models` would leave out surplus
    // numbers without a word, while missing ones would make `at` throw.
    const bool models_fit = std::all_of(bundle.models.begin(), bundle.models.end(), [&](const auto& m) {
        return !m.has_model || (m.breeding_values.size() == rows && m.marker_effects.size() == markers);
    });
    // The values are one flat block of lines times traits: 50 lines and 4 traits need exactly 200.
    const bool values_fit =
        !bundle.line_values ||
        bundle.line_values->values.size() == bundle.line_values->line_ids.size() * bundle.traits.size();
    return models_fit && values_fit && bundle.map.chromosomes.size() == markers &&
           bundle.map.positions_cm.size() == markers;
}

}  // namespace

// SHA-256 gives 32 bytes, hence 64 characters. The lower-case digits are part of the manifest's
// format, since `load_bundle` compares digests as text.
std::string sha256_hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(hex[digest[i] >> 4U]);
        out.push_back(hex[digest[i] & 0xFU]);
    }
    return out;
}

// Builds the whole bundle in memory and relies on the checks `write_bundle` makes beforehand. The
// manifest comes last in the result.
std::vector<std::pair<std::string, std::string>> encode(const contents& bundle) {
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back("genotypes.bin", encode_genotypes(bundle.genotypes));
    files.emplace_back("historical_pairs.bin", encode_pairs(bundle.historical_pairs));
    files.emplace_back("lines.bin", encode_lines(bundle.lines));
    files.emplace_back("map.bin", encode_map(bundle.map));
    nlohmann::ordered_json metadata = bundle.metadata;
    // Works on a copy of the metadata. The progeny entry and the trait table are derived again
    // from the map and the traits, which win over what the metadata said; erasing first keeps an
    // old progeny entry from surviving when the map yields none.
    metadata.erase(progeny_member);
    if (auto progeny = progeny_json(bundle.map)) metadata[progeny_member] = std::move(*progeny);
    metadata[trait_table_member] = trait_table_json(bundle.traits);
    files.emplace_back("metadata.json", metadata.dump(2) + "\n");
    files.emplace_back("models.bin",
                       encode_models(bundle.traits, bundle.models, bundle.genotypes.line_ids.size(),
                                     bundle.genotypes.marker_count));
    // Without line values the file is left out altogether, and `decode` takes its absence to mean
    // the same.
    if (bundle.line_values)
        files.emplace_back(std::string(line_values_file),
                           encode_line_values(bundle.traits, *bundle.line_values));

    nlohmann::ordered_json manifest;
    manifest["bundle_version"] = bundle_version;
    manifest["artifact_version"] = artifact_version;
    manifest["files"] = nlohmann::ordered_json::array();
    for (const auto& [name, bytes] : files) {
        // Size and digest are taken from the very bytes that are returned, so a file changed later
        // no longer matches when `load_bundle` checks it.
        manifest["files"].push_back({{"path", name}, {"bytes", bytes.size()}, {"sha256", sha256_hex(bytes)}});
    }
    // Added after the loop, so the manifest does not list itself: it could not contain its own
    // digest.
    files.emplace_back(std::string(manifest_file), manifest.dump(2) + "\n");
    return files;
}

status write_bundle(const fs::path& directory, const contents& bundle) {
    if (!ids_fit(bundle)) return error{"format", "a line id is longer than 65535 bytes"};
    if (!shapes_fit(bundle))
        return error{"format",
                     "a model or the marker map does not fit the trait table or the genotype block"};
    for (std::size_t t = 0; t < bundle.traits.size(); ++t) {
        // True when the two sides disagree. A model for a trait marked as not modelled gives true
        // == true, and a missing model for a trait that counts as modelled gives false == false;
        // both are refused.
        if (bundle.models[t].has_model == !bundle.traits[t].modelled())
            return error{"format", bundle.traits[t].code + (bundle.models[t].has_model
                                                                ? " has a model but a reason for having none"
                                                                : " has no model and no reason why")};
    }
    const std::vector<std::pair<std::string, std::string>> files = encode(bundle);
    std::error_code ec;
    // The process id keeps two processes that write the same target out of each other's staging
    // directory: "wheat" becomes "wheat.partial-4242" for process 4242.
    const fs::path staging = directory.string() + ".partial-" + std::to_string(::getpid());
    // Leftovers from an earlier process with the same id must go, or their files would move into
    // the new bundle.
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    if (ec) return error{"io", "cannot create " + staging.string() + ": " + ec.message()};
    for (const auto& [name, bytes] : files) {
        if (status written = write_file(staging / name, bytes); !written) return written;
    }
    // A rename cannot replace a directory that still has entries, so the old bundle is removed
    // first. Each call overwrites `ec`, so the test below judges the rename alone.
    fs::remove_all(directory, ec);
    if (directory.has_parent_path()) fs::create_directories(directory.parent_path(), ec);
    fs::rename(staging, directory, ec);
    if (ec) return error{"io", "cannot move the bundle into " + directory.string() + ": " + ec.message()};
    return success();
}

result<contents> decode(const std::vector<std::pair<std::string, std::string_view>>& files) {
    std::map<std::string_view, std::string_view> by_name;
    // `emplace` keeps the first entry of a name and ignores a later one.
    for (const auto& [name, bytes] : files) by_name.emplace(name, bytes);
    for (std::string_view name : content_files) {
        if (by_name.find(name) == by_name.end()) return invalid(std::string(name) + " is missing");
    }
    contents bundle;
    try {
        bundle.metadata = nlohmann::ordered_json::parse(by_name["metadata.json"]);
    } catch (const nlohmann::json::exception& e) {
        return invalid(std::string("metadata.json: ") + e.what());
    }
    // The order of the steps from here on follows what each needs. The genotype block supplies the
    // line and marker counts that the models and the map are checked against, and the trait table
    // must be known before the models and the line values, which are matched to it by position.
    auto lines = decode_lines(by_name["lines.bin"]);
    if (!lines) return lines.failure();
    bundle.lines = std::move(lines).value();
    auto genotypes = decode_genotypes(by_name["genotypes.bin"]);
    if (!genotypes) return genotypes.failure();
    bundle.genotypes = std::move(genotypes).value();
    auto traits = read_trait_table(bundle.metadata);
    if (!traits) return traits.failure();
    bundle.traits = std::move(traits).value();
    auto models = decode_models(by_name["models.bin"], bundle.traits, bundle.genotypes.line_ids.size(),
                                bundle.genotypes.marker_count);
    if (!models) return models.failure();
    bundle.models = std::move(models).value();
    // Bundles from before trait tables say nothing about a trait they carry no model for.
    if (!bundle.metadata.contains(trait_table_member)) {
        // Has to wait for `decode_models`, which finds out which traits lack a model. A bundle
        // with its own table skips this and keeps the reasons it gives.
        for (std::size_t t = 0; t < bundle.traits.size(); ++t) {
            if (!bundle.models[t].has_model)
                bundle.traits.mark_not_modelled(t, "the bundle carries no model for this trait");
        }
    }
    auto map = decode_map(by_name["map.bin"], bundle.genotypes.marker_count);
    if (!map) return map.failure();
    bundle.map = std::move(map).value();
    if (status progeny = read_progeny(bundle.metadata, bundle.map); !progeny) return progeny.failure();
    auto pairs = decode_pairs(by_name["historical_pairs.bin"]);
    if (!pairs) return pairs.failure();
    bundle.historical_pairs = std::move(pairs).value();
    if (const auto found = by_name.find(line_values_file); found != by_name.end()) {
        auto values = decode_line_values(found->second, bundle.traits);
        if (!values) return values.failure();
        bundle.line_values = std::move(values).value();
    }
    return bundle;
}

result<loaded> load_bundle(const fs::path& directory) {
    auto manifest_file_map = mapped_file::open(directory / manifest_file);
    if (!manifest_file_map) return manifest_file_map.failure();

    // Owns the mappings that the views in `files` point into, so it must outlive `decode`. Growth
    // of the vector moves the owners, not the mapped bytes.
    std::vector<mapped_file> mapped;
    std::vector<std::pair<std::string, std::string_view>> files;
    try {
        const nlohmann::json manifest = nlohmann::json::parse(manifest_file_map.value().bytes());
        // Both versions must match exactly, and this is settled before a listed file is opened.
        if (manifest.at("bundle_version") != bundle_version ||
            manifest.at("artifact_version") != artifact_version) {
            return invalid("manifest names another bundle or artefact version");
        }
        for (const auto& entry : manifest.at("files")) {
            const std::string name = entry.at("path").get<std::string>();
            // Only plain names of this directory: a manifest must not point the engine elsewhere.
            if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
                return invalid("manifest lists an unusable path: " + name);
            }
            auto file = mapped_file::open(directory / name);
            if (!file) return file.failure();
            const std::string_view bytes = file.value().bytes();
            // The size is compared first, which spares hashing a file of the wrong length. A
            // missing or mistyped member throws and becomes a refusal in the catch below.
            if (bytes.size() != entry.at("bytes").get<std::size_t>() ||
                sha256_hex(bytes) != entry.at("sha256").get<std::string>()) {
                return invalid(name + " does not match its manifest digest");
            }
            mapped.push_back(std::move(file).value());
            files.emplace_back(name, bytes);
        }
    } catch (const nlohmann::json::exception& e) {
        return invalid(std::string("manifest.json: ") + e.what());
    }

    // `decode` copies what it needs out of the mapped files, so the contents do not depend on
    // `mapped` afterwards.
    auto decoded = decode(files);
    if (!decoded) return decoded.failure();
    // Served with the table as read: a bundle from before trait tables gets it appended.
    nlohmann::ordered_json metadata = std::move(decoded.value().metadata);
    metadata[trait_table_member] = trait_table_json(decoded.value().traits);
    // Copied back because `build_model` reads the metadata and uses up the contents, while the
    // local object is still needed for the text returned at the end.
    decoded.value().metadata = metadata;
    auto built = build_model(std::move(decoded).value());
    if (!built) return built.failure();
    // A trait whose spread the engine withholds says so in its table entry, as `predict` does.
    const model::prediction_model& model = built.value();
    for (std::size_t t = 0; t < model.traits().size(); ++t) {
        if (const auto& withheld = model.spread_withheld(t)) {
            // Entry `t` belongs to trait `t`, as the table was written in the order of the traits.
            metadata[trait_table_member][t]["spread_unavailable"] = {{"code", withheld->code},
                                                                     {"reason", withheld->reason}};
        }
    }
    // With `replace`, invalid UTF-8 becomes U+FFFD instead of an exception, which would leave this
    // function because the call stands outside the try block. The indent of -1 puts the text on
    // one line.
    std::string metadata_text =
        metadata.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return loaded{std::move(metadata_text), std::move(built).value()};
}

// Takes the contents by value and moves the large parts on into the model. The metadata is only
// consulted, for the versions and the training parents.
result<model::prediction_model> build_model(contents bundle) {
    model::model_inputs inputs;
    try {
        const auto& meta = bundle.metadata;
        if (meta.at("bundle_version") != bundle_version || meta.at("artifact_version") != artifact_version) {
            return invalid("metadata names another bundle or artefact version");
        }
        // One slot per trait, left empty where no parents are listed, so that parents and traits
        // stay aligned by position.
        inputs.training_parents.resize(bundle.traits.size());
        const auto& described = meta.at("traits");
        for (std::size_t t = 0; t < bundle.traits.size(); ++t) {
            const std::string& code = bundle.traits[t].code;
            // Asked with `contains`, since `at` would throw for an absent code and so refuse a
            // trait that needs no entry.
            const bool listed =
                described.contains(code) && described.at(code).contains("training_parent_ids");
            // A trait without a model needs no entry; one it has must list no parents.
            if (!listed && !bundle.models[t].has_model) continue;
            if (!listed)
                return invalid("metadata.json: " + code + " lists no training_parent_ids under traits");
            inputs.training_parents[t] =
                described.at(code).at("training_parent_ids").get<std::vector<std::string>>();
        }
    } catch (const nlohmann::json::exception& e) {
        return invalid(std::string("metadata.json: ") + e.what());
    }
    // Moving starts only after the loop, which still reads the traits and models of `bundle`.
    inputs.lines = std::move(bundle.lines);
    inputs.genotypes = std::move(bundle.genotypes);
    inputs.traits = std::move(bundle.traits);
    inputs.models = std::move(bundle.models);
    inputs.map = std::move(bundle.map);
    inputs.historical_pairs = std::move(bundle.historical_pairs);
    inputs.line_values = std::move(bundle.line_values);
    return model::prediction_model::build(std::move(inputs));
}

}  // namespace tandura::engine::bundle
