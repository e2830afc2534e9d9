#pragma once
// The editing rules of the two equalizer editors, without widgets.
//
// 20-band: the band operations behind "Normalize", "Make All 0dB" and
// "All Down 1dB", on attenuations in dB (0 = no cut .. 40), and the band labels.
//
// Spectral: SpectralCurveEditor holds the working curve of 115 points (dB, -40..0;
// a value above 0 marks a point not drawn yet), its backup, the edit region and the
// drawing state, and applies New, Edit, Normalize, Undo, Abort and the clicks of a
// drawing. The plot maps points and dB to pixels with SpectralPlotMap
// (dBToVideo / VideoTodB).

#include "config/ConfigurationTable.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vx {

// ---- 20-band graphic equalizer ----------------------------------------------

constexpr int kBandAttenuationMax = 40;
constexpr int kBandSmallStep = 1;
constexpr int kBandLargeStep = 5;

// Band captions, band 0 first: "67" .. "4.9K".
QString graphicEqBandLabel(int band);
// Subtracts the smallest attenuation from every band (the search starts from 100).
void NormalizeBands(std::span<int> bands);
void MakeAllBandsZero(std::span<int> bands);
// Every band below 40 gains 1 dB of cut; bands at 40 stay.
void AllBandsDown1dB(std::span<int> bands);

// ---- Spectral graphic equalizer ---------------------------------------------

constexpr int kSpectralLastPoint = kSpectralPointCount - 1;  // 114
constexpr float kNotDrawnMarker = 9999.0f;
constexpr float kSpectralFloorDb = -40.0f;
constexpr int kSpectralFftLength = 256;  // point i stands for i * fs / 256 Hz
constexpr int kDropStepDb = 5;
constexpr int kDropOptionCount = 8;       // 0, 5, .. 35 dB

using SpectralCurve = std::array<float, kSpectralPointCount>;

inline bool isDrawn(float value)
{
    return !(value > 0.0f);
}

// Frequency of point i at `sampleRate` as the readout shows it (point 1 at
// 12000 Hz: 47); the bandwidth label is the same for point 115 (5391).
int spectralPointHz(int point, int sampleRate);

// Maps between the drawing's pixels and the curve. The plot is `width` x `height`
// pixels; point 0 stands at x = 0 and point 114 at x = width - 1, 0 dB at y = 0 and
// -40 dB at y = height - 1.
struct SpectralPlotMap {
    int width = 1;
    int height = 1;

    double xForPoint(int point) const;
    // floor(u * 114) for the fraction u of the way from point 0 to point 114,
    // limited to 0..114: the last pixel column is point 114.
    int pointAtX(double x) const;
    double dBToVideo(double dB) const;
    // Linear, limited to -40..0 dB.
    float VideoTodB(double y) const;
};

// The spectral editor's working state from opening to closing. Clicks arrive as a
// point index and a level in dB (SpectralPlotMap turns pixels into both).
class SpectralCurveEditor {
public:
    enum class Mode { View, Selecting, Drawing };
    // Buttons of the dialog, for visibleButtons().
    enum Button : unsigned {
        NewButton = 1u << 0,
        EditButton = 1u << 1,
        NormalizeButton = 1u << 2,
        UndoButton = 1u << 3,
        AbortButton = 1u << 4,
        OkButton = 1u << 5,
        CancelButton = 1u << 6,
    };

    explicit SpectralCurveEditor(const SpectralCurve& curve);

    const SpectralCurve& curve() const { return m_curve; }
    const SpectralCurve& backup() const { return m_backup; }
    // The curve a design may see: the backup while a drawing or a selection is in
    // progress (the working curve then holds markers), else the working curve.
    const SpectralCurve& settledCurve() const { return inProgress() ? m_backup : m_curve; }

    Mode mode() const { return m_mode; }
    bool inProgress() const { return m_mode != Mode::View; }
    bool anchorPending() const { return m_anchorPending; }
    bool modified() const { return m_modified; }
    int left() const { return m_left; }
    int right() const { return m_right; }
    int lastDrawn() const { return m_last; }
    unsigned visibleButtons() const { return m_buttons; }

    // View mode operations.
    void startNew();
    // After the drop dialog's "Proceed" with a drop in dB (0..35).
    void startEdit(int dropDb);
    void normalize();
    // Puts a whole new curve in place (a loaded target curve): the earlier curve goes
    // to the backup, so Undo brings it back, and the modified flag is set. Values above
    // 0 dB are limited to 0 (a positive value would mark a point not drawn), values
    // below -40 dB to -40. False, nothing changed, while a drawing or selection is in
    // progress.
    bool replaceCurve(const SpectralCurve& curve);
    void undo();
    // Cancels a drawing or selection in progress; nothing happens in view mode.
    void abort();

    // The point a pointer over `point` stands for now: during a drawing limited to
    // the edit region.
    int limitPoint(int point) const;
    // The point a drawing click over `point` sets: right of the last drawn point
    // and not beyond the region's right edge.
    int clickTarget(int point) const;
    // A click (button release) over point `point` at level `dB`.
    // Returns true when the click completed the drawing.
    bool click(int point, float dB);

    // InterpolateEDGE: value(i) = value(lo) + (i - lo) * (value(hi) - value(lo)) / (hi - lo).
    void InterpolateEDGE(int lo, int i, int hi);

    // Readouts for a pointer over `point` at level `pointerDb`: the point whose
    // frequency is shown, and the level (the curve's value there in view and
    // selection, the pointer's level while drawing).
    struct Hover {
        int point = 0;
        float dB = 0.0f;
    };
    Hover hover(int point, float pointerDb) const;

    // What the plot draws: runs of point indices to join with lines.
    std::vector<std::vector<int>> polylines() const;
    // Dashed markers at the region's edges, -1 when not shown.
    int leftMarker() const;
    int rightMarker() const;
    // The small circle of a set anchor (point 0 during a drawing).
    bool showAnchor() const;

private:
    void finishDrawing();
    void leaveDrawing();

    SpectralCurve m_curve;
    SpectralCurve m_backup;
    Mode m_mode = Mode::View;
    int m_left = 0;
    int m_right = kSpectralLastPoint;
    int m_last = 0;
    bool m_anchorPending = false;
    bool m_modified = false;
    bool m_fromEdit = false;  // the region came from Edit: its edges are marked
    unsigned m_buttons = NewButton | EditButton | NormalizeButton | OkButton | CancelButton;
};

}  // namespace vx
