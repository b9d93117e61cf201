// The sound kernels: upsampling by repetition, the six mixers and the conversion of a mix
// to 16-bit samples.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "SIMDTestUtil.h"

namespace {

constexpr int FRAMES = 4096;

class SIMDSoundTest : public ::testing::Test {
protected:
    SIMDProcessors processors;
};

std::vector<float> Floats(std::initializer_list<float> values) {
    return std::vector<float>(values);
}

} // namespace

TEST_F(SIMDSoundTest, PCMIsRepeatedUpTo44kHz) {
    const struct {
        std::vector<short> pcm;
        int kHz;
        int channels;
        std::vector<float> expected;
    } cases[] = {
        {{100, -200}, 22050, 1, Floats({100, 100, -200, -200})},
        {{100, -200}, 11025, 1, Floats({100, 100, 100, 100, -200, -200, -200, -200})},
        {{1, 2}, 11025, 2, Floats({1, 2, 1, 2, 1, 2, 1, 2})},
        {{1, 2, 3, 4}, 22050, 2, Floats({1, 2, 1, 2, 3, 4, 3, 4})},
        {{1, 2, 3}, 44100, 2, Floats({1, 2, 3})},
        {{-32768, 32767}, 44100, 1, Floats({-32768, 32767})},
        // Any channel count but 1 is two channels.
        {{5, 6}, 22050, 6, Floats({5, 6, 5, 6})},
        // Unsupported rates write nothing.
        {{1, 2}, 48000, 1, Floats({})},
        {{1, 2}, 8000, 2, Floats({})},
    };
    for (nuSIMDProcessor* p : processors.All()) {
        for (const auto& c : cases) {
            std::vector<float> dest(c.expected.size() + 2, -1.0f);
            p->UpSamplePCMTo44kHz(dest.data(), c.pcm.data(), static_cast<int>(c.pcm.size()), c.kHz,
                                  c.channels);
            std::vector<float> expected = c.expected;
            expected.push_back(-1.0f);
            expected.push_back(-1.0f);
            EXPECT_EQ(dest, expected) << c.kHz << " Hz, " << c.channels << " channels";
        }
    }
}

TEST_F(SIMDSoundTest, DecodedOGGIsScaledAndInterleaved) {
    const float left[] = {0.5f, 1.0f};
    const float right[] = {-0.25f, -1.0f};
    const float* stereo[] = {left, right};
    const float* mono[] = {left};
    const struct {
        const float* const* ogg;
        int numSamples;
        int kHz;
        int channels;
        std::vector<float> expected;
    } cases[] = {
        {stereo, 2, 44100, 2, Floats({16384, -8192})},
        {stereo, 4, 22050, 2, Floats({16384, -8192, 16384, -8192, 32768, -32768, 32768, -32768})},
        {mono, 1, 11025, 1, Floats({16384, 16384, 16384, 16384})},
        {mono, 2, 22050, 1, Floats({16384, 16384, 32768, 32768})},
        {mono, 0, 44100, 1, Floats({})},
        {stereo, 1, 44100, 2, Floats({})},
        {mono, 2, 32000, 1, Floats({})},
    };
    for (nuSIMDProcessor* p : processors.All()) {
        for (const auto& c : cases) {
            std::vector<float> dest(c.expected.size() + 1, -1.0f);
            p->UpSampleOGGTo44kHz(dest.data(), c.ogg, c.numSamples, c.kHz, c.channels);
            std::vector<float> expected = c.expected;
            expected.push_back(-1.0f);
            EXPECT_EQ(dest, expected) << c.numSamples << " samples at " << c.kHz << " Hz";
        }
    }
}

