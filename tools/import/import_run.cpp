// Every input is read even after one fails, so a breeder sees all the problems of all the files at once.
#include "import_run.hpp"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>

#include "bundle/bundle.hpp"
#include "bundle/trait_table_json.hpp"
#include "common/csv_reader.hpp"
#include "common/line_years_file.hpp"
#include "common/version.hpp"
#include "genotype_filters.hpp"
#include "genotype_reader.hpp"
#include "input_limits.hpp"
#include "map_reader.hpp"
#include "pedigree_checks.hpp"
#include "pedigree_reader.hpp"
#include "phenotype_reader.hpp"
#include "programme_builder.hpp"
#include "reference_database.hpp"
#include "trainer.hpp"
#include "training.hpp"
#include "trait_definitions.hpp"
#include "values.hpp"

namespace tandura::import {
namespace {

namespace fs = std::filesystem;

// Gives the identity of one input as the report shows it. read_input files this object under the
// input's role and the readers' callbacks then add their own keys to it; reference_content later
// takes "file" back out of it for the database.
document source_document(const source_file& file) {
    return {{"file", file.name}, {"bytes", file.bytes}, {"sha256", file.sha256}};
}

// Closing before the test matters: the last buffered bytes are flushed by close(), so a disk that
// fills up at the end shows in the stream's state only afterwards. One test therefore covers a
// failed open, write or flush.
status write_json(const fs::path& path, const document& content) {
    std::ofstream out(path, std::ios::binary);
    // The replace handler puts a replacement character where a string is not valid UTF-8. The
    // default handler would throw, and one odd byte in a file name or message would cost the whole
    // document.
    out << content.dump(2, ' ', false, document::error_handler_t::replace) << "\n";
    out.close();
    if (!out) return error{"io", path.string() + ": cannot write"};
    return success();
}

// Carries one import from source files to committed folder. read_inputs fills the optional inputs,
// run_stages filters and combines them, writes the database, trains on it and writes the bundle,
// and each step adds to m_report as it goes. Problems in the breeder's data collect in m_found and
// are looked at only at set points, where finish ends the run with exit_bad_input; failures of the
// machinery leave through internal_failure at once, and commit is the one successful end. An
// object serves a single run, because the stages move data out and never reset the members.
class import_run {
public:
    import_run(const import_options& options, output_folder& folder, progress_reporter& progress)
        : m_options(options), m_folder(folder), m_progress(progress) {
        // The outcome starts as "failed" and only commit changes it, so an early end through
        // finish needs no outcome of its own.
        m_report = {{"tool", "tandura-import"},
                    {"version", std::string(product_version)},
                    {"name", options.name},
                    {"created", utc_timestamp()},
                    {"outcome", "failed"}};
    }

