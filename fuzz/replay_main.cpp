// Replay driver for fuzz targets: runs the seed files given on the command
// line, then a bounded number of inputs mutated from them (or random bytes
// when there are none). Deterministic, so a failure reproduces.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Reads all the seeds into memory before the first input runs, then calls the target in one
// process, so state the target keeps carries over from input to input. The target's return value
// is ignored: a failed check has to end the process, and reaching the final count means no input
// did.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
  // The weak declaration leaves this address null when a target defines no initializer.
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  long runs = 1000;
  std::vector<std::vector<uint8_t>> seeds;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      runs = std::strtol(argv[i] + 7, nullptr, 10);
      continue;
    }
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read seed %s\n", argv[i]);
      return 2;
    }
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());

  std::mt19937_64 rng(0x4B414C54u);
  for (long r = 0; r < runs; ++r) {
    std::vector<uint8_t> input;
    // With seeds, every fourth run is still random bytes; with three seeds, run 5 mutates seed 2.
    if (!seeds.empty() && (r % 4) != 0) {
      input = seeds[r % seeds.size()];
      size_t flips = 1 + rng() % 8;
      // A cut at offset 0 empties the input, and the size check then stops the modulo by zero
      // below.
      for (size_t k = 0; k < flips && !input.empty(); ++k) {
        size_t at = rng() % input.size();
        switch (rng() % 4) {
          case 0: input[at] = static_cast<uint8_t>(rng()); break;
          case 1: input[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
          case 2: input.resize(at); break;
          default: input[at] = (rng() & 1) ? 0xFF : 0x00; break;
        }
      }
    } else {
      input.resize(rng() % 4096);
      for (auto& b : input) b = static_cast<uint8_t>(rng());
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%ld inputs replayed\n", runs + static_cast<long>(seeds.size()));
  return 0;
}
