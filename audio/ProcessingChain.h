#pragma once
// One configuration of the unit as a chain at 12000 Hz: input limiter, input HPF,
// stage 1 and stage 2 as the stage mode routes them, output HPF, hiss filter, AGC.
//
//   Mono Single / Mono Series: the left input runs through stage 1 (then stage 2);
//     the result feeds both outputs. The right input is only the reference of a
//     2-channel stage 1 (limited and highpassed like the left input).
//   Stereo Linked: left through stage 1, right through stage 2 (its copy), each
//     with its own limiter, filters and AGC.
//
// Fixed stages run the coefficients exactly as the coefficient image holds them;
// adaptive stages run the record's LMS (AdaptiveFilter.h); the conditioning around
// them is approximate (Conditioning.h). notes() says which is which.

#include "AdaptiveFilter.h"
#include "Conditioning.h"
#include "FirConvolver.h"

#include "config/ConfigurationTable.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vx::audio {

// One line of what the preview models: exactly as the unit, or an approximation.
struct ModelNote {
    bool exact = false;
    QString text;
};

class ProcessingChain {
public:
    static constexpr int kMaxBlock = 4096;  // longest block process() takes

    // The chain of `configuration` (0..6) of `table`, whose records are normalised
    // first as the programming run does. Null, with the reason in `error`, when a
    // fixed stage cannot be built (its design fails).
    static std::unique_ptr<ProcessingChain> create(const ConfigurationTable& table, int configuration,
                                                   QString* error = nullptr);
    ~ProcessingChain();

    // Runs one block in place: left and right inputs (same length, at most kMaxBlock)
    // become the left and right outputs. Outputs saturate at full scale (+-1.0).
    void process(std::span<double> left, std::span<double> right);

    int configuration() const { return m_configuration; }
    const std::vector<ModelNote>& notes() const { return m_notes; }
    // The running adaptive filter of stage 1 or 2, or null (tests, Tapscope-like views).
    const AdaptiveFilter* adaptiveStage(int stage) const;

private:
    struct Stage;
    struct Row;
    ProcessingChain() = default;

    int m_configuration = 0;
    int m_stageMode = 0;
    std::unique_ptr<Row> m_upper;
    std::unique_ptr<Row> m_lower;  // Stereo Linked only
    std::unique_ptr<Stage> m_stage1;
    std::unique_ptr<Stage> m_stage2;
    // Right-input conditioning of a 2-channel stage 1 in Mono Single or Series.
    std::optional<Limiter> m_referenceLimiter;
    std::optional<ButterworthFilter> m_referenceHpf;
    std::vector<ModelNote> m_notes;
};

}  // namespace vx::audio
