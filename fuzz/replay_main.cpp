// Replays a fuzz target's corpus: every file in the directories (or the files) named on the
// command line goes through LLVMFuzzerTestOneInput once. A crash or sanitizer report fails the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The input goes in a heap block of exactly its size, as libFuzzer hands it over, so a read one
// byte past the end lands outside the block and the address sanitizer reports it.
int RunOne(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) {
    std::fprintf(stderr, "cannot read: %s\n", file.c_str());
    std::exit(2);
  }
  const auto size = static_cast<size_t>(in.tellg());
  in.seekg(0);
  const std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
  in.read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(size));
  LLVMFuzzerTestOneInput(bytes.get(), size);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
        if (entry.is_regular_file()) count += RunOne(entry.path());
    } else if (std::filesystem::exists(arg)) {
      count += RunOne(arg);
    } else {
      std::fprintf(stderr, "no such corpus: %s\n", argv[i]);
      return 2;
    }
  }
  std::printf("replayed %d inputs\n", count);
  return count > 0 ? 0 : 1;
}