    // Nothing escapes: a failure anywhere (memory included) ends as an internal failure with a whole report.
    run_outcome run() noexcept {
        try {
            return run_stages();
        } catch (const std::exception& thrown) {
            return internal_failure({"internal", thrown.what()});
        } catch (...) {
            return internal_failure({"internal", "an unknown failure"});
        }
    }

private:
    run_outcome run_stages() {
        read_inputs();
        // Traits are defined before the failure check so that their problems are reported together
        // with those of the readers. Only the phenotypes are needed for it, whatever became of the
        // other files.
        if (m_phenotypes) define_programme_traits();
        // The code below dereferences m_pedigree, m_phenotypes, m_genotypes and m_traits without
        // testing them. A step that leaves one of these empty must therefore have put an error in
        // m_found by this point.
        if (m_found.failed()) return finish(exit_bad_input);

        m_progress.begin("check", {}, 1);
        // A null map tells the filter that no genetic map was read.
        filtered_genotypes filtered =
            filter_genotypes(*m_genotypes, m_map ? &*m_map : nullptr, m_options.filters, m_found);
        programme built = build_programme(*m_pedigree, *m_phenotypes, *m_genotypes, filtered, m_found);
        if (filtered.matrix.line_count() == 0 || filtered.matrix.marker_count() == 0)
            m_found.error("no_genotypes_left", "no genotyped line or no marker is left after the filters",
                          {m_genotypes->file, 0, 0, {}, {}});
        // The count is taken after the filters, since only the lines left go into the matrices. At
        // the limit itself, 20,000 lines, a dense matrix of 8-byte values takes 8 × 20,000² bytes,
        // or 3.2 GB; 20,000 is accepted and 20,001 refused.
        if (filtered.matrix.line_count() > max_trained_genotyped_lines)
            m_found.error("too_many_genotyped_lines",
                          with_thousands(filtered.matrix.line_count()) +
                              " genotyped lines are left after the filters; the model takes at most " +
                              with_thousands(max_trained_genotyped_lines),
                          {m_genotypes->file, 0, 0, {}, {}});
        m_progress.end();
        // Counts are recorded ahead of the failure check, so the report of an import refused here
        // still shows how many lines and markers were read, dropped and kept.
        record_counts(built, filtered);
        check_some_trait_can_be_modelled(built);
        if (m_found.failed()) return finish(exit_bad_input);

        const fs::path database = m_folder.partial() / "reference.sqlite";
        m_progress.begin("build_database", "reference.sqlite", built.lines.size());
        {
            // The inner block ends the hold once both files are written, so it does not last
            // through the training that follows.
            auto writing = m_folder.hold();
            if (auto written =
                    tools::write_reference_database(database.string(), reference_content(built, filtered));
                !written)
                return internal_failure(written.failure());
            // Beside the database, where the app looks for each line's year.
            if (auto written = line_years::write(line_years::path_beside(database), built.line_years);
                !written)
                return internal_failure(written.failure());
        }
        m_progress.end();

        // From here on filtered and the year and trial tables of built are moved from. Anything
        // that reads them, such as record_counts and reference_content, has to run before this
        // call.
        auto trained = train(database.string(), std::move(filtered), std::move(built.line_years),
                             std::move(built.record_years), std::move(built.trials));
        if (!trained) {
            // Only the codes "data" and "fit" lay the failure on the input and end with exit code
            // 2. Any other code from the trainer ends as an internal failure with exit code 1.
            const std::string& code = trained.failure().code;
            if (code != "data" && code != "fit") return internal_failure(trained.failure());
            // "data": the genotyped lines' relationships; "fit": every trait's fit failed on its records.
            m_found.error("cannot_train", trained.failure().message,
                          {code == "fit" ? m_phenotypes->file : m_genotypes->file, 0, 0, {}, {}});
            return finish(exit_bad_input);
        }
        // Each kind of training problem is one warning group, with the traits it struck as its examples.
        for (const training_warning& w : trained.value().warnings)
            m_found.warn("training_" + w.code, training_summary(w.code),
                         w.trait + ": " + w.message + (w.not_modelled ? " (not modelled)" : ""),
                         {m_phenotypes->file, 0, 0, w.trait, {}});
        // Validation results and traits enter the report before the bundle is written, so they can
        // still be read there when the engine refuses the model.
        m_report["validation"] = trained.value().validation;
        m_report["traits"] = traits_document(trained.value().bundle.traits);

        // This stage stays open over the write, the loading back and the spread warnings, and is
        // ended on both the refused and the accepted path.
        m_progress.begin("write_bundle", "bundle", 1);
        {
            auto writing = m_folder.hold();
            if (auto written =
                    engine::bundle::write_bundle(m_folder.partial() / "bundle", trained.value().bundle);
                !written)
                return internal_failure(written.failure());
        }
        // The engine's own loader and checks, as part of writing: a bundle it would refuse is no programme.
        auto loaded = engine::bundle::load_bundle(m_folder.partial() / "bundle");
        // A refusal counts as a problem with the data and ends with exit code 2, whereas a bundle
        // that could not be written has already ended with exit code 1.
        if (!loaded) {
            m_found.error("model_refused",
                          "the engine refuses the model trained on these files: " + loaded.failure().message,
                          {m_phenotypes->file, 0, 0, {}, {}});
            m_progress.end();
            return finish(exit_bad_input);
        }
        // What the engine will not offer, said before the programme is used: each trait whose progeny spread
        // the markers cannot carry.
        const engine::model::prediction_model& model = loaded.value().model;
        // The same index serves spread_withheld and traits(), so t names one trait in both. These
        // are warnings, one example per trait under a shared summary, and the run goes on to
        // commit.
        for (std::size_t t = 0; t < model.traits().size(); ++t) {
            if (const auto& withheld = model.spread_withheld(t)) {
                const std::string& code = model.traits()[t].code;
                m_found.warn("spread_unavailable",
                             "traits whose progeny spread and usefulness are not available",
                             code + ": " + withheld->reason, {m_genotypes->file, 0, 0, code, {}});
            }
        }
        m_progress.end();
        return commit();
    }

