// Per-command cost of the workspace SQL commands through serve mode's bridge, against the same statements run
// directly with SQLite (same settings: WAL, synchronous=FULL) in this process.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/sqlite.hpp"
#include "lib/facilities/sql/migrations.hpp"

// Handed to posix_spawn as the child's environment, so the setenv calls made just before it reach
// serve mode.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using clock_type = std::chrono::steady_clock;

// Used for the inserts and for the lookups, which ask for the same ids, bench-0 to bench-999.
constexpr int insert_count = 1000;
// Has to agree with the limit written inside fill_query; main compares the bridge's row count with
// it for the exit status.
constexpr int select_rows = 10000;
// SQLite takes $1 as a name and numbers such parameters by first appearance, so they must stand in
// ascending order here for direct_insert's positions 1 to 11 to fit. The column order is also that
// of insert_values.
constexpr const char* insert_query =
    "INSERT INTO candidates (id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, "
    "updated_at, analysis_json) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)";
// One statement makes all the rows, so filling costs one commit. The recursion adds a row while i
// < 10000, so i runs from 1 to 10000.
constexpr const char* fill_query =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
    "INSERT INTO candidates (id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, "
    "updated_at, analysis_json) SELECT 'row-' || i, 'Row ' || i, 'IRGA 424', 'El Paso 144', 'note ' || i, "
    "'breed-designer', 'draft', '[\"pilot\",\"2025\"]', '2025-06-01T08:30:00.000Z', "
    "'2025-06-01T08:30:00.000Z', "
    "'{\"estimates\":{\"GY\":{\"value\":8612.5,\"units\":\"kg/ha\"}}}' FROM n";
constexpr const char* list_query =
    "SELECT id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, updated_at, "
    "analysis_json "
    "FROM candidates ORDER BY updated_at DESC";

// Eleven values in the column order of insert_query. The final null stands for an SQL NULL in
// analysis_json.
json insert_values(int i) {
    const std::string id = "bench-" + std::to_string(i);
    return {id,
            id,
            "IRGA 424",
            "El Paso 144",
            "",
            "manual",
            "draft",
            "[]",
            "2025-06-01T08:30:00.000Z",
            "2025-06-01T08:30:00.000Z",
            nullptr};
}

