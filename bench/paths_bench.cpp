// Cost of the path layer on the hot paths of scripts: wildcard matching for file searches and
// the case-insensitive lookup every file access goes through.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/path.h"

namespace {

void BM_WildcardMatch(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::WildcardMatch("*.qrn", "INTRO_SEQUENCE_01.QRN"));
    benchmark::DoNotOptimize(platform::WildcardMatch("*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaac"));
  }
}
BENCHMARK(BM_WildcardMatch);

class Tree {
 public:
  Tree() {
    namespace fs = std::filesystem;
    root_ = fs::temp_directory_path() / "quarn_paths_bench";
    fs::create_directories(root_ / "Games" / "Intro");
    for (int i = 0; i < 200; ++i) {
      std::ofstream(root_ / "Games" / ("File" + std::to_string(i) + ".Dat"));
    }
    std::ofstream(root_ / "Games" / "Intro" / "Movie.QRN");
  }
  ~Tree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

 private:
  std::filesystem::path root_;
};

void BM_HostPathExactCase(benchmark::State& state) {
  const Tree tree;
  const std::string name = tree.Path("Games/Intro/Movie.QRN");
  for (auto _ : state) benchmark::DoNotOptimize(platform::HostPath(name));
}
BENCHMARK(BM_HostPathExactCase);

// Each wrongly cased component costs a directory scan (200 entries here).
void BM_HostPathFoldedCase(benchmark::State& state) {
  const Tree tree;
  const std::string name = tree.Path("GAMES\\INTRO\\MOVIE.qrn");
  for (auto _ : state) benchmark::DoNotOptimize(platform::HostPath(name));
}
BENCHMARK(BM_HostPathFoldedCase);

void BM_FindFiles(benchmark::State& state) {
  const Tree tree;
  const std::string pattern = tree.Path("games/*.dat");
  for (auto _ : state) benchmark::DoNotOptimize(platform::FindFiles(pattern));
}
BENCHMARK(BM_FindFiles);

}  // namespace

BENCHMARK_MAIN();