    // The stage starts before the file is opened, so a file that is slow to open is already being reported.
    template <typename Reader>
    void read_input(document& inputs, const std::string& role, const std::string& path, Reader read) {
        // An empty path means the option was not given: no stage is shown and the role gets no
        // entry under "inputs".
        if (path.empty()) return;
        // The total is 0 because the size is not known until inspect_source has looked at the
        // file; the advance after reading supplies the bytes.
        m_progress.begin("read_" + role, fs::path(path).filename().string(), 0);
        if (auto file = inspect_source(role, path, m_found)) {
            // The breeder's column choices are about the programme's tables, not the traits file's.
            if (role != "traits") file->columns = m_options.columns;
            // The entry is made before the reader runs, so a file that cannot be parsed is still
            // identified in the report by name, size and hash. The reader's callback holds a
            // reference into inputs and must not add other roles to it, as that could move the
            // entry.
            document& described = inputs[role] = source_document(*file);
            read(*file, described);
            m_progress.advance(file->bytes, file->bytes);
        }
        m_progress.end();
    }

    // Reads the inputs one after another, then records what was read and with which settings. Each
    // callback stores the reader's result in its member and adds details to the report only if
    // there is one, so a failed file keeps just its identity. The "inputs" entry must be in
    // m_report before reference_content runs, which reads the file names back from it.
    void read_inputs() {
        document inputs = document::object();
        read_input(inputs, "pedigree", m_options.pedigree, [&](const source_file& file, document& described) {
            m_pedigree = read_pedigree(file, m_found);
            if (!m_pedigree) return;
            check_pedigree(*m_pedigree, m_found);
            described["delimiter"] = csv::delimiter_name(m_pedigree->delimiter);
            described["rows"] = m_pedigree->entries.size();
            described["order_column"] = m_pedigree->order_column;
        });
        // A programme that records no parents may have no pedigree file: its lines come from the other files.
        if (m_options.pedigree.empty()) m_pedigree.emplace();
        read_input(inputs, "phenotypes", m_options.phenotypes,
                   [&](const source_file& file, document& described) {
                       m_phenotypes = read_phenotypes(file, m_found);
                       if (!m_phenotypes) return;
                       described["delimiter"] = csv::delimiter_name(m_phenotypes->delimiter);
                       described["decimal_mark"] = decimal_mark_name(m_phenotypes->mark);
                       described["layout"] = m_phenotypes->long_layout ? "long" : "wide";
                       described["rows"] = m_phenotypes->rows;
                   });
        read_input(
            inputs, "genotypes", m_options.genotypes, [&](const source_file& file, document& described) {
                // Only this reader reports progress while it works. A genotype file may be up to
                // 64 GiB, against 1 GiB for a table, so the breeder would otherwise see no
                // movement for a long time.
                m_genotypes = read_genotypes(file, m_found, [&](std::uint64_t done, std::uint64_t total) {
                    m_progress.advance(done, total);
                });
                if (!m_genotypes) return;
                described["format"] = m_genotypes->format;
                described["sites"] = m_genotypes->sites_read;
                described["samples"] = m_genotypes->samples.size();
            });
        read_input(inputs, "traits", m_options.traits, [&](const source_file& file, document& described) {
            m_trait_file = read_trait_file(file, m_found);
            if (m_trait_file) described["rows"] = m_trait_file->size();
        });
        read_input(inputs, "map", m_options.map, [&](const source_file& file, document& described) {
            m_map = read_map(file, m_found, m_options.filters.cm_per_mb);
            if (!m_map) return;
            described["delimiter"] = csv::delimiter_name(m_map->delimiter);
            described["rows"] = m_map->markers.size();
        });
        m_report["inputs"] = inputs;
        // Column choices appear in the report only when some were made, with renamed ones as a map
        // from the file's header to the name used.
        if (!m_options.columns.renamed.empty() || !m_options.columns.skipped.empty()) {
            document renamed = document::object();
            for (const auto& choice : m_options.columns.renamed) renamed[choice.header] = choice.name;
            m_report["column_choices"] = {{"renamed", renamed}, {"skipped", m_options.columns.skipped}};
        }
        document filters = {{"min_marker_call_rate", m_options.filters.min_marker_call_rate},
                            {"min_minor_allele_frequency", m_options.filters.min_minor_allele_frequency},
                            {"min_line_call_rate", m_options.filters.min_line_call_rate},
                            {"max_heterozygosity", m_options.filters.max_heterozygosity}};
        // The rate is listed when there is no map file or when it was set explicitly. With a map
        // and no explicit rate it is left out, so the report does not suggest a setting nobody
        // chose.
        if (m_options.map.empty() || m_options.cm_per_mb_given)
            filters["cm_per_mb"] = m_options.filters.cm_per_mb;
        m_report["filters"] = filters;
    }

