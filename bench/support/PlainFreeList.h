#pragma once
// The anchor of the object pools' benchmarks: a stack of free indices over a fixed array of
// blocks, `count` objects built in place by `make`, then destroyed in shuffled order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace bench_support {

template <typename Object, typename Make>
void runPlainFreeList(benchmark::State& state, std::uint32_t count, Make make) {
  struct alignas(16) Block {
    unsigned char bytes[sizeof(Object)];
  };
  std::vector<Block> blocks(count);
  std::vector<Object*> table(count, nullptr);
  std::vector<std::uint32_t> freeSlots(count), handles(count);
  for (std::uint32_t i = 0; i < count; ++i) freeSlots[i] = count - 1 - i;
  std::mt19937 rng(5);
  for (auto _ : state) {
    for (std::uint32_t& h : handles) {
      h = freeSlots.back();
      freeSlots.pop_back();
      table[h] = make(&blocks[h]);
      benchmark::DoNotOptimize(table[h]);
    }
    std::shuffle(handles.begin(), handles.end(), rng);
    for (std::uint32_t h : handles) {
      table[h]->~Object();
      table[h] = nullptr;
      freeSlots.push_back(h);
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace bench_support
