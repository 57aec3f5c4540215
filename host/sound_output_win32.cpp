// The sound device and the runner's folder on Windows: the system's wave
// output, fed a ring of buffers by a thread of its own.
#if defined(_WIN32)

#include <windows.h>
#include <mmsystem.h>

#include <vector>

#include "sound_output.h"

namespace quorb::host {
namespace {

// Each buffer's WHDR_DONE flag says who holds it: set, the thread may mix into it; clear, it is
// with the device. open() builds the ring and starts the thread last, and the destructor undoes
// however much of that was reached.
class WaveSound final : public SoundOutput {
public:
    static constexpr int kBuffers = 4;
    // At 44100 frames a second one buffer lasts about 23 ms and the four together about 93 ms, so
    // a change in the mixer can take about that long to be heard.
    static constexpr int kFrames = 1024;

    explicit WaveSound(Mixer &mixer) : mixer_(mixer) { InitializeCriticalSection(&lock_); }
    ~WaveSound() override {
        // The thread goes first, since it uses the buffers, the device and the lock; the event
        // cuts its wait short.
        if (thread_) {
            stopping_ = 1;
            SetEvent(event_);
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        }
        if (out_) {
            // The reset makes the device hand back buffers still queued, which could not be
            // unprepared otherwise.
            waveOutReset(out_);
            for (WAVEHDR &h : headers_)
                if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(out_, &h, sizeof h);
            waveOutClose(out_);
        }
        if (event_) CloseHandle(event_);
        DeleteCriticalSection(&lock_);
    }

    bool open(std::string &why) {
        event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!event_) {
            why = "cannot make an event";
            return false;
        }
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = 2;
        f.nSamplesPerSec = kMixRate;
        f.wBitsPerSample = 16;
        f.nBlockAlign = 4;
        f.nAvgBytesPerSec = kMixRate * 4;
        MMRESULT r = waveOutOpen(&out_, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(event_), 0, CALLBACK_EVENT);
        if (r != MMSYSERR_NOERROR) {
            // Null keeps the destructor from closing a device that never opened.
            out_ = nullptr;
            why = "no wave output device (" + std::to_string(r) + ")";
            return false;
        }
        for (int k = 0; k < kBuffers; ++k) {
            // Two samples of 2 bytes make a frame, so 2048 samples fill the 4096 bytes set below.
            // The header keeps a bare pointer to them: the vector must not be resized later.
            samples_[k].assign(2 * kFrames, 0);
            WAVEHDR &h = headers_[k];
            h = WAVEHDR{};
            h.lpData = reinterpret_cast<LPSTR>(samples_[k].data());
            h.dwBufferLength = kFrames * 4;
            if (waveOutPrepareHeader(out_, &h, sizeof h) != MMSYSERR_NOERROR) {
                why = "cannot prepare the wave buffers";
                return false;
            }
            // Every buffer starts as done, so the thread fills them all.
            h.dwFlags |= WHDR_DONE;
        }
        thread_ = CreateThread(nullptr, 0, &WaveSound::run, this, 0, nullptr);
        if (!thread_) {
            why = "cannot start the sound thread";
            return false;
        }
        return true;
    }

    void lock() override { EnterCriticalSection(&lock_); }
    void unlock() override { LeaveCriticalSection(&lock_); }

private:
    static DWORD WINAPI run(void *self) {
        static_cast<WaveSound *>(self)->feed();
        return 0;
    }

    void feed() {
        while (!stopping_) {
            for (int k = 0; k < kBuffers; ++k) {
                WAVEHDR &h = headers_[k];
                if (!(h.dwFlags & WHDR_DONE)) continue;
                lock();
                mixer_.mix(samples_[k].data(), kFrames);
                unlock();
                // Cleared before the write: the device sets the flag again once the buffer has
                // played, and clearing it afterwards could wipe out that mark.
                h.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
                waveOutWrite(out_, &h, sizeof h);
            }
            // Wakes when the device signals a finished buffer, or after 100 ms to look again
            // anyway.
            WaitForSingleObject(event_, 100);
        }
    }

    Mixer &mixer_;
    CRITICAL_SECTION lock_;
    HWAVEOUT out_ = nullptr;
    HANDLE event_ = nullptr;
    HANDLE thread_ = nullptr;
    volatile LONG stopping_ = 0;
    WAVEHDR headers_[kBuffers]{};
    std::vector<int16_t> samples_[kBuffers];
};

}  // namespace

std::unique_ptr<SoundOutput> open_sound_output(Mixer &mixer, std::string &why) {
    auto s = std::make_unique<WaveSound>(mixer);
    if (!s->open(why)) return nullptr;
    return s;
}

std::string runner_folder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut short.
    if (n == 0 || n >= MAX_PATH) return "";
    std::string p(path, n);
    size_t slash = p.find_last_of("\\/");
    return slash == std::string::npos ? "" : p.substr(0, slash + 1);
}

}  // namespace quorb::host

#endif
