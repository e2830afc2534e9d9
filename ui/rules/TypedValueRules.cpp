/*
 * Reads typed text in steps: strip the unit, parse a number, check it against the readout's range,
 * then search the slider positions for the nearest readout. Range and search both call readoutAt,
 * so a field needs that function set first. A refusal carries a message and no position; a success
 * carries the reverse.
 */
#include "TypedValueRules.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

struct Span {
    double low;
    double high;
};

// A readout may fall as the position rises, so the two end values are sorted. Only the ends are
// looked at, so the extremes must lie there.
Span spanOf(const TypedValueField& f)
{
    const double a = f.readoutAt(f.minimum);
    const double b = f.readoutAt(f.maximum);
    return {std::min(a, b), std::max(a, b)};
}

QString number(double value, int decimals)
{
    return QLocale::c().toString(value, 'f', decimals);
}

}  // namespace

TypedValueField wholeNumberField(int minimum, int maximum, const QString& unit)
{
    TypedValueField f;
    f.minimum = minimum;
    f.maximum = maximum;
    f.unit = unit;
    f.readoutAt = [](int position) { return double(position); };
    return f;
}

QString typedValueRangeText(const TypedValueField& field)
{
    const Span s = spanOf(field);
    QString text = number(s.low, field.decimals) + QStringLiteral(" to ") + number(s.high, field.decimals);
    if (!field.unit.isEmpty())
        text += QLatin1Char(' ') + field.unit;
    return text;
}

TypedValue readTypedValue(const QString& text, const TypedValueField& field)
{
    QString t = text.trimmed();
    if (!field.unit.isEmpty() && t.endsWith(field.unit, Qt::CaseInsensitive))
        t = t.left(t.size() - field.unit.size()).trimmed();
    // Both arguments go in with one arg() call, so a typed "%2" is not taken for a place marker.
    const QString refusal = QStringLiteral("\"%1\" is not a value here: enter %2.")
                                .arg(text.trimmed(), typedValueRangeText(field));

    double wanted = 0.0;
    if (!field.zeroWord.isEmpty() && t.compare(field.zeroWord, Qt::CaseInsensitive) == 0) {
        wanted = 0.0;
    } else {
        bool ok = false;
        wanted = QLocale::c().toDouble(t, &ok);
        if (!ok || !std::isfinite(wanted))
            return {std::nullopt, refusal};
    }
    // Half a shown digit either side still reads as the end value.
    const double tolerance = 0.5 * std::pow(10.0, -field.decimals);
    const Span s = spanOf(field);
    // With no decimals and a range of 100 to 24000, 99.5 passes and 99.4 is refused.
    if (wanted < s.low - tolerance || wanted > s.high + tolerance)
        return {std::nullopt, refusal};

    int best = field.minimum;
    double bestDistance = std::abs(field.readoutAt(best) - wanted);
    // Only a strictly smaller distance replaces the best, so a tie keeps the lower position; an
    // exact match ends the search early.
    for (int p = field.minimum + 1; p <= field.maximum && bestDistance > 0.0; ++p) {
        const double d = std::abs(field.readoutAt(p) - wanted);
        if (d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return {best, {}};
}

}  // namespace vx