    // The table from the traits file, the known codes and defaults; a table the engine would refuse is the
    // traits file's fault when it defined the trait, else the phenotype file's.
    void define_programme_traits() {
        const std::string traits_file =
            m_options.traits.empty() ? std::string() : fs::path(m_options.traits).filename().string();
        // Without a traits file an empty list is passed, so each definition has to come from the
        // known codes and defaults. The order of the result matters:
        // check_some_trait_can_be_modelled and traits_document pair traits with other lists by
        // position.
        m_defined =
            define_traits(m_phenotypes->trait_codes, m_phenotypes->values,
                          m_trait_file ? *m_trait_file : std::vector<engine::model::trait_definition>{},
                          traits_file, m_found);
        std::vector<engine::model::trait_definition> definitions;
        bool from_file = false;
        for (const auto& d : m_defined) {
            definitions.push_back(d.definition);
            // One trait from the file is enough to lay a refused table on the traits file, even if
            // the others are defaults. The text must match the source that define_traits sets,
            // which is also what the report shows as "defined_by".
            from_file = from_file || d.source == "traits file";
            if (d.possible_rating)
                m_found.warn("possible_rating",
                             "whole numbers within 0-9 may be a rating scale; the trait was kept continuous "
                             "(a traits file can make it a rating)",
                             d.definition.code + " may be a rating",
                             {m_phenotypes->file, 0, 0, {}, d.definition.code});
        }
        auto made = engine::model::trait_table::make(std::move(definitions));
        if (!made) {
            m_found.error("bad_trait_definition", made.failure().message,
                          {from_file ? traits_file : m_phenotypes->file, 0, 0, {}, {}});
            // m_traits stays empty here; the error just recorded is what stops run_stages before
            // it is used.
            return;
        }
        m_traits = std::move(made).value();
    }

