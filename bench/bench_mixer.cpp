// The runner's mixer against SDL2's audio conversion and mixing, in one run:
// 16 channels of sounds at 11 025, 22 050 and 44 100 frames a second (mono
// and stereo, looping) mixed into 1024-frame buffers of 16-bit stereo at
// 44 100. SDL's side converts each channel's frames with an audio stream and
// adds them with SDL_MixAudioFormat (which clips the same way). The summary
// gives the ratio of the times.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_support.h"
#include "mixer.h"

namespace {

constexpr int kChannels = 16, kFrames = 1024, kOutRate = 44100;

struct Source {
    int rate, channels;
};
Source source(int k) { return {k % 3 == 0 ? 11025 : k % 3 == 1 ? 22050 : 44100, k % 2 ? 2 : 1}; }

std::vector<int16_t> samples(const Source &s, int k) {
    std::vector<int16_t> v(static_cast<size_t>(s.rate) * s.channels);  // one second
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>((i * (97 + k) + k * 1000) % 24000 - 12000);
    return v;
}

void rate(benchmark::State &state) {
    state.counters["Mframes/s"] =
        benchmark::Counter(kFrames / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void bm_quorb(benchmark::State &state) {
    quorb::host::Mixer m(kOutRate);
    for (int k = 0; k < kChannels; ++k) {
        auto s = std::make_shared<quorb::host::SoundData>();
        s->rate = source(k).rate;
        s->channels = source(k).channels;
        s->samples = samples(source(k), k);
        m.play(s, 60 + k, k * 12 - 90, true);
    }
    std::vector<int16_t> out(2 * kFrames);
    for (auto _ : state) {
        m.mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    rate(state);
}

void bm_sdl(benchmark::State &state) {
    struct Channel {
        SDL_AudioStream *stream;
        std::vector<int16_t> data;
        size_t at = 0;
        int channels, rate, volume;
    };
    std::vector<Channel> channels;
    for (int k = 0; k < kChannels; ++k) {
        Source s = source(k);
        channels.push_back({SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(s.channels), s.rate, AUDIO_S16SYS, 2,
                                               kOutRate),
                            samples(s, k), 0, s.channels, s.rate, (60 + k) * SDL_MIX_MAXVOLUME / 100});
        if (!channels.back().stream) {
            state.SkipWithError(SDL_GetError());
            return;
        }
    }
    std::vector<int16_t> out(2 * kFrames), part(2 * kFrames);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0);
        for (Channel &c : channels) {
            const int want = kFrames * 4;
            while (SDL_AudioStreamAvailable(c.stream) < want) {
                // The next source frames for this buffer, wrapping round.
                const size_t n = static_cast<size_t>(c.rate / 43 + 16) * static_cast<size_t>(c.channels);
                if (c.at + n > c.data.size()) c.at = 0;
                SDL_AudioStreamPut(c.stream, c.data.data() + c.at, static_cast<int>(n * 2));
                c.at += n;
            }
            SDL_AudioStreamGet(c.stream, part.data(), want);
            SDL_MixAudioFormat(reinterpret_cast<Uint8 *>(out.data()), reinterpret_cast<const Uint8 *>(part.data()),
                               AUDIO_S16SYS, want, c.volume);
        }
        benchmark::DoNotOptimize(out.data());
    }
    for (Channel &c : channels) SDL_FreeAudioStream(c.stream);
    rate(state);
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::RegisterBenchmark("mix16/quorb", bm_quorb);
    benchmark::RegisterBenchmark("mix16/sdl2", bm_sdl);
    bench::initialize_interleaved(argc, argv, 5);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::print_ratios(reporter, "time of the runner's mixer over SDL2's streams and mixing (lower is faster)",
                        {{"mix16/quorb_median", "mix16/sdl2_median"}}, 18);
    benchmark::Shutdown();
    return 0;
}
