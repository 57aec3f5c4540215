// The mixer against the rules it documents: a few mixes worked out by hand,
// and a scripted run of plays, stops, loops, volumes and pans compared sample
// for sample with a mix computed here frame by frame from the script alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "mixer.h"

namespace quorb::test {
namespace {

using quorb::host::Mixer;
using quorb::host::SoundData;

std::shared_ptr<const SoundData> sound(int32_t rate, int32_t channels, std::vector<int16_t> samples) {
    auto s = std::make_shared<SoundData>();
    s->rate = rate;
    s->channels = channels;
    s->samples = std::move(samples);
    return s;
}

std::vector<int16_t> mix(Mixer &m, int32_t frames) {
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    m.mix(out.data(), frames);
    return out;
}

TEST(Mixer, HandWorkedMixes) {
    Mixer m(44100);
    // Same rate, full volume, centre: the samples unchanged on both sides;
    // then the channel is free again.
    EXPECT_EQ(m.play(sound(44100, 1, {100, -200, 300}), 100, 0, false), 1);
    EXPECT_EQ(mix(m, 4), (std::vector<int16_t>{100, 100, -200, -200, 300, 300, 0, 0}));
    EXPECT_FALSE(m.playing(1));
    // Half the rate: every other frame halfway between, the last held.
    m.play(sound(22050, 1, {0, 1000}), 100, 0, false);
    EXPECT_EQ(mix(m, 5), (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 1000, 1000, 0, 0}));
    // Looping at half the rate: the frame after the last is the first.
    m.play(sound(22050, 1, {0, 1000}), 100, 0, true);
    EXPECT_EQ(mix(m, 5), (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 500, 500, 0, 0}));
    m.stop_all();
    // Pan: hard left silences the right; half right takes half the left.
    // Volume 50 halves both; shares round toward zero.
    m.play(sound(44100, 1, {1001, -1001}), 100, -100, false);
    EXPECT_EQ(mix(m, 2), (std::vector<int16_t>{1001, 0, -1001, 0}));
    m.play(sound(44100, 1, {1001, -1001}), 50, 50, false);
    EXPECT_EQ(mix(m, 2), (std::vector<int16_t>{250, 500, -250, -500}));
    // Stereo keeps its sides; out-of-range volume and pan are clamped.
    m.play(sound(44100, 2, {10, -20}), 500, 300, false);
    EXPECT_EQ(mix(m, 1), (std::vector<int16_t>{0, -20}));
    // Two loud sounds clip.
    m.play(sound(44100, 1, {30000, -30000}), 100, 0, false);
    m.play(sound(44100, 1, {30000, -30000}), 100, 0, false);
    EXPECT_EQ(mix(m, 2), (std::vector<int16_t>{32767, 32767, -32768, -32768}));
}

TEST(Mixer, ChannelsRunOutAndMusicHasItsOwn) {
    Mixer m(44100);
    auto s = sound(44100, 1, {1});
    for (int32_t k = 1; k <= Mixer::kSoundChannels; ++k) EXPECT_EQ(m.play(s, 100, 0, true), k);
    EXPECT_EQ(m.play(s, 100, 0, true), 0);
    EXPECT_TRUE(m.play_on(Mixer::kMusicChannel, s, 100, 0, true));
    EXPECT_FALSE(m.play_on(Mixer::kSoundChannels + 1, s, 100, 0, true));
    m.stop(7);
    EXPECT_EQ(m.play(s, 100, 0, true), 7);
    EXPECT_EQ(m.play(nullptr, 100, 0, true), 0);
    m.stop_sound(s.get());
    for (int32_t k = 0; k <= Mixer::kSoundChannels; ++k) EXPECT_FALSE(m.playing(k)) << k;
}

// The script: at output frame `at`, one action.
struct Step {
    int32_t at;
    enum Kind { PLAY, STOP, VOLUME, PAN, MUSIC } kind;
    int32_t sound, channel, volume, pan;
    bool loop;
};

// One channel's life in the model: what it plays from which frame on, and
// the volume and pan it has at each frame.
struct Voice {
    int32_t sound, start, end;  // end: the frame it was stopped or replaced at
    bool loop;
    std::map<int32_t, int32_t> volume, pan;  // from frame -> value
};

int32_t value_at(const std::map<int32_t, int32_t> &m, int32_t t) { return std::prev(m.upper_bound(t))->second; }

