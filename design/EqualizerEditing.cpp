/*
 * Carries out the arithmetic behind the two equalizer editors: the 20-band operations, the pixel
 * mapping of the spectral plot, and the state machine that edits the spectral curve. New goes
 * straight to drawing, while Edit first takes two clicks that pick a region. Both save the curve
 * as a backup and overwrite the points to be drawn with a marker above 0 dB. Clicks then advance
 * strictly rightwards until the region's right edge is set, which interpolates the gaps and
 * returns to view mode. Until then the working curve may hold markers, and Abort or Undo copies
 * the backup over it.
 */
#include "EqualizerEditing.h"

#include "Rounding.h"

#include <algorithm>
#include <cmath>

namespace vx {

// ---- 20-band graphic equalizer ----------------------------------------------

QString graphicEqBandLabel(int band)
{
    static const char* const labels[kEqBandCount] = {"67",   "200",  "333",  "467",  "600",  "733",  "867",
                                                     "1.0K", "1.1K", "1.3K", "1.5K", "1.8K", "2.1K", "2.5K",
                                                     "2.9K", "3.3K", "3.7K", "4.1K", "4.5K", "4.9K"};
    return band >= 0 && band < kEqBandCount ? QString::fromLatin1(labels[band]) : QString();
}

void NormalizeBands(std::span<int> bands)
{
    // Bands 3, 7 and 40 become 0, 4 and 37. If every band exceeded 100, only 100 would come off.
    int smallest = 100;
    for (int b : bands)
        smallest = std::min(smallest, b);
    for (int& b : bands)
        b -= smallest;
}

void MakeAllBandsZero(std::span<int> bands)
{
    std::fill(bands.begin(), bands.end(), 0);
}

void AllBandsDown1dB(std::span<int> bands)
{
    for (int& b : bands) {
        // Bands at the limit stay put while the others move, so repeated steps flatten the shape:
        // 39 and 40 both end at 40.
        if (b < kBandAttenuationMax)
            ++b;
    }
}

// ---- Spectral graphic equalizer ---------------------------------------------

int spectralPointHz(int point, int sampleRate)
{
    // The product is formed in double, so the division keeps its fraction for the rounding.
    return static_cast<int>(RoundHalfToEven(double(point) * sampleRate / kSpectralFftLength));
}

double SpectralPlotMap::xForPoint(int point) const
{
    return double(point) * (width - 1) / kSpectralLastPoint;
}

int SpectralPlotMap::pointAtX(double x) const
{
    // A width below 2 would make the divisor below zero or zero.
    if (width < 2)
        return 0;
    // The small allowance keeps a pixel that lies exactly on a point from falling
    // to the point before through rounding.
    const double u = x * kSpectralLastPoint / (width - 1) + 1e-9;
    return std::clamp(static_cast<int>(std::floor(u)), 0, kSpectralLastPoint);
}

double SpectralPlotMap::dBToVideo(double dB) const
{
    // Negating the floor gives a positive 40 dB span: with height 401, -10 dB lands at y = 100.
    return -dB * (height - 1) / -kSpectralFloorDb;
}

float SpectralPlotMap::VideoTodB(double y) const
{
    if (height < 2)
        return 0.0f;
    const double dB = -y * -kSpectralFloorDb / (height - 1);
    return static_cast<float>(std::clamp(dB, double(kSpectralFloorDb), 0.0));
}

namespace {
// Undo is left out here; it is added only where the backup holds a different state worth returning
// to.
constexpr unsigned kViewButtons = SpectralCurveEditor::NewButton | SpectralCurveEditor::EditButton
                                  | SpectralCurveEditor::NormalizeButton | SpectralCurveEditor::OkButton
                                  | SpectralCurveEditor::CancelButton;
}

SpectralCurveEditor::SpectralCurveEditor(const SpectralCurve& curve) : m_curve(curve), m_backup(curve) {}

void SpectralCurveEditor::startNew()
{
    if (inProgress())
        return;
    m_backup = m_curve;
    // Point 0 keeps its old level until the anchor click overwrites it.
    std::fill(m_curve.begin() + 1, m_curve.end(), kNotDrawnMarker);
    m_left = 0;
    m_right = kSpectralLastPoint;
    m_last = 0;
    m_anchorPending = true;
    m_fromEdit = false;
    m_mode = Mode::Drawing;
    m_buttons = AbortButton;
}

void SpectralCurveEditor::startEdit(int dropDb)
{
    if (inProgress())
        return;
    // Saved before the drop is applied, so Abort and Undo also take back the drop.
    m_backup = m_curve;
    for (float& v : m_curve)
        v = std::max(v - static_cast<float>(dropDb), kSpectralFloorDb);
    // -1 means the first region click is still to come; click() tests for it.
    m_left = -1;
    m_right = kSpectralLastPoint;
    m_last = 0;
    m_anchorPending = false;
    m_fromEdit = true;
    m_mode = Mode::Selecting;
    m_buttons = AbortButton;
}

void SpectralCurveEditor::normalize()
{
    if (inProgress())
        return;
    m_backup = m_curve;
    const float highest = *std::max_element(m_curve.begin(), m_curve.end());
    for (float& v : m_curve)
        v -= highest;
    // The backup now holds the curve before Normalize, so Undo can bring it back.
    m_buttons |= UndoButton;
}

bool SpectralCurveEditor::replaceCurve(const SpectralCurve& curve)
{
    if (inProgress())
        return false;
    m_backup = m_curve;
    // NaN needs its own case: clamp would pass it through and isDrawn() would accept it as a drawn
    // level.
    for (size_t i = 0; i < m_curve.size(); ++i)
        m_curve[i] = std::isnan(curve[i]) ? kSpectralFloorDb : std::clamp(curve[i], kSpectralFloorDb, 0.0f);
    m_modified = true;
    m_buttons |= UndoButton;
    return true;
}

void SpectralCurveEditor::undo()
{
    // The backup is copied, not swapped, so a second Undo does not redo the change.
    m_curve = m_backup;
    leaveDrawing();
}

void SpectralCurveEditor::abort()
{
    if (!inProgress())
        return;
    m_curve = m_backup;
    leaveDrawing();
    // Curve and backup are now equal, so Undo is not offered.
    m_buttons = kViewButtons;
}

void SpectralCurveEditor::leaveDrawing()
{
    // Buttons and the modified flag are left alone; callers that need other buttons set them
    // afterwards.
    m_mode = Mode::View;
    m_left = 0;
    m_right = kSpectralLastPoint;
    m_last = 0;
    m_anchorPending = false;
    m_fromEdit = false;
}

int SpectralCurveEditor::limitPoint(int point) const
{
    if (m_mode == Mode::Drawing)
        return std::clamp(point, std::max(m_left, 0), m_right);
    return std::clamp(point, 0, kSpectralLastPoint);
}

int SpectralCurveEditor::clickTarget(int point) const
{
    point = limitPoint(point);
    // Each click moves at least one point right, so a drawing cannot stall or go back. With the
    // last point at 20 and the right edge at 30, a click at 12 sets 21 and one at 50 sets 30.
    if (point <= m_last)
        point = m_last + 1;
    return std::min(point, m_right);
}

bool SpectralCurveEditor::click(int point, float dB)
{
    point = limitPoint(point);
    dB = std::clamp(dB, kSpectralFloorDb, 0.0f);
    if (m_mode == Mode::Selecting) {
        // The first click sets both edges, so a second click on either side only has to move one:
        // 40 then 25 gives the region 25..40.
        if (m_left < 0) {
            m_left = m_right = point;
            return false;
        }
        if (point > m_left) {
            m_right = point;
        } else if (point == m_left) {
            // A region needs two different edges, so a repeated click widens it by one point: 40
            // gives 40..41, and 114 gives 113..114.
            if (point == kSpectralLastPoint)
                m_left = kSpectralLastPoint - 1;
            else
                m_right = point + 1;
        } else {
            m_left = point;  // the first click stays the right edge
        }
        // The left edge keeps its level as the start of the drawing; the right edge is cleared and
        // must be clicked.
        for (int i = m_left + 1; i <= m_right; ++i)
            m_curve[i] = kNotDrawnMarker;
        m_last = m_left;
        m_anchorPending = m_left == 0;
        m_mode = Mode::Drawing;
        return false;
    }
    if (m_mode != Mode::Drawing)
        return false;
    // The first click of a drawing that starts at point 0 supplies only a level; its horizontal
    // position is ignored.
    if (m_anchorPending) {
        m_curve[0] = dB;
        m_anchorPending = false;
        return false;
    }
    point = clickTarget(point);
    m_curve[point] = dB;
    m_last = point;
    if (point == m_right) {
        finishDrawing();
        return true;
    }
    return false;
}

void SpectralCurveEditor::InterpolateEDGE(int lo, int i, int hi)
{
    // Needs hi different from lo, and both drawn. From -20 dB at point 10 to -12 dB at point 14,
    // point 11 gets -18 dB.
    m_curve[i] = m_curve[lo] + static_cast<float>(i - lo) * (m_curve[hi] - m_curve[lo]) / static_cast<float>(hi - lo);
    m_modified = true;
}

void SpectralCurveEditor::finishDrawing()
{
    // lo is the latest drawn point. Gaps are filled only behind i, so the scan never mistakes an
    // interpolated value for a clicked one.
    int lo = -1;
    for (int i = 0; i < kSpectralPointCount; ++i) {
        if (!isDrawn(m_curve[i]))
            continue;
        if (lo >= 0 && i > lo + 1) {
            for (int j = lo + 1; j < i; ++j)
                InterpolateEDGE(lo, j, i);
        } else if (lo < 0 && i > 0) {
            // Points before the first drawn one (a drawing never leaves any) take its level.
            std::fill(m_curve.begin(), m_curve.begin() + i, m_curve[i]);
            m_modified = true;
        }
        lo = i;
    }
    if (lo >= 0 && lo < kSpectralLastPoint) {
        std::fill(m_curve.begin() + lo + 1, m_curve.end(), m_curve[lo]);
        m_modified = true;
    }
    leaveDrawing();
    // The backup still holds the curve from before New or Edit, so Undo reverts the whole drawing
    // at once.
    m_buttons = kViewButtons | UndoButton;
}

SpectralCurveEditor::Hover SpectralCurveEditor::hover(int point, float pointerDb) const
{
    point = limitPoint(point);
    // The curve under the pointer may hold a marker during a drawing, so the pointer's own level
    // is reported instead.
    if (m_mode == Mode::Drawing)
        return {m_anchorPending ? 0 : point, std::clamp(pointerDb, kSpectralFloorDb, 0.0f)};
    return {point, m_curve[point]};
}

std::vector<std::vector<int>> SpectralCurveEditor::polylines() const
{
    std::vector<std::vector<int>> runs(1);
    auto add = [&](int i) {
        if (isDrawn(m_curve[i]))
            runs.back().push_back(i);
    };
    if (m_mode != Mode::Drawing) {
        for (int i = 0; i < kSpectralPointCount; ++i) {
            // A marker closes the current run, and a row of markers opens just one new run.
            if (!isDrawn(m_curve[i]) && !runs.back().empty())
                runs.emplace_back();
            add(i);
        }
    } else {
        // Up to the last drawn point (clicked points join across the points not
        // drawn yet), then the untouched curve right of the region.
        for (int i = m_anchorPending ? 1 : 0; i <= m_last; ++i)
            add(i);
        // A separate run keeps a line from bridging the part of the region still to be drawn.
        runs.emplace_back();
        for (int i = m_right + 1; i < kSpectralPointCount; ++i)
            add(i);
    }
    std::erase_if(runs, [](const std::vector<int>& r) { return r.empty(); });
    return runs;
}

int SpectralCurveEditor::leftMarker() const
{
    return m_fromEdit && m_mode != Mode::View ? m_left : -1;
}

int SpectralCurveEditor::rightMarker() const
{
    // While selecting, the right edge is still provisional, so its marker waits for the second
    // click.
    return m_fromEdit && m_mode == Mode::Drawing ? m_right : -1;
}

bool SpectralCurveEditor::showAnchor() const
{
    // An edit region that starts right of point 0 has no anchor to show.
    return m_mode == Mode::Drawing && !m_anchorPending && m_left == 0;
}

}  // namespace vx
