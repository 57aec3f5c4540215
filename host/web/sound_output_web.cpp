// The runner's sound in a page: Web Audio pulls the mix from the mixer, one
// block at a time, on the page's own thread (so the lock has nothing to
// do). Browsers start audio only after the user has touched the page: the
// context resumes on the first click or key. In the runner's library on
// this build, so that the unit tests under Node link it too (they get no
// sound device there).
#if __has_include("sound_output.h")

#include <emscripten.h>

#include <cstdlib>
#include <vector>

#include "sound_output.h"

namespace quorb::host {
namespace {

// The mixer Web Audio pulls from (one output per page).
Mixer *g_mixer = nullptr;
std::vector<int16_t> g_block;

EM_JS(int, web_audio_open, (int rate), {
    if (typeof window === "undefined") return 0;  // under Node: no page, no sound
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    let context;
    try {
        context = new Context({sampleRate: rate});
    } catch (e) {
        return 0;
    }
    const node = context.createScriptProcessor(2048, 0, 2);
    node.onaudioprocess = (e) => {
        const out = e.outputBuffer, frames = out.length;
        const at = Module._quorb_page_mix(frames) >> 1;
        const left = out.getChannelData(0), right = out.getChannelData(1);
        for (let i = 0; i < frames; ++i) {
            left[i] = HEAP16[at + 2 * i] / 32768;
            right[i] = HEAP16[at + 2 * i + 1] / 32768;
        }
    };
    node.connect(context.destination);
    const resume = () => { if (context.state !== "running") context.resume(); };
    for (const type of ["pointerdown", "keydown", "touchstart"]) window.addEventListener(type, resume, true);
    resume();
    Module.quorbAudio = {context, node};
    return 1;
});

EM_JS(void, web_audio_close, (), {
    if (!Module.quorbAudio) return;
    Module.quorbAudio.node.disconnect();
    Module.quorbAudio.context.close();
    Module.quorbAudio = null;
});

class WebSound final : public SoundOutput {
public:
    ~WebSound() override {
        web_audio_close();
        g_mixer = nullptr;
    }
    void lock() override {}
    void unlock() override {}
};

}  // namespace

std::unique_ptr<SoundOutput> open_sound_output(Mixer &mixer, std::string &why) {
    if (g_mixer) {
        why = "the page's sound is in use";
        return nullptr;
    }
    g_mixer = &mixer;
    if (!web_audio_open(kMixRate)) {
        g_mixer = nullptr;
        why = "this browser has no Web Audio";
        return nullptr;
    }
    return std::make_unique<WebSound>();
}

// The page's loader puts the runner's files in /runner/; under Node (the
// unit tests, on the machine's own files) they lie beside the module.
EM_JS(char *, web_runner_folder, (), {
    const folder = typeof window === "undefined" && typeof __dirname !== "undefined" ? __dirname + "/" : "/runner/";
    const size = lengthBytesUTF8(folder) + 1;
    const out = _malloc(size);
    stringToUTF8(folder, out, size);
    return out;
});

std::string runner_folder() {
    char *folder = web_runner_folder();
    std::string s = folder ? folder : "";
    free(folder);
    return s;
}

}  // namespace quorb::host

// The next frames of the mix for Web Audio: 2 * frames samples, left first.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t *quorb_page_mix(int frames) {
    using quorb::host::g_block;
    g_block.assign(static_cast<size_t>(frames > 0 ? frames : 0) * 2, 0);
    if (quorb::host::g_mixer && frames > 0) quorb::host::g_mixer->mix(g_block.data(), frames);
    return g_block.data();
}

#endif
