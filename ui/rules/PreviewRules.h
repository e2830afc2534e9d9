#pragma once
// The preview window's rules, without widgets: how late each output of a
// configuration comes out of the unit, where the original and the filtered
// recording are read for one moment of the recording (so the A/B switch keeps the
// moment, the filtered file's processing delay compensated), the position slider and
// clock, and what the window shows and enables in each state.

#include "config/ConfigurationTable.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace vx {

// A: the recording as it is; B: the filtered sound the preview rendered.
enum class PreviewSide { Original, Filtered };

// How late each output of a configuration sounds, in seconds: the path's fixed
// stages (their centre tap when linear phase, else their largest tap, as the chain
// readout says) plus the delayed input of a 2-channel adaptive stage whose "Delay
// Channel" is the input (left). The filters around the stages (limiter, highpass,
// hiss filter, AGC) add no delay worth compensating.
struct PreviewDelay {
    std::array<double, 2> seconds{};  // left and right output
};
// `configuration` 0..6; its records are normalised on a copy first.
PreviewDelay PreviewOutputDelay(const ConfigurationTable& table, int configuration);

// One timeline for both sides: the original recording's frames. The filtered file is
// at the same rate (the window renders at the recording's rate).
struct PreviewTimeline {
    int rateHz = 0;
    int64_t frames = 0;          // the original's length: the timeline's
    int64_t filteredFrames = 0;  // the filtered file's length
    std::array<int64_t, 2> delayFrames{};  // per output: the delay in whole frames

    static PreviewTimeline make(int rateHz, int64_t frames, int64_t filteredFrames, const PreviewDelay& delay);

    double seconds() const { return rateHz > 0 ? double(frames) / rateHz : 0.0; }
    // The frame of a side's file that sounds at timeline frame `frame` on output
    // `channel` (0 left, 1 right): the original's own frame, or the filtered file's
    // frame one delay later. None beyond either end of that file (silence).
    std::optional<int64_t> sourceFrame(PreviewSide side, int channel, int64_t frame) const;
    // Frames and seconds, limited to 0..frames.
    int64_t frameAt(double seconds) const;
    double secondsAt(int64_t frame) const { return rateHz > 0 ? double(frame) / rateHz : 0.0; }

    // The position slider counts tenths of a second.
    int sliderMaximum() const;
    int sliderValue(int64_t frame) const;
    int64_t frameForSlider(int value) const;
};

// "0:00", "3:07", "1:02:03": whole seconds, rounded down.
QString clockText(double seconds);
// "0:42 / 3:07".
QString positionText(const PreviewTimeline& timeline, int64_t frame);

// What the window is doing.
enum class PreviewPhase {
    NoRecording,  // nothing chosen yet
    Rendering,    // the preview is being rendered for listening
    Ready,        // idle: a render finished, failed or was cancelled
    Saving,       // the filtered file is being written where the operator chose
};

struct PreviewState {
    PreviewPhase phase = PreviewPhase::NoRecording;
    bool rendered = false;     // a complete render is at hand to play and save
    bool audioOutput = false;  // there is an audio output device to play on
    bool playing = false;
    PreviewSide side = PreviewSide::Original;
    QString recordingName;         // the recording's file name, without its folder
    QString configurationCaption;  // "A", "1 CH Adaptive", ...
    double fraction = -1.0;        // progress of the render or save, 0..1; -1 unknown
    double secondsDone = 0.0;
    double delayMs = 0.0;          // the left output's delay (the one the text names)
    // The outcome of the last render or save when it says more than "done": why it
    // failed, that it was cancelled, or where the filtered file was saved.
    QString outcome;
};

struct PreviewControls {
    bool chooseRecording = true;  // "Recording..." (another file)
    bool renderAgain = false;     // with the configuration's settings as they are now
    bool cancel = false;
    bool progressShown = false;
    bool play = false;
    bool abSwitch = false;
    bool position = false;
    bool save = false;
    bool saveIsDefault = false;   // nothing to listen on here: saving is what is left
    QString playCaption;          // "Play" / "Pause"
};
PreviewControls previewControls(const PreviewState& state);

// The status line under the controls.
QString previewStatusText(const PreviewState& state);

// The outcome texts the window keeps in PreviewState::outcome.
QString previewCancelledText();                   // "Cancelled; nothing was written."
QString previewSavedText(const QString& path);    // "Saved the filtered sound to PATH."
QString previewNoAudioText();                     // no audio output device: save instead

}  // namespace vx
