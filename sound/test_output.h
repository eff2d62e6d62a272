// A stand-in for the host audio stream, for tests and benchmarks on machines without a sound
// device: it opens like a device with the given rates, and its play position moves only as
// samples are played, the way a stream's callback moves it.
#ifndef VEMRA_SOUND_TEST_OUTPUT_H
#define VEMRA_SOUND_TEST_OUTPUT_H

#include <cstdint>
#include <vector>

// Releases any library and puts the stand-in in its place (UseSound = SOUND_LIB_TEST). It opens
// at the rate a device offering `rates` would, or at the wanted rate when the list is empty.
void SoundUseTestOutput(const std::vector<unsigned> &rates = {});
// Plays `frames` samples through the callback's copy; `out` (frames × bytes per sample) may be
// null. Nothing while no stream runs.
void SoundTestPlay(unsigned frames, uint8_t *out = nullptr);
// When set, every read of the play position (once a frame) first plays a frame's samples at
// the current frame rate, as a stream would in the real time of one frame.
extern bool sound_test_play_frames;
// Makes the next stream start fail, as a missing device would.
extern bool sound_test_fail_start;

#endif
