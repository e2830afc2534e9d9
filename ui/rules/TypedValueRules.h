#pragma once
// Typed values beside the dialogs' slider readouts, without widgets: a typed number
// is turned into the slider position whose readout shows the nearest value, so the
// value then goes through the very rules a slider move goes through (clamps, steps,
// couplings). Text that is no number, or a number outside what the readout can show,
// is refused with the field's range.

#include <QString>

#include <functional>
#include <optional>

namespace vx {

struct TypedValueField {
    int minimum = 0;  // slider positions
    int maximum = 0;
    // The number the readout shows at a slider position (the others as they are).
    std::function<double(int)> readoutAt;
    int decimals = 0;  // as the readout shows it
    QString unit;      // "Hz", "dB/Octave", "taps" ...
    // A readout word that stands for 0, accepted as typed ("(Out)").
    QString zeroWord;
};

struct TypedValue {
    std::optional<int> position;  // the slider position to move to
    QString refusal;              // why the text was refused, with the range
};

// A field whose readout is the slider position itself (taps, samples, a rate).
TypedValueField wholeNumberField(int minimum, int maximum, const QString& unit);

// The field's range as the operator reads it: "100 to 24000 Hz" (lowest first).
QString typedValueRangeText(const TypedValueField& field);
// Reads `text` (a number in C notation, the unit after it optional).
TypedValue readTypedValue(const QString& text, const TypedValueField& field);

}  // namespace vx
