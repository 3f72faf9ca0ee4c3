// VCF and BCF through htslib. The header is first read line by line, because htslib refuses a sample named
// twice without saying which, and a VCF without GT is best named before any record is read.
#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/hts_log.h>
#include <htslib/kstring.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>

#include <cstdlib>
#include <memory>
#include <unordered_set>

#include "genotype_reader.hpp"
#include "values.hpp"

namespace tandura::import::detail {
namespace {

// Reads a VCF or BCF file into markers and one genotype call per marker and sample. read_vcf()
// opens the file once to learn its format, again to scan the header text if it is VCF, and once
// more for htslib's own parsing; the deleters here release the htslib objects on early returns
// too. Sites other than two-allele SNPs at a new position on a recognised chromosome are skipped
// with a reason, while structural problems are errors, and a new error means no result.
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

// Columns count from one, as in the reports: nine fixed columns come before the samples, so the
// first sample is column 10, at index 9 of the split line.
constexpr std::size_t first_sample_column = 10;
constexpr std::size_t format_column = 9;

hts_file open(const source_file& file, diagnostics& found) {
    // The log level is global to htslib, so this silences it for the whole process.
    hts_set_log_level(HTS_LOG_OFF);  // problems are reported in our own words, with their place
    hts_file handle(hts_open(file.path.c_str(), "r"));
    if (!handle) {
        found.error("unreadable_file", "the file cannot be opened as VCF", {file.name, 0, 0, {}, {}});
        return nullptr;
    }
    // hts_open() also accepts other formats it recognises, such as SAM, so a successful open does
    // not settle what the file is.
    const auto format = hts_get_format(handle.get())->format;
    if (format != vcf && format != bcf) {
        found.error("not_vcf", "the file is not VCF or BCF (a VCF starts with ##fileformat=VCF)",
                    {file.name, 1, 0, {}, {}});
        return nullptr;
    }
    return handle;
}

// Keeps empty fields so that column positions hold: "a", two tabs and "b" give three fields, and a
// trailing tab gives an empty last one.
std::vector<std::string> split_tabs(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        fields.emplace_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

// Reads the text header: the sample names, whether GT is declared, and how many lines precede the records.
bool scan_text_header(const source_file& file, genotype_input& out, diagnostics& found) {
    // Has a handle of its own, because reading lines moves the stream past the header that
    // bcf_hdr_read() needs to see from the start.
    hts_file handle = open(file, found);
    if (!handle) return false;
    kstring_t line = KS_INITIALIZE;
    bool declares_gt = false;
    std::size_t number = 0;
    bool complete = false;
    while (hts_getline(handle.get(), '\n', &line) >= 0) {
        ++number;
        const std::string_view text(line.s, line.l);
        if (text.starts_with("##FORMAT=<ID=GT,")) declares_gt = true;
        if (text.starts_with("##")) continue;
        if (text.starts_with("#CHROM")) {
            auto fields = split_tabs(text);
            for (std::size_t c = first_sample_column - 1; c < fields.size(); ++c)
                out.samples.emplace_back(trimmed(fields[c]));
            out.sample_line = number;
            complete = true;
        }
        // The first line without ## ends the scan either way; if it is not the #CHROM line,
        // `complete` stays false and the file is refused.
        break;
    }
    // Freed ahead of the checks, so the returns below do not leak the line buffer.
    ks_free(&line);
    if (!complete) {
        found.error("not_vcf", "the header has no #CHROM line naming the samples",
                    {file.name, number, 0, {}, {}});
        return false;
    }
    if (!declares_gt) {
        found.error("no_gt", "the VCF has no GT (genotype) field: no ##FORMAT=<ID=GT,...> header line",
                    {file.name, out.sample_line, format_column, "FORMAT", {}});
        return false;
    }
    return check_sample_names(out, found);
}

// A BGZF virtual offset holds the compressed block's address above its low 16 bits, so the shift
// gives a position comparable with the file's size on disk. Without a BGZF stream the answer is 0.
std::uint64_t compressed_offset(htsFile* handle) {
    BGZF* stream = hts_get_bgzfp(handle);
    return stream == nullptr ? 0 : static_cast<std::uint64_t>(bgzf_tell(stream) >> 16);
}

// True for a single A, C, G or T in either case, as setting bit 0x20 turns ASCII capitals into
// small letters. Longer alleles, N and * are refused.
bool is_base(const char* allele) {
    if (allele[0] == '\0' || allele[1] != '\0') return false;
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

// Follows the VCF column order: reference A with alternates C and G gives "A C,G". The record's
// strings must be unpacked first.
std::string alleles_text(const bcf1_t* record) {
    std::string text;
    for (int a = 0; a < record->n_allele; ++a)
        text += (a == 0 ? "" : a == 1 ? " " : ",") + std::string(record->d.allele[a]);
    return text;
}

}  // namespace

std::optional<genotype_input> read_vcf(const source_file& file, diagnostics& found,
                                       const byte_progress& progress) {
    // `found` may already hold errors from elsewhere; only those added after this point make the
    // reading fail.
    const std::size_t errors_before = found.error_count();
    genotype_input out;
    out.file = file.name;
    out.first_sample_column = first_sample_column;
    {
        // Lives in a block of its own so that it is closed before the file is opened again.
        hts_file probe = open(file, found);
        if (!probe) return std::nullopt;
        out.format = hts_get_format(probe.get())->format == bcf ? "BCF" : "VCF";
    }
    if (out.format == "VCF" && !scan_text_header(file, out, found)) return std::nullopt;

    hts_file handle = open(file, found);
    if (!handle) return std::nullopt;
    hts_set_threads(handle.get(), 2);
    std::unique_ptr<bcf_hdr_t, header_freer> header(bcf_hdr_read(handle.get()));
    if (!header) {
        found.error("unreadable_file", "the VCF header cannot be read",
                    {file.name, out.sample_line, 0, {}, {}});
        return std::nullopt;
    }
    if (out.format == "BCF") {
        // BCF is binary and has no text header to scan, so names and the GT declaration come from
        // the header htslib has parsed.
        for (int s = 0; s < bcf_hdr_nsamples(header.get()); ++s) out.samples.emplace_back(header->samples[s]);
        if (bcf_hdr_id2int(header.get(), BCF_DT_ID, "GT") < 0) {
            found.error("no_gt", "the BCF has no GT (genotype) field", {file.name, 0, 0, "FORMAT", {}});
            return std::nullopt;
        }
    }
    const std::size_t samples = out.samples.size();
    // Also protects the ploidy calculation below from dividing by zero.
    if (samples == 0) {
        found.error("no_samples", "the VCF names no samples", {file.name, out.sample_line, 0, {}, {}});
        return std::nullopt;
    }

    site_skips skips(file.name, found);
    std::unordered_set<std::uint64_t> positions;
    std::unique_ptr<bcf1_t, record_freer> record(bcf_init());
    int32_t* genotypes = nullptr;
    int genotype_capacity = 0;
    std::size_t line = out.sample_line;
    int status = 0;
    while ((status = bcf_read(handle.get(), header.get(), record.get())) == 0) {
        ++line;
        ++out.sites_read;
        if ((out.sites_read & 1023) == 0 && progress) progress(compressed_offset(handle.get()), file.bytes);
        // Unpacks only up to the ID and alleles, which is enough for the filters; genotypes are
        // decoded later, for the sites that pass.
        bcf_unpack(record.get(), BCF_UN_STR);
        const char* contig = bcf_hdr_id2name(header.get(), record->rid);
        const auto position = static_cast<std::uint32_t>(record->pos + 1);
        // The allele count is settled first because the SNP test reads both allele[0] and
        // allele[1].
        if (record->n_allele > 2) {
            skips.skip(multi_allelic, line, 5, alleles_text(record.get()));
            continue;
        }
        if (record->n_allele < 2) {
            skips.skip(no_alternate, line, 5, alleles_text(record.get()));
            continue;
        }
        if (!is_base(record->d.allele[0]) || !is_base(record->d.allele[1])) {
            skips.skip(not_snp, line, 4, alleles_text(record.get()));
            continue;
        }
        const auto chromosome = chromosome_number(contig);
        if (!chromosome) {
            skips.skip(other_chromosome, line, 1, contig);
            continue;
        }
        // Packs chromosome and position into one key: chromosome 3, position 100 gives 3 × 2^32 +
        // 100. Sites skipped earlier are not entered, so an indel does not block a SNP at the same
        // position.
        if (!positions.insert((std::uint64_t{*chromosome} << 32) | position).second) {
            skips.skip(repeated_position, line, 2, std::string(contig) + ":" + std::to_string(position));
            continue;
        }
        const int values = bcf_get_genotypes(header.get(), record.get(), &genotypes, &genotype_capacity);
        if (values <= 0) {
            found.error("no_gt", "the record has no GT (genotype) field",
                        {file.name, line, format_column, "FORMAT", {}});
            break;
        }
        // htslib returns the values of all samples together, equally many for each: 200 values for
        // 100 samples means 2 per sample.
        const auto ploidy = static_cast<std::size_t>(values) / samples;
        const std::size_t base = out.calls.size();
        // The new row starts out as missing, so each `continue` in the loop below leaves that
        // sample without a call.
        out.calls.resize(base + samples, missing_call);
        for (std::size_t s = 0; s < samples; ++s) {
            const int32_t* call = genotypes + s * ploidy;
            if (bcf_gt_is_missing(call[0]) || call[0] == bcf_int32_vector_end) continue;
            const int first = bcf_gt_allele(call[0]);
            // Where ploidy differs between samples, htslib pads the shorter calls with the
            // vector-end value.
            const bool haploid = ploidy < 2 || call[1] == bcf_int32_vector_end;
            // A half-missing call such as 0/. is treated as wholly missing.
            if (!haploid && bcf_gt_is_missing(call[1])) continue;
            const int second = haploid ? first : bcf_gt_allele(call[1]);
            if (first > 1 || second > 1) continue;  // an allele the site does not list: no call
            out.haploid_calls += haploid ? 1 : 0;
            // Stores the number of alternate alleles: 0/0 gives 0, 0/1 gives 1 and 1/1 gives 2. A
            // haploid 1 counts twice and also gives 2.
            out.calls[base + s] = static_cast<std::int8_t>(first + second);
        }
        // A dot stands for no ID in VCF, so such a marker is named by contig and position, as in
        // "3_100".
        const char* id = record->d.id;
        out.markers.push_back({id != nullptr && std::string_view(id) != "."
                                   ? std::string(id)
                                   : std::string(contig) + "_" + std::to_string(position),
                               *chromosome, position, line});
    }
    // htslib allocated this buffer and the caller must free it, so the loop above has to end by
    // `break`, not by `return`.
    std::free(genotypes);
    // bcf_read() gives -1 at the normal end and lower values on failure. `line` still belongs to
    // the last record read, hence the + 1.
    if (status < -1) {
        found.error("unreadable_record",
                    "the record cannot be read as VCF: check its number of columns and its values",
                    {file.name, line + 1, 0, {}, {}});
    }
    if (found.error_count() > errors_before) return std::nullopt;
    if (progress) progress(file.bytes, file.bytes);
    out.skipped = skips.counts();
    return out;
}

}  // namespace tandura::import::detail
