#pragma once
// Geometry of the signal-chain picture, without widgets: where every block, stage
// frame, terminal, label and line goes for a configuration's settings, and which of
// them are shown. The picture widget only paints this and places the two stage
// frames at the rectangles it gives; tests check it row by row.
//
// Two rows: the upper one is the left channel, the lower one the right channel.
// Left to right on each: input terminal, Limiter, input HPF, stage frame(s), output
// HPF, LPF, AGC, output terminal. In Mono Single and Mono Series the signal runs on
// one row in the middle; the right input below it is the reference input, and the
// row's output also feeds the right output. In Stereo Linked stage 1 runs the upper
// row and stage 2 the lower one, joined by a dashed line.

#include "config/ConfigurationTable.h"

#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vx {

// The settings the picture depends on, as the main window reads them from stage 1.
struct ChainSettings {
    int16_t StageMode = 0;
    int16_t LimiterSetting = 0;
    int16_t HpfSetting = 0;
    int16_t HissFilterSetting = 0;
    int16_t AgcSetting = 0;
    int16_t Stage1Type = kOneChannelAdaptive;

    static ChainSettings fromStage1(const StageRecord& stage1);
    bool operator==(const ChainSettings&) const = default;
};

enum class ChainRow { Upper, Lower };
enum class BlockKind { Limiter, InputHpf, OutputHpf, Lpf, Agc };
constexpr int kBlockKindCount = 5;

struct ChainBlock {
    BlockKind kind = BlockKind::Limiter;
    ChainRow row = ChainRow::Upper;
    QRect rect;
    bool shown = false;
    QString caption;  // "Limiter", "HPF", "LPF", "AGC"
};

enum class LineRole {
    UpperSignal,      // the signal row (upper row in Stereo Linked)
    LowerThrough,     // the lower row's signal in Stereo Linked
    Reference,        // right input up to stage 1 (2-channel adaptive stage 1)
    RightOutputFeed,  // the signal row's output also to the right output
    Joining,          // dashed: the two linked stage frames
};

struct ChainLine {
    QLine line;  // horizontal or vertical
    LineRole role = LineRole::UpperSignal;
    bool dashed = false;
};

struct ChainLabel {
    QRect rect;
    QString text;
};

enum class Terminal { LeftInput, RightInput, LeftOutput, RightOutput };

class SignalChainLayout {
public:
    static constexpr int kWidth = 820;
    static constexpr int kHeight = 320;
    static constexpr int kBlockWidth = 56;
    static constexpr int kBlockHeight = 28;
    static constexpr int kFrameWidth = 150;
    static constexpr int kFrameHeight = 100;
    static constexpr int kTerminalRadius = 6;

    explicit SignalChainLayout(const ChainSettings& settings);

    const ChainSettings& settings() const { return m_settings; }
    QRect bounds() const { return QRect(0, 0, kWidth, kHeight); }

    const ChainBlock& block(BlockKind kind, ChainRow row) const;
    const std::array<ChainBlock, 2 * kBlockKindCount>& blocks() const { return m_blocks; }

    // Stage frames: stage 1 or 2. Stage 2's frame is hidden in Mono Single and
    // disabled in Stereo Linked.
    QRect stageFrame(int stage) const { return m_frames[stage - 1]; }
    bool stage2Shown() const { return m_stage2Shown; }
    bool stage2Enabled() const { return m_stage2Enabled; }

    bool referenceLineShown() const { return m_referenceLine; }
    bool joiningLineShown() const { return m_joiningLine; }
    bool lowerThroughLineShown() const { return m_lowerThroughLine; }
    bool upperFeedsRightOutput() const { return m_feedsRightOutput; }

    // The lines to draw (only shown ones), each a run between two parts' edges.
    const std::vector<ChainLine>& lines() const { return m_lines; }
    // The point where the signal row's output branches to the right output, if it does.
    QPoint junction() const { return m_junction; }

    QPoint terminal(Terminal t) const { return m_terminals[int(t)]; }
    QRect terminalRect(Terminal t) const;
    const std::vector<ChainLabel>& labels() const { return m_labels; }

    int rowY(ChainRow row) const { return row == ChainRow::Upper ? m_upperY : m_lowerY; }

private:
    void placeColumns();
    void buildLines();
    void addRun(int y, std::vector<std::pair<int, int>> spans, LineRole role);

    ChainSettings m_settings;
    std::array<ChainBlock, 2 * kBlockKindCount> m_blocks;
    std::array<QRect, 2> m_frames;
    std::array<QPoint, 4> m_terminals;
    std::vector<ChainLabel> m_labels;
    std::vector<ChainLine> m_lines;
    QPoint m_junction;
    int m_upperY = 0;
    int m_lowerY = 0;
    bool m_stage2Shown = false;
    bool m_stage2Enabled = false;
    bool m_referenceLine = false;
    bool m_joiningLine = false;
    bool m_lowerThroughLine = false;
    bool m_feedsRightOutput = false;
};

}  // namespace vx
