#pragma once
// The first decode in a process of its own: the figure a user gets opening one file, where
// neither side's heap is warm from an earlier image. A benchmark program offers its decode cases
// this way beside its timed loops; bench/run_all.py starts the program anew for every sample.
//
//   program --first-decode-prepare DIR      writes every case's input file into DIR
//   program --first-decode CASE SIDE DIR    reads CASE's file (SIDE: ours or ref), then decodes
//                                           it once and prints "ms=<time of that decode>"
//
// CASE is the name of our side's row in the benchmark's own table. Both sides read the whole
// file into memory before the clock starts and take their output memory inside the decode.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace velmora_bench {

struct TFirstDecode {
  std::string name;
  std::function<std::vector<uint8_t>()> input;
  std::function<void(const std::vector<uint8_t>&)> ours;
  std::function<void(const std::vector<uint8_t>&)> reference;
  // The reference library's start-up, run before the clock starts (nothing when empty).
  std::function<void()> reference_start = {};
};

inline std::string FirstDecodeFile(const std::string& dir, std::string name) {
  for (char& c : name)
    if (c == '/') c = '_';
  return dir + "/" + name;
}

inline int PrepareFirstDecodes(const std::vector<TFirstDecode>& cases, const std::string& dir) {
  for (const TFirstDecode& c : cases) {
    const std::vector<uint8_t> bytes = c.input();
    std::ofstream out(FirstDecodeFile(dir, c.name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (bytes.empty() || !out) {
      std::fprintf(stderr, "could not write the input of %s\n", c.name.c_str());
      return 1;
    }
  }
  return 0;
}

// The file in a buffer of its size taken once: a buffer grown and freed on the way would move
// glibc's threshold for mapping fresh memory and warm the heap the decode then finds.
inline std::vector<uint8_t> ReadInOnePiece(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

inline int TimeFirstDecode(const std::vector<TFirstDecode>& cases, const std::string& name,
                           const std::string& side, const std::string& dir) {
  for (const TFirstDecode& c : cases) {
    if (c.name != name) continue;
    const std::vector<uint8_t> bytes = ReadInOnePiece(FirstDecodeFile(dir, name));
    const bool ours = side == "ours";
    if (!ours && c.reference_start) c.reference_start();
    const auto& decode = ours ? c.ours : c.reference;
    const auto start = std::chrono::steady_clock::now();
    decode(bytes);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("ms=%.3f\n", took.count());
    return 0;
  }
  std::fprintf(stderr, "no first-decode case %s\n", name.c_str());
  return 1;
}

// The exit code of the first-decode mode argv asks for, or -1 when it asks for none (the
// program then runs its benchmarks).
inline int RunFirstDecodeMode(int argc, char** argv, const std::vector<TFirstDecode>& cases) {
  if (argc == 3 && std::strcmp(argv[1], "--first-decode-prepare") == 0)
    return PrepareFirstDecodes(cases, argv[2]);
  if (argc == 5 && std::strcmp(argv[1], "--first-decode") == 0)
    return TimeFirstDecode(cases, argv[2], argv[3], argv[4]);
  return -1;
}

}  // namespace velmora_bench
