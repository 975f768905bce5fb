// The configuration scan of a synthetic developer home: dot files, editor and
// shell configuration, SSH keys, and the trees the scan must not walk into
// (dependencies, caches, browser profiles, agent folders). Bar: under 1 s.

#include "lib/config_scan.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Missing parent folders are created on each call, so make_home() can name nested paths without
// preparing them.
void write(const fs::path& path, std::size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << std::string(size, 'x');
}

fs::path make_home() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-scan-bench-XXXXXX").string();
    // mkdtemp() writes the unique suffix over the six X's in place, so it needs the string's own
    // mutable buffer.
    fs::path home = ::mkdtemp(pattern.data());
    for (const char* name : {".zshrc", ".bashrc", ".gitconfig", ".vimrc", ".profile", "notes.md", "todo.txt"})
        write(home / name, 2000);
    for (int i = 0; i < 20; ++i)
        write(home / ".ssh" / ("key" + std::to_string(i)), 400);
    // Each app folder gets 10 JSON files, 10 .db files and 50 cache entries, so this loop makes 60
    // * 70 = 4200 files.
    for (int app = 0; app < 60; ++app) {
        const fs::path dir = home / ".config" / ("app" + std::to_string(app));
        for (int i = 0; i < 10; ++i) {
            write(dir / ("settings" + std::to_string(i) + ".json"), 3000);
            write(dir / ("state" + std::to_string(i) + ".db"), 3000);
        }
        for (int i = 0; i < 50; ++i)
            write(dir / "cache" / ("entry" + std::to_string(i)), 1000);
    }
    for (int i = 0; i < 300; ++i)
        write(home / ".config/fish/functions" / ("f" + std::to_string(i) + ".fish"), 500);
    write(home / ".config/google-chrome/Local State", 100);
    for (int i = 0; i < 2000; ++i)
        write(home / ".config/google-chrome/Default/Cache" / ("c" + std::to_string(i)), 2000);
    // 200 packages of 20 files put 4000 JSON files under node_modules.
    for (int pkg = 0; pkg < 200; ++pkg) {
        for (int i = 0; i < 20; ++i)
            write(home / ".config/opencode/node_modules" / ("p" + std::to_string(pkg)) / ("f" + std::to_string(i) + ".json"), 500);
    }
    for (int skill = 0; skill < 100; ++skill)
        write(home / ".claude/skills" / ("s" + std::to_string(skill)) / "SKILL.md", 2000);
    for (int i = 0; i < 200; ++i)
        write(home / ".oh-my-zsh/custom/plugins" / ("p" + std::to_string(i)) / "plugin.zsh", 1500);
    return home;
}

void BM_scan_synthetic_home(benchmark::State& state) {
    // The tree is built and HOME pointed at it before the state loop, so neither counts towards
    // the measured time. The scan takes no path argument, so HOME has to be set before the first
    // call.
    const fs::path home = make_home();
    ::setenv("HOME", home.c_str(), 1);
    std::size_t files = 0;
    for (auto _ : state) {
        auto scanned = vt::scan_config_files();
        if (!scanned) {
            // SkipWithError() does not leave the loop by itself, hence the break; the clean-up
            // below still runs.
            state.SkipWithError(scanned.error().c_str());
            break;
        }
        // Overwritten on each pass, so the counter reports the size of the last scan, not a sum.
        files = scanned->size();
        benchmark::DoNotOptimize(scanned);
    }
    state.counters["files"] = static_cast<double>(files);
    state.SetLabel("bar: under 1 s per scan");
    fs::remove_all(home);
}

BENCHMARK(BM_scan_synthetic_home)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