TEST(Mixer, ScriptedMixEqualsTheMixComputedFromTheScript) {
    constexpr int32_t kRate = 44100, kFrames = 6000;
    std::vector<std::shared_ptr<const SoundData>> sounds;
    {
        std::vector<int16_t> a, b, c;
        for (int k = 0; k < 700; ++k) a.push_back(static_cast<int16_t>((k * 2477) % 40000 - 20000));
        for (int k = 0; k < 300; ++k) {
            b.push_back(static_cast<int16_t>(k * 100 - 15000));
            b.push_back(static_cast<int16_t>(12000 - k * 77));
        }
        for (int k = 0; k < 90; ++k) c.push_back(static_cast<int16_t>(k % 2 ? 32767 : -32768));
        sounds.push_back(sound(11025, 1, a));   // up four times
        sounds.push_back(sound(22050, 2, b));   // stereo, up twice
        sounds.push_back(sound(48000, 1, c));   // down, loud: clips with the others
        sounds.push_back(sound(44100, 1, a));   // the same rate
        sounds.push_back(sound(7919, 2, b));    // an odd rate
    }
    const std::vector<Step> script = {
        {0, Step::PLAY, 0, 1, 100, 0, false},     {0, Step::MUSIC, 1, 0, 60, 0, true},
        {150, Step::PLAY, 2, 2, 100, -40, true},  {400, Step::VOLUME, 0, 2, 30, 0, false},
        {401, Step::PAN, 0, 0, 0, 100, false},    {900, Step::PLAY, 3, 3, 80, 25, false},
        {1000, Step::STOP, 0, 2, 0, 0, false},    {1200, Step::PLAY, 4, 2, 100, 0, true},
        {1500, Step::PAN, 0, 2, 0, -100, false},  {2100, Step::PLAY, 2, 3, 100, 0, false},
        {2100, Step::PLAY, 2, 4, 100, 0, false},  {3000, Step::MUSIC, 4, 0, 100, 0, true},
        {3333, Step::VOLUME, 0, 1, 0, 0, false},  {3500, Step::STOP, 0, 0, 0, 0, false},
        {4000, Step::PLAY, 0, 1, 90, -90, true},  {5000, Step::STOP, 0, 2, 0, 0, false},
    };

    // The mixer, driven in pieces between the steps.
    Mixer m(kRate);
    std::vector<int16_t> got;
    int32_t done = 0;
    auto run_to = [&](int32_t t) {
        std::vector<int16_t> part = mix(m, t - done);
        got.insert(got.end(), part.begin(), part.end());
        done = t;
    };
    for (const Step &s : script) {
        run_to(s.at);
        switch (s.kind) {
        case Step::PLAY: EXPECT_EQ(m.play(sounds[s.sound], s.volume, s.pan, s.loop), s.channel) << s.at; break;
        case Step::MUSIC: m.play_on(Mixer::kMusicChannel, sounds[s.sound], s.volume, s.pan, s.loop); break;
        case Step::STOP: m.stop(s.channel); break;
        case Step::VOLUME: m.set_volume(s.channel, s.volume); break;
        case Step::PAN: m.set_pan(s.channel, s.pan); break;
        }
    }
    run_to(kFrames);

    // The model: the voices of the script, then each frame on its own.
    std::map<int32_t, std::vector<Voice>> voices;  // by channel
    for (const Step &s : script) {
        std::vector<Voice> &v = voices[s.channel];
        if (!v.empty() && v.back().end > s.at) {
            if (s.kind == Step::VOLUME) v.back().volume[s.at] = s.volume;
            if (s.kind == Step::PAN) v.back().pan[s.at] = s.pan;
            if (s.kind == Step::STOP || s.kind == Step::PLAY || s.kind == Step::MUSIC) v.back().end = s.at;
        }
        if (s.kind == Step::PLAY || s.kind == Step::MUSIC)
            v.push_back(Voice{s.sound, s.at, kFrames, s.loop, {{s.at, s.volume}}, {{s.at, s.pan}}});
    }
    std::vector<int16_t> expected;
    for (int32_t t = 0; t < kFrames; ++t) {
        int64_t sum[2] = {0, 0};
        for (auto &[channel, list] : voices) {
            for (const Voice &v : list) {
                if (t < v.start || t >= v.end) continue;
                const SoundData &s = *sounds[v.sound];
                const int64_t frames = static_cast<int64_t>(s.frames());
                const int64_t n = t - v.start;
                // Position n * rate / out_rate, split into frame and 1/65536ths.
                const int64_t whole = n * s.rate / kRate;
                const int64_t frac = (n * s.rate - whole * kRate) * 65536 / kRate;
                if (!v.loop && whole >= frames) continue;
                const int64_t i = whole % frames;
                const int64_t j = v.loop ? (i + 1) % frames : std::min(i + 1, frames - 1);
                const int32_t volume = std::clamp(value_at(v.volume, t), 0, 100);
                const int32_t pan = std::clamp(value_at(v.pan, t), -100, 100);
                const int64_t gain[2] = {volume * (pan > 0 ? 100 - pan : 100), volume * (pan < 0 ? 100 + pan : 100)};
                for (int side = 0; side < 2; ++side) {
                    const int64_t a = s.samples[i * s.channels + (s.channels == 2 ? side : 0)];
                    const int64_t b = s.samples[j * s.channels + (s.channels == 2 ? side : 0)];
                    // Rounded down, as an arithmetic shift does.
                    int64_t d = (b - a) * frac;
                    int64_t step = d >= 0 ? d / 65536 : -((-d + 65535) / 65536);
                    int64_t sample = a + step;
                    int64_t share = sample * gain[side];
                    sum[side] += share >= 0 ? share / 10000 : -(-share / 10000);
                }
            }
        }
        for (int side = 0; side < 2; ++side)
            expected.push_back(static_cast<int16_t>(std::clamp<int64_t>(sum[side], -32768, 32767)));
    }
    ASSERT_EQ(got.size(), expected.size());
    size_t differ = 0, first = got.size();
    for (size_t k = 0; k < got.size(); ++k)
        if (got[k] != expected[k]) {
            if (first == got.size()) first = k;
            ++differ;
        }
    EXPECT_EQ(differ, 0u) << "first at sample " << first << ": " << got[first] << " against " << expected[first];
    // The script reached every rule: clipping, silence and sound.
    EXPECT_NE(std::count(got.begin(), got.end(), int16_t{32767}), 0);
    EXPECT_FALSE(m.playing(3));  // the one-shot sounds ended by themselves
    EXPECT_TRUE(m.playing(1));   // the loop goes on
}

}  // namespace
}  // namespace quorb::test
