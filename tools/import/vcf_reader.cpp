// VCF and BCF through htslib. The header is first read line by line, because htslib refuses a sample named
// twice without saying which, and a VCF without GT is best named before any record is read.
#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/hts_log.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_set>

#include "genotype_reader.hpp"
#include "input_limits.hpp"
#include "text_lines.hpp"
#include "values.hpp"

namespace tandura::import::detail {
namespace {

// Builds one genotype_input from a VCF or BCF file. read_vcf opens the file first to learn its
// format, takes the sample names from the text header or, for BCF, from htslib's header, and then
// hands each record to site_reader. A usable site adds one marker and one row of calls, a value
// per sample, so both grow in step and in file order; other sites are only counted. A newly
// reported error makes the whole result nothing.
struct hts_closer {
    void operator()(htsFile* file) const noexcept { hts_close(file); }
};
struct header_freer {
    void operator()(bcf_hdr_t* header) const noexcept { bcf_hdr_destroy(header); }
};
struct record_freer {
    void operator()(bcf1_t* record) const noexcept { bcf_destroy(record); }
};
using hts_file = std::unique_ptr<htsFile, hts_closer>;

// Column numbers count from 1, as in the reports, so the first sample is field index 9 after a
// split.
constexpr std::size_t first_sample_column = 10;
constexpr std::size_t format_column = 9;

hts_file open(const source_file& file, diagnostics& found) {
    // The level is global to the process, so other htslib use falls silent as well.
    hts_set_log_level(HTS_LOG_OFF);  // problems are reported in our own words, with their place
    hts_file handle(hts_open(file.path.c_str(), "r"));
    if (!handle) {
        found.error("unreadable_file", "the file cannot be opened as VCF", {file.name, 0, 0, {}, {}});
        return nullptr;
    }
    // htslib judges by content and also opens other formats it knows, such as BAM, so a successful
    // open does not yet mean VCF.
    const auto format = hts_get_format(handle.get())->format;
    if (format != vcf && format != bcf) {
        found.error("not_vcf", "the file is not VCF or BCF (a VCF starts with ##fileformat=VCF)",
                    {file.name, 1, 0, {}, {}});
        return nullptr;
    }
    return handle;
}

std::vector<std::string> split_tabs(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        // Empty fields are kept, so a field's index still tells its column; a line without tabs
        // gives one field.
        fields.emplace_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

// Reads the text header a line at a time, each within the line bound: the sample names, whether GT is
// declared, and how many lines precede the records.
bool scan_text_header(const source_file& file, genotype_input& out, diagnostics& found) {
    auto lines = text_lines::open(file.path, max_genotype_line_bytes);
    if (!lines) {
        found.error("unreadable_file", "the file cannot be opened as VCF", {file.name, 0, 0, {}, {}});
        return false;
    }
    std::string line;
    bool declares_gt = false;
    bool complete = false;
    for (;;) {
        const auto got = lines->next(line);
        if (got == text_lines::outcome::too_long) {
            found.error("line_too_long",
                        "the header line is longer than the " +
                            with_thousands(max_genotype_line_bytes >> 20) + " MiB a line may be",
                        {file.name, lines->number(), 0, {}, line.substr(0, 80)});
            return false;
        }
        // An end or damage before the #CHROM line leaves complete false and is reported below.
        if (got != text_lines::outcome::line) break;
        const std::string_view text(line);
        // Must come before the skip of ## lines, as the declaration is itself one of them.
        if (text.starts_with("##FORMAT=<ID=GT,")) declares_gt = true;
        if (text.starts_with("##")) continue;
        if (text.starts_with("#CHROM")) {
            out.sample_line = lines->number();
            const std::size_t tabs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\t'));
            // Counting tabs first means an oversized header is refused before a string is made for
            // each of its fields. Twelve fields have 11 tabs and name three samples.
            if (tabs + 1 > first_sample_column - 1 + max_samples) {
                too_many_samples(file.name, out.sample_line, found);
                return false;
            }
            auto fields = split_tabs(text);
            for (std::size_t c = first_sample_column - 1; c < fields.size(); ++c)
                out.samples.emplace_back(trimmed(fields[c]));
            complete = true;
        }
        // The first line that does not start with ## ends the scan, so a record standing before
        // #CHROM counts as a header without one.
        break;
    }
    if (!complete) {
        found.error("not_vcf", "the header has no #CHROM line naming the samples",
                    {file.name, lines->number(), 0, {}, {}});
        return false;
    }
    if (!declares_gt) {
        found.error("no_gt", "the VCF has no GT (genotype) field: no ##FORMAT=<ID=GT,...> header line",
                    {file.name, out.sample_line, format_column, "FORMAT", {}});
        return false;
    }
    return check_sample_names(out, found);
}

std::uint64_t compressed_offset(htsFile* handle) {
    BGZF* stream = hts_get_bgzfp(handle);
    // A handle without a BGZF stream reports 0, so progress stands still rather than failing.
    return stream == nullptr ? 0 : static_cast<std::uint64_t>(bgzf_tell(stream) >> 16);
}

bool is_base(const char* allele) {
    if (allele[0] == '\0' || allele[1] != '\0') return false;
    // Setting this bit folds upper case into lower. N and the * allele pass the length test but
    // are refused here.
    switch (allele[0] | 0x20) {
        case 'a':
        case 'c':
        case 'g':
        case 't':
            return true;
        default:
            return false;
    }
}

// Gives "A T" for one alternate and "A T,G" for two. The record must already be unpacked as far as
// its alleles.
std::string alleles_text(const bcf1_t* record) {
    std::string text;
    for (int a = 0; a < record->n_allele; ++a)
        text += (a == 0 ? "" : a == 1 ? " " : ",") + std::string(record->d.allele[a]);
    return text;
}

// htslib allocates the genotype buffer with malloc.
struct c_freer {
    void operator()(int32_t* block) const noexcept {
        std::free(block);  // NOLINT(cppcoreguidelines-no-malloc)
    }
};

// The file opened at its records, its header read; BCF's samples taken from the header.
struct opened_vcf {
    hts_file handle;
    std::unique_ptr<bcf_hdr_t, header_freer> header;
};

std::optional<opened_vcf> open_records(const source_file& file, genotype_input& out, diagnostics& found) {
    opened_vcf opened{open(file, found), nullptr};
    if (!opened.handle) return std::nullopt;
    hts_set_threads(opened.handle.get(), 2);
    opened.header.reset(bcf_hdr_read(opened.handle.get()));
    if (!opened.header) {
        found.error("unreadable_file", "the VCF header cannot be read",
                    {file.name, out.sample_line, 0, {}, {}});
        return std::nullopt;
    }
    bcf_hdr_t* header = opened.header.get();
    // For VCF the names were already filled in by scan_text_header, and adding them again would
    // double the list.
    if (out.format == "BCF") {
        if (static_cast<std::size_t>(bcf_hdr_nsamples(header)) > max_samples) {
            too_many_samples(file.name, 0, found);
            return std::nullopt;
        }
        for (int s = 0; s < bcf_hdr_nsamples(header); ++s) out.samples.emplace_back(header->samples[s]);
        if (bcf_hdr_id2int(header, BCF_DT_ID, "GT") < 0) {
            found.error("no_gt", "the BCF has no GT (genotype) field", {file.name, 0, 0, "FORMAT", {}});
            return std::nullopt;
        }
        if (!check_sample_names(out, found)) return std::nullopt;
    }
    // Also guards read_calls, which divides by the number of samples.
    if (out.samples.empty()) {
        found.error("no_samples", "the VCF names no samples", {file.name, out.sample_line, 0, {}, {}});
        return std::nullopt;
    }
    return opened;
}

// Takes the records one by one: a usable site adds its marker and calls, any other is skipped and counted.
class site_reader {
public:
    // Keeps references to the file, the output and the diagnostics and a plain pointer to the
    // header, so all of them must outlive the reader.
    site_reader(const source_file& file, bcf_hdr_t* header, genotype_input& out, diagnostics& found)
        : m_file(file), m_header(header), m_out(out), m_found(found), m_skips(file.name, found) {}

    // False when reading must stop.
    bool take(bcf1_t* record, std::size_t line) {
        // Unpacks only up to the ID and alleles, so a skipped site never pays for decoding its
        // genotypes; bcf_get_genotypes unpacks those itself when needed.
        bcf_unpack(record, BCF_UN_STR);
        const char* contig = bcf_hdr_id2name(m_header, record->rid);
        // htslib counts positions from 0, VCF from 1.
        const auto position = static_cast<std::uint32_t>(record->pos + 1);
        const auto chromosome = usable_site(record, contig, position, line);
        if (!chromosome) return true;
        // Asked only for usable sites, since skipped ones take no room, and before read_calls
        // enlarges the matrix.
        if (!calls_fit(m_out, m_found, line)) return false;
        if (!read_calls(record, line)) return false;
        const char* id = record->d.id;
        // A site without an ID is named by its place, such as chr1_12345.
        m_out.markers.push_back({id != nullptr && std::string_view(id) != "."
                                     ? std::string(id)
                                     : std::string(contig) + "_" + std::to_string(position),
                                 *chromosome, position, line});
        return true;
    }

    [[nodiscard]] std::vector<std::pair<std::string, std::uint64_t>> skipped() const {
        return m_skips.counts();
    }

private:
    // The chromosome of a biallelic SNP on 1-12 not read before; nothing (the site counted) otherwise.
    std::optional<std::uint8_t> usable_site(const bcf1_t* record, const char* contig, std::uint32_t position,
                                            std::size_t line) {
        // Comes first because the next test reads allele[1], which exists only with two alleles.
        // The numbers passed to skip are the VCF columns: 5 ALT, 4 REF, 1 CHROM, 2 POS.
        if (record->n_allele != 2) {
            m_skips.skip(record->n_allele > 2 ? multi_allelic : no_alternate, line, 5, alleles_text(record));
            return std::nullopt;
        }
        if (!is_base(record->d.allele[0]) || !is_base(record->d.allele[1])) {
            m_skips.skip(not_snp, line, 4, alleles_text(record));
            return std::nullopt;
        }
        const auto chromosome = chromosome_number(contig);
        if (!chromosome) {
            m_skips.skip(other_chromosome, line, 1, contig);
            return std::nullopt;
        }
        // Chromosome and position share one key, the chromosome in the upper 32 bits: chromosome 2
        // at 100 is 8589934692. Inserting last means that a site skipped for another reason does
        // not claim its position, and the first usable one wins.
        if (!m_positions.insert((std::uint64_t{*chromosome} << 32) | position).second) {
            m_skips.skip(repeated_position, line, 2, std::string(contig) + ":" + std::to_string(position));
            return std::nullopt;
        }
        return chromosome;
    }

    bool read_calls(bcf1_t* record, std::size_t line) {
        // htslib may reallocate the buffer and move it, so ownership is given up for the call and
        // the returned pointer taken back before any return. Otherwise the old block could be
        // freed twice.
        int32_t* genotypes = m_genotypes.release();
        const int values = bcf_get_genotypes(m_header, record, &genotypes, &m_capacity);
        m_genotypes.reset(genotypes);
        if (values <= 0) {
            m_found.error("no_gt", "the record has no GT (genotype) field",
                          {m_file.name, line, format_column, "FORMAT", {}});
            return false;
        }
        const std::size_t samples = m_out.samples.size();
        // htslib gives every sample the same number of values, padding shorter calls: 6 values for
        // 3 samples make a ploidy of 2.
        const auto ploidy = static_cast<std::size_t>(values) / samples;
        const std::size_t base = m_out.calls.size();
        // New cells start as missing, so a call without a dosage needs no further step.
        m_out.calls.resize(base + samples, missing_call);
        for (std::size_t s = 0; s < samples; ++s) {
            const auto dosage = dosage_of(genotypes + s * ploidy, ploidy);
            if (dosage) m_out.calls[base + s] = *dosage;
        }
        return true;
    }

    // The alternate-allele dosage of one sample's call; nothing for a missing call or an unlisted allele.
    std::optional<std::int8_t> dosage_of(const int32_t* call, std::size_t ploidy) {
        if (bcf_gt_is_missing(call[0]) || call[0] == bcf_int32_vector_end) return std::nullopt;
        const int first = bcf_gt_allele(call[0]);
        // A single allele shows either as one value per sample or, beside diploid calls, as a
        // second value holding the end marker.
        const bool haploid = ploidy < 2 || call[1] == bcf_int32_vector_end;
        if (!haploid && bcf_gt_is_missing(call[1])) return std::nullopt;
        // A haploid allele counts twice, so 1 gives dosage 2 like 1/1. bcf_gt_allele drops the
        // phase, so 0/1 and 0|1 both give 1.
        const int second = haploid ? first : bcf_gt_allele(call[1]);
        if (first > 1 || second > 1) return std::nullopt;
        // Counted after the refusals above, so missing haploid calls stay out.
        m_out.haploid_calls += haploid ? 1 : 0;
        return static_cast<std::int8_t>(first + second);
    }

    const source_file& m_file;
    bcf_hdr_t* m_header;
    genotype_input& m_out;
    diagnostics& m_found;
    site_skips m_skips;
    std::unordered_set<std::uint64_t> m_positions;
    // Reused from record to record. m_capacity is its size in values and must stay paired with it,
    // as htslib decides from it whether to grow the block.
    std::unique_ptr<int32_t, c_freer> m_genotypes;
    int m_capacity = 0;
};

}  // namespace

std::optional<genotype_input> read_vcf(const source_file& file, diagnostics& found,
                                       const byte_progress& progress) {
    // found may already hold errors from before this call, so only an increase counts as failure
    // here.
    const std::size_t errors_before = found.error_count();
    genotype_input out;
    out.file = file.name;
    out.first_sample_column = first_sample_column;
    {
        // The inner scope closes this handle before the file is opened again for the header and
        // the records.
        hts_file probe = open(file, found);
        if (!probe) return std::nullopt;
        out.format = hts_get_format(probe.get())->format == bcf ? "BCF" : "VCF";
    }
    if (out.format == "VCF" && !scan_text_header(file, out, found)) return std::nullopt;
    auto opened = open_records(file, out, found);
    if (!opened) return std::nullopt;

    site_reader sites(file, opened->header.get(), out, found);
    std::unique_ptr<bcf1_t, record_freer> record(bcf_init());
    // Starts at the #CHROM line, so in a VCF the first record gets the number after it.
    std::size_t line = out.sample_line;
    int status = 0;
    // bcf_read gives 0 for a record, -1 at the end and less on failure. A stop asked for by take
    // leaves status at 0, so it is not reported as an unreadable record.
    while ((status = bcf_read(opened->handle.get(), opened->header.get(), record.get())) == 0) {
        ++line;
        ++out.sites_read;
        // True once in 1024 records, which keeps the callback cheap.
        if ((out.sites_read & 1023) == 0 && progress)
            progress(compressed_offset(opened->handle.get()), file.bytes);
        if (!sites.take(record.get(), line)) break;
    }
    if (status < -1) {
        // line counts the records read so far, so the one that failed is the next.
        found.error("unreadable_record",
                    "the record cannot be read as VCF: check its number of columns and its values",
                    {file.name, line + 1, 0, {}, {}});
    }
    // Also catches a stop in read_calls, whose false return carries no reason beyond the error it
    // reported.
    if (found.error_count() > errors_before) return std::nullopt;
    // The last records may fall short of a full 1024, so completion is reported explicitly.
    if (progress) progress(file.bytes, file.bytes);
    out.skipped = sites.skipped();
    return out;
}

}  // namespace tandura::import::detail