TEST_F(SIMDSoundTest, MixersRampTheVolumeOverAllFrames) {
    // Every mixer mixes 4096 frames whatever numSamples says; frame i is mixed at
    // lastV + i·(currentV − lastV)/4096, summed frame by frame.
    std::vector<float> mono(FRAMES), stereo(2 * FRAMES);
    for (int i = 0; i < FRAMES; i++) {
        mono[static_cast<size_t>(i)] = static_cast<float>(i % 100) - 50.0f;
        stereo[static_cast<size_t>(2 * i)] = 1000.0f + static_cast<float>(i % 7);
        stereo[static_cast<size_t>(2 * i + 1)] = -2000.0f - static_cast<float>(i % 5);
    }
    const float lastV[6] = {0.0f, 1.0f, 0.5f, 0.25f, 2.0f, 0.0f};
    const float currentV[6] = {1.0f, 1.0f, 0.0f, 0.75f, 1.0f, 4.0f};
    const int stereoSide[6] = {0, 1, 0, 0, 0, 1};

    for (nuSIMDProcessor* p : processors.All()) {
        for (int channels : {2, 6}) {
            for (bool isStereo : {false, true}) {
                std::vector<float> mix(static_cast<size_t>(channels * FRAMES) + 1, 3.0f);
                if (channels == 2) {
                    isStereo ? p->MixSoundTwoSpeakerStereo(mix.data(), stereo.data(), 10, lastV, currentV)
                             : p->MixSoundTwoSpeakerMono(mix.data(), mono.data(), 10, lastV, currentV);
                } else {
                    isStereo ? p->MixSoundSixSpeakerStereo(mix.data(), stereo.data(), 10, lastV, currentV)
                             : p->MixSoundSixSpeakerMono(mix.data(), mono.data(), 10, lastV, currentV);
                }
                for (int c = 0; c < channels; c++) {
                    float vol = lastV[c];
                    const float inc = (currentV[c] - lastV[c]) * (1.0f / FRAMES);
                    for (int i = 0; i < FRAMES; i++) {
                        const int side = channels == 2 ? c : stereoSide[c];
                        const float sample = isStereo ? stereo[static_cast<size_t>(2 * i + side)]
                                                      : mono[static_cast<size_t>(i)];
                        const float expected = 3.0f + sample * vol;
                        ASSERT_EQ(mix[static_cast<size_t>(i * channels + c)], expected)
                            << channels << " channels, stereo " << isStereo << ", channel " << c << ", frame "
                            << i;
                        vol += inc;
                    }
                }
                EXPECT_EQ(mix.back(), 3.0f) << "past the buffer";
            }
        }
    }
}

TEST_F(SIMDSoundTest, RampStartsAtTheLastVolume) {
    std::vector<float> ones(FRAMES, 1.0f);
    const float lastV[2] = {0.0f, 0.5f};
    const float currentV[2] = {1.0f, 0.5f};
    for (nuSIMDProcessor* p : processors.All()) {
        std::vector<float> mix(2 * FRAMES, 0.0f);
        p->MixSoundTwoSpeakerMono(mix.data(), ones.data(), 0, lastV, currentV);
        EXPECT_EQ(mix[0], 0.0f);
        EXPECT_EQ(mix[2 * (FRAMES - 1)], 4095.0f / 4096.0f);
        // A constant volume stays constant.
        EXPECT_EQ(mix[1], 0.5f);
        EXPECT_EQ(mix[2 * FRAMES - 1], 0.5f);
    }
}

TEST_F(SIMDSoundTest, UnitGainMixersFeedTheFirstTwoChannels) {
    std::vector<float> mono(FRAMES);
    for (int i = 0; i < FRAMES; i++) {
        mono[static_cast<size_t>(i)] = static_cast<float>(i);
    }
    for (nuSIMDProcessor* p : processors.All()) {
        std::vector<float> two(2 * FRAMES + 1, 1.0f);
        p->MixSoundTwoSpeakerMonoUnitGain(two.data(), mono.data());
        std::vector<float> six(6 * FRAMES + 1, 1.0f);
        p->MixSoundSixSpeakerMonoUnitGain(six.data(), mono.data());
        for (int i = 0; i < FRAMES; i++) {
            const float expected = 1.0f + static_cast<float>(i);
            ASSERT_EQ(two[static_cast<size_t>(2 * i)], expected);
            ASSERT_EQ(two[static_cast<size_t>(2 * i + 1)], expected);
            ASSERT_EQ(six[static_cast<size_t>(6 * i)], expected);
            ASSERT_EQ(six[static_cast<size_t>(6 * i + 1)], expected);
            for (int c = 2; c < 6; c++) {
                ASSERT_EQ(six[static_cast<size_t>(6 * i + c)], 1.0f);
            }
        }
        EXPECT_EQ(two.back(), 1.0f);
        EXPECT_EQ(six.back(), 1.0f);
    }
}

TEST_F(SIMDSoundTest, MixedSoundIsClampedAndTruncated) {
    const float mix[] = {40000.0f,
                         -40000.0f,
                         32767.9f,
                         -32767.9f,
                         1.9f,
                         -1.9f,
                         std::numeric_limits<float>::quiet_NaN(),
                         -32768.0f,
                         32767.0f,
                         std::numeric_limits<float>::infinity(),
                         -0.5f};
    const short expected[] = {32767, -32768, 32767, -32767, 1, -1, 0, -32768, 32767, 32767, 0, 77};
    for (nuSIMDProcessor* p : processors.All()) {
        short samples[12];
        samples[11] = 77;
        p->MixedSoundToSamples(samples, mix, 11);
        for (int i = 0; i < 12; i++) {
            EXPECT_EQ(samples[i], expected[i]) << "value " << i;
        }
    }
}
