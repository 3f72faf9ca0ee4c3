// The importer's readers of a breeder's files on arbitrary bytes: no crash, no undefined behaviour, no
// unbounded growth, and every problem reported with a place inside the file. The first byte picks the
// reader (p pedigree, h phenotypes, m map, v VCF, H HapMap); the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "diagnostics.hpp"
#include "genotype_filters.hpp"
#include "genotype_reader.hpp"
#include "map_reader.hpp"
#include "pedigree_checks.hpp"
#include "pedigree_reader.hpp"
#include "phenotype_reader.hpp"
#include "source_file.hpp"

using namespace tandura::import;

namespace {

// The readers take files; two per process (the HapMap reader is chosen by the name), rewritten for each
// input and removed at exit.
const std::string& scratch_path(char reader) {
    static const std::string paths[2] = {
        "/tmp/tandura-fuzz-import-" + std::to_string(::getpid()) + ".csv",
        "/tmp/tandura-fuzz-import-" + std::to_string(::getpid()) + ".hmp.txt"};
    static const bool cleaned = [] {
        return std::atexit([] {
                   for (const auto& path : paths) std::remove(path.c_str());
               }) == 0;
    }();
    (void)cleaned;
    return paths[reader == 'H' ? 1 : 0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const char reader = static_cast<char>(data[0]);
    const std::string& path = scratch_path(reader);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    std::fwrite(data + 1, 1, size - 1, out);
    std::fclose(out);

    diagnostics found;
    const auto file = inspect_source(reader == 'v' || reader == 'H' ? "genotypes" : "pedigree", path, found);
    if (!file) return 0;
    switch (reader) {
        case 'p':
            if (auto pedigree = read_pedigree(*file, found)) check_pedigree(*pedigree, found);
            break;
        case 'h':
            (void)read_phenotypes(*file, found);
            break;
        case 'm':
            (void)read_map(*file, found, filter_settings{}.cm_per_mb);
            break;
        case 'v':
        case 'H':
            (void)read_genotypes(*file, found, {});
            break;
        default:
            return 0;
    }
    for (const auto& e : found.errors()) {
        if (e.code.empty() || e.message.empty() || e.where.file != file->name) std::abort();
        if (e.where.value.size() > 210) std::abort();  // reports show a value's start, never all of it
    }
    return 0;
}