    // A trait with too few lines is left unmodelled by the trainer; a programme with no trait to model is
    // the phenotype file's fault.
    void check_some_trait_can_be_modelled(const programme& built) {
        if (!m_traits) return;
        // The threshold comes from the trainer's own default options, so the check and its message
        // follow if that default changes.
        const train::training_options defaults;
        std::string counts;
        for (std::size_t t = 0; t < m_traits->size(); ++t) {
            std::uint64_t lines = 0;
            // This counts lines, not records: a line with 12 records of the trait adds 1, a line
            // with none adds 0.
            for (const auto& line : built.lines) lines += line.traits[t].count > 0 ? 1 : 0;
            // One trait with enough lines settles the matter, and the text gathered so far is
            // dropped. Only when all fall short is it used: traits A and B seen on 4 and 7 lines
            // give "A 4, B 7".
            if (lines >= defaults.minimum_records) return;
            counts += (counts.empty() ? "" : ", ") + (*m_traits)[t].code + " " + std::to_string(lines);
        }
        m_found.error("no_trait_to_model",
                      "no trait has records of at least " + std::to_string(defaults.minimum_records) +
                          " lines, so there is nothing to fit a model to (lines with records: " + counts +
                          ")",
                      {m_phenotypes->file, 0, 0, {}, {}});
    }

    document traits_document(const engine::model::trait_table& table) const {
        document out = engine::bundle::trait_table_json(table);
        // The table and m_defined are matched by position, which holds while the trainer keeps the
        // order of the definitions it was given. The double bound keeps the loop inside the
        // shorter of the two.
        for (std::size_t t = 0; t < out.size() && t < m_defined.size(); ++t) {
            out[t]["defined_by"] = m_defined[t].source;
            if (m_defined[t].possible_rating) out[t]["possible_rating"] = true;
        }
        return out;
    }

    void record_counts(const programme& built, const filtered_genotypes& filtered) {
        const auto& p = built.counts;
        // Counted from the same lines that are written to the database, so these figures describe
        // its content.
        const auto reference = tools::count_reference_lines(built.lines, m_phenotypes->trait_codes.size());
        document traits = document::object();
        // Per trait, "records" and "observations" come from the phenotype reader, while "lines" is
        // the number of programme lines that ended up with at least one record.
        for (std::size_t t = 0; t < m_phenotypes->trait_codes.size(); ++t) {
            std::uint64_t lines = 0;
            for (const auto& line : built.lines) lines += line.traits[t].count > 0 ? 1 : 0;
            traits[m_phenotypes->trait_codes[t]] = {{"records", m_phenotypes->records[t]},
                                                    {"observations", m_phenotypes->observations[t]},
                                                    {"lines", lines}};
        }
        // Two separate losses of markers are kept apart by reason: "skipped" were turned away by
        // the genotype reader, "dropped" were read and then removed by the filters.
        document skipped = document::object();
        for (const auto& [reason, count] : m_genotypes->skipped) skipped[reason] = count;
        document dropped = document::object();
        for (const auto& [reason, count] : filtered.dropped_markers) dropped[reason] = count;
        // The first and last year are null, not 0, when the phenotypes carry no year, so a reader
        // of the report cannot mistake a missing year for a real one.
        m_report["counts"] = {
            {"lines", p.lines},
            {"pedigree_lines", p.pedigree_lines},
            {"lines_with_parents", reference.pedigree_line_count},
            {"pedigree_links", p.pedigree_links},
            {"founders", p.founders},
            {"parents_not_lines", p.parents_not_lines},
            {"lines_added_from_phenotypes", p.lines_from_phenotypes},
            {"lines_added_from_genotypes", p.lines_from_genotypes},
            {"phenotyped_lines", reference.phenotyped_line_count},
            {"plots", m_phenotypes->plots},
            {"trials", m_phenotypes->trials},
            {"years", m_phenotypes->years},
            {"first_year",
             m_phenotypes->first_year ? document(*m_phenotypes->first_year) : document(nullptr)},
            {"last_year", m_phenotypes->last_year ? document(*m_phenotypes->last_year) : document(nullptr)},
            {"traits", traits},
            {"markers",
             {{"read", m_genotypes->sites_read},
              {"kept", filtered.matrix.marker_count()},
              {"skipped", skipped},
              {"dropped", dropped}}},
            {"genotyped_lines",
             {{"samples", m_genotypes->samples.size()},
              {"matched", p.genotyped_matched},
              {"unmatched", p.genotyped_unmatched},
              {"kept", filtered.matrix.line_count()},
              {"removed", filtered.lines_removed},
              {"heterozygous", filtered.heterozygous_lines},
              {"haploid_calls", m_genotypes->haploid_calls},
              {"imputed_calls", filtered.imputed_calls}}},
        };
    }

