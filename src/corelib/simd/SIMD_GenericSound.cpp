// The portable sound kernels: upsampling by repetition to 44.1 kHz, the mixers that add a
// stream into a two- or six-channel buffer of 4096 frames under a volume ramp, and the
// conversion of a finished mix to 16-bit samples. Nothing in the engine mixes in software
// today (voices play through OpenAL); these complete the processor interface.

#include "corelib/simd/SIMD_Generic.h"

namespace {

// Every mixing call covers this many frames.
constexpr int MIX_FRAMES = 4096;
// OGG decoders deliver -1 … 1; the mix runs on the 16-bit scale.
constexpr float OGG_SCALE = 32768.0f;

// Repeats each frame of `channels` values `repeat` times into dest.
template <typename Sample>
void RepeatFrames(float* dest, int frames, int channels, int repeat, const Sample& sample) {
    for (int f = 0; f < frames; f++) {
        for (int r = 0; r < repeat; r++) {
            for (int c = 0; c < channels; c++) {
                *dest++ = sample(c, f);
            }
        }
    }
}

// 4, 2 or 1 for the supported rates, 0 for any other.
int RepeatForRate(int kHz) {
    switch (kHz) {
    case 11025:
        return 4;
    case 22050:
        return 2;
    case 44100:
        return 1;
    default:
        return 0;
    }
}

// The ramp: frame i is mixed at volume lastV + i·inc, the volume summed frame by frame
// (not recomputed), so frame 0 uses lastV exactly.
template <int CHANNELS, typename Source>
void MixRamp(float* mixBuffer, const float* lastV, const float* currentV, const Source& source) {
    float vol[CHANNELS];
    float inc[CHANNELS];
    for (int c = 0; c < CHANNELS; c++) {
        vol[c] = lastV[c];
        inc[c] = (currentV[c] - lastV[c]) * (1.0f / MIX_FRAMES);
    }
    for (int i = 0; i < MIX_FRAMES; i++) {
        for (int c = 0; c < CHANNELS; c++) {
            mixBuffer[i * CHANNELS + c] += source(i, c) * vol[c];
            vol[c] += inc[c];
        }
    }
}

} // namespace

void nuSIMD_Generic::UpSamplePCMTo44kHz(float* dest, const short* pcm, int numSamples, int kHz,
                                        int numChannels) {
    const int repeat = RepeatForRate(kHz);
    if (repeat == 0) {
        return;
    }
    if (repeat == 1) {
        // At the target rate the interleaving stays as it is.
        for (int i = 0; i < numSamples; i++) {
            dest[i] = pcm[i];
        }
        return;
    }
    const int channels = numChannels == 1 ? 1 : 2;
    RepeatFrames(dest, numSamples / channels, channels, repeat,
                 [pcm, channels](int c, int f) { return static_cast<float>(pcm[f * channels + c]); });
}

void nuSIMD_Generic::UpSampleOGGTo44kHz(float* dest, const float* const* ogg, int numSamples, int kHz,
                                        int numChannels) {
    const int repeat = RepeatForRate(kHz);
    if (repeat == 0) {
        return;
    }
    const int channels = numChannels == 1 ? 1 : 2;
    RepeatFrames(dest, numSamples / channels, channels, repeat,
                 [ogg](int c, int f) { return ogg[c][f] * OGG_SCALE; });
}

void nuSIMD_Generic::MixSoundTwoSpeakerMono(float* mixBuffer, const float* samples, int /*numSamples*/,
                                            const float lastV[2], const float currentV[2]) {
    MixRamp<2>(mixBuffer, lastV, currentV, [samples](int i, int) { return samples[i]; });
}

void nuSIMD_Generic::MixSoundTwoSpeakerMonoUnitGain(float* mixBuffer, const float* samples) {
    for (int i = 0; i < MIX_FRAMES; i++) {
        mixBuffer[2 * i] += samples[i];
        mixBuffer[2 * i + 1] += samples[i];
    }
}

void nuSIMD_Generic::MixSoundTwoSpeakerStereo(float* mixBuffer, const float* samples, int /*numSamples*/,
                                              const float lastV[2], const float currentV[2]) {
    MixRamp<2>(mixBuffer, lastV, currentV, [samples](int i, int c) { return samples[2 * i + c]; });
}

void nuSIMD_Generic::MixSoundSixSpeakerMono(float* mixBuffer, const float* samples, int /*numSamples*/,
                                            const float lastV[6], const float currentV[6]) {
    MixRamp<6>(mixBuffer, lastV, currentV, [samples](int i, int) { return samples[i]; });
}

void nuSIMD_Generic::MixSoundSixSpeakerMonoUnitGain(float* mixBuffer, const float* samples) {
    for (int i = 0; i < MIX_FRAMES; i++) {
        mixBuffer[6 * i] += samples[i];
        mixBuffer[6 * i + 1] += samples[i];
    }
}

void nuSIMD_Generic::MixSoundSixSpeakerStereo(float* mixBuffer, const float* samples, int /*numSamples*/,
                                              const float lastV[6], const float currentV[6]) {
    // Which stereo side feeds each of the six channels.
    static constexpr int SIDE[6] = {0, 1, 0, 0, 0, 1};
    MixRamp<6>(mixBuffer, lastV, currentV, [samples](int i, int c) { return samples[2 * i + SIDE[c]]; });
}

void nuSIMD_Generic::MixedSoundToSamples(short* samples, const float* mixBuffer, int numSamples) {
    for (int i = 0; i < numSamples; i++) {
        const float x = mixBuffer[i];
        if (x <= -32768.0f) {
            samples[i] = -32768;
        } else if (x >= 32767.0f) {
            samples[i] = 32767;
        } else if (x == x) {
            samples[i] = static_cast<short>(static_cast<int>(x));
        } else {
            // A NaN is silence.
            samples[i] = 0;
        }
    }
}
