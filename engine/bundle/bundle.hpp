// The model bundle on disk: its files, the manifest of SHA-256 digests, writing (trainer) and verified
// loading (engine).
//
// Directory layout (all binary numbers little-endian):
//   manifest.json          {"bundle_version","artifact_version","files":[{"path","bytes","sha256"}...]}
//   metadata.json          the engine's `metadata` answer, as served; `trait_table` (trait_table_json.hpp,
//                          absent in bundles of the four fixed traits); `progeny` (progeny_json.hpp, absent
//                          for recombinant inbred lines at F∞); per modelled trait under `traits` its
//                          `training_parent_ids`
//   lines.bin              "TBLINE01" u32 n; n x {u16 len, id bytes, u8 flags (bit 0: genotyped)}
//   genotypes.bin          "TBGENO01" u32 G, u32 M; G x {u16 len, id}; G x ceil(M/4) packed bytes
//   models.bin             "TBMODL03" u32 traits, u32 G, u32 M; per trait of the table, in its order,
//                          {u16 len, code, u8 has_model, and only with a model: f64 mean, f64 sd,
//                          f64 spread_scale, G x f64 breeding values (genotype row order), M x f64 marker
//                          effects}. Still read: "TBMODL02", the same with zeros for a trait without a model
// docs/bundle-format.md describes the files for those who write them.
//   map.bin                "TBMAP001" u8 progeny kernel (0 doubled haploid, 1 recombinant inbred), u32 M;
//                          M x {u8 chromosome, f64 cM} in genotype column order
//   historical_pairs.bin   "TBPAIR01" u32 n; n x {u16 len, id, u16 len, id}
//   line_values.bin        (optional) "TBLVAL01" u32 traits T, u32 n; T x {u16 len, code} in the table's
//                          order; n x {u16 len, id, T x f64 breeding value, NaN where there is none}
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "model/bundle_identity.hpp"
#include "model/model_inputs.hpp"
#include "model/prediction_model.hpp"
#include "model/traits.hpp"

namespace tandura::engine::bundle {

inline constexpr std::string_view manifest_file = "manifest.json";
inline constexpr std::string_view line_values_file = "line_values.bin";  // optional: not in content_files
inline constexpr std::array<std::string_view, 6> content_files{
    "genotypes.bin", "historical_pairs.bin", "lines.bin", "map.bin", "metadata.json", "models.bin"};

// Everything a bundle holds. The metadata document must carry, per modelled trait under `traits`, the
// `training_parent_ids` the engine accepts; the writer sets its `trait_table` from `traits` (the table of
// the sample programme's four unless the producer sets another, with `models` sized to match).
// NOLINTNEXTLINE(bugprone-exception-escape): the JSON document's noexcept move is taken at its word.
struct contents {
    nlohmann::ordered_json metadata;
    std::vector<model::reference_line> lines;
    model::packed_genotypes genotypes;
    model::trait_table traits = model::trait_table::reference();
    std::vector<model::trait_model> models = std::vector<model::trait_model>(model::trait_count);
    model::marker_map map;
    std::vector<std::pair<std::string, std::string>> historical_pairs;
    std::optional<model::line_breeding_values> line_values;  // written only when set
};

// Byte-exact serialisation: the same contents always give the same files.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> encode(const contents& bundle);
// Writes into a fresh sibling directory and swaps it in, so a reader never sees half a bundle.
[[nodiscard]] status write_bundle(const std::filesystem::path& directory, const contents& bundle);

[[nodiscard]] std::string sha256_hex(std::string_view bytes);

struct loaded {
    // The metadata document on one line, ready to send, its `trait_table` always present.
    std::string metadata_text;
    model::prediction_model model;
};

// Verifies every manifest digest before reading anything; every failure has code BUNDLE_INVALID.
[[nodiscard]] result<loaded> load_bundle(const std::filesystem::path& directory);

// Decoding of the parts, for load_bundle and for tools that inspect a bundle.
[[nodiscard]] result<contents> decode(const std::vector<std::pair<std::string, std::string_view>>& files);

// The engine's model from decoded contents (the accepted parents read from the metadata).
[[nodiscard]] result<model::prediction_model> build_model(contents bundle);

}  // namespace tandura::engine::bundle