    tools::reference_content reference_content(const programme& built,
                                               const filtered_genotypes& filtered) const {
        // The set reduces the markers' chromosomes to distinct ones: markers on 1, 1, 2 and 5 give
        // a count of 3, so a chromosome that lost all its markers to the filters is not counted.
        std::set<std::uint8_t> chromosomes(filtered.matrix.chromosomes.begin(),
                                           filtered.matrix.chromosomes.end());
        document files = document::array();
        for (const auto& [role, input] : m_report["inputs"].items()) files.push_back(input["file"]);
        std::vector<tools::reference_trait> traits;
        for (const auto& d : *m_traits) traits.push_back({d.code, d.unit});
        // The metadata values are JSON text held in strings, hence the quoted literal for the name
        // and the compact dump for the file list; a plain name would not parse.
        return {built.lines,
                filtered.matrix.marker_count(),
                static_cast<int>(chromosomes.size()),
                {{"simulated", "false"},
                 {"programme_name", tools::json_string_literal(m_options.name)},
                 {"source_files", files.dump(-1, ' ', false, document::error_handler_t::replace)}},
                std::move(traits)};
    }

    result<trained_model> train(const std::string& database, filtered_genotypes filtered,
                                std::unordered_map<std::string, int> years,
                                std::unordered_map<std::string, int> record_years,
                                tools::trial_tallies trials) {
        // The fields are filled by position. The two year tables have the same type, so swapping
        // them would still compile and would train on the wrong years.
        training_request request{database,
                                 *m_traits,
                                 std::move(filtered.matrix),
                                 std::move(filtered.marker_cm),
                                 std::move(years),
                                 std::move(record_years),
                                 std::move(trials),
                                 m_options.name,
                                 m_options.progeny,
                                 m_options.selection_generation};
        // Each trait's steps are stages of their own, so done and total always count one thing; the trainer
        // may report from its worker threads.
        std::mutex lock;
        std::string stage;
        std::string subject;
        std::string current_step;
        auto on_progress = [&](std::string_view trait, std::string_view step, std::size_t done,
                               std::size_t total) {
            // The lock covers the three strings and the progress calls together, so that no other
            // thread can slip in between the end of one stage and the beginning of the next.
            std::lock_guard hold(lock);
            const std::string now_stage = step == "validation" ? "validate" : "train";
            // A new stage begins when the stage, trait or step differs from the last call. For
            // trait A, a "validation" call begins "validate"; a call for another step ends that
            // and begins "train" with the step's name; a repeat of it only advances. The stage is
            // empty before the first call, when there is nothing to end.
            if (now_stage != stage || trait != subject || step != current_step) {
                if (!stage.empty()) m_progress.end();
                stage = now_stage;
                subject = trait;
                current_step = step;
                m_progress.begin(stage, subject, total, step == "validation" ? std::string_view() : step);
            }
            m_progress.advance(done, total);
        };
        // The callback refers to local variables of this function, so the trainer must have made
        // its last call to it before it returns.
        auto trained = train_model(std::move(request), on_progress);
        std::lock_guard hold(lock);
        // Closes the stage the last call left open, on success and failure alike; if the trainer
        // reported nothing, none was begun.
        if (!stage.empty()) m_progress.end();
        return trained;
    }

