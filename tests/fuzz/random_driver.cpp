// Runs a libFuzzer target on seeded random inputs, without libFuzzer and without coverage
// instrumentation: for long differential campaigns on a target that builds its own structured
// texts from the bytes (fuzz_decimal), where speed counts for more than coverage guidance.
// Usage: random_driver RUNS SEED. A failed check aborts with the text it failed on.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RUNS SEED\n", argv[0]);
        return 2;
    }
    const std::uint64_t runs = std::strtoull(argv[1], nullptr, 10);
    std::mt19937_64 random(std::strtoull(argv[2], nullptr, 10));
    std::vector<std::uint8_t> input(256);
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (std::uint64_t run = 1; run <= runs; ++run) {
        // 16 to 255 bytes: enough for every choice of the target and a few hundred digits.
        const std::size_t size = 16 + random() % 240;
        for (std::size_t i = 0; i < size; ++i)
            input[i] = static_cast<std::uint8_t>(random());
        LLVMFuzzerTestOneInput(input.data(), size);
        if (run % 1000000 == 0)
            std::printf("%llu runs, %.0f s, %.0f runs/s\n", static_cast<unsigned long long>(run),
                        seconds(), static_cast<double>(run) / seconds());
        std::fflush(stdout);
    }
    std::printf("done: %llu runs in %.0f s (%.0f runs/s), no check failed\n",
                static_cast<unsigned long long>(runs), seconds(),
                static_cast<double>(runs) / seconds());
    return 0;
}
