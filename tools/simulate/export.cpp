// Breeder-file export; each file is written beside its name and renamed, so a failed run leaves no half file.
#include "export.hpp"

#include <htslib/bgzf.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>

#include "outputs.hpp"

namespace tandura::simulate {
namespace {

namespace fs = std::filesystem;

// Turns a simulated dataset into a directory of breeder-style files. export_programme creates the
// directory, has the CSV texts built in memory and written through write_text, and finally lets
// write_vcf stream the compressed genotypes. Both writers fill a ".partial" sibling and hand it to
// move_into_place once it has closed without error. marker_name supplies the marker ID for the map
// and the VCF alike, so the two files can be joined on it. The first failure ends the export, and
// files already renamed stay in the directory.
status io_failure(const fs::path& path, const std::string& what) {
    return error{"io", path.string() + ": " + what};
}

status write_text(const fs::path& path, const std::string& text) {
    const fs::path temporary = path.string() + ".partial";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return io_failure(temporary, "cannot create");
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The close comes first in the condition so that the handle is released even after a short
    // write. Its result counts too, because buffered bytes may reach the disk only at this point.
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        return io_failure(temporary, "write failed");
    }
    return move_into_place(temporary.string(), path.string());
}

// Seventeen significant digits let a double be read back to the same value, so 0.1 becomes
// 0.10000000000000001. The longest such text, with sign and exponent, is 24 characters and fits
// the buffer.
std::string number_text(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Chromosome 3 at position 1200 gives S3_1200. The chromosome number is not zero-padded here,
// unlike the chr03 form used in the VCF's CHROM column.
std::string marker_name(const tools::genotype_matrix& genotypes, std::size_t marker) {
    return "S" + std::to_string(genotypes.chromosomes[marker]) + "_" +
           std::to_string(genotypes.positions[marker]);
}

std::string pedigree_csv(const simulated_dataset& dataset) {
    std::string text = "line_id,parent_a,parent_b\n";
    // A line without a known parent keeps its commas and gets an empty field.
    for (const auto& line : dataset.lines)
        text += line.id + "," + line.parent_1.value_or("") + "," + line.parent_2.value_or("") + "\n";
    return text;
}

// One row per field plot: GY and DTF of a yield plot share a row; a nursery plot carries NO or LB alone.
std::string phenotypes_csv(const simulated_dataset& dataset) {
    struct row {
        std::uint32_t line;
        std::uint32_t trial;
        std::array<std::string, trait_count> values;
    };
    std::vector<row> rows;
    // Holds indexes into rows rather than pointers, because rows may reallocate as it grows.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> row_of_plot;
    for (const auto& plot : dataset.plots) {
        // rows.size() is taken before the push, so a plot seen for the first time is mapped to the
        // slot its row is about to fill. A plot seen again leaves the map unchanged and yields the
        // earlier index.
        const auto [at, added] = row_of_plot.try_emplace({plot.trial, plot.number}, rows.size());
        if (added) rows.push_back({plot.line, plot.trial, {}});
        // Line and trial come from the plot's first record; later records add just their trait
        // value. A second value for the same trait in the same plot replaces the first.
        rows[at->second].values[plot.trait] = number_text(plot.value);
    }
    std::string text = "line_id,trial,year";
    for (const char* code : trait_codes) text += std::string(",") + code;
    text += "\n";
    for (const auto& r : rows) {
        const auto& trial = dataset.trials[r.trial];
        text += dataset.lines[r.line].id + "," + trial.name + "," + std::to_string(trial.year);
        // Traits without a record are empty strings, so a row has as many fields as the header
        // whatever was measured.
        for (const auto& value : r.values) text += "," + value;
        text += "\n";
    }
    return text;
}

std::string map_csv(const simulated_dataset& dataset) {
    std::string text = "marker,chromosome,cM\n";
    char cm[32];
    for (std::size_t m = 0; m < dataset.genotypes.marker_count(); ++m) {
        std::snprintf(cm, sizeof cm, "%.6f", dataset.marker_cm[m]);
        text += marker_name(dataset.genotypes, m) + "," + std::to_string(dataset.genotypes.chromosomes[m]) +
                "," + cm + "\n";
    }
    return text;
}

// Reference and alternate bases fixed by the marker's position, so the same programme gives the same file.
std::pair<char, char> alleles_of(std::uint32_t position) {
    static constexpr std::array<std::pair<char, char>, 6> pairs = {
        {{'A', 'G'}, {'C', 'T'}, {'G', 'A'}, {'T', 'C'}, {'A', 'C'}, {'G', 'T'}}};
    // The product wraps modulo 2^32 and its upper 16 bits choose the pair. Position 1 gives
    // 2654435761 >> 16 = 40503, and 40503 % 6 = 3, which is T/C. Changing the constant, the shift
    // or the order of pairs changes the alleles in exported files.
    return pairs[(position * 2654435761u >> 16) % pairs.size()];
}

std::string vcf_header(const simulated_dataset& dataset) {
    std::string text = "##fileformat=VCFv4.2\n";
    text += "##source=tandura-simulate (simulated data, seed " + std::to_string(dataset.seed) +
            "; no real germplasm)\n";
    // Indexed directly by chromosome number, so slot 0 stays unused. The contig length written
    // below is the largest marker position on the chromosome, not its physical length, and a
    // chromosome without markers gets no contig line.
    std::array<std::uint32_t, tools::max_chromosome + 1> longest{};
    for (std::size_t m = 0; m < dataset.genotypes.marker_count(); ++m)
        longest[dataset.genotypes.chromosomes[m]] =
            std::max(longest[dataset.genotypes.chromosomes[m]], dataset.genotypes.positions[m]);
    for (std::size_t c = 1; c < longest.size(); ++c)
        if (longest[c] > 0)
            text += "##contig=<ID=chr" + std::string(c < 10 ? "0" : "") + std::to_string(c) +
                    ",length=" + std::to_string(longest[c]) + ">\n";
    text += "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n";
    text += "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    // Sample columns follow line_ids, and write_vcf must emit its calls in this same line order.
    for (const auto& id : dataset.genotypes.line_ids) text += "\t" + id;
    return text + "\n";
}

status write_vcf(const fs::path& path, const simulated_dataset& dataset) {
    const fs::path temporary = path.string() + ".partial";
    BGZF* file = bgzf_open(temporary.c_str(), "w");
    if (file == nullptr) return io_failure(temporary, "cannot create");
    // Spreads the compression over two worker threads; the bytes are still written in the order
    // they are put.
    bgzf_mt(file, 2, 64);
    // Indexed by the count of alternate alleles, so a dosage must be 0, 1 or 2. The slash marks
    // the calls as unphased.
    static constexpr std::array<const char*, 3> calls = {"\t0/0", "\t0/1", "\t1/1"};
    const auto& genotypes = dataset.genotypes;
    bool written = true;
    // Once a write falls short, written stays false and the short circuit skips later writes. The
    // marker loop tests the same flag and stops.
    auto put = [&](const std::string& text) {
        written = written && bgzf_write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    };
    put(vcf_header(dataset));
    // Declared outside the loop so that its storage can be reused; with many lines a record is
    // long.
    std::string record;
    for (std::size_t m = 0; m < genotypes.marker_count() && written; ++m) {
        const auto chromosome = genotypes.chromosomes[m];
        const auto [reference, alternate] = alleles_of(genotypes.positions[m]);
        record = "chr" + std::string(chromosome < 10 ? "0" : "") + std::to_string(chromosome) + "\t" +
                 std::to_string(genotypes.positions[m]) + "\t" + marker_name(genotypes, m) + "\t" +
                 reference + "\t" + alternate + "\t.\tPASS\t.\tGT";
        for (std::size_t line = 0; line < genotypes.line_count(); ++line)
            record += calls[genotypes.dosage(line, m)];
        record += "\n";
        put(record);
    }
    // Closing flushes the last blocks and must happen on the failure path as well, before the
    // temporary file is removed.
    if (bgzf_close(file) != 0 || !written) {
        std::remove(temporary.c_str());
        return io_failure(temporary, "write failed");
    }
    return move_into_place(temporary.string(), path.string());
}

constexpr const char* readme_text =
    "These files were written by tandura-simulate: a seeded simulation of a rice breeding programme.\n"
    "The data are simulated. They are not the records of a real programme, and their lines, pedigrees,\n"
    "trait values and genotypes describe no real germplasm. Import them with tandura-import.\n";

}  // namespace

status export_programme(const std::string& directory, const simulated_dataset& dataset) {
    const fs::path root(directory);
    // With an error code the call reports failure through code instead of throwing. A directory
    // that already exists is not an error.
    std::error_code code;
    fs::create_directories(root, code);
    if (code) return io_failure(root, code.message());
    // The texts are complete before the first one is written, so they are held in memory together.
    const std::array<std::pair<const char*, std::string>, 4> texts = {{
        {"README.txt", readme_text},
        {"pedigree.csv", pedigree_csv(dataset)},
        {"phenotypes.csv", phenotypes_csv(dataset)},
        {"map.csv", map_csv(dataset)},
    }};
    for (const auto& [name, text] : texts)
        if (auto written = write_text(root / name, text); !written) return written;
    return write_vcf(root / "genotypes.vcf.gz", dataset);
}

}  // namespace tandura::simulate
