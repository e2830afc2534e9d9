/*
 * Works out how late each output of a configuration is, maps a moment of the original recording to
 * a frame of either file, and derives the window's controls and texts from its state. The seconds
 * from PreviewOutputDelay go into PreviewTimeline::make, which turns them into whole frames, and
 * sourceFrame adds these on the filtered side. The control and text functions keep nothing between
 * calls, so they have to be asked again after each change of PreviewState.
 */
#include "PreviewRules.h"

#include "design/ChainResponse.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vx {

PreviewDelay PreviewOutputDelay(const ConfigurationTable& table, int configuration)
{
    PreviewDelay delay;
    if (configuration < 0 || configuration >= kConfigurationCount)
        return delay;
    auto normalised = std::make_unique<ConfigurationTable>(table);  // large: keep it off the stack
    // The model and the lambda below must read the same normalised records, and the caller's table
    // is const.
    NormaliseAll(*normalised);
    ChainResponseModel model;
    const ChainResponse response = model.compute(*normalised, configuration);
    auto seconds = [&](const ChainPath& path) {
        double samples = path.delay.samples;  // the fixed stages
        for (int stage : path.stages) {
            const StageRecord& r = normalised->at(configuration, stage);
            if (r.FilterType == kTwoChannelAdaptive && r.DelayChannel == 0)
                samples += r.PredictionSpan;  // the stage delays its own input
        }
        // Seconds link the two rates: 80 samples at a chain rate of 16000 Hz are 0.005 s, which
        // make() turns into 240 frames of a 48000 Hz recording.
        return samples / response.sampleRate;
    };
    delay.seconds[0] = seconds(response.left);
    // Without rightDiffers the left path stands for both outputs.
    delay.seconds[1] = seconds(response.rightDiffers ? response.right : response.left);
    return delay;
}

PreviewTimeline PreviewTimeline::make(int rateHz, int64_t frames, int64_t filteredFrames, const PreviewDelay& delay)
{
    PreviewTimeline t;
    t.rateHz = rateHz;
    t.frames = std::max<int64_t>(frames, 0);
    t.filteredFrames = std::max<int64_t>(filteredFrames, 0);
    for (size_t c = 0; c < 2; ++c)
        t.delayFrames[c] = std::llround(delay.seconds[c] * rateHz);
    return t;
}

std::optional<int64_t> PreviewTimeline::sourceFrame(PreviewSide side, int channel, int64_t frame) const
{
    if (side == PreviewSide::Original)
        return frame >= 0 && frame < frames ? std::optional<int64_t>(frame) : std::nullopt;
    // With a delay of 240 frames, timeline frame 1000 reads filtered frame 1240. A channel other
    // than 0 takes the right output's delay.
    const int64_t at = frame + delayFrames[channel == 0 ? 0 : 1];
    return at >= 0 && at < filteredFrames ? std::optional<int64_t>(at) : std::nullopt;
}

int64_t PreviewTimeline::frameAt(double s) const
{
    // Written as a negation so that NaN also ends up at 0 and does not reach llround.
    if (!(s > 0))
        return 0;
    // The result may equal `frames`, the end position, which is one past the last frame that can
    // be read.
    return std::min<int64_t>(int64_t(std::llround(s * rateHz)), frames);
}

int PreviewTimeline::sliderMaximum() const
{
    return sliderValue(frames);
}

int PreviewTimeline::sliderValue(int64_t frame) const
{
    if (rateHz <= 0)
        return 0;
    // Multiplying before the integer division keeps the tenths: 66150 frames at 44100 Hz give 15,
    // where dividing first would give 10. The clamp needs `frames` not to be negative, which
    // make() ensures.
    return int(std::clamp<int64_t>(frame, 0, frames) * 10 / rateHz);
}

int64_t PreviewTimeline::frameForSlider(int value) const
{
    return std::clamp<int64_t>(int64_t(value) * rateHz / 10, 0, frames);
}

QString clockText(double seconds)
{
    const int64_t whole = seconds > 0 ? int64_t(std::floor(seconds)) : 0;
    // 3727 s split into 1 h, 62 % 60 = 2 min and 7 s, shown as "1:02:07".
    const int64_t h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QString positionText(const PreviewTimeline& timeline, int64_t frame)
{
    return clockText(timeline.secondsAt(frame)) + QStringLiteral(" / ") + clockText(timeline.seconds());
}

PreviewControls previewControls(const PreviewState& state)
{
    PreviewControls c;
    const bool busy = state.phase == PreviewPhase::Rendering || state.phase == PreviewPhase::Saving;
    // Saving does not rule out playing, so an existing render can still be heard while its file is
    // written.
    const bool playable = state.rendered && state.audioOutput && state.phase != PreviewPhase::Rendering;
    c.chooseRecording = !busy;
    // `rendered` is not asked for, so a render that failed or was cancelled can be started again.
    c.renderAgain = state.phase == PreviewPhase::Ready;
    c.cancel = busy;
    c.progressShown = busy;
    c.play = playable;
    c.abSwitch = playable;
    c.position = playable;
    c.save = state.rendered && state.phase == PreviewPhase::Ready;
    c.saveIsDefault = c.save && !state.audioOutput;
    c.playCaption = state.playing && playable ? QStringLiteral("Pause") : QStringLiteral("Play");
    return c;
}

QString previewCancelledText()
{
    return QStringLiteral("Cancelled; nothing was written.");
}

QString previewSavedText(const QString& path)
{
    return QStringLiteral("Saved the filtered sound to %1.").arg(path);
}

QString previewNoAudioText()
{
    return QStringLiteral("No audio output device was found, so the preview cannot be played here. "
                          "Save the filtered file to listen to it elsewhere.");
}

QString previewStatusText(const PreviewState& state)
{
    // A negative fraction means the total is unknown, so the seconds done are shown. The
    // percentage is cut, not rounded: 0.999 shows 99 %.
    auto progress = [&state] {
        return state.fraction >= 0 ? QStringLiteral("%1 %").arg(int(state.fraction * 100))
                                   : QStringLiteral("%1 s done").arg(state.secondsDone, 0, 'f', 1);
    };
    switch (state.phase) {
    case PreviewPhase::NoRecording:
        return QStringLiteral("Choose a recording to hear the shown configuration on it.");
    case PreviewPhase::Rendering:
        // The three-argument arg() replaces all markers in one pass, so a "%2" inside a
        // recording's name stays as it is.
        return QStringLiteral("Rendering \"%1\" through configuration %2: %3")
            .arg(state.recordingName, state.configurationCaption, progress());
    case PreviewPhase::Saving:
        return QStringLiteral("Saving the filtered sound: %1").arg(progress());
    case PreviewPhase::Ready:
        break;
    }
    QStringList lines;
    if (!state.outcome.isEmpty())
        lines << state.outcome;
    if (state.rendered) {
        lines << (state.audioOutput
                      ? QStringLiteral("A plays the original, B the sound through configuration %1, at the same "
                                       "moment: the filtered sound's delay of %2 ms is made up.")
                            .arg(state.configurationCaption)
                            .arg(state.delayMs, 0, 'f', 1)
                      : previewNoAudioText());
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace vx
