// Times the word matcher against its own Aho-Corasick automaton (table
// built) and against scanning the line once per word, for lists from a real
// start-up file's size to 1,000 words.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "builder/word_automaton.h"
#include "builder/word_matcher.h"
#include "dosfs/dos_files.h"

namespace {

std::string Token(std::mt19937& random, int length) {
  std::string token(length, 'A');
  for (char& c : token) c = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[random() % 36];
  return token;
}

struct Workload {
  std::vector<std::string> words;
  std::vector<std::string> lines;
};

Workload MakeWorkload(int word_count) {
  std::mt19937 random(word_count);
  Workload work;
  for (int i = 0; i < word_count; ++i) work.words.push_back(Token(random, 3 + random() % 7));
  for (int i = 0; i < 1000; ++i) {
    std::string line = "DEVICEHIGH=C:\\" + Token(random, 8) + "\\" + Token(random, 8) + ".SYS /" +
                       Token(random, 4);
    if (i % 2 == 0) line += " " + work.words[random() % work.words.size()];
    work.lines.push_back(line);
  }
  return work;
}

void BM_WordMatcher(benchmark::State& state) {
  Workload work = MakeWorkload(static_cast<int>(state.range(0)));
  builder::WordMatcher matcher(work.words, dosfs::kHostSizes.matcher_table_cells);
  for (auto _ : state) {
    int found = 0;
    for (const std::string& line : work.lines) found += matcher.FoundIn(line);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * work.lines.size());
}

void BM_WordAutomaton(benchmark::State& state) {
  Workload work = MakeWorkload(static_cast<int>(state.range(0)));
  std::vector<std::string_view> words(work.words.begin(), work.words.end());
  builder::WordAutomaton automaton(words, dosfs::kHostSizes.matcher_table_cells);
  for (const std::string& line : work.lines) automaton.FoundIn(line);  // builds the table
  for (auto _ : state) {
    int found = 0;
    for (const std::string& line : work.lines) found += automaton.FoundIn(line);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * work.lines.size());
}

void BM_ScanOncePerWord(benchmark::State& state) {
  Workload work = MakeWorkload(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int found = 0;
    for (const std::string& line : work.lines) {
      for (const std::string& word : work.words) {
        if (line.find(word) != std::string::npos) {
          ++found;
          break;
        }
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * work.lines.size());
}

void BM_BuildMatcher(benchmark::State& state) {
  Workload work = MakeWorkload(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(builder::WordMatcher(work.words, dosfs::kHostSizes.matcher_table_cells));
}

BENCHMARK(BM_WordMatcher)->Arg(50)->Arg(300)->Arg(1000);
BENCHMARK(BM_WordAutomaton)->Arg(50)->Arg(300)->Arg(1000);
BENCHMARK(BM_ScanOncePerWord)->Arg(50)->Arg(300)->Arg(1000);
BENCHMARK(BM_BuildMatcher)->Arg(50)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
