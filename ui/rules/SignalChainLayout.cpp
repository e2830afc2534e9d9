#include "SignalChainLayout.h"

#include <algorithm>

namespace vx {

namespace {

constexpr int kGap = 14;                // between neighbouring parts of a row
constexpr int kTerminalColumn = 90;     // each side: terminal symbol with its labels above
constexpr int kLabelHeight = 16;
constexpr int kLimiterX = kTerminalColumn + 10;
// The signal row's output branches to the right output here, just left of the
// output column, so the branch never crosses the output labels.
constexpr int kJunctionX = SignalChainLayout::kWidth - kTerminalColumn - 8;
constexpr int kAgcX = kJunctionX - 12 - SignalChainLayout::kBlockWidth;
constexpr int kLpfX = kAgcX - kGap - SignalChainLayout::kBlockWidth;
// Between the limiter and the LPF: the stage frames with the HPF blocks beside them.
constexpr int kRegionLeft = kLimiterX + SignalChainLayout::kBlockWidth + kGap;
constexpr int kRegionRight = kLpfX - kGap;

// Row heights: Stereo Linked uses both rows for signal; the mono modes put the signal
// row in the middle, with the reference (right) input on the lower row.
constexpr int kStereoUpperY = 88;
constexpr int kMonoSignalY = 150;
constexpr int kLowerY = 250;

int blockIndex(BlockKind kind, ChainRow row)
{
    return int(kind) * 2 + (row == ChainRow::Lower ? 1 : 0);
}

QRect blockAt(int x, int rowY)
{
    return QRect(x, rowY - SignalChainLayout::kBlockHeight / 2, SignalChainLayout::kBlockWidth,
                 SignalChainLayout::kBlockHeight);
}

QRect frameAt(int x, int rowY)
{
    return QRect(x, rowY - SignalChainLayout::kFrameHeight / 2, SignalChainLayout::kFrameWidth,
                 SignalChainLayout::kFrameHeight);
}

const char* captionOf(BlockKind kind)
{
    switch (kind) {
    case BlockKind::Limiter: return "Limiter";
    case BlockKind::InputHpf:
    case BlockKind::OutputHpf: return "HPF";
    case BlockKind::Lpf: return "LPF";
    case BlockKind::Agc: return "AGC";
    }
    return "";
}

int rightEdge(const QRect& r) { return r.x() + r.width(); }
int bottomEdge(const QRect& r) { return r.y() + r.height(); }

}  // namespace

ChainSettings ChainSettings::fromStage1(const StageRecord& stage1)
{
    ChainSettings s;
    s.StageMode = stage1.StageMode;
    s.LimiterSetting = stage1.LimiterSetting;
    s.HpfSetting = stage1.HpfSetting;
    s.HissFilterSetting = stage1.HissFilterSetting;
    s.AgcSetting = stage1.AgcSetting;
    s.Stage1Type = stage1.FilterType;
    return s;
}

SignalChainLayout::SignalChainLayout(const ChainSettings& settings) : m_settings(settings)
{
    const bool stereo = settings.StageMode == 2;
    const bool twoChannel = settings.Stage1Type == kTwoChannelAdaptive;
    m_upperY = stereo ? kStereoUpperY : kMonoSignalY;
    m_lowerY = kLowerY;

    for (int k = 0; k < kBlockKindCount; ++k) {
        for (ChainRow row : {ChainRow::Upper, ChainRow::Lower}) {
            ChainBlock& b = m_blocks[blockIndex(BlockKind(k), row)];
            b.kind = BlockKind(k);
            b.row = row;
            b.caption = QString::fromLatin1(captionOf(b.kind));
        }
    }

    // Which blocks are shown. A lower-row twin needs a signal on the lower row: the
    // right channel in Stereo Linked, or the reference input of a 2-channel stage 1
    // (which is limited and input-filtered like the primary).
    auto show = [this](BlockKind kind, bool upper, bool lower) {
        m_blocks[blockIndex(kind, ChainRow::Upper)].shown = upper;
        m_blocks[blockIndex(kind, ChainRow::Lower)].shown = lower;
    };
    const bool limiter = settings.LimiterSetting != 0;
    show(BlockKind::Limiter, limiter, limiter && (stereo || twoChannel));
    const bool inputHpf = settings.HpfSetting == 1;
    const bool outputHpf = settings.HpfSetting == 2;
    show(BlockKind::InputHpf, inputHpf, inputHpf && (stereo || twoChannel));
    show(BlockKind::OutputHpf, outputHpf, outputHpf && stereo);
    const bool lpf = settings.HissFilterSetting != 0;
    show(BlockKind::Lpf, lpf, lpf && stereo);
    const bool agc = settings.AgcSetting != 0;
    show(BlockKind::Agc, agc, agc && stereo);

    m_stage2Shown = settings.StageMode != 0;
    m_stage2Enabled = !stereo;
    m_joiningLine = stereo;
    m_lowerThroughLine = stereo;
    m_feedsRightOutput = !stereo;
    // A 2-channel stage never runs Stereo Linked; were it asked to, the lower row is
    // the right channel's and has no room for a reference.
    m_referenceLine = twoChannel && !stereo;

    placeColumns();

    m_terminals[int(Terminal::LeftInput)] = QPoint(kTerminalColumn / 2, m_upperY);
    m_terminals[int(Terminal::RightInput)] = QPoint(kTerminalColumn / 2, m_lowerY);
    m_terminals[int(Terminal::LeftOutput)] = QPoint(kWidth - kTerminalColumn / 2, m_upperY);
    m_terminals[int(Terminal::RightOutput)] = QPoint(kWidth - kTerminalColumn / 2, m_lowerY);

    // Labels above the terminals: inputs in two lines, outputs in one.
    auto inputLabels = [this](int y, const char* name, const char* role) {
        m_labels.push_back({QRect(0, y - 2 * kLabelHeight - 14, kTerminalColumn, kLabelHeight),
                            QString::fromLatin1(name)});
        m_labels.push_back({QRect(0, y - kLabelHeight - 14, kTerminalColumn, kLabelHeight),
                            QString::fromLatin1(role)});
    };
    inputLabels(m_upperY, "Left Input", "(Primary)");
    inputLabels(m_lowerY, "Right Input", "(Reference)");
    m_labels.push_back({QRect(kWidth - kTerminalColumn, m_upperY - kLabelHeight - 14, kTerminalColumn,
                              kLabelHeight),
                        QStringLiteral("Left Output")});
    m_labels.push_back({QRect(kWidth - kTerminalColumn, m_lowerY - kLabelHeight - 14, kTerminalColumn,
                              kLabelHeight),
                        QStringLiteral("Right Output")});

    buildLines();
}

const ChainBlock& SignalChainLayout::block(BlockKind kind, ChainRow row) const
{
    return m_blocks[blockIndex(kind, row)];
}

QRect SignalChainLayout::terminalRect(Terminal t) const
{
    const QPoint c = terminal(t);
    return QRect(c.x() - kTerminalRadius, c.y() - kTerminalRadius, 2 * kTerminalRadius,
                 2 * kTerminalRadius);
}

void SignalChainLayout::placeColumns()
{
    const bool stereo = m_settings.StageMode == 2;
    const bool series = m_settings.StageMode == 1;

    // The parts between limiter and LPF, left to right, centred in their region. In
    // Stereo Linked both HPF places are always kept, so the frames stand still
    // whatever the HPF setting; otherwise an input HPF pushes the frames right and
    // an output HPF pushes them left.
    const bool roomBefore = stereo || m_settings.HpfSetting == 1;
    const bool roomAfter = stereo || m_settings.HpfSetting == 2;
    const int frames = series ? 2 : 1;
    int total = frames * kFrameWidth + (frames - 1) * kGap;
    if (roomBefore)
        total += kBlockWidth + kGap;
    if (roomAfter)
        total += kBlockWidth + kGap;
    int x = kRegionLeft + (kRegionRight - kRegionLeft - total) / 2;

    int inputHpfX = x;
    if (roomBefore) {
        x += kBlockWidth + kGap;
    } else {
        inputHpfX = x - kGap - kBlockWidth;  // hidden; kept beside the frame
    }
    m_frames[0] = frameAt(x, m_upperY);
    if (series) {
        x += kFrameWidth + kGap;
        m_frames[1] = frameAt(x, m_upperY);
    } else if (stereo) {
        m_frames[1] = frameAt(x, m_lowerY);
    } else {
        m_frames[1] = frameAt(x + kFrameWidth + kGap, m_upperY);  // hidden in Mono Single
    }
    x += kFrameWidth + kGap;
    const int outputHpfX = x;

    for (ChainRow row : {ChainRow::Upper, ChainRow::Lower}) {
        const int y = rowY(row);
        m_blocks[blockIndex(BlockKind::Limiter, row)].rect = blockAt(kLimiterX, y);
        m_blocks[blockIndex(BlockKind::InputHpf, row)].rect = blockAt(inputHpfX, y);
        m_blocks[blockIndex(BlockKind::OutputHpf, row)].rect = blockAt(outputHpfX, y);
        m_blocks[blockIndex(BlockKind::Lpf, row)].rect = blockAt(kLpfX, y);
        m_blocks[blockIndex(BlockKind::Agc, row)].rect = blockAt(kAgcX, y);
    }
}

void SignalChainLayout::addRun(int y, std::vector<std::pair<int, int>> spans, LineRole role)
{
    for (size_t i = 1; i < spans.size(); ++i) {
        const int from = spans[i - 1].second;
        const int to = spans[i].first;
        if (to > from)
            m_lines.push_back({QLine(from, y, to, y), role, false});
    }
}

void SignalChainLayout::buildLines()
{
    const bool stereo = m_settings.StageMode == 2;
    auto span = [](const QRect& r) { return std::pair<int, int>(r.x(), rightEdge(r)); };
    auto shownSpan = [&](std::vector<std::pair<int, int>>& spans, BlockKind kind, ChainRow row) {
        const ChainBlock& b = block(kind, row);
        if (b.shown)
            spans.push_back(span(b.rect));
    };
    auto terminalSpan = [this](Terminal t) {
        const QPoint c = terminal(t);
        return std::pair<int, int>(c.x() - kTerminalRadius, c.x() + kTerminalRadius);
    };

    // The signal row (upper row in Stereo Linked).
    {
        std::vector<std::pair<int, int>> spans{terminalSpan(Terminal::LeftInput)};
        shownSpan(spans, BlockKind::Limiter, ChainRow::Upper);
        shownSpan(spans, BlockKind::InputHpf, ChainRow::Upper);
        spans.push_back(span(m_frames[0]));
        if (m_settings.StageMode == 1)
            spans.push_back(span(m_frames[1]));
        shownSpan(spans, BlockKind::OutputHpf, ChainRow::Upper);
        shownSpan(spans, BlockKind::Lpf, ChainRow::Upper);
        shownSpan(spans, BlockKind::Agc, ChainRow::Upper);
        spans.push_back(terminalSpan(Terminal::LeftOutput));
        addRun(m_upperY, spans, LineRole::UpperSignal);
    }

    if (stereo) {
        std::vector<std::pair<int, int>> spans{terminalSpan(Terminal::RightInput)};
        shownSpan(spans, BlockKind::Limiter, ChainRow::Lower);
        shownSpan(spans, BlockKind::InputHpf, ChainRow::Lower);
        spans.push_back(span(m_frames[1]));
        shownSpan(spans, BlockKind::OutputHpf, ChainRow::Lower);
        shownSpan(spans, BlockKind::Lpf, ChainRow::Lower);
        shownSpan(spans, BlockKind::Agc, ChainRow::Lower);
        spans.push_back(terminalSpan(Terminal::RightOutput));
        addRun(m_lowerY, spans, LineRole::LowerThrough);

        const QRect& f1 = m_frames[0];
        const QRect& f2 = m_frames[1];
        m_lines.push_back({QLine(f1.center().x(), bottomEdge(f1), f2.center().x(), f2.y()),
                           LineRole::Joining, true});
    }

    if (m_referenceLine) {
        // Along the lower row through its limiter and HPF, then up into stage 1,
        // wherever the HPF setting has put it.
        const int riseX = m_frames[0].x() + 24;
        std::vector<std::pair<int, int>> spans{terminalSpan(Terminal::RightInput)};
        shownSpan(spans, BlockKind::Limiter, ChainRow::Lower);
        shownSpan(spans, BlockKind::InputHpf, ChainRow::Lower);
        spans.push_back({riseX, riseX});
        addRun(m_lowerY, spans, LineRole::Reference);
        m_lines.push_back({QLine(riseX, m_lowerY, riseX, bottomEdge(m_frames[0])), LineRole::Reference,
                           false});
    }

    if (m_feedsRightOutput) {
        m_junction = QPoint(kJunctionX, m_upperY);
        m_lines.push_back({QLine(kJunctionX, m_upperY, kJunctionX, m_lowerY), LineRole::RightOutputFeed,
                           false});
        m_lines.push_back({QLine(kJunctionX, m_lowerY, terminalSpan(Terminal::RightOutput).first, m_lowerY),
                           LineRole::RightOutputFeed, false});
    }
}

}  // namespace vx