    run_outcome commit() {
        m_progress.begin("finish", {}, 1);
        // The outcome is set before anything is written because the files themselves must say
        // "done". If a write or the commit then fails, internal_failure turns it back to "failed"
        // and removes "programme".
        m_report["outcome"] = "done";
        m_report["programme"] = m_folder.destination().string();
        const document problems = problems_document(m_found);
        for (const auto& [key, value] : problems.items()) m_report[key] = value;
        // Timings are taken while the finish stage is still open, as the report has to be complete
        // before it is written.
        add_timings();
        {
            auto writing = m_folder.hold();
            // Both documents go into the partial folder before the commit, so the programme never
            // appears at its destination without them.
            for (const auto& [name, content] : {std::pair{"import-report.json", m_report},
                                                std::pair{"programme.json", programme_document(m_report)}})
                if (auto written = write_json(m_folder.partial() / name, content); !written)
                    return internal_failure(written.failure());
            if (auto committed = m_folder.commit(); !committed) return internal_failure(committed.failure());
        }
        m_progress.end();
        return {exit_done, m_report};
    }

    // Reports a failure that is not the breeder's to mend, keeping the problems and counts
    // gathered so far. Filling the report can itself throw, for instance when memory is short, and
    // then the small failure_report takes its place. Only the message is reported, not the error's
    // code.
    run_outcome internal_failure(const error& failure) noexcept {
        try {
            m_report["outcome"] = "failed";
            m_report.erase("programme");
            m_report["internal_error"] = failure.message;
            return finish(exit_internal_failure);
        } catch (...) {
            return {exit_internal_failure, failure_report(m_options.name, failure.message)};
        }
    }

    // Ends a run that did not succeed. It leaves the outcome alone, relying on the "failed" set
    // earlier, and does not touch the folder, which the caller abandons.
    run_outcome finish(int code) {
        const document problems = problems_document(m_found);
        for (const auto& [key, value] : problems.items()) m_report[key] = value;
        add_timings();
        return {code, m_report};
    }

    // Replaces the list instead of adding to it, so a second call, as when commit fails and
    // internal_failure goes on to finish, does not double the entries.
    void add_timings() {
        document timings = document::array();
        for (const auto& t : m_progress.timings())
            timings.push_back(
                {{"stage", t.stage}, {"subject", t.subject}, {"step", t.step}, {"seconds", t.seconds}});
        m_report["timings"] = timings;
    }

    // These three are borrowed, so the caller must keep them alive for the whole run.
    const import_options& m_options;
    output_folder& m_folder;
    progress_reporter& m_progress;
    // Shared by the readers, the filters and the checks; whether it has failed decides if the run
    // goes on.
    diagnostics m_found;
    document m_report;
    // An optional left empty means the file was not given or could not be read. The pedigree
    // differs: with no file given it holds an empty pedigree, so later steps need no special case.
    std::optional<pedigree_input> m_pedigree;
    std::optional<phenotype_input> m_phenotypes;
    std::optional<genotype_input> m_genotypes;
    std::optional<genetic_map> m_map;
    std::optional<std::vector<engine::model::trait_definition>> m_trait_file;
    // What is known of each trait beyond its definition, such as its source and the rating hint,
    // in the order of the definitions m_traits is made from.
    std::vector<defined_trait> m_defined;
    std::optional<engine::model::trait_table> m_traits;
};

}  // namespace

run_outcome run_import(const import_options& options, output_folder& folder,
                       progress_reporter& progress) noexcept {
    try {
        // The run object lives only for this call; the outcome holds its own copy of the report,
        // so nothing in it refers back to the run.
        return import_run(options, folder, progress).run();
    } catch (...) {  // the run's own set-up failed (no memory for its first report)
        return {exit_internal_failure, failure_report(options.name, "the import could not start")};
    }
}

}  // namespace tandura::import
