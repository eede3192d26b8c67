// The card library against the simulated adapter with no added delay: formatting a 32 MB card,
// the registration image, 249 one-second messages. Counters: the library's own CPU time per
// card block (the simulator's share taken off) and adapter round trips per operation against
// the least the card layout needs.

#include "AdapterSim.h"
#include "CardImage.h"
#include "SimTransport.h"

#include "cardlib/ZKAC9286.h"
#include "cardlib/ZKATest.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Adds up the CPU time spent in the simulator, so that the rest is the library's own.
class TimedTransport final : public cardlib::Transport {
public:
    explicit TimedTransport(cardsim::SimTransport &inner) : m_inner(inner) {}
    bool find() override { return timed([&] { return m_inner.find(); }); }
    bool open() override { return timed([&] { return m_inner.open(); }); }
    void close() override
    {
        timed([&] {
            m_inner.close();
            return true;
        });
    }
    bool write(const uint8_t *d, size_t n, size_t &w) override { return timed([&] { return m_inner.write(d, n, w); }); }
    bool read(uint8_t *d, size_t n, size_t &g) override { return timed([&] { return m_inner.read(d, n, g); }); }
    uint32_t tickMs() override { return m_inner.tickMs(); }
    void pump() override {}

    double simulatorSeconds = 0;

private:
    template <typename F> bool timed(F f)
    {
        const double t0 = threadCpuSeconds();
        const bool r = f();
        simulatorSeconds += threadCpuSeconds() - t0;
        return r;
    }
    cardsim::SimTransport &m_inner;
};

struct Rig {
    cardsim::AdapterSim adapter;
    cardsim::SimTransport sim{adapter};
    TimedTransport timed{sim};
    std::shared_ptr<cardsim::CardImage> card;
    std::string dir;

    Rig()
    {
        // Files in memory where possible: the figures are the library's, not the disk's.
        char templ[] = "/dev/shm/bench_cardlib_XXXXXX";
        char fallback[] = "/tmp/bench_cardlib_XXXXXX";
        const char *made = mkdtemp(templ);
        dir = made ? made : mkdtemp(fallback);
        newCard();
        zkaTestSetTransport(&timed);
    }
    ~Rig()
    {
        zkaTestSetTransport(nullptr);
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
    }
    void newCard()
    {
        card = std::make_shared<cardsim::CardImage>(0x75); // 32 MB, 2048 blocks of 32 pages
        adapter.insert(card);
    }
    std::string file(const std::string &name) const { return dir + "/" + name; }
    static void write(const std::string &path, size_t bytes, uint8_t seed)
    {
        std::vector<uint8_t> data(bytes);
        for (size_t i = 0; i < bytes; ++i)
            data[i] = uint8_t(i * 13 + seed);
        std::FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
};

// Runs one measured operation: library CPU seconds and adapter round trips.
struct Measure {
    double libSeconds = 0;
    uint64_t roundTrips = 0;
    uint64_t runs = 0;

    template <typename F> void run(Rig &rig, F f)
    {
        rig.adapter.clearStats();
        rig.timed.simulatorSeconds = 0;
        const double t0 = threadCpuSeconds();
        if (f() != ZKA_OK)
            std::abort();
        libSeconds += threadCpuSeconds() - t0 - rig.timed.simulatorSeconds;
        roundTrips += rig.adapter.stats().commands;
        ++runs;
    }
    // blocks: the card blocks one operation covers (scanned, or holding its data).
    void report(benchmark::State &state, const std::string &prefix, double blocks, double leastRoundTrips) const
    {
        state.counters[prefix + "lib_us_per_block"] = libSeconds * 1e6 / double(runs) / blocks;
        state.counters[prefix + "round_trips"] = double(roundTrips) / double(runs);
        state.counters[prefix + "least"] = leastRoundTrips;
    }
};

void BM_Format32MB(benchmark::State &state)
{
    const int kind = int(state.range(0));
    Rig rig;
    Measure m;
    for (auto _ : state) {
        state.PauseTiming();
        rig.newCard();
        state.ResumeTiming();
        m.run(rig, [&] { return zkaCardFormat(kind); });
    }
    // Identify, page 0 of the blank card, its management body (a write pulled before the ID page
    // leaves one, whose bad-block marks the format keeps), a blank test of each block of the new
    // map, then the management block erased and written whole in one command (S: before it the
    // area map erased and its page written, and both tally index copies erased and their 2 pages
    // written).
    const double least = kind == 'M' ? 1 + 1 + 1 + 2047 + 1 + 1 : 1 + 1 + 1 + 1005 + 2 + 3 + 3 + 2;
    m.report(state, "", kind == 'M' ? 2047 : 1005, least);
}
BENCHMARK(BM_Format32MB)->Arg('M')->Arg('S')->Unit(benchmark::kMillisecond);

void BM_RegistrationImage(benchmark::State &state)
{
    Rig rig;
    if (zkaCardFormat('S') != ZKA_OK)
        std::abort();
    const std::string in = rig.file("Touroku.dat"), out = rig.file("back.dat");
    Rig::write(in, 65536, 1);
    Measure write, read;
    for (auto _ : state) {
        write.run(rig, [&] { return zkaWriteTouroku(OWNER_TOUROKU, in.c_str()); });
        read.run(rig, [&] { return zkaReadTouroku(OWNER_TOUROKU, out.c_str()); });
    }
    // Write: identify, 2 management pages, the area map page, 4 blocks erased and written, the
    // area map erased and written once. Read: identify, 2 pages, the area map, 4 block reads.
    write.report(state, "w_", 4, 1 + 2 + 1 + 4 * 2 + 2);
    read.report(state, "r_", 4, 1 + 2 + 1 + 4);
}
BENCHMARK(BM_RegistrationImage)->Unit(benchmark::kMillisecond);

void BM_Messages249(benchmark::State &state)
{
    const bool wave = state.range(0) != 0;
    Rig rig;
    if (zkaCardFormat('M') != ZKA_OK)
        std::abort();
    const std::string in = rig.file(wave ? "one.wav" : "one.dat");
    if (wave) {
        // 58-byte header and one second of µ-law samples.
        std::vector<uint8_t> file(58 + 8000, 0x55);
        const uint8_t header[58] = {'R', 'I', 'F', 'F', 0x72, 0x1F, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                    18,  0,   0,   0,   7,    0,    1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0,
                                    1,   0,   8,   0,   0,    0,    'f', 'a', 'c', 't', 4, 0, 0, 0, 0x40, 0x1F,
                                    0,   0,   'd', 'a', 't', 'a', 0x40, 0x1F, 0, 0};
        std::copy(header, header + 58, file.begin());
        std::FILE *f = std::fopen(in.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    } else {
        Rig::write(in, 8000, 2);
    }
    const std::string out = rig.file(wave ? "out.wav" : "out.dat");
    Measure write, read;
    for (auto _ : state) {
        for (int ch = 1; ch <= 249; ++ch)
            write.run(rig, [&] { return zkaWriteMessage(ch, in.c_str()); });
        for (int ch = 1; ch <= 249; ++ch)
            read.run(rig, [&] { return zkaReadMessage(ch, out.c_str()); });
    }
    // Per message written: identify, 6 management pages, the block erased and written, block 0
    // erased and written whole in one command. Read: identify, 6 pages, one block read.
    write.report(state, "w_", 1, 1 + 6 + 2 + 1 + 1);
    read.report(state, "r_", 1, 1 + 6 + 1);
}
BENCHMARK(BM_Messages249)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
