// Throughput of the page's document list through the SQL plug-in: one
// account's 1,000 documents with 4 KiB bodies, read as JSON rows, first
// straight from the connection and then through invoke() and the
// connection's worker, as the page sees it.

#include "framework/plugins/sql/offline_migrations.hpp"
#include "framework/plugins/sql/sql_plugin.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

using namespace vt;

namespace {

// Sets both the rows fill() inserts and the items counted per iteration, so the reported rate
// stays in documents per second.
constexpr int document_count = 1000;
// fill() does not set sync_state, so its rows are listed only if the schema gives that column a
// value that is neither NULL nor 'trash'.
constexpr const char* list_query =
    "SELECT * FROM offline_documents WHERE account_id = $1 AND sync_state != 'trash' "
    "ORDER BY updated_at DESC";

std::filesystem::path make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

void fill(Database& db) {
    // One transaction around the inserts spares a separate commit for each of the 1000 rows.
    if (!db.exec_script("BEGIN"))
        std::abort();
    const std::string body(4096, 'x');
    for (int i = 0; i < document_count; ++i) {
        // $5 is bound once and fills both created_at and updated_at. The seconds come from i % 60,
        // so documents 0 and 60 share a timestamp and the query's sort meets ties.
        auto inserted =
            db.execute("INSERT INTO offline_documents (account_id, doc_id, title, content, local_revision, "
                       "base_revision, created_at, updated_at) VALUES ($1, $2, $3, $4, 1, 1, $5, $5)",
                       Json::array({"account", "doc-" + std::to_string(i), "Title " + std::to_string(i), body,
                                    "2026-01-01T00:00:" + std::to_string(i % 60) + "Z"}));
        if (!inserted)
            std::abort();
    }
    if (!db.exec_script("COMMIT"))
        std::abort();
}

struct Fixture {
    // Members are initialised in declaration order, and plugin's options read dir, so dir must
    // stay first.
    std::filesystem::path dir = make_temp_dir();
    SqlPlugin plugin{SqlPluginOptions{dir,
                                      {std::string(offline_database_url)},
                                      {{std::string(offline_database_url), offline_migrations()}}}};
    Fixture() {
        // Must come before fill(), which only inserts and expects offline_documents to exist.
        if (!plugin.initialize())
            std::abort();
        auto db = Database::open(dir / "vantrel-offline.db");
        if (!db)
            std::abort();
        fill(*db);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& fixture() {
    // Built on the first call and shared by both benchmarks, which make that call before their
    // timed loops.
    static Fixture instance;
    return instance;
}

void direct_list(benchmark::State& state) {
    auto db = Database::open(fixture().dir / "vantrel-offline.db");
    for (auto _ : state) {
        auto rows = db->select(list_query, Json::array({"account"}));
        // rows is destroyed inside the loop, so freeing the result is part of the measured time.
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * document_count);
}

void plugin_list(benchmark::State& state) {
    auto& plugin = fixture().plugin;
    for (auto _ : state) {
        // Rebuilt on each pass because invoke() takes the call by move.
        IpcCall call;
        call.payload.json = {{"db", std::string(offline_database_url)},
                             {"query", list_query},
                             {"values", Json::array({"account"})}};
        // The callback holds a reference to this local promise; waiting on the future below keeps
        // it alive until the answer is set. A second reply would make set_value() throw.
        std::promise<Result<Json>> answer;
        plugin.invoke("select", std::move(call),
                      [&](Result<Json> rows) { answer.set_value(std::move(rows)); });
        auto rows = answer.get_future().get();
        if (!rows)
            state.SkipWithError(rows.error().c_str());
    }
    state.SetItemsProcessed(state.iterations() * document_count);
}

BENCHMARK(direct_list)->Unit(benchmark::kMillisecond);
BENCHMARK(plugin_list)->Unit(benchmark::kMillisecond);

} // namespace

// Written out instead of BENCHMARK_MAIN() so that the target is printed ahead of the results.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("bar (our own target): the page's list of %d documents through the plug-in under 50 ms\n",
                document_count);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
