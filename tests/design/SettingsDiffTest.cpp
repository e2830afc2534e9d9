// The settings comparison: one row per kind of difference, each with the line it must
// give, worked from the dialogs' captions and readout formulas.

#include "design/SettingsDiff.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vx {
namespace {

// Configuration 4 ("B") or 3 ("A") with stage 1 of `type` on both sides.
void useType(Model& m, int configuration, int16_t type)
{
    // The type is stored first because ApplyTypeDefaults is told only the configuration and stage,
    // not the type. Normalising comes last so that it works on the finished settings.
    m.table.at(configuration, 1).FilterType = type;
    ApplyTypeDefaults(m.table, configuration, 1);
    NormaliseAll(m.table);
}

// One row of the table: how to prepare the sessions, what to change in the second, and the exact
// lines expected, in order.
struct DiffCase {
    const char* name;
    std::function<void(Model&)> both;  // applied to A and B
    // Called without a check, so each row must supply a function, even one that does nothing.
    std::function<void(Model&)> onlyB;
    QStringList lines;
};

class SessionDifference : public ::testing::TestWithParam<DiffCase> {};

TEST_P(SessionDifference, ReadsAsTheWindowsWouldSayIt)
{
    auto a = std::make_unique<Model>();
    ResetAllConfigurations(*a);
    // This step may be left out with {}; calling an empty std::function would throw.
    if (GetParam().both)
        GetParam().both(*a);
    // B is copied only after the shared preparation, so what onlyB does is the sole source of
    // differences.
    auto b = std::make_unique<Model>(*a);
    GetParam().onlyB(*b);
    // List equality covers the number and order of lines as well as their text, so an extra line
    // fails the row too.
    EXPECT_EQ(settingsDifferenceLines(CompareSessions(*a, *b)), GetParam().lines);
    // The changed session compared with itself must give nothing, which shows that the lines come
    // from differences and not from unusual values.
    EXPECT_TRUE(CompareSessions(*b, *b).empty());
}

const QString arrow = QStringLiteral(" \u2192 ");

// Builds the expected text, for example "COM Port COM 1 → COM 3". Any colon or stage prefix
// belongs in the first argument, as only a space is added after it.
QString line(const char* before, const char* from, const char* to)
{
    return QString::fromUtf8(before) + QLatin1Char(' ') + QString::fromUtf8(from) + arrow + QString::fromUtf8(to);
}

// In the expected lines, table index 0 reads as "1 CH Adaptive", 2 as "1 CH Stereo", 3 as "A", 4
// as "B" and 6 as "D".
INSTANTIATE_TEST_SUITE_P(
    Rows, SessionDifference,
    ::testing::Values(
        DiffCase{"EqualSessions", {}, [](Model&) {}, {}},
        DiffCase{"SerialPort", {}, [](Model& m) { m.settings.iCommPort = 3; }, {line("COM Port", "COM 1", "COM 3")}},
        DiffCase{"PanelLockAndSwitchAndLevel", {},
                 [](Model& m) {
                     m.settings.PanelLock = 1;
                     // The switch value is one above the table index: 5 selects "B", which is
                     // configuration 4 in the table.
                     m.settings.ModeSwitch = 5;
                     // By the same formula the 0.0 dB on the other side stands for a stored 191.
                     m.settings.InputLevel[0] = 185;  // 0.5 * 185 - 95.5
                 },
                 {line("Panel Locked Mode", "No Panel Controls Locked", "Mode Switch Locked"),
                  line("Mode Switch Setting", "Bypass", "B"),
                  line("Level Controls Left (Primary)", "0.0 dB", "-3.0 dB")}},
        DiffCase{"StageModeBringsStage2In", {},
                 [](Model& m) {
                     // The mode is written to both stages, yet it is reported once, for the
                     // configuration as a whole.
                     for (int s = 1; s <= 2; ++s)
                         m.table.at(4, s).StageMode = 1;
                     // Shares the 3600 taps between the two stages, 1800 each. That is why one
                     // changed mode gives four lines: stage 1 loses taps while stage 2 gains a
                     // filter type and its taps.
                     ResetTapSplit(m.table, 4);
                     NormaliseAll(m.table);
                 },
                 {line("B: Stage Mode", "Mono Single", "Mono Series"), line("B, stage 1: Number of Taps", "3600", "1800"),
                  line("B, stage 2: filter type", "(not used)", "Pass Thru"),
                  line("B, stage 2: Number of Taps", "0", "1800")}},
        DiffCase{"HissFilter", {},
                 [](Model& m) {
                     // Set on both stages but expected as a single line without a stage number.
                     for (int s = 1; s <= 2; ++s)
                         m.table.at(6, s).HissFilterSetting = 2;
                 },
                 {line("D: Lowpass Filter", "No Lowpass Filter", "3200 Hz Cutoff")}},
        DiffCase{"FilterType", {}, [](Model& m) { useType(m, 3, kLowpass); },
                 {line("A, stage 1: filter type", "Pass Thru", "Lowpass")}},
        DiffCase{"LowpassCutoff", [](Model& m) { useType(m, 4, kLowpass); },
                 [](Model& m) { m.table.at(4, 1).Frequency1 = 3000; },
                 {line("B, stage 1: Lowpass Cutoff Frequency", "2500 Hz", "3000 Hz")}},
        // (2h - 1) * 37 * 2500 / 36000 + 0.5: h = 899 gives 4617.8, h = 449 gives 2305.3.
        DiffCase{"TransitionSlopeAsItsReadout", [](Model& m) { useType(m, 4, kLowpass); },
                 [](Model& m) { m.table.at(4, 1).WindowHalfLength = 449; },
                 {line("B, stage 1: Lowpass Transition Slope", "4618 dB/Octave", "2305 dB/Octave")}},
        DiffCase{"BandpassLowerCutoffOut", [](Model& m) { useType(m, 4, kBandpass); },
                 [](Model& m) { m.table.at(4, 1).Frequency1 = 0; },
                 {line("B, stage 1: Bandpass Lower Cutoff Frequency", "300 Hz", "(Out)")}},
        // 3 * 12000 / (2 * (h + 1)) + 0.5: h = 899 gives 20.50, h = 449 gives 40.50.
        DiffCase{"NotchWidthAndDepth", [](Model& m) { useType(m, 4, kNotch); },
                 [](Model& m) {
                     // The half length is shown as a width, 36000 / 900 + 0.5 = 40.50 Hz, while
                     // the attenuation appears directly in dB.
                     m.table.at(4, 1).WindowHalfLength = 449;
                     m.table.at(4, 1).Attenuation = 45;
                 },
                 {line("B, stage 1: Notch Width", "20.50 Hz", "40.50 Hz"), line("B, stage 1: Notch Depth", "60 dB", "45 dB")}},
        DiffCase{"CombFundamentalAndHarmonics", [](Model& m) { useType(m, 4, kComb); },
                 [](Model& m) {
                     // 61.99 has no exact single-precision form; the expected text relies on the
                     // readout rounding to two decimals.
                     m.table.at(4, 1).CombFundamental = 61.99f;
                     m.table.at(4, 1).ModeCode = 4;
                 },
                 {line("B, stage 1: Comb Fundamental Frequency", "60.00 Hz", "61.99 Hz"),
                  line("B, stage 1: Comb Harmonics", "All", "Odd")}},
        DiffCase{"TwentyBandSummary",
                 [](Model& m) {
                     useType(m, 4, kGraphicEq);
                     // Band 7 starts from 3 on both sides, so its change is 9 - 3 = 6 and not 9.
                     // Band 0 adds to the count of two, but band 7 is named as the largest. Stored
                     // attenuations are positive and are shown with a minus sign.
                     m.table.at(4, 1).EqBandAttenuation[7] = 3;
                 },
                 [](Model& m) {
                     m.table.at(4, 1).EqBandAttenuation[0] = 1;
                     m.table.at(4, 1).EqBandAttenuation[7] = 9;
                 },
                 {QStringLiteral("B, stage 1: 20-Band EQ: 2 of 20 bands differ, the largest by 6 dB (1.0K: -3 dB")
                  + arrow + QStringLiteral("-9 dB)")}},
        // Point 30 stands for 30 * 12000 / 256 = 1406.25 Hz.
        DiffCase{"SpectralSummary",
                 [](Model& m) {
                     useType(m, 4, kSpectralEq);
                     // Unlike the 20-band values, the curve holds signed dB: from -3.0 to -15.5 is
                     // a change of 12.5.
                     m.table.at(4, 1).SpectralEqCurve[30] = -3.0f;
                 },
                 [](Model& m) { m.table.at(4, 1).SpectralEqCurve[30] = -15.5f; },
                 {QStringLiteral("B, stage 1: Spectral EQ: 1 of 115 points differs, the largest by 12.5 dB (1406 Hz: "
                                 "-3.0 dB")
                  + arrow + QStringLiteral("-15.5 dB)")}},
        DiffCase{"ImportedSummaryAndName",
                 [](Model& m) {
                     useType(m, 4, kImportedFile);
                     // The index is printed as it stands, so element 899 reads as tap 899. The
                     // change is 0.5 - 0.25 = 0.25, and the file name gets its own line ahead of
                     // the summary.
                     m.table.at(4, 1).ImportCoefficients[899] = 0.5f;
                     m.table.at(4, 1).ImportFileName = QStringLiteral("a.txt");
                 },
                 [](Model& m) {
                     m.table.at(4, 1).ImportCoefficients[899] = 0.25f;
                     m.table.at(4, 1).ImportFileName = QStringLiteral("b.txt");
                 },
                 {line("B, stage 1: Imported File name", "a.txt", "b.txt"),
                  QStringLiteral("B, stage 1: Imported File: 1 of 3600 coefficients differs, the largest by 0.25 (tap "
                                 "899: 0.5")
                      + arrow + QStringLiteral("0.25)")}},
        DiffCase{"SettingsTheTypeDoesNotUseAreCounted", [](Model& m) { useType(m, 4, kLowpass); },
                 [](Model& m) {
                     // A Lowpass stage uses neither value, so they are gathered into one line that
                     // names them without showing old and new values.
                     m.table.at(4, 1).AdaptRate = 99;
                     m.table.at(4, 1).CombFundamental = 7.5f;
                 },
                 {QStringLiteral("B, stage 1: 2 settings this Lowpass stage does not use differ: Adapt Rate, "
                                 "Fundamental Frequency")}},
        DiffCase{"AdaptiveFilterSize", {}, [](Model& m) { m.table.at(0, 1).AdaptiveTaps = 512; },
                 {line("1 CH Adaptive, stage 1: 1 CH Adaptive Filter Size", "1024 taps", "512 taps")}},
        DiffCase{"LinkedStage2IsNotComparedAgain", {},
                 [](Model& m) {
                     // The rate is the multiplier in the readout, so 16 reads as 16 x 2^-14. The
                     // copy leaves stage 2 different as well, but only stage 1 may be listed.
                     m.table.at(2, 1).AdaptRate = 16;
                     NormaliseAll(m.table);  // copies stage 1 onto stage 2
                 },
                 {line("1 CH Stereo, stage 1: 1 CH Adaptive Adapt Rate", "Mu = 8 x 2^-14", "Mu = 16 x 2^-14")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionDifferenceOrder, ProgramSettingsComeFirstThenConfigurationsAndStagesInOrder)
{
    auto a = std::make_unique<Model>();
    ResetAllConfigurations(*a);
    auto b = std::make_unique<Model>(*a);
    // The edits are made in the reverse of the expected order, so the result can be sorted only by
    // the comparison itself.
    b->table.at(6, 1).AgcSetting = b->table.at(6, 2).AgcSetting = 1;
    b->table.at(3, 1).FilterType = kLowpass;
    b->settings.iCommPort = 2;
    const std::vector<SettingsDifference> d = CompareSessions(*a, *b);
    // Stops here on a wrong count, because the lines below index three elements.
    ASSERT_EQ(d.size(), 3u);
    // -1 marks a program setting that belongs to no configuration.
    EXPECT_EQ(d[0].configuration, -1);
    EXPECT_EQ(d[1].configuration, 3);
    EXPECT_EQ(d[1].stage, 1);
    EXPECT_EQ(d[2].configuration, 6);
    // Stage 0 marks a setting of the whole configuration; the AGC was changed on both stages and
    // still counts as one difference.
    EXPECT_EQ(d[2].stage, 0);
    EXPECT_EQ(d[2].text, line("D: Output AGC", "No AGC", "10 dB AGC"));
}

}  // namespace
}  // namespace vx
