// HapMap text (rs#, alleles, chrom, pos, seven more fixed columns, then one column per sample), plain or
// gzipped. Calls are two letters ("AG") or one IUPAC letter ("R"); N, 0 and - mark a missing call.
#include <htslib/bgzf.h>

#include <array>
#include <memory>
#include <unordered_set>

#include "common/csv_reader.hpp"
#include "genotype_reader.hpp"
#include "values.hpp"

namespace tandura::import::detail {
namespace {

constexpr std::size_t first_sample_index = 11;

struct bgzf_closer {
    void operator()(BGZF* file) const noexcept { bgzf_close(file); }
};

// Holds the whole decompressed text in memory; `bgzf_open` also takes files that are not
// compressed.
std::optional<std::string> decompressed(const source_file& file, diagnostics& found) {
    std::unique_ptr<BGZF, bgzf_closer> stream(bgzf_open(file.path.c_str(), "r"));
    std::string text;
    if (stream) {
        std::array<char, 1 << 16> buffer{};
        ssize_t got = 0;
        // `bgzf_read` gives 0 at the end of the data and a negative number on failure, so the
        // value that ends the loop tells a complete text from a damaged one.
        while ((got = bgzf_read(stream.get(), buffer.data(), buffer.size())) > 0)
            text.append(buffer.data(), static_cast<std::size_t>(got));
        if (got == 0) return text;
    }
    found.error("unreadable_file", "the file cannot be read (or its compression is damaged)",
                {file.name, 0, 0, {}, {}});
    return std::nullopt;
}

// The two alleles a one-letter IUPAC code stands for; both the same for a homozygous call.
std::optional<std::array<char, 2>> iupac(char code) {
    // Expects an upper-case letter. N, 0 and - fall through to the default and give no alleles.
    switch (code) {
        case 'A':
        case 'C':
        case 'G':
        case 'T':
            return std::array<char, 2>{code, code};
        case 'R':
            return std::array<char, 2>{'A', 'G'};
        case 'Y':
            return std::array<char, 2>{'C', 'T'};
        case 'S':
            return std::array<char, 2>{'C', 'G'};
        case 'W':
            return std::array<char, 2>{'A', 'T'};
        case 'K':
            return std::array<char, 2>{'G', 'T'};
        case 'M':
            return std::array<char, 2>{'A', 'C'};
        default:
            return std::nullopt;
    }
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Dosage of `alternate`; missing for N, 0, -, and for letters that are neither allele.
std::int8_t dosage(std::string_view call, char reference, char alternate) {
    // With reference A and alternate G, "AA" gives 0, "AG" and "R" give 1 and "GG" gives 2. "AN"
    // and "Y" are missing, since one letter that is neither allele voids the call.
    std::array<char, 2> letters{};
    if (call.size() == 2) {
        // Two letters are taken as they stand, not as IUPAC codes, so "NN" gets through here and
        // becomes a missing call in the loop below.
        letters = {upper(call[0]), upper(call[1])};
    } else if (call.size() == 1) {
        const auto pair = iupac(upper(call[0]));
        if (!pair) return missing_call;
        letters = *pair;
    } else {
        return missing_call;
    }
    std::int8_t count = 0;
    for (const char letter : letters) {
        if (letter == alternate)
            ++count;
        else if (letter != reference)
            return missing_call;
    }
    return count;
}

}  // namespace

std::optional<genotype_input> read_hapmap(const source_file& file, diagnostics& found,
                                          const byte_progress& progress) {
    auto text = decompressed(file, found);
    if (!text) return std::nullopt;
    genotype_input out;
    out.file = file.name;
    out.format = "HapMap";
    out.sample_line = 1;
    out.first_sample_column = first_sample_index + 1;
    site_skips skips(file.name, found);
    std::unordered_set<std::uint64_t> positions;
    // `found` may already hold errors from other inputs; only those added from here on make this
    // read fail.
    const std::size_t errors_before = found.error_count();
    bool header_read = false;

    const auto failure =
        csv::read_records(csv::without_byte_order_mark(*text), '\t', [&](const csv::record& row) {
            const auto& f = row.fields;
            if (!header_read) {
                header_read = true;
                // The size test comes first and guards the access to f[0]. At least one sample is
                // needed, so a header has 12 fields or more.
                if (f.size() <= first_sample_index || lower_case(trimmed(f[0])) != "rs#") {
                    found.error("missing_column",
                                "a HapMap header starts rs#, alleles, chrom, pos and seven more columns, "
                                "then the samples",
                                {file.name, row.line, 1, {}, f.empty() ? std::string() : f[0]});
                    return false;
                }
                for (std::size_t c = first_sample_index; c < f.size(); ++c)
                    out.samples.emplace_back(trimmed(f[c]));
                return check_sample_names(out, found);
            }
            // Reports on line numbers divisible by 1024, in bytes of the decompressed text and not
            // of the file.
            if (progress && (row.line & 1023) == 0) progress(row.end_offset, text->size());
            ++out.sites_read;
            // The fixed columns and the samples are indexed without a further check below, so a
            // row of another width must not get past this point.
            if (f.size() != out.samples.size() + first_sample_index) {
                found.error("unreadable_record",
                            "the row has " + std::to_string(f.size()) + " columns; the header has " +
                                std::to_string(out.samples.size() + first_sample_index),
                            {file.name, row.line, 0, {}, f[0]});
                return false;
            }
            const std::string alleles(trimmed(f[1]));
            const std::size_t slashes = std::count(alleles.begin(), alleles.end(), '/');
            // Tested before the shape of the column, or "A/C/G" would be counted as a non-SNP.
            if (slashes > 1) {
                skips.skip(multi_allelic, row.line, 2, alleles);
                return true;
            }
            // Accepts one plain base on either side, as in "A/G". "R/G" fails because R stands for
            // two different bases, and "A/-" because - stands for none. The tests for a value come
            // before the `at` calls, which need one.
            if (alleles.size() != 3 || slashes != 1 || !iupac(upper(alleles[0])) ||
                !iupac(upper(alleles[2])) ||
                iupac(upper(alleles[0]))->at(0) != iupac(upper(alleles[0]))->at(1) ||
                iupac(upper(alleles[2]))->at(0) != iupac(upper(alleles[2]))->at(1)) {
                skips.skip(not_snp, row.line, 2, alleles);
                return true;
            }
            const auto chromosome = chromosome_number(f[2]);
            if (!chromosome) {
                skips.skip(other_chromosome, row.line, 3, f[2]);
                return true;
            }
            const auto position = parse_whole(f[3]);
            // The upper limit is the largest 32-bit number: the position is stored in 32 bits and
            // must not run into the chromosome bits of the key below.
            if (!position || *position < 1 || *position > 0xFFFFFFFFLL) {
                // A bad position lets the reading go on to find further problems, but the error
                // count makes the whole read return nothing at the end.
                found.error("not_a_number", "pos must be a whole number of base pairs",
                            {file.name, row.line, 4, "pos", f[3]});
                return true;
            }
            // The chromosome takes the high 32 bits and the position the low ones: 2 and 5 give 2
            // * 4294967296 + 5 = 8589934597. Sites skipped above do not enter the set, so a SNP at
            // the position of an earlier indel is still kept.
            if (!positions.insert((std::uint64_t{*chromosome} << 32) | static_cast<std::uint64_t>(*position))
                     .second) {
                skips.skip(repeated_position, row.line, 4, f[2] + ":" + f[3]);
                return true;
            }
            const char reference = upper(alleles[0]);
            const char alternate = upper(alleles[2]);
            // Calls are added only once the row has passed its checks, one per sample in column
            // order, and the marker right after, which keeps the size of `calls` at markers times
            // samples.
            for (std::size_t s = 0; s < out.samples.size(); ++s)
                out.calls.push_back(dosage(trimmed(f[first_sample_index + s]), reference, alternate));
            out.markers.push_back(
                {std::string(trimmed(f[0])), *chromosome, static_cast<std::uint32_t>(*position), row.line});
            return true;
        });
    if (failure) {
        const bool quote = failure->what == csv::syntax_error::kind::unbalanced_quote;
        found.error(quote ? "unbalanced_quotes" : "invalid_utf8",
                    quote ? "a quoted value is not closed" : "the text is not valid UTF-8",
                    {file.name, failure->line, failure->column, {}, failure->value});
    }
    if (!header_read && !failure)
        found.error("empty_file", "the file holds no text", {file.name, 0, 0, {}, {}});
    if (found.error_count() > errors_before) return std::nullopt;
    if (progress) progress(text->size(), text->size());
    out.skipped = skips.counts();
    return out;
}

}  // namespace tandura::import::detail
