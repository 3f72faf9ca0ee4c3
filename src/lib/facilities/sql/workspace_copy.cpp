// Online-backup copies of the workspace into a file of their own.
#include "lib/facilities/sql/workspace_copy.hpp"

#include "lib/atomic_file.hpp"

namespace tandura::sql {
namespace {

namespace fs = std::filesystem;

status copy_into(connection& source, connection& copy) {
    sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
    if (backup == nullptr) return sqlite_error(copy.handle(), sqlite3_errcode(copy.handle()));
    // One step copies every page under one read transaction: the copy is one consistent state.
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) return sqlite_error(source.handle(), stepped);
    if (finished != SQLITE_OK) return sqlite_error(copy.handle(), finished);
    // The copy takes the source's header, WAL flag included; a backup file must stand alone.
    return copy.exec("PRAGMA journal_mode=DELETE");
}

}  // namespace

status copy_database(connection& source, const fs::path& target,
                     const std::function<status(connection&)>& prepare) {
    return replace_file(target, [&](const fs::path& temporary) -> status {
        auto opened = connection::open(temporary.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!opened) return opened.failure();
        if (auto done = copy_into(source, opened.value()); !done) return done;
        if (prepare) {
            if (auto done = prepare(opened.value()); !done) return done;
        }
        return opened.value().close();
    });
}

status copy_database_file(const fs::path& source, const fs::path& target, int flags) {
    auto opened = connection::open(source.string(), flags);
    if (!opened) return opened.failure();
    return copy_database(opened.value(), target);
}

}  // namespace tandura::sql