double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// Serve mode, started with its own configuration directory; one keep-alive connection for every call.
class serve_host {
public:
    // Starts the child with its standard output on a pipe, waits for the one line that tells port
    // and token, then connects. Returns false if any of these steps fails.
    bool start(const fs::path& config_dir) {
        int out[2];
        if (pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // Set in this process and inherited by the child, which is thereby pointed at the
        // benchmark's own directory; it must come before the spawn.
        setenv("XDG_CONFIG_HOME", config_dir.c_str(), 1);
        setenv("XDG_DATA_HOME", config_dir.c_str(), 1);
        std::string exe = TANDURA_EXECUTABLE;
        char serve[] = "--serve";
        char* argv[] = {exe.data(), serve, nullptr};
        const int spawned = posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its write end: otherwise a child that dies without printing a
        // line would leave the read below waiting for ever and not at end of file.
        close(out[1]);
        if (spawned != 0) return false;
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        // http://127.0.0.1:PORT/#token=TOKEN
        const auto colon = line.rfind(':');
        // The search starts at the last colon, the one before the port, and so passes over the
        // slashes of the scheme. For a line ending in :8123/#token=abc, the text between colon and
        // slash is 8123, and the token starts 7 characters after the # sign.
        const auto slash = line.find('/', colon);
        const auto token = line.find("#token=");
        if (colon == std::string::npos || slash == std::string::npos || token == std::string::npos)
            return false;
        m_port = std::stoi(line.substr(colon + 1, slash - colon - 1));
        m_token = line.substr(token + 7);
        return connect_socket();
    }

    // Also runs after a start that failed half-way, hence the two guards; a pid of 0 would make
    // kill signal this process's own group. waitpid holds on until serve mode has ended, so its
    // files can be removed afterwards.
    ~serve_host() {
        if (m_socket >= 0) close(m_socket);
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // The answer's `result`, or nothing when the call failed.
    json invoke(const std::string& cmd, const json& args) {
        const std::string body = json{{"cmd", cmd}, {"args", args}}.dump();
        const std::string request =
            "POST /ipc/invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) +
            "\r\nAuthorization: Bearer " + m_token +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n" + body;
        // A failed call gives a JSON null, which the caller can tell from an array of rows.
        if (!send_all(request)) return nullptr;
        // The clock starts once the whole request has been handed to the socket and stops at the
        // end of the body. Building the request and parsing the answer are therefore outside
        // m_last_receive_ms, though inside the times main takes around invoke.
        const auto sent = clock_type::now();
        const std::string text = read_response();
        m_last_receive_ms = ms_since(sent);
        // With exceptions switched off, bad text gives a discarded value; so does the empty string
        // that a lost connection yields. That has to be tested before value(), which throws on
        // anything but an object.
        const json answer = json::parse(text, nullptr, false);
        if (answer.is_discarded() || !answer.value("ok", false)) {
            std::fprintf(stderr, "call %s failed: %s\n", cmd.c_str(), text.c_str());
            return nullptr;
        }
        return answer["result"];
    }

    double last_receive_ms() const { return m_last_receive_ms; }

private:
    bool connect_socket() {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        // Without this, TCP may hold back a small segment until earlier data is acknowledged, and
        // that wait would be measured as bridge cost.
        setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    // send may take only part of a long request, so it is repeated from the first unsent byte.
    bool send_all(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; the default
            // SIGPIPE would end the benchmark.
            const ssize_t n = send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Appends whatever has arrived, up to 64 KiB, to m_buffer. One call may bring part of an
    // answer, so callers loop until they have enough; false means the peer closed or an error
    // came.
    bool fill() {
        char chunk[65536];
        const ssize_t n = recv(m_socket, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        m_buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    // Headers, then a Content-Length body or a chunked one.
    std::string read_response() {
        std::size_t end;
        while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!fill()) return {};
        }
        std::string headers = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 4);
        // Header names may come in any case, so they are lowered before the search. The cast to
        // unsigned char is needed because tolower is undefined for negative values.
        for (auto& c : headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string body;
        if (const auto at = headers.find("content-length:"); at != std::string::npos) {
            // 15 is the length of "content-length:"; stoul skips the blank after it and stops at
            // the end of the line.
            const std::size_t length = std::stoul(headers.substr(at + 15));
            while (m_buffer.size() < length) {
                if (!fill()) return {};
            }
            body = m_buffer.substr(0, length);
            // Only this body is removed. The connection is reused, so anything behind it belongs
            // to the next answer.
            m_buffer.erase(0, length);
            return body;
        }
        for (;;) {  // chunked
            std::size_t line_end;
            while ((line_end = m_buffer.find("\r\n")) == std::string::npos) {
                if (!fill()) return body;
            }
            // The size line is hexadecimal. For "1a" line_end is 2 and size 26, so the whole chunk
            // takes 2 + 2 + 26 + 2 = 32 bytes, counting the line break after the size and the one
            // after the data.
            const std::size_t size = std::stoul(m_buffer.substr(0, line_end), nullptr, 16);
            while (m_buffer.size() < line_end + 2 + size + 2) {
                if (!fill()) return body;
            }
            body.append(m_buffer, line_end + 2, size);
            m_buffer.erase(0, line_end + 2 + size + 2);
            // The chunk of size 0 ends the body. It is removed before the return, so the next
            // answer starts at the front of the buffer.
            if (size == 0) return body;
        }
    }

    pid_t m_pid = 0;
    int m_port = 0;
    std::string m_token;
    int m_socket = -1;
    // Bytes received but not yet used; kept between calls because one recv can reach past the
    // piece being read.
    std::string m_buffer;
    double m_last_receive_ms = 0;
};

// The workspace file as start-up leaves it, opened with the same settings.
tandura::result<tandura::sql::connection> direct_workspace(const fs::path& dir) {
    auto db = tandura::sql::connection::open((dir / "tandura.db").string(),
                                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db) return db;
    db.value().busy_timeout(5000);
    // This setting belongs to the connection and is not stored in the file, so it is made on each
    // open; the WAL mode set below is stored in the file.
    db.value().exec("PRAGMA synchronous=FULL");
    if (auto migrated = tandura::sql::migrate(db.value()); !migrated) return migrated.failure();
    db.value().exec("PRAGMA journal_mode=WAL");
    return db;
}

// Prepares the statement anew for each row, so parsing the SQL is part of the direct cost. No
// transaction is opened here, so each run commits by itself.
bool direct_insert(tandura::sql::connection& db, int i) {
    auto stmt = db.prepare(insert_query);
    if (!stmt) return false;
    const json values = insert_values(i);
    for (int p = 0; p < 11; ++p) {
        // A parameter left unbound reads as NULL in SQLite, which is what the null asks for.
        if (values[p].is_null()) continue;
        // Bind positions count from 1 and the JSON array from 0, so values[0] goes to $1.
        stmt.value().bind_text(p + 1, values[p].get<std::string>());
    }
    return stmt.value().run().ok();
}

// Reads every column of every row, so that fetching the text is timed and not just the stepping.
// The byte total makes use of what was read: without any text the result is 0 rows.
std::size_t direct_select(tandura::sql::connection& db) {
    auto stmt = db.prepare(list_query);
    if (!stmt) return 0;
    std::size_t rows = 0;
    std::size_t bytes = 0;
    while (stmt.value().step().value()) {
        ++rows;
        for (int c = 0; c < 11; ++c) bytes += stmt.value().column_text(c).size();
    }
    return bytes > 0 ? rows : 0;
}

}  // namespace

int main() {
    // The process id in the name keeps two runs at the same time apart.
    const fs::path root = fs::temp_directory_path() / ("tandura-bench-sql-" + std::to_string(getpid()));
    const fs::path bridge_dir = root / "bridge";
    const fs::path direct_dir = root / "direct" / "com.tandura.desktop";
    fs::create_directories(bridge_dir);
    fs::create_directories(direct_dir);
    // Stays 1 unless the benchmark gets as far as its last check.
    int status = 1;
    {
        // The inner block ends the server and closes the direct connection before remove_all
        // deletes their files.
        serve_host host;
        auto direct = direct_workspace(direct_dir);
        if (!host.start(bridge_dir) || !direct) {
            std::printf("sql bridge: could not start serve mode (%s) or open the direct workspace\n",
                        TANDURA_EXECUTABLE);
        } else {
            const json db = "sqlite:tandura.db";
            // Done before the clock starts, so the load is not charged to the first insert.
            host.invoke("plugin:sql|load", {{"db", db}});

            auto start = clock_type::now();
            for (int i = 0; i < insert_count; ++i) {
                host.invoke("plugin:sql|execute",
                            {{"db", db}, {"query", insert_query}, {"values", insert_values(i)}});
            }
            const double bridge_inserts = ms_since(start);
            start = clock_type::now();
            for (int i = 0; i < insert_count; ++i) direct_insert(direct.value(), i);
            const double direct_inserts = ms_since(start);

            // Lookups by id cost SQLite next to nothing, so what remains is the bridge's own cost per
            // command.
            const char* lookup = "SELECT id, name FROM candidates WHERE id = $1";
            start = clock_type::now();
            // Needs the rows of the insert loops above, so it has to stay before the DELETE.
            for (int i = 0; i < insert_count; ++i) {
                host.invoke("plugin:sql|select",
                            {{"db", db}, {"query", lookup}, {"values", {"bench-" + std::to_string(i)}}});
            }
            const double bridge_lookups = ms_since(start);
            start = clock_type::now();
            for (int i = 0; i < insert_count; ++i) {
                auto stmt = direct.value().prepare(lookup);
                stmt.value().bind_text(1, "bench-" + std::to_string(i));
                while (stmt.value().step().value()) (void)stmt.value().column_text(1);
            }
            const double direct_lookups = ms_since(start);

            // Both databases are emptied and filled by the same statements, untimed, so the large
            // select reads equal rows on both sides.
            host.invoke("plugin:sql|execute",
                        {{"db", db}, {"query", "DELETE FROM candidates"}, {"values", json::array()}});
            host.invoke("plugin:sql|execute", {{"db", db}, {"query", fill_query}, {"values", json::array()}});
            direct.value().exec("DELETE FROM candidates");
            direct.value().exec(fill_query);

            start = clock_type::now();
            const json rows = host.invoke("plugin:sql|select",
                                          {{"db", db}, {"query", list_query}, {"values", json::array()}});
            const double bridge_select = ms_since(start);
            // Read straight after the select, because the next invoke would overwrite it.
            const double bridge_select_answer = host.last_receive_ms();
            start = clock_type::now();
            const std::size_t direct_rows = direct_select(direct.value());
            const double direct_select_ms = ms_since(start);

            std::printf("%d sequential inserts (synchronous=FULL, one commit each):\n", insert_count);
            std::printf("  through the bridge %9.1f ms  (%.3f ms each)\n", bridge_inserts,
                        bridge_inserts / insert_count);
            std::printf("  direct SQLite      %9.1f ms  (%.3f ms each)\n", direct_inserts,
                        direct_inserts / insert_count);
            // With 900 ms through the bridge and 600 ms direct, the overhead is 300 / 1000 = 0.3
            // ms per command and the ratio 1.5.
            std::printf("  overhead per command %.3f ms (target < 0.5); ratio %.2f\n",
                        (bridge_inserts - direct_inserts) / insert_count, bridge_inserts / direct_inserts);
            std::printf("%d sequential one-row selects by id:\n", insert_count);
            std::printf("  through the bridge %9.1f ms  (%.3f ms each)\n", bridge_lookups,
                        bridge_lookups / insert_count);
            std::printf("  direct SQLite      %9.1f ms  (%.3f ms each)\n", direct_lookups,
                        direct_lookups / insert_count);
            std::printf("  overhead per command %.3f ms (target < 0.5)\n",
                        (bridge_lookups - direct_lookups) / insert_count);
            // A failed select is null and not an array, and is shown as 0 rows.
            std::printf("select of %zu rows (bridge) / %zu rows (direct):\n",
                        rows.is_array() ? rows.size() : 0, direct_rows);
            std::printf(
                "  through the bridge %9.1f ms until the answer, %.1f ms with parsing it here\n"
                "  direct SQLite      %9.1f ms (columns read, no JSON)\n",
                bridge_select_answer, bridge_select, direct_select_ms);
            // Success means that the bridge returned exactly the expected rows; a missed time
            // target does not change the status.
            status = rows.is_array() && rows.size() == select_rows ? 0 : 1;
        }
    }
    fs::remove_all(root);
    return status;
}
