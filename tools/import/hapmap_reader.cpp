// HapMap text (rs#, alleles, chrom, pos, seven more fixed columns, then one column per sample), plain or
// gzipped, read a line at a time. Calls are two letters ("AG") or one IUPAC letter ("R"); N, 0 and - mark a
// missing call.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "common/csv_reader.hpp"
#include "genotype_reader.hpp"
#include "input_limits.hpp"
#include "table.hpp"
#include "text_lines.hpp"
#include "values.hpp"

namespace tandura::import::detail {
namespace {

// Turns tab-separated HapMap text into a genotype_input, one line at a time. read_hapmap fetches
// each line, has csv::read_records split it, and passes the record to hapmap_rows::take, which
// treats the first as the header and the others as sites. A site that cannot be used is skipped
// and counted, while a wrong row is an error. Some errors stop the reading and some let it go on,
// but any error means no result. Samples start at index 11, which is column 12 in reports.
constexpr std::size_t first_sample_index = 11;

// The two alleles a one-letter IUPAC code stands for; both the same for a homozygous call.
std::optional<std::array<char, 2>> iupac(char code) {
    // Expects an upper-case letter. Codes for three or more bases, N, 0 and - all fall to the
    // default, which dosage turns into a missing call.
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

// Changes only the ASCII letters a to z, whatever the locale.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Dosage of `alternate`; missing for N, 0, -, and for letters that are neither allele.
std::int8_t dosage(std::string_view call, char reference, char alternate) {
    std::array<char, 2> letters{};
    if (call.size() == 2) {
        // "NN" and "--" pass through here as letters and come out missing below, since they are
        // neither allele.
        letters = {upper(call[0]), upper(call[1])};
    } else if (call.size() == 1) {
        const auto pair = iupac(upper(call[0]));
        if (!pair) return missing_call;
        letters = *pair;
    } else {
        // An empty call or one of three or more characters, such as "A/G", is missing.
        return missing_call;
    }
    // With reference A and alternate G, "AA" gives 0, "AG" and "R" give 1, and "GG" gives 2; "AT"
    // is missing, because one unknown letter discards the whole call.
    std::int8_t count = 0;
    for (const char letter : letters) {
        if (letter == alternate)
            ++count;
        else if (letter != reference)
            return missing_call;
    }
    return count;
}

// Accepts only one base, a slash and one base. "A/-" fails because - has no IUPAC entry, and "A/R"
// because R stands for two different bases.
bool is_snp(const std::string& alleles) {
    if (alleles.size() != 3 || alleles[1] != '/') return false;
    const auto reference = iupac(upper(alleles[0]));
    const auto alternate = iupac(upper(alleles[2]));
    return reference && alternate && reference->at(0) == reference->at(1) &&
           alternate->at(0) == alternate->at(1);
}

// The rows of one file: the header first, then one site per row.
class hapmap_rows {
public:
    // Keeps references to all three arguments, so they must outlive this object.
    hapmap_rows(const source_file& file, genotype_input& out, diagnostics& found)
        : m_file(file), m_out(out), m_found(found), m_skips(file.name, found) {}

    [[nodiscard]] bool header_read() const noexcept { return m_header_read; }
    [[nodiscard]] std::vector<std::pair<std::string, std::uint64_t>> skipped() const {
        return m_skips.counts();
    }

    // False when reading must stop.
    bool take(const csv::record& row) { return m_header_read ? site(row) : header(row); }

private:
    bool header(const csv::record& row) {
        const auto& f = row.fields;
        // Set before the checks: a refused header still counts as read, so read_hapmap does not
        // report the file as empty as well.
        m_header_read = true;
        m_out.sample_line = row.line;
        // At least 12 fields are needed, the fixed columns and one sample.
        if (f.size() <= first_sample_index || lower_case(trimmed(f[0])) != "rs#") {
            m_found.error(
                "missing_column",
                "a HapMap header starts rs#, alleles, chrom, pos and seven more columns, then the samples",
                {m_file.name, row.line, 1, {}, f.empty() ? std::string() : f[0]});
            return false;
        }
        for (std::size_t c = first_sample_index; c < f.size(); ++c) m_out.samples.emplace_back(trimmed(f[c]));
        return check_sample_names(m_out, m_found);
    }

    bool site(const csv::record& row) {
        const auto& f = row.fields;
        // Counts every row after the header, including those skipped below.
        ++m_out.sites_read;
        // The width must match exactly: 3 samples need 14 columns. The fixed indexes and the
        // sample loop below depend on it.
        if (f.size() != m_out.samples.size() + first_sample_index) {
            m_found.error("unreadable_record",
                          "the row has " + std::to_string(f.size()) + " columns; the header has " +
                              std::to_string(m_out.samples.size() + first_sample_index),
                          {m_file.name, row.line, 0, {}, f[0]});
            return false;
        }
        const std::string alleles(trimmed(f[1]));
        // Must come before is_snp, which would also refuse "A/C/G" and have it counted as a
        // non-SNP.
        if (std::count(alleles.begin(), alleles.end(), '/') > 1) {
            m_skips.skip(multi_allelic, row.line, 2, alleles);
            return true;
        }
        if (!is_snp(alleles)) {
            m_skips.skip(not_snp, row.line, 2, alleles);
            return true;
        }
        const auto chromosome = chromosome_number(f[2]);
        if (!chromosome) {
            m_skips.skip(other_chromosome, row.line, 3, f[2]);
            return true;
        }
        const auto position = parse_whole(f[3]);
        // The upper bound is the largest 32-bit value, since the position is stored in 32 bits and
        // fills the low half of the key below.
        if (!position || *position < 1 || *position > 0xFFFFFFFFLL) {
            m_found.error("not_a_number", "pos must be a whole number of base pairs",
                          {m_file.name, row.line, 4, "pos", f[3]});
            // Goes on, so later rows are checked too; the error recorded still makes read_hapmap
            // return nothing.
            return true;
        }
        // The chromosome sits above the 32 bits of the position, so equal positions on different
        // chromosomes stay apart: chromosome 2, position 5 gives 8589934597. Sites skipped earlier
        // never reach this, so an indel does not claim its position.
        if (!m_positions.insert((std::uint64_t{*chromosome} << 32) | static_cast<std::uint64_t>(*position))
                 .second) {
            m_skips.skip(repeated_position, row.line, 4, f[2] + ":" + f[3]);
            return true;
        }
        // Asked before anything is added, so a refused site leaves no calls without a marker.
        if (!calls_fit(m_out, m_found, row.line)) return false;
        const char reference = upper(alleles[0]);
        const char alternate = upper(alleles[2]);
        // One call per sample, in header order, followed by one marker: this keeps calls[marker *
        // samples + sample] true.
        for (std::size_t s = 0; s < m_out.samples.size(); ++s)
            m_out.calls.push_back(dosage(trimmed(f[first_sample_index + s]), reference, alternate));
        m_out.markers.push_back(
            {std::string(trimmed(f[0])), *chromosome, static_cast<std::uint32_t>(*position), row.line});
        return true;
    }

    const source_file& m_file;
    genotype_input& m_out;
    diagnostics& m_found;
    site_skips m_skips;
    std::unordered_set<std::uint64_t> m_positions;
    bool m_header_read = false;
};

// Reports a line the reader could not give, or the delimited-text error of one it gave; false for none.
bool line_failed(text_lines::outcome got, const text_lines& lines, const std::string& text,
                 const source_file& file, const csv::limits& bounds, diagnostics& found) {
    // Damage is placed on the line after the last numbered one, while an overlong line is reported
    // under the current number.
    if (got == text_lines::outcome::damaged) {
        found.error("unreadable_file", "the file cannot be read (or its compression is damaged)",
                    {file.name, lines.number() + 1, 0, {}, {}});
        return true;
    }
    if (got == text_lines::outcome::too_long) {
        // Built as a syntax error so that it is reported the same way as those from read_records.
        report_text_error({csv::syntax_error::kind::record_too_long, lines.number(), 1, text}, file.name,
                          bounds, found);
        return true;
    }
    return false;
}

}  // namespace

std::optional<genotype_input> read_hapmap(const source_file& file, diagnostics& found,
                                          const byte_progress& progress) {
    auto lines = text_lines::open(file.path, max_genotype_line_bytes);
    if (!lines) {
        found.error("unreadable_file", "the file cannot be read", {file.name, 0, 0, {}, {}});
        return std::nullopt;
    }
    genotype_input out;
    out.file = file.name;
    out.format = "HapMap";
    out.sample_line = 1;
    out.first_sample_column = first_sample_index + 1;
    // The diagnostics may already hold errors from other inputs, so success is judged by whether
    // the count has grown, not by failed().
    const std::size_t errors_before = found.error_count();
    // The field limit is the fixed columns plus max_samples, so a header with too many samples
    // already fails while being split.
    const csv::limits bounds{max_field_bytes, first_sample_index + max_samples, max_genotype_line_bytes};
    hapmap_rows rows(file, out, found);

    std::string text;
    bool going = true;
    while (going) {
        const auto got = lines->next(text);
        // The end of the file and a failed line both leave the loop; the error count tells them
        // apart afterwards.
        if (got == text_lines::outcome::end || line_failed(got, *lines, text, file, bounds, found)) break;
        if (progress && (lines->number() & 1023) == 0) progress(lines->file_offset(), file.bytes);
        std::string_view line = text;
        // A byte order mark left in place would become part of the first field, and "rs#" would
        // not match.
        if (lines->number() == 1) line = csv::without_byte_order_mark(line);
        const auto failure = csv::read_records(
            line, '\t',
            [&](const csv::record& row) {
                csv::record numbered = row;
                // Each line is split on its own, so the record's own number is not the file's; it
                // is replaced in a copy because the row is const.
                numbered.line = lines->number();
                // A false here ends both the splitting of this line and the outer loop.
                going = rows.take(numbered);
                return going;
            },
            bounds);
        if (!failure) continue;
        csv::syntax_error at_line = *failure;
        at_line.line = lines->number();
        // Before the header is taken, too many fields means too many samples; in a later row it is
        // reported as a text error.
        if (!rows.header_read() && at_line.what == csv::syntax_error::kind::too_many_fields)
            too_many_samples(file.name, at_line.line, found);
        else
            report_text_error(at_line, file.name, bounds, found);
        break;
    }
    // Reached without a header and without a new error only when no line gave a record.
    if (!rows.header_read() && found.error_count() == errors_before)
        found.error("empty_file", "the file holds no text", {file.name, 0, 0, {}, {}});
    if (found.error_count() > errors_before) return std::nullopt;
    // The loop reports only at every 1024th line, so the end is announced here.
    if (progress) progress(file.bytes, file.bytes);
    out.skipped = rows.skipped();
    return out;
}

}  // namespace tandura::import::detail
